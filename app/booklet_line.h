// What the window says of a booklet before its run: the size of its pages in millimetres, the
// paper's name where they are one, the resolution and where it comes from, with cautions for
// pages larger than A3 or a resolution under 150 dpi; and, for a run, the words of the paper's
// refusal and of its fit. Reads page headers through the engine's booklet plan; no control.
#pragma once

#include <QString>

#include "spreads/join_request.h"
#include "spreads/join_result.h"

namespace fv::app {

// A booklet's pages larger than this on either side are worth a caution: few home printers take
// them.
inline constexpr double kCautionLongSideMm = 420;   // A3's long side
inline constexpr double kCautionShortSideMm = 297;  // A3's short side
// Pages drawn at fewer dots per inch than this look coarse in print.
inline constexpr int kCautionDpi = 150;

struct BookletLine {
    QString text;  // empty when there is nothing to say (no pages, no header readable)
    bool caution = false;
};

// "296 x 210 mm (A4) at 350 dpi, from p01.png" (whole millimetres) for the booklet `request` would
// make, its pages' headers read from the folder its source text names. The run's own refusals (a
// spread larger than the paper without fit, pages too small for PDF) are said as cautions.
BookletLine bookletLine(const JoinRequest& request);

// The lines below the refusal's own text that name the spread's and the paper's sizes and the
// way out; empty for a refusal without a spread.
QString paperRefusalDetails(const JoinRefusal& refusal);

// "Fit: 81.6 %": the factor every spread is drawn at.
QString fitText(double scale);

// The marks were asked for but the paper leaves too little room beside the spreads.
QString marksLeftOutText(double marginMm, double reachMm);

}  // namespace fv::app
