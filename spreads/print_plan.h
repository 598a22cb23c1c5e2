// The rules of printing a booklet: which pages each pass prints and in which order, the options
// each job is sent with, the paper check against the sizes a destination lists, what a job's
// state means to the one who sent it, and the page count and size of a booklet PDF. Plain
// functions of their inputs: nothing here talks to a print system (platform/printing.h does).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/printing.h"

namespace fv {

using platform::JobState;
using platform::Medium;
using platform::PrintOption;

// The booklet PDF holds two pages per sheet, in sheet order: page 2k - 1 is side a of sheet k
// (its outside), page 2k its side b.

// How the printer lays the sheets it prints: each on top of the last, its printed side down
// (most printers) or up.
enum class Stacking { FaceDown, FaceUp };

// Both sides of each sheet by the printer, or one side per pass with the user turning the stack
// over between them.
enum class Duplex { Automatic, Manual };

enum class PassSides { Both, SideA, SideB };

// One job sent to the destination.
struct PrintPass {
    PassSides sides = PassSides::Both;
    std::vector<std::int32_t> pages;  // PDF page numbers from 1, in the order they print
    bool reversed = false;            // printed last page first (pages is then descending)
};

// The passes that print a booklet of `pageCount` PDF pages. Automatic: one two-sided pass of
// every page. Manual: side a of every sheet, then side b. The user takes the first pass's
// stack as the printer laid it, turns it over on its short edge and puts it back in the tray,
// whose top sheet is fed first and printed on the side it shows the printer: so the second pass
// prints the sheets in the first pass's order. A face-down printer prints both passes last sheet
// first, a face-up printer first sheet first, so that the finished stack lies in sheet order,
// sheet 1's side a outward. Manual needs an even count (every sheet has both sides).
std::vector<PrintPass> printPasses(std::int32_t pageCount, Duplex duplex, Stacking stacking);

// What each job asks of the destination beyond its document and title.
struct JobSettings {
    std::string media;  // the destination's name of the booklet's paper (iso_a4_210x297mm)
    std::int32_t copies = 1;
};

// The job attributes of one pass: the booklet as it is (no scaling, no fitting), on its paper,
// copies of the whole booklet one after another; two-sided short edge, or one side with the
// pass's page ranges and order.
std::vector<PrintOption> jobOptions(const JobSettings& settings, const PrintPass& pass);

// A booklet page matches a listed size this close on each side: PDF pages are sized in points,
// the print system in hundredths of a millimetre, and a page made to a spread's own size is
// whole pixels at the booklet's resolution.
inline constexpr std::int64_t kMediumTolerance = 1000;  // micrometres

// A destination's custom size range (custom_min_..., custom_max_...): the bounds of the sizes it
// takes, not a paper of its own.
bool isSizeRange(const Medium& medium);

// The listed size that a page of width x height micrometres is, either way round, a bordered
// one before a borderless one; null when none is. Custom size ranges are not sizes.
const Medium* mediumFor(std::int64_t width, std::int64_t height, std::span<const Medium> listed);

// A booklet PDF as the printing needs it: its page count and its pages' size.
struct BookletPages {
    std::int32_t count = 0;
    std::int64_t width = 0;  // micrometres, of the first page
    std::int64_t height = 0;
    bool sameSize = true;  // every page the first page's size
};

// The pages of a booklet PDF as the booklet writer lays it out (a page tree with a count,
// every page with its own media box, optionally in user units); nothing where the file holds
// no such page tree.
std::optional<BookletPages> bookletPagesOf(std::span<const std::uint8_t> pdf);

// What the sender makes of it: wait, the print system has it (completed, or on its way to the
// printer), or it will not print without someone's help.
enum class JobVerdict { Waiting, Taken, Failed };

// A pending job waits for its turn, unless its queue is stopped; a held, stopped, cancelled or
// aborted job failed.
JobVerdict judgeJob(JobState state, std::span<const std::string> reasons);

}  // namespace fv
