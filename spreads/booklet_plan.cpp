// The booklet settled before its pages are read: see booklet_plan.h.
#include "spreads/booklet_plan.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <vector>

#include "common/checked.h"
#include "common/failure.h"
#include "image/formats.h"
#include "pages/page_list.h"
#include "platform/files.h"
#include "spreads/compose.h"
#include "spreads/page_reader.h"
#include "spreads/paper.h"

namespace fv {
namespace {

// Sizes here are worked out in floating point: a spread that fills the paper exactly, or a
// margin exactly as wide as the marks need, must not fail by a rounding error.
constexpr double kSlack = 1e-9;

// A spread whose size the headers give: its index in output order and its pixels.
struct SpreadSize {
    std::size_t k = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
};

// The booklet's resolution: the setting's, or the one stored in the first page's file (the
// whole file, as the readers take it), or the default.
BookletStart resolutionOf(const JoinRequest& request, const std::string& sourceFolder) {
    BookletStart start{{}, request.settings.dpi, DpiSource::Setting, request.pages.front()};
    if (start.dpi > 0) return start;
    start.from = DpiSource::Default;
    start.dpi = kDefaultDpi;
    const ImageFormat* format = formatByExtension(extensionOf(request.pages.front()));
    if (format == nullptr || format->storedDpi == nullptr) return start;
    try {
        const platform::FileBytes first =
            platform::readWholeFile(pagePath(sourceFolder, request.pages.front()), kMaxPixelBytes);
        if (const std::optional<int> stored = format->storedDpi(first.bytes())) {
            start.dpi = *stored;
            start.from = DpiSource::PageFile;
        }
    } catch (const Failure&) {
        // The page fails at its own spread; until then the default stands.
    }
    return start;
}

// The size of every named spread whose halves' headers can be read, in output order; the
// others are left for their spreads to fail on.
std::vector<SpreadSize> spreadSizes(const Book& book) {
    std::vector<SpreadSize> spreads;
    for (std::size_t k = 0; k < book.namedSpreadCount(); ++k) {
        const auto halves = book.halfSizes(k);
        if (!halves) continue;
        try {
            const SpreadGeometry g = spreadGeometry(halves->first, halves->second,
                                                    book.settings().gutter, book.spread(k).creep);
            if (g.width > 0 && g.height > 0) spreads.push_back({k, g.width, g.height});
        } catch (const Failure&) {
            // The spread fails when it is made.
        }
    }
    return spreads;
}

// The largest factor at which the spread and `reach` points around it fit on the paper.
double factorOf(const SpreadSize& s, Paper paper, std::int32_t dpi, double reach) {
    return scaleToFit(paper, s.width, s.height, dpi, reach);
}

// The spread with the smallest such factor: the largest one for the paper.
const SpreadSize* largest(const std::vector<SpreadSize>& spreads, Paper paper, std::int32_t dpi,
                          double reach) {
    const SpreadSize* found = nullptr;
    for (const SpreadSize& s : spreads)
        if (found == nullptr ||
            factorOf(s, paper, dpi, reach) < factorOf(*found, paper, dpi, reach))
            found = &s;
    return found;
}

// The narrowest margin the paper leaves beside a spread drawn at `scale`, in points.
double narrowestMargin(const std::vector<SpreadSize>& spreads, Paper paper, std::int32_t dpi,
                       double scale) {
    double margin = std::numeric_limits<double>::infinity();
    for (const SpreadSize& s : spreads) {
        const PaperPoints p = paperPointsFor(paper, s.width, s.height);
        margin = std::min({margin, (p.width - pixelPoints(s.width, dpi) * scale) / 2,
                           (p.height - pixelPoints(s.height, dpi) * scale) / 2});
    }
    return margin;
}

// The highest resolution at which every spread is a page within PDF's limits: a side of n
// pixels is above 3 points below 24n dpi. 0 when none is (sides too unequal for any).
std::int32_t highestDpi(const std::vector<SpreadSize>& spreads) {
    std::int64_t dpi = std::numeric_limits<std::int32_t>::max();
    for (const SpreadSize& s : spreads)
        dpi = std::min(dpi, std::int64_t{std::min(s.width, s.height)} * 24 - 1);
    if (dpi < 1) return 0;
    const auto d = static_cast<std::int32_t>(dpi);
    for (const SpreadSize& s : spreads)
        if (!pdfPageFits(pixelPoints(s.width, d), pixelPoints(s.height, d))) return 0;
    return d;
}

JoinRefusal refusal(Refusal what, const JoinRequest& request, const SpreadSize& s,
                    std::int32_t dpi) {
    RefusedSpread spread{request.names[s.k], s.width, s.height, dpi};
    if (request.settings.paper) {
        const Paper turned = paperTurnedTo(request.settings.paper->size, s.width, s.height);
        spread.paperWidth = turned.width;
        spread.paperHeight = turned.height;
    }
    return JoinRefusal{what, {}, spread};
}

}  // namespace

std::variant<BookletPlan, JoinRefusal> planBooklet(const Book& book) {
    const JoinRequest& request = book.request();
    const JoinSettings& settings = request.settings;
    BookletPlan plan;
    plan.start = resolutionOf(request, book.sourceFolder());
    plan.start.path = bookletPath(request.destFolder, settings.prefix);
    const std::int32_t dpi = plan.start.dpi;
    plan.layout.dpi = dpi;
    const std::vector<SpreadSize> spreads = spreadSizes(book);
    for (const SpreadSize& s : spreads) {
        plan.largestWidth = std::max(plan.largestWidth, s.width);
        plan.largestHeight = std::max(plan.largestHeight, s.height);
    }

    if (!settings.paper) {
        for (const SpreadSize& s : spreads) {
            if (pdfPageFits(pixelPoints(s.width, dpi), pixelPoints(s.height, dpi))) continue;
            JoinRefusal refused = refusal(Refusal::PdfPageTooSmall, request, s, dpi);
            refused.spread->highestDpi = highestDpi(spreads);
            return refused;
        }
        return plan;
    }

    const BookletPaper& paper = *settings.paper;
    plan.layout.paper = paper.size;
    const SpreadSize* tightest = largest(spreads, paper.size, dpi, 0);
    const double factor = tightest ? factorOf(*tightest, paper.size, dpi, 0) : 1;
    if (factor < 1 - kSlack && !paper.fit)
        return refusal(Refusal::SpreadLargerThanPaper, request, *tightest, dpi);

    const double reach = mmPoints(kMarksReachMm);
    bool marks = paper.marks;
    double scale = 1;
    if (paper.fit) {
        // With marks, the spreads are fitted with the marks' margin around them, where the
        // paper has room for the marks at all.
        const SpreadSize* withMarks = marks ? largest(spreads, paper.size, dpi, reach) : nullptr;
        const double marked = withMarks ? factorOf(*withMarks, paper.size, dpi, reach) : 1;
        scale = fittedScale(factor, marked, marks);
        plan.start.fitScale = scale;
    }
    if (marks) {
        const double margin = narrowestMargin(spreads, paper.size, dpi, scale);
        if (margin < reach * (1 - kSlack)) {
            marks = false;
            plan.start.marksLeftOut = pointsMm(std::max(margin, 0.0));
        }
    }
    plan.layout.scale = scale;
    plan.layout.marks = marks;
    return plan;
}

}  // namespace fv
