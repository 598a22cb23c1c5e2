// Printing a booklet PDF: see print_booklet.h.
#include "spreads/print_booklet.h"

#include <chrono>
#include <thread>

#include "common/failure.h"
#include "platform/files.h"

namespace fv {
namespace {

// A booklet is read whole to find its pages; beyond this it is refused rather than held in
// memory for a look at its page tree.
constexpr std::uint64_t kMaxBookletBytes = std::uint64_t{2} << 30;

// How often a sent job is asked after: often enough that a quick job is not waited on for long.
constexpr auto kJobPoll = std::chrono::milliseconds(200);

PrintRefusal refusal(PrintRefusal::Kind kind, const std::string& destination,
                     std::string detail = {}) {
    // Fields that belong to one kind only, such as the sizes or the page count, are filled in by
    // the caller afterwards.
    PrintRefusal r{kind, destination};
    r.detail = std::move(detail);
    return r;
}

// Whether the destination's queue takes jobs now: not stopped, accepting.
std::optional<PrintRefusal> queueRefusal(const platform::PrintDestination& dest) {
    // The queue's message says why, where it says anything; its reasons otherwise.
    const std::string why = !dest.stateMessage.empty() ? dest.stateMessage : dest.stateReasons;
    // Stopped is tested first, so a queue that is both stopped and not accepting is reported as
    // stopped.
    if (dest.stopped) return refusal(PrintRefusal::Kind::Stopped, dest.name, why);
    if (!dest.accepting) return refusal(PrintRefusal::Kind::NotAccepting, dest.name, why);
    return std::nullopt;
}

// The destination as it can take a job at all: known, running, accepting.
std::variant<platform::PrintDestination, PrintRefusal> usableDestination(const std::string& name) {
    std::optional<platform::PrintDestination> dest = platform::printDestination(name);
    // An empty name stands for the default destination, so finding none then means there is no
    // default rather than an unknown name.
    if (!dest)
        return refusal(
            name.empty() ? PrintRefusal::Kind::NoDefault : PrintRefusal::Kind::UnknownDestination,
            name);
    if (std::optional<PrintRefusal> r = queueRefusal(*dest)) return *r;
    return *dest;
}

std::variant<std::string, PrintRefusal> mediaFor(const platform::PrintDestination& dest,
                                                 std::int64_t width, std::int64_t height) {
    // The result is the queue's own name for the paper, which checkPrintOn stores and printBooklet
    // later passes on in the job settings.
    if (const Medium* medium = mediumFor(width, height, dest.media)) return medium->name;
    PrintRefusal r{PrintRefusal::Kind::PaperNotListed, dest.name};
    r.width = width;
    r.height = height;
    // The refusal carries the queue's whole list along with the size that was looked for, so it
    // can be explained without asking the queue again.
    r.listed = dest.media;
    return r;
}

// The name of the booklet's jobs: the request's title, or the file's name without its folder.
std::string jobTitle(const PrintRequest& request) {
    if (!request.title.empty()) return request.title;
    // "out/book.pdf" gives "book.pdf"; a name without a slash is used whole.
    const std::size_t slash = request.file.find_last_of('/');
    return slash == std::string::npos ? request.file : request.file.substr(slash + 1);
}

}  // namespace

const NamedPaper* namedPaperNear(std::int64_t width, std::int64_t height) {
    for (const NamedPaper& paper : namedPapers()) {
        // Each named paper is wrapped as a list of one medium, so "near" means here what mediaFor
        // means by a match on a queue's list. The first row that matches wins.
        const Medium medium{std::string(paper.name), paper.size.width, paper.size.height};
        if (mediumFor(width, height, std::span(&medium, 1)) != nullptr) return &paper;
    }
    return nullptr;
}

Duplex duplexOn(const platform::PrintDestination& destination, std::optional<Duplex> asked) {
    // An explicit choice wins over what the destination can do; its twoSided flag only decides
    // when nothing was asked.
    return asked.value_or(destination.twoSided ? Duplex::Automatic : Duplex::Manual);
}

std::variant<platform::PrintDestination, PrintRefusal> checkDestination(
    const std::string& name, const std::optional<Paper>& paper) {
    auto dest = usableDestination(name);
    if (auto* r = std::get_if<PrintRefusal>(&dest)) return *r;
    // Without a paper only the queue itself is checked, and its media list is not looked at.
    if (!paper) return dest;
    auto media = mediaFor(std::get<platform::PrintDestination>(dest), paper->width, paper->height);
    if (auto* r = std::get_if<PrintRefusal>(&media)) return *r;
    return dest;
}

std::variant<BookletPages, PrintRefusal> readBooklet(const std::string& path) {
    try {
        const platform::FileBytes file = platform::readWholeFile(path, kMaxBookletBytes);
        if (const std::optional<BookletPages> pages = bookletPagesOf(file.bytes())) return *pages;
        // The destination stays empty because this function knows only the file; checkPrint fills
        // it in.
        return refusal(PrintRefusal::Kind::UnreadableBooklet, "",
                       "no page tree of a booklet in it");
    } catch (const Failure& f) {
        // A file that cannot be read and one that is no booklet get the same kind and differ in
        // the detail. Exceptions other than Failure pass through to the caller.
        return refusal(PrintRefusal::Kind::UnreadableBooklet, "", f.message());
    }
}

std::variant<PrintCheck, PrintRefusal> checkPrintOn(const platform::PrintDestination& destination,
                                                    const BookletPages& pages,
                                                    const PrintRequest& request) {
    const std::string& name = destination.name;
    // The caller may bring a destination it looked up itself, so the queue state is tested here
    // too. After checkPrint this repeats the test on the same data.
    if (std::optional<PrintRefusal> r = queueRefusal(destination)) return *r;
    // Must come before the media lookup, which takes one width and height to stand for every page.
    if (!pages.sameSize) return refusal(PrintRefusal::Kind::MixedSizes, name);
    auto media = mediaFor(destination, pages.width, pages.height);
    if (auto* r = std::get_if<PrintRefusal>(&media)) return *r;
    PrintCheck check;
    check.destination = destination;
    check.media = std::get<std::string>(media);
    check.pageCount = pages.count;
    check.duplex = duplexOn(destination, request.duplex);
    // Duplex is settled first because only manual duplex needs an even count: 5 pages are refused
    // with Manual and accepted with Automatic.
    if (check.duplex == Duplex::Manual && check.pageCount % 2 != 0) {
        PrintRefusal r = refusal(PrintRefusal::Kind::OddPageCount, name);
        r.pageCount = check.pageCount;
        return r;
    }
    return check;
}

std::variant<PrintCheck, PrintRefusal> checkPrint(const PrintRequest& request) {
    // The destination comes first, so a booklet is not read whole for a queue that cannot take it.
    auto usable = usableDestination(request.destination);
    if (auto* r = std::get_if<PrintRefusal>(&usable)) return *r;
    const auto& destination = std::get<platform::PrintDestination>(usable);
    auto pages = readBooklet(request.file);
    if (auto* r = std::get_if<PrintRefusal>(&pages)) {
        // This is the name of the destination found, so it is filled in even when the request left
        // its own empty to mean the default.
        r->destination = destination.name;
        return *r;
    }
    return checkPrintOn(destination, std::get<BookletPages>(pages), request);
}

PrintResult printBooklet(const PrintRequest& request, const PrintCheck& check,
                         PrintEvents& events) {
    PrintResult result;
    const std::vector<PrintPass> passes =
        printPasses(check.pageCount, check.duplex, request.stacking);
    const JobSettings settings{check.media, request.copies};
    const std::string title = jobTitle(request);
    for (std::size_t k = 0; k < passes.size(); ++k) {
        // Asked only between passes, and only once the previous job was judged Taken. Declining
        // ends the run as Cancelled, with the jobs already sent still listed in the result.
        if (k > 0 && !events.turnStack()) {
            result.outcome = PrintOutcome::Cancelled;
            return result;
        }
        int job = 0;
        try {
            job = platform::sendPrintJob(check.destination, request.file, title,
                                         jobOptions(settings, passes[k]));
        } catch (const Failure& f) {
            result.outcome = PrintOutcome::Failed;
            result.error = f.message();
            return result;
        }
        // Recorded as soon as the job is sent, so a later failed, interrupted or cancelled result
        // still lists it.
        result.jobs.push_back(job);
        events.jobSent(k, passes.size(), passes[k], job);
        for (;;) {
            const platform::PrintJobStatus status =
                platform::printJobStatus(check.destination, job);
            const JobVerdict verdict = judgeJob(status.state, status.reasons);
            // The verdict comes before the stop question, so a job already taken or failed is
            // reported as such even when a stop is pending.
            if (verdict == JobVerdict::Taken) break;
            if (verdict == JobVerdict::Failed) {
                result.outcome = PrintOutcome::Failed;
                result.status = status;
                return result;
            }
            // A stop ends the waiting and skips the remaining passes; the job just sent is not
            // withdrawn here. It is asked once per poll, so it can wait up to about kJobPoll plus
            // the status call.
            if (events.stopRequested()) {
                result.outcome = PrintOutcome::Interrupted;
                return result;
            }
            std::this_thread::sleep_for(kJobPoll);
        }
        events.jobTaken(k, job);
    }
    // Reached when every pass was taken; outcome is not set on this path, so PrintResult's initial
    // value stands.
    return result;
}

}  // namespace fv
