// The paper a booklet is printed on: the named sizes (the only place their names and sizes are
// written), sizes typed as WxH in mm or in, a paper turned to its spread, and the arithmetic of
// a spread on it: points, the factor that fits it, the marks' reach. It draws nothing and knows
// nothing of PDF objects: the booklet hands the writer the points worked out here.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace fv {

// A paper size in micrometres, portrait as its name gives it (A4: 210000 x 297000).
struct Paper {
    std::int64_t width = 0;
    std::int64_t height = 0;
};

inline bool operator==(const Paper& a, const Paper& b) {
    return a.width == b.width && a.height == b.height;
}

// A paper known by name ("A4", "B5", "Letter"). `standard` names the series a name alone
// leaves open ("JIS" for Japan's B sizes); empty where the name says it all.
struct NamedPaper {
    std::string_view name;
    Paper size;
    std::string_view standard = {};
};

// Every named paper, in the order they are offered: A3, A4, A5, B4, B5, Letter, Legal, Tabloid.
// A new paper size is one row of this table.
std::span<const NamedPaper> namedPapers();

// The paper of that name, in any case ("a4"); null when none is.
const NamedPaper* namedPaper(std::string_view name);

// The named paper of exactly that size, either way round; null when none is.
const NamedPaper* namedPaperOfSize(Paper size);

// A paper's name, or WIDTHxHEIGHT with mm or in ("210x297mm", "8.5x11in"): the size, rounded to
// whole micrometres; nothing for any other text. Sides are not checked against kMinPaperSide
// and kMaxPaperSide (see paperSidesAllowed).
std::optional<Paper> parsePaper(std::string_view text);

inline constexpr std::int64_t kMicrometresPerMm = 1000;
inline constexpr std::int64_t kMicrometresPerInch = 25400;
// A paper's side: from a label's 10 mm to 200 inches, the largest page PDF holds without a
// user unit.
inline constexpr std::int64_t kMinPaperSide = 10 * kMicrometresPerMm;
inline constexpr std::int64_t kMaxPaperSide = 200 * kMicrometresPerInch;

// Whether both sides lie from kMinPaperSide to kMaxPaperSide.
bool paperSidesAllowed(Paper paper);

// The paper turned to a drawing of width x height pixels: landscape for a wider drawing,
// portrait for a taller or square one; a square paper as it is.
Paper paperTurnedTo(Paper paper, std::int32_t width, std::int32_t height);

// Crop marks lie kMarkGapMm from the spread's corners and fold marks as far above and below
// its fold, each kMarkLengthMm long: a paper needs kMarksReachMm of margin on every side of the
// spread to hold them.
inline constexpr double kMarkGapMm = 3;
inline constexpr double kMarkLengthMm = 5;
inline constexpr double kMarksReachMm = kMarkGapMm + kMarkLengthMm;

// Points (1/72 inch) of a paper's side, of a length in millimetres, of `pixels` at `dpi`.
double paperPoints(std::int64_t micrometres);
double mmPoints(double mm);
double pixelPoints(std::int32_t pixels, std::int32_t dpi);
// Millimetres of a length in points.
double pointsMm(double points);

// A paper turned to a drawing, in points.
struct PaperPoints {
    double width = 0;
    double height = 0;
};
PaperPoints paperPointsFor(Paper paper, std::int32_t width, std::int32_t height);

// The largest factor at which a drawing of width x height pixels at `dpi`, with `reachPoints`
// of margin on every side, fits on the paper turned to it: above 1 where it fits with room to
// spare, 0 or below where the margin alone fills the paper.
double scaleToFit(Paper paper, std::int32_t width, std::int32_t height, std::int32_t dpi,
                  double reachPoints);

// The paper a booklet is printed on: every page of it that size, turned to its spread, the
// spread centred on it.
struct BookletPaper {
    Paper size;          // as its name gives it (A4: 210 x 297 mm)
    bool fit = false;    // every spread scaled down by one factor so the largest fits; without
                         // it a spread larger than the paper is refused
    bool marks = false;  // crop marks at the spread's corners and fold marks at the fold
};

// The one factor in (0, 1] that fits every spread of the booklet on the paper (1 when they fit
// as they are), for spreads of at most maxWidth x maxHeight pixels at dpi. With marks, the
// marks' reach is kept free around the spread where the paper has room for it at all. It is
// the factor `fit` draws at; without `fit` a factor below 1 means the spread is refused.
double fitFactor(const BookletPaper& paper, std::int32_t maxWidth, std::int32_t maxHeight, int dpi);

// That factor from the largest spread's factors on the paper bare and with the marks' reach
// around it (0 or less where the marks leave no room): the marked one where marks are asked
// for and fit, never above 1.
double fittedScale(double bare, double marked, bool marks);

}  // namespace fv
