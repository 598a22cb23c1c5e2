// The join run, the engine's front door: a typed request becomes spread files (or one booklet)
// in imposition order, with typed events on the way and a typed result at the end. It knows
// nothing of windows or terminals; each front end turns its own controls into a JoinRequest and
// the events and result into its own steps and words.
//
//     JoinRequest request{pages, names, "scans", "out", settings};
//     MyEvents events;                                  // a JoinEvents
//     const JoinResult result = runJoin(request, events);
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "common/messages.h"
#include "spreads/book.h"
#include "spreads/join_events.h"
#include "spreads/join_request.h"
#include "spreads/join_result.h"

namespace fv {

// The page list's refusal, the first check of a run: an empty list, or a count that is not a
// multiple of four where nothing pads it. Nothing when the list is accepted. A front end that
// must do something of its own between this check and the run (the window converts its gutter
// text there) asks it first.
std::optional<Refusal> pageListRefusal(const std::vector<std::string>& pages, Padding pad);

// The request's own refusals, which look at no disk, in this order: a folder text that is empty
// or blank or holds a control character (the source's, then the destination's), a prefix or
// planned name that cannot be part of a file name (every file a run writes goes directly into
// the destination folder), a negative gutter. Nothing when the request passes.
std::optional<JoinRefusal> requestRefusal(const JoinRequest& request);

// What the creep does to the pages it moves, from their files' headers (nothing is decoded):
// refused where it moves a page by its whole width or more, with the widest creep this book
// takes; and the page it moves most for its width, where that is more than a
// 1 / kQuietCreepPart of it. A page whose header cannot be read is left to fail at its spread.
struct CreepCheck {
    std::optional<JoinRefusal> refusal;  // CreepTooWide
    std::optional<WideCreep> wide;
};
CreepCheck checkCreep(const Book& book);

// A page file that holds several images (a TIFF of many pages), found by its header: which of
// them would be the page is not the program's to guess, so the run is refused before any page
// is read. Reads every page's header (once: the book keeps them for the run).
std::optional<JoinRefusal> severalImagesRefusal(const Book& book);

// The refusal in the window's words.
Message messageOf(Refusal refusal);
// What fills the place its text has for it: the page file of SeveralImages, else the value.
std::string refusalArgument(const JoinRefusal& refusal);
// Its text, with the refusal's argument where the text has a place for it.
std::string refusalText(const JoinRefusal& refusal);

// Checks the page list, the request and the creep, holds the destination folder (refused while
// another run holds it) and tells what it left there, tells a wide creep and runStarted, then
// makes every spread. Exceptions from `events` escape (the destination is let go); every other
// failure is the result's.
JoinResult runJoin(const JoinRequest& request, JoinEvents& events);

}  // namespace fv
