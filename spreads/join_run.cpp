// The join run's front door: the checks before any page is read, the destination held, then the
// pipeline (spread_maker). See join_run.h.
#include "spreads/join_run.h"

#include <algorithm>
#include <thread>
#include <utility>
#include <variant>

#include "platform/paths.h"
#include "spreads/booklet_plan.h"
#include "spreads/destination.h"
#include "spreads/spread_maker.h"

namespace fv {

std::size_t jobsFor(int jobs) {
    if (jobs > 0) return std::min(static_cast<std::size_t>(jobs), kMaxJobs);
    const unsigned cores = std::thread::hardware_concurrency();
    return std::clamp<std::size_t>(cores, 1, kMaxJobs);
}

Imposition impositionOf(const JoinSettings& settings, std::size_t pageCount) {
    return Imposition(pageCount, settings.binding, settings.layout, settings.pad, settings.creep);
}

std::optional<Refusal> pageListRefusal(const std::vector<std::string>& pages, Padding pad) {
    if (pages.empty()) return Refusal::NoPages;
    if (pages.size() % 4 != 0 && pad == Padding::None) return Refusal::NotFourfold;
    return std::nullopt;
}

Message messageOf(Refusal refusal) {
    switch (refusal) {
        case Refusal::NoPages:
            return Message::NoPages;
        case Refusal::NotFourfold:
            return Message::NotFourfold;
        case Refusal::DestMissing:
        case Refusal::DestNotFolder:
            return Message::PathNotFound;  // as the folder checks say it
        case Refusal::DestNotWritable:
            return Message::DestNotWritable;
        case Refusal::DestIsSource:
            return Message::DestIsSource;
        case Refusal::FolderInUse:
            return Message::FolderInUse;
        case Refusal::SpreadLargerThanPaper:
            return Message::SpreadLargerThanPaper;
        case Refusal::PdfPageTooSmall:
            return Message::PdfPageTooSmall;
    }
    return Message::NoPages;
}

JoinResult runJoin(const JoinRequest& request, JoinEvents& events) {
    const auto refused = [](Refusal what) {
        return JoinResult{JoinOutcome::Refused, JoinRefusal{what, {}}, std::nullopt};
    };
    if (const std::optional<Refusal> refusal = pageListRefusal(request.pages, request.settings.pad))
        return refused(*refusal);
    const std::string sourceFolder = platform::expandFullPath(request.sourceFolder);
    // A booklet's pages are settled from the page files' headers before anything is held.
    std::optional<BookletPlan> booklet;
    if (request.settings.format->wholeBook) {
        std::variant<BookletPlan, JoinRefusal> plan = planBooklet(request, sourceFolder);
        if (auto* refusal = std::get_if<JoinRefusal>(&plan))
            return JoinResult{JoinOutcome::Refused, std::move(*refusal), std::nullopt};
        booklet = std::move(std::get<BookletPlan>(plan));
    }
    const std::optional<DestinationHold> hold = holdDestination(request.destFolder);
    if (!hold) return refused(Refusal::FolderInUse);

    events.runStarted(request.names.size());
    return makeSpreads(request, sourceFolder, events, booklet);
}

}  // namespace fv
