// Printing a booklet PDF: the checks before anything is sent (the destination, its queue, the
// booklet's pages, its paper against the destination's sizes), then the passes sent one after
// another, each watched until the print system has it, with the front end asked to have the
// stack turned between the two passes of a manual duplex. Both faces print through it; what
// they show is theirs (PrintEvents). The file itself is only read.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/printing.h"
#include "spreads/paper.h"
#include "spreads/print_plan.h"

namespace fv {

// Copies beyond this are no booklet run's: the print system's own default ceiling.
inline constexpr std::int32_t kMaxCopies = 9999;

struct PrintRequest {
    std::string file;         // the booklet PDF
    std::string title;        // the job's name; empty: the booklet's file name
    std::string destination;  // empty: the default destination
    std::int32_t copies = 1;
    // None: automatic where the destination prints both sides, manual where it does not.
    std::optional<Duplex> duplex;
    Stacking stacking = Stacking::FaceDown;
};

// Why nothing was sent.
struct PrintRefusal {
    enum class Kind {
        NoDefault,           // no destination named and none is the default
        UnknownDestination,  // no destination of that name
        Stopped,             // its queue is stopped
        NotAccepting,        // its queue refuses jobs
        UnreadableBooklet,   // the file cannot be read, or holds no page tree we can read
        OddPageCount,        // manual duplex of a PDF whose last sheet has one side
        MixedSizes,          // pages of different sizes: no one paper to ask for
        PaperNotListed,      // the destination lists no paper of the booklet's size
    };
    Kind kind;
    std::string destination;     // its name
    std::string detail;          // the queue's own words, or why the file cannot be read
    std::int64_t width = 0;      // the booklet's page, micrometres (PaperNotListed)
    std::int64_t height = 0;     //
    std::vector<Medium> listed;  // the destination's sizes (PaperNotListed)
    std::int32_t pageCount = 0;  // OddPageCount
};

// The paper of ours that a size is, matched as the paper check matches sizes (either way
// round, within kMediumTolerance); null when none is.
const NamedPaper* namedPaperNear(std::int64_t width, std::int64_t height);

// Everything the passes need, checked.
struct PrintCheck {
    platform::PrintDestination destination;
    std::string media;  // the destination's name of the booklet's paper
    std::int32_t pageCount = 0;
    Duplex duplex = Duplex::Automatic;
};

// The duplex a booklet prints with on `destination`: the one asked for, else automatic where
// the destination prints both sides and manual where it does not.
Duplex duplexOn(const platform::PrintDestination& destination, std::optional<Duplex> asked);

// The destination of `name` (empty: the default) as it can take a booklet on `paper`: known,
// its queue running and accepting, the paper listed (when one is given). Throws Failure
// (Reason::PrintSystem) where the print system cannot be asked.
std::variant<platform::PrintDestination, PrintRefusal> checkDestination(
    const std::string& name, const std::optional<Paper>& paper);

// Every check of a request before anything is sent: the destination and the booklet file.
std::variant<PrintCheck, PrintRefusal> checkPrint(const PrintRequest& request);

// The pages of the booklet file at `path`, or why it cannot be printed (UnreadableBooklet).
std::variant<BookletPages, PrintRefusal> readBooklet(const std::string& path);

// The checks of checkPrint for a destination already found and a booklet already read.
std::variant<PrintCheck, PrintRefusal> checkPrintOn(const platform::PrintDestination& destination,
                                                    const BookletPages& pages,
                                                    const PrintRequest& request);

// What a face shows and answers while a booklet prints.
class PrintEvents {
  public:
    virtual ~PrintEvents() = default;
    // Pass `k` of `count` went out as job `job`.
    virtual void jobSent(std::size_t k, std::size_t count, const PrintPass& pass, int job) {}
    // The print system has pass `k`'s job.
    virtual void jobTaken(std::size_t k, int job) {}
    // Between the two passes of a manual duplex, once the first is printing: the user is to
    // turn the printed stack over on its short edge and put it back in the tray. False: the
    // second pass is not sent.
    virtual bool turnStack() { return true; }
    // Polled while a job waits; true gives up watching (the job stays with the print system).
    virtual bool stopRequested() { return false; }
};

enum class PrintOutcome {
    Printed,      // every pass taken by the print system
    Failed,       // a job was refused, held, stopped, cancelled or aborted
    Cancelled,    // the user did not go on to the second pass
    Interrupted,  // watching stopped on request
};

struct PrintResult {
    PrintOutcome outcome = PrintOutcome::Printed;
    std::vector<int> jobs;            // the jobs sent, in order
    std::string error;                // Failed: the print system's words for a refused job
    platform::PrintJobStatus status;  // Failed: the state the failing job was found in
};

// Sends the passes of a checked request, each job named by the request's title (the booklet's
// file name where it has none). Throws Failure (Reason::PrintSystem) where the print system
// cannot be asked after a job.
PrintResult printBooklet(const PrintRequest& request, const PrintCheck& check, PrintEvents& events);

}  // namespace fv
