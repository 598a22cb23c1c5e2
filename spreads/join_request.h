// What a join run is asked to do, typed: the listed pages, the planned names, the two folders
// and the settings. Each front end fills one from its own controls or options; nothing here is
// a control value, a label or a text still to be converted.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "image/formats.h"
#include "spreads/imposition.h"
#include "spreads/paper.h"

namespace fv {

// More writers than this gain nothing on any machine we build for, and every spread in flight
// holds its pixels until it is encoded.
inline constexpr std::size_t kMaxJobs = 64;

struct JoinSettings {
    Binding binding = Binding::Right;
    Layout layout;                // sheets per signature: every sheet on its own by default
    Padding pad = Padding::None;  // blank pages for a count that is not a multiple of four
    std::int32_t creep = 0;       // columns the innermost sheet's pages move toward the fold
    std::int32_t gutter = 0;      // pixels between the two pages of a spread
    const ImageFormat* format = &imageFormats().front();  // never null
    std::string prefix;    // in front of every file name; empty for none
    std::size_t jobs = 1;  // spreads made at once, 1 to kMaxJobs (see jobsFor)
    std::int32_t dpi = 0;  // the booklet's resolution; 0: the first page file's, else 300
    std::optional<BookletPaper> paper;  // none: every booklet page its spread's own size
    // Bytes the run's pages and spreads may hold at once; 0: half of the memory available
    // when the run starts.
    std::uint64_t memory = 0;
};

struct JoinRequest {
    std::vector<std::string> pages;  // listed page names, in page order
    std::vector<std::string> names;  // planned spread names, one per spread, in output order
    std::string sourceFolder;        // the folder text the pages were listed from
    std::string destFolder;          // the folder text the files go into
    JoinSettings settings;
};

// Spreads made at once for a request of `jobs`: 0 or less means the machine's cores; at most
// kMaxJobs.
std::size_t jobsFor(int jobs);

}  // namespace fv
