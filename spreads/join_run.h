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
#include "spreads/join_events.h"
#include "spreads/join_request.h"
#include "spreads/join_result.h"

namespace fv {

// The page list's refusal, the first check of a run: an empty list, or a count that is not a
// multiple of four where nothing pads it. Nothing when the list is accepted. A front end that
// must do something of its own between this check and the run (the window converts its gutter
// text there) asks it first.
std::optional<Refusal> pageListRefusal(const std::vector<std::string>& pages, Padding pad);

// The refusal in the window's words.
Message messageOf(Refusal refusal);

// Checks the page list, holds the destination folder (refused while another run holds it),
// tells runStarted, then makes every spread. Exceptions from `events` escape (the destination
// is let go); every other failure is the result's.
JoinResult runJoin(const JoinRequest& request, JoinEvents& events);

}  // namespace fv
