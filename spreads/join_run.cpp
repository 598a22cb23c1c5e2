// The join run's front door: the checks before any page is read, the destination held, then the
// pipeline (spread_maker). See join_run.h.
#include "spreads/join_run.h"

#include <algorithm>
#include <cstdint>
#include <thread>
#include <utility>
#include <variant>

#include "common/integer.h"
#include "pages/page_list.h"
#include "platform/paths.h"
#include "spreads/book.h"
#include "spreads/booklet_maker.h"
#include "spreads/booklet_plan.h"
#include "spreads/destination.h"
#include "spreads/spread_maker.h"

namespace fv {

std::size_t jobsFor(int jobs) {
    if (jobs > 0) return std::min(static_cast<std::size_t>(jobs), kMaxJobs);
    const unsigned cores = std::thread::hardware_concurrency();
    return std::clamp<std::size_t>(cores, 1, kMaxJobs);
}

std::optional<Refusal> pageListRefusal(const std::vector<std::string>& pages, Padding pad) {
    if (pages.empty()) return Refusal::NoPages;
    if (pages.size() % 4 != 0 && pad == Padding::None) return Refusal::NotFourfold;
    return std::nullopt;
}

std::optional<JoinRefusal> requestRefusal(const JoinRequest& request) {
    // An empty text expands to an empty path, which would put the folder's files at the root.
    const auto invalidFolder = [](const std::string& text) {
        try {
            checkFolderText(text);
            return false;
        } catch (const Failure& f) {
            if (f.reason() != Reason::PathInvalidChars) throw;
            return true;
        }
    };
    if (invalidFolder(request.sourceFolder)) return JoinRefusal{Refusal::SourceInvalid, {}};
    if (invalidFolder(request.destFolder)) return JoinRefusal{Refusal::DestInvalid, {}};
    // A file is named folder + separator + prefix + name: a separator in the prefix or a name
    // would take it out of the destination folder, past the folder's checks and its lock.
    const auto notName = [](const std::string& text) { return !platform::isNamePart(text); };
    if (notName(request.settings.prefix) ||
        std::any_of(request.names.begin(), request.names.end(), notName))
        return JoinRefusal{Refusal::PrefixNotName, {}};
    // A negative gutter would lay the right page over the left one and lose its columns without
    // a word (only a spread narrower than a pixel would fail).
    if (request.settings.gutter < 0)
        return JoinRefusal{Refusal::NegativeGutter, {}, {}, request.settings.gutter};
    return std::nullopt;
}

std::optional<JoinRefusal> severalImagesRefusal(const Book& book) {
    for (std::size_t page = 0; page < book.request().pages.size(); ++page) {
        try {
            book.headerOrThrow(static_cast<std::int32_t>(page));
        } catch (const Failure& f) {
            if (f.reason() == Reason::SeveralImages)
                return JoinRefusal{
                    Refusal::SeveralImages, f.message(), {}, 0, book.request().pages[page]};
        } catch (...) {
            // Any other header that cannot be read fails its page's spread, as its read would.
        }
    }
    return std::nullopt;
}

CreepCheck checkCreep(const Book& book) {
    CreepCheck check;
    const JoinRequest& request = book.request();
    const JoinSettings& settings = request.settings;
    if (settings.creep <= 0) return check;
    // A page whose header cannot be read fails at its own spread, as it would without a creep.
    const auto widthOf = [&](std::int32_t page) -> std::optional<std::int32_t> {
        const PageHeader* header = book.header(page);
        return header ? std::optional(header->width) : std::nullopt;
    };
    // Calls `each(page, shift, width)` for every page the creep `creep` moves.
    const auto forMovedPages = [&](std::int32_t creep, const auto& each) {
        JoinSettings moved = settings;
        moved.creep = creep;
        const Imposition imposition = impositionOf(moved, request.pages.size());
        for (std::size_t k = 0; k < imposition.spreadCount(); ++k) {
            const SpreadPages p = imposition.spread(k);
            if (p.creep <= 0) continue;
            for (const std::int32_t page : {p.left, p.right}) {
                if (page == kBlankPage) continue;
                if (const auto width = widthOf(page)) each(page, p.creep, *width);
            }
        }
    };
    const auto losesAPage = [&](std::int32_t creep) {
        bool lost = false;
        forMovedPages(creep, [&](std::int32_t, std::int32_t shift, std::int32_t width) {
            lost = lost || shift >= width;
        });
        return lost;
    };
    if (losesAPage(settings.creep)) {
        // The shifts grow with the creep: the widest one that loses no page, by bisection.
        std::int32_t fits = 0, loses = settings.creep;
        while (loses - fits > 1) {
            const std::int32_t mid = fits + (loses - fits) / 2;
            if (losesAPage(mid))
                loses = mid;
            else
                fits = mid;
        }
        check.refusal = JoinRefusal{Refusal::CreepTooWide, {}, {}, fits};
        return check;
    }
    forMovedPages(settings.creep, [&](std::int32_t page, std::int32_t shift, std::int32_t width) {
        const bool wide = std::int64_t{shift} * kQuietCreepPart > width;
        const bool wider = check.wide && std::int64_t{shift} * check.wide->width >
                                             std::int64_t{check.wide->shift} * width;
        if (wide && (!check.wide || wider))
            check.wide = WideCreep{request.pages[static_cast<std::size_t>(page)], shift, width};
    });
    return check;
}

Message messageOf(Refusal refusal) {
    switch (refusal) {
        case Refusal::NoPages:
            return Message::NoPages;
        case Refusal::NotFourfold:
            return Message::NotFourfold;
        case Refusal::SourceInvalid:
        case Refusal::DestInvalid:
            return Message::PathInvalidChars;  // as the folder checks say it
        case Refusal::DestTooLong:
            return Message::PathTooLong;
        case Refusal::DestMissing:
        case Refusal::DestNotFolder:
            return Message::PathNotFound;
        case Refusal::DestNotWritable:
            return Message::DestNotWritable;
        case Refusal::DestIsSource:
            return Message::DestIsSource;
        case Refusal::PrefixNotName:
            return Message::PrefixNotName;
        case Refusal::NegativeGutter:
            return Message::NegativeGutter;
        case Refusal::CreepTooWide:
            return Message::CreepTooWide;
        case Refusal::FolderInUse:
            return Message::FolderInUse;
        case Refusal::SpreadLargerThanPaper:
            return Message::SpreadLargerThanPaper;
        case Refusal::PdfPageTooSmall:
            return Message::PdfPageTooSmall;
        case Refusal::SeveralImages:
            return Message::SeveralImages;
    }
    return Message::NoPages;
}

std::string refusalArgument(const JoinRefusal& refusal) {
    return refusal.what == Refusal::SeveralImages ? refusal.page : IntToStr(refusal.value);
}

std::string refusalText(const JoinRefusal& refusal) {
    return messageText(messageOf(refusal.what), refusalArgument(refusal));
}

JoinResult runJoin(const JoinRequest& request, JoinEvents& events) {
    const auto refused = [](JoinRefusal refusal) {
        return JoinResult{JoinOutcome::Refused, std::move(refusal), std::nullopt};
    };
    if (const std::optional<Refusal> refusal = pageListRefusal(request.pages, request.settings.pad))
        return refused({*refusal, {}});
    if (std::optional<JoinRefusal> refusal = requestRefusal(request))
        return refused(std::move(*refusal));
    const Book book(request, platform::expandFullPath(request.sourceFolder));
    if (std::optional<JoinRefusal> refusal = severalImagesRefusal(book))
        return refused(std::move(*refusal));
    CreepCheck creep = checkCreep(book);
    if (creep.refusal) return refused(std::move(*creep.refusal));
    // A booklet's pages are settled from the page files' headers before anything is held.
    std::optional<BookletPlan> booklet;
    if (request.settings.format->wholeBook) {
        std::variant<BookletPlan, JoinRefusal> plan = planBooklet(book);
        if (auto* refusal = std::get_if<JoinRefusal>(&plan)) return refused(std::move(*refusal));
        booklet = std::move(std::get<BookletPlan>(plan));
    }
    const std::optional<DestinationHold> hold = holdDestination(request.destFolder);
    if (!hold) return refused({Refusal::FolderInUse, {}});

    if (!hold->keptLeftovers.empty()) events.leftoversKept(hold->keptLeftovers);
    if (creep.wide) events.wideCreep(*creep.wide);
    events.runStarted(request.names.size());
    return booklet ? makeBooklet(book, events, *booklet) : makeSpreads(book, events);
}

}  // namespace fv
