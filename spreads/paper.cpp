// The named papers and the paper arithmetic: see paper.h.
#include "spreads/paper.h"

#include <algorithm>
#include <utility>

#include "common/utf.h"

namespace fv {
namespace {

// Turns paper names and typed sizes into micrometre sizes, and those into PDF points and scale
// factors. Lookups and parsing stay in whole micrometres, so sizes compare exactly; only the point
// arithmetic uses doubles. A typed text goes through parsePaper, which tries the table before it
// reads two numbers. A spread's factor starts with paperTurnedTo, goes through paperPointsFor and
// scaleToFit, and ends in fittedScale, which picks between the bare and the marked one. No
// function here keeps state.
constexpr double kPointsPerInch = 72;
constexpr double kMmPerInch = 25.4;
constexpr double kMicrometresPerInchReal = 25400;

// In micrometres, portrait. B4 and B5 are Japan's (JIS), not ISO's.
// clang-format off
constexpr NamedPaper kPapers[] = {
    {"A3",      {297000, 420000}},
    {"A4",      {210000, 297000}},
    {"A5",      {148000, 210000}},
    {"B4",      {257000, 364000}, "JIS"},
    {"B5",      {182000, 257000}, "JIS"},
    {"Letter",  {215900, 279400}},
    {"Legal",   {215900, 355600}},
    {"Tabloid", {279400, 431800}},
};
// clang-format on

// Digits of a side taken before and after the decimal point: more says nothing of paper.
constexpr std::size_t kMaxWholeDigits = 6;
constexpr std::size_t kMaxFractionDigits = 4;

// A decimal number of `unit` micrometres ("8.5" inches), rounded to whole micrometres; nothing
// for anything but digits with at most one point between them.
std::optional<std::int64_t> micrometres(std::string_view text, std::int64_t unit) {
    const std::size_t point = text.find('.');
    const std::string_view whole = text.substr(0, point);
    const std::string_view fraction =
        point == std::string_view::npos ? std::string_view{} : text.substr(point + 1);
    const auto digitsOnly = [](std::string_view d) {
        return std::all_of(d.begin(), d.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    // With at most ten digits in all, the product below stays under 2.6e14, far inside 64 bits.
    // "8." is refused for its empty fraction, ".5" for its empty whole part, and a second point
    // fails the digit check.
    if (whole.empty() || whole.size() > kMaxWholeDigits || !digitsOnly(whole) ||
        fraction.size() > kMaxFractionDigits || !digitsOnly(fraction) ||
        (point != std::string_view::npos && fraction.empty()))
        return std::nullopt;
    std::int64_t scaled = 0, scale = 1;
    for (const char c : whole) scaled = scaled * 10 + (c - '0');
    for (const char c : fraction) {
        scaled = scaled * 10 + (c - '0');
        scale *= 10;
    }
    // Adding half of scale rounds to nearest: "8.5" inches gives scaled 85 and scale 10, so (85 *
    // 25400 + 5) / 10 = 215900, Letter's width.
    return (scaled * unit + scale / 2) / scale;
}

}  // namespace

std::span<const NamedPaper> namedPapers() {
    return kPapers;
}

const NamedPaper* namedPaper(std::string_view name) {
    for (const NamedPaper& paper : kPapers)
        if (sameAsciiWordAnyCase(name, paper.name)) return &paper;
    return nullptr;
}

const NamedPaper* namedPaperOfSize(Paper size) {
    const Paper turned{size.height, size.width};
    // The match has no tolerance: a side one micrometre off finds nothing.
    for (const NamedPaper& paper : kPapers)
        if (paper.size == size || paper.size == turned) return &paper;
    return nullptr;
}

std::optional<Paper> parsePaper(std::string_view text) {
    if (const NamedPaper* named = namedPaper(text)) return named->size;
    // Keeps size() - 2 from wrapping around on an empty or one-character text.
    if (text.size() < 3) return std::nullopt;
    const std::string_view suffix = text.substr(text.size() - 2);
    const std::int64_t unit = sameAsciiWordAnyCase(suffix, "mm")   ? kMicrometresPerMm
                              : sameAsciiWordAnyCase(suffix, "in") ? kMicrometresPerInch
                                                                   : 0;
    // Neither suffix contains an x, so once unit is set the x found lies before it and the
    // height's length below cannot wrap. A second x lands in the height and fails its digit check.
    const std::size_t x = text.find_first_of("xX");
    if (unit == 0 || x == std::string_view::npos) return std::nullopt;
    const auto width = micrometres(text.substr(0, x), unit);
    const auto height = micrometres(text.substr(x + 1, text.size() - 2 - x - 1), unit);
    if (!width || !height) return std::nullopt;
    return Paper{*width, *height};
}

bool paperSidesAllowed(Paper paper) {
    return std::min(paper.width, paper.height) >= kMinPaperSide &&
           std::max(paper.width, paper.height) <= kMaxPaperSide;
}

Paper paperTurnedTo(Paper paper, std::int32_t width, std::int32_t height) {
    // A square drawing counts as not wider, so it gets portrait. A 3000 x 2000 drawing turns A4 to
    // 297000 x 210000.
    if ((width > height) != (paper.width > paper.height) && paper.width != paper.height)
        std::swap(paper.width, paper.height);
    return paper;
}

double paperPoints(std::int64_t micrometres) {
    return static_cast<double>(micrometres) * kPointsPerInch / kMicrometresPerInchReal;
}

double mmPoints(double mm) {
    return mm * kPointsPerInch / kMmPerInch;
}

double pixelPoints(std::int32_t pixels, std::int32_t dpi) {
    return pixels * kPointsPerInch / dpi;
}

double pointsMm(double points) {
    return points * kMmPerInch / kPointsPerInch;
}

PaperPoints paperPointsFor(Paper paper, std::int32_t width, std::int32_t height) {
    const Paper turned = paperTurnedTo(paper, width, height);
    return {paperPoints(turned.width), paperPoints(turned.height)};
}

double scaleToFit(Paper paper, std::int32_t width, std::int32_t height, std::int32_t dpi,
                  double reachPoints) {
    const PaperPoints p = paperPointsFor(paper, width, height);
    // The tighter direction decides. 4960 x 3508 pixels at 300 dpi on A4 give about 0.7072 across
    // and 0.7070 down, so the factor is 0.7070.
    return std::min((p.width - 2 * reachPoints) / pixelPoints(width, dpi),
                    (p.height - 2 * reachPoints) / pixelPoints(height, dpi));
}

double fitFactor(const BookletPaper& paper, std::int32_t maxWidth, std::int32_t maxHeight,
                 int dpi) {
    // Without a real spread or resolution there is nothing to scale, and the divisions by
    // pixelPoints would have a zero or negative divisor.
    if (maxWidth <= 0 || maxHeight <= 0 || dpi < 1) return 1;
    const double bare = scaleToFit(paper.size, maxWidth, maxHeight, dpi, 0);
    const double marked =
        paper.marks ? scaleToFit(paper.size, maxWidth, maxHeight, dpi, mmPoints(kMarksReachMm)) : 0;
    return fittedScale(bare, marked, paper.marks);
}

double fittedScale(double bare, double marked, bool marks) {
    // Bare 0.95 and marked 0.9 give 0.9 with marks; a marked factor of -0.1 falls back to 0.95,
    // and a bare 1.4 is capped at 1.
    return std::min(1.0, marks && marked > 0 ? marked : bare);
}

}  // namespace fv
