// The booklet's words before and during a run: see booklet_line.h.
#include "app/booklet_line.h"

#include <QCoreApplication>
#include <algorithm>
#include <cmath>
#include <variant>

#include "app/join_bridge.h"
#include "common/failure.h"
#include "platform/paths.h"
#include "spreads/book.h"
#include "spreads/booklet_plan.h"
#include "spreads/paper.h"

namespace fv::app {
namespace {

// The texts' context in the translation files.
struct BookletText {
    // Gives the free functions here a static tr() without a QObject. The context name is the key
    // the translations are looked up by: if it changes alone, the texts fall back to the Japanese
    // source.
    Q_DECLARE_TR_FUNCTIONS(BookletLine)
};

constexpr double kMmPerInch = 25.4;
// A page within this of a named paper's sides is called by its name: a page measured from its
// pixels is rarely exactly the paper it was drawn for (4078 px at 350 dpi is 295.9 mm).
constexpr double kPaperNameSlackMm = 1.5;

// Millimetres to a tenth, a trailing ".0" dropped.
QString mm(double value) {
    QString text = QString::number(value, 'f', 1);
    // 210.04 becomes "210.0" and then "210", while 295.95 keeps its decimal.
    if (text.endsWith(QStringLiteral(".0"))) text.chop(2);
    return text;
}

QString nameOf(std::string_view text) {
    // The size is passed along because a string_view need not end in a null character.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The named paper of about that size, either way round.
const NamedPaper* paperNear(double widthMm, double heightMm) {
    for (const NamedPaper& paper : namedPapers()) {
        // Paper sizes are held in thousandths of a millimetre: 210000 is 210 mm.
        const double w = paper.size.width / 1000.0, h = paper.size.height / 1000.0;
        const auto near = [](double a, double b) { return std::abs(a - b) <= kPaperNameSlackMm; };
        // Both sides must match in the same orientation. The first paper of the table that fits
        // wins.
        if ((near(widthMm, w) && near(heightMm, h)) || (near(widthMm, h) && near(heightMm, w)))
            return &paper;
    }
    return nullptr;
}

QString dpiSource(const BookletStart& start) {
    const QString page = QString::fromStdString(start.firstPage);
    switch (start.from) {
        case DpiSource::Setting:
            return BookletText::tr("選んだ解像度");
        case DpiSource::PageFile:
            return BookletText::tr("%1 より").arg(page);
        case DpiSource::Default:
            // Leaves the switch for the return below, so that the function also ends in a text for
            // a value no case names.
            break;
    }
    return BookletText::tr("%1 に記録がないため").arg(page);
}

}  // namespace

BookletLine bookletLine(const JoinRequest& request) {
    if (request.pages.empty() || request.names.empty()) return {};
    std::variant<BookletPlan, JoinRefusal> planned;
    try {
        const Book book(request, platform::expandFullPath(request.sourceFolder));
        planned = planBooklet(book);
    } catch (const Failure&) {
        // A Failure from reading or planning the pages leaves the line empty rather than reaching
        // the caller; other exceptions pass through.
        return {};
    }
    if (const auto* refusal = std::get_if<JoinRefusal>(&planned)) {
        // The text names the spread, so this branch also needs the refusal to carry one.
        if (refusal->what == Refusal::SpreadLargerThanPaper && refusal->spread)
            return {BookletText::tr("見開き %1 が用紙より大きいため作れません："
                                    "「用紙に合わせる」で縮小できます")
                        .arg(QString::fromStdString(refusal->spread->name)),
                    true};
        return {BookletText::tr("ページが小さすぎてPDFにできません：解像度を下げてください"), true};
    }
    const BookletPlan& plan = std::get<BookletPlan>(planned);
    // Without a positive width and height there is no page size to tell.
    if (plan.largestWidth <= 0 || plan.largestHeight <= 0) return {};
    const int dpi = plan.start.dpi;
    // Pixels to millimetres: 4078 px at 350 dpi is 4078 * 25.4 / 350, about 295.9 mm. The factor
    // is a double, so nothing is cut off by integer division.
    double widthMm = plan.largestWidth * kMmPerInch / dpi;
    double heightMm = plan.largestHeight * kMmPerInch / dpi;
    // With a paper chosen the page is that paper, turned to suit the largest spread, so its sides
    // replace the ones worked out from pixels.
    if (plan.layout.paper) {
        const Paper turned =
            paperTurnedTo(*plan.layout.paper, plan.largestWidth, plan.largestHeight);
        widthMm = turned.width / 1000.0;
        heightMm = turned.height / 1000.0;
    }
    // Looked up from the unrounded sides; the text rounds them to whole millimetres only
    // afterwards.
    const NamedPaper* named = paperNear(widthMm, heightMm);
    // The first arg call fills %1 to %3 together, the next ones %4 and %5. The source comes last
    // because it can hold a file name, whose own percent signs are then not taken for places.
    QString text =
        BookletText::tr("%1 x %2 mm%3、%4 dpi（%5）")
            .arg(QString::number(std::lround(widthMm)), QString::number(std::lround(heightMm)),
                 named ? QStringLiteral(" (%1)").arg(nameOf(named->name)) : QString())
            .arg(dpi)
            .arg(dpiSource(plan.start));
    // A scale of exactly 1 shrinks nothing and is not mentioned; 0.816 is told as 81.6.
    if (plan.start.fitScale && *plan.start.fitScale < 1)
        text +=
            BookletText::tr("、縮小 %1 %").arg(QString::number(*plan.start.fitScale * 100, 'f', 1));
    QStringList cautions;
    // Comparing the longer and the shorter side makes the way the page is turned irrelevant. With
    // the slack the limits are 421.5 and 298.5 mm, so a 300 x 300 mm page is cautioned for its
    // short side.
    if (std::max(widthMm, heightMm) > kCautionLongSideMm + kPaperNameSlackMm ||
        std::min(widthMm, heightMm) > kCautionShortSideMm + kPaperNameSlackMm)
        cautions << BookletText::tr("A3より大きいページ");
    // The limit itself passes: 150 dpi gives no caution, 149 does.
    if (dpi < kCautionDpi) cautions << BookletText::tr("%1 dpi 未満").arg(kCautionDpi);
    if (cautions.isEmpty()) return {text, false};
    return {text + BookletText::tr("：") + cautions.join(BookletText::tr("、")), true};
}

QString paperRefusalDetails(const JoinRefusal& refusal) {
    if (refusal.what != Refusal::SpreadLargerThanPaper || !refusal.spread) return QString();
    const RefusedSpread& s = *refusal.spread;
    const double mmPerPixel = kMmPerInch / s.dpi;
    const double paperW = s.paperWidth / 1000.0, paperH = s.paperHeight / 1000.0;
    const NamedPaper* named = namedPaperOfSize(Paper{s.paperWidth, s.paperHeight});
    // The last arg call fills %5 to %9 at once: the spread's width and height, the paper's name or
    // nothing, the paper's width and height. A translation may move the places but must keep their
    // numbers.
    return BookletText::tr(
               "見開き %1（%2 x %3 ピクセル、%4 dpi）は %5 x %6 mm、"
               "用紙%7は %8 x %9 mm です。\n"
               "「用紙に合わせる」で縮小するか、大きい用紙を選んでください。")
        .arg(QString::fromStdString(s.name))
        .arg(s.width)
        .arg(s.height)
        .arg(s.dpi)
        .arg(mm(s.width * mmPerPixel), mm(s.height * mmPerPixel),
             named ? QStringLiteral(" (%1)").arg(nameOf(named->name)) : QString(), mm(paperW),
             mm(paperH));
}

// The factor is a fraction, so 0.816 gives 81.6. One decimal is kept even for a whole number: 1
// gives 100.0.
QString fitText(double scale) {
    return BookletText::tr("縮小：%1 %").arg(QString::number(scale * 100, 'f', 1));
}

QString marksLeftOutText(double marginMm, double reachMm) {
    return BookletText::tr("トンボは描いていません：用紙の余白が %1 mm しかなく、%2 mm 必要です")
        .arg(mm(marginMm), mm(reachMm));
}

}  // namespace fv::app
