// How a join run ended, typed: completed, refused before any page was read (and why), failed
// at a spread (which one, at which step, on which page or file, the failure's reason and the
// system's cause), or interrupted. Front ends turn it into their own words.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "common/failure.h"

namespace fv {

// Why a run did not start. Nothing was read or written.
enum class Refusal {
    NoPages,          // the page list is empty
    NotFourfold,      // the page count is not a multiple of four and nothing pads it
    SourceInvalid,    // the source folder text is empty or blank, or holds a control character
    DestInvalid,      // the destination folder text is empty or blank, or holds one
    DestTooLong,      // the destination folder's path is longer than the system takes
    DestMissing,      // the destination folder does not exist
    DestNotFolder,    // the destination is a file
    DestNotWritable,  // the destination folder refuses new files
    DestIsSource,     // the destination is the source folder itself
    PrefixNotName,    // the prefix (or a planned name) holds a path separator or a NUL
    NegativeGutter,   // the gutter is below 0: the pages would overlap
    CreepTooWide,     // the creep moves a page by its whole width or more: it would be lost
    FolderInUse,      // another run writes into the destination folder
    // A booklet: a spread larger than the paper, with no fit asked for.
    SpreadLargerThanPaper,
    // A booklet page (a spread at its own size) with a side below PDF's 3 units at the
    // booklet's resolution.
    PdfPageTooSmall,
    // A page file holds more than one image (a TIFF of several pages): one page a file.
    SeveralImages,
};

// The spread behind a booklet's refusal, as the page files' headers give it.
struct RefusedSpread {
    std::string name;  // the spread's planned name
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t dpi = 0;  // the booklet's resolution
    // SpreadLargerThanPaper: the paper, turned to the spread, in micrometres.
    std::int64_t paperWidth = 0;
    std::int64_t paperHeight = 0;
    // PdfPageTooSmall: the highest resolution at which every page of the booklet fits; 0 when
    // none does (sides too unequal for any).
    std::int32_t highestDpi = 0;
};

struct JoinRefusal {
    Refusal what = Refusal::NoPages;
    std::string cause;                    // the system's reason, where it gave one
    std::optional<RefusedSpread> spread;  // a booklet's refusals
    // NegativeGutter: the gutter; CreepTooWide: the widest creep this book takes.
    std::int64_t value = 0;
    std::string page;  // SeveralImages: the listed page file
};

// The step of a spread at which a run failed.
enum class FailedStep {
    ReadPage,    // reading a page: `subject` is its listed name
    Compose,     // composing the spread in memory
    WriteFile,   // encoding and writing a file: `subject` is its path
    PutInPlace,  // putting a complete file in place under its name: `subject` is its path
    Memory,      // the spread's pages and the spread need more than the run's whole memory budget
    Other,       // anything else (a spread without a planned name): `cause` says it all
};

struct SpreadFailure {
    std::string spread;  // the spread's name; empty when it has none
    FailedStep step = FailedStep::Other;
    std::string subject;
    Reason reason = Reason::Internal;
    std::string cause;  // the failure's own message, with the system's reason where it has one
};

enum class JoinOutcome {
    Completed,    // every spread is in place
    Refused,      // nothing done: see refusal
    Failed,       // a spread failed; the ones before it stay: see failure
    Interrupted,  // the front end asked the run to stop; the spreads in place stay
};

struct JoinResult {
    JoinOutcome outcome = JoinOutcome::Completed;
    std::optional<JoinRefusal> refusal;    // when Refused
    std::optional<SpreadFailure> failure;  // when Failed
};

}  // namespace fv
