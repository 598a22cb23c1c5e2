// Draws the picture of the manual duplex prompt (turn-stack.png, 300 x 130, PNG with alpha):
// the printed stack, printed side up, turned over on its short edge, and put back in the tray
// blank side up. Vector paths only, like the window's other pictures; no fonts. Usage:
// folivane-print-picture <output folder>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <cstdio>

namespace {

const QColor kInk(60, 60, 70);
const QColor kPaper(250, 250, 246);
const QColor kPrinted(150, 170, 205);
const QColor kArrow(200, 80, 60);

// A stack of sheets seen from above at a slant: `sheets` parallelograms, the top one at `top`,
// printed (lines of "text" in two halves) or blank.
void drawStack(QPainter& p, QPointF top, int sheets, bool printed) {
    const QPointF across(86, 0), depth(22, -26);
    for (int k = sheets - 1; k >= 0; --k) {
        const QPointF o = top + QPointF(0, 3.0 * k);
        QPainterPath sheet;
        sheet.moveTo(o);
        sheet.lineTo(o + across);
        sheet.lineTo(o + across + depth);
        sheet.lineTo(o + depth);
        sheet.closeSubpath();
        p.setPen(QPen(kInk, 1.4));
        p.setBrush(kPaper);
        p.drawPath(sheet);
    }
    if (!printed) return;
    p.setPen(QPen(kPrinted, 2.2, Qt::SolidLine, Qt::RoundCap));
    for (int half = 0; half < 2; ++half)
        for (int row = 1; row <= 4; ++row) {
            const qreal t = row / 5.0;
            const QPointF start = top + depth * t + QPointF(8 + 43 * half, 0);
            p.drawLine(start, start + QPointF(30, 0));
        }
    // The fold between the two pages.
    p.setPen(QPen(kInk, 1, Qt::DashLine));
    p.drawLine(top + across / 2, top + across / 2 + depth);
}

void drawArrow(QPainter& p, const QPainterPath& path) {
    p.setPen(QPen(kArrow, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
    const QPointF end = path.pointAtPercent(1);
    const qreal angle = path.angleAtPercent(1);
    QTransform turn;
    turn.translate(end.x(), end.y());
    turn.rotate(-angle);
    QPainterPath head;
    head.moveTo(0, 0);
    head.lineTo(-10, -6);
    head.lineTo(-10, 6);
    head.closeSubpath();
    p.setBrush(kArrow);
    p.setPen(Qt::NoPen);
    p.drawPath(turn.map(head));
}

QImage turnStack() {
    QImage image(300, 130, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);

    // The stack as it came out: printed side up.
    drawStack(p, QPointF(10, 70), 4, true);
    // Over its short edge: the arrow rises from the left end and comes down beyond the right.
    QPainterPath over;
    over.moveTo(30, 62);
    over.cubicTo(40, 0, 120, 0, 140, 52);
    drawArrow(p, over);
    // Turned over: blank side up, back in the tray (its walls drawn around it).
    drawStack(p, QPointF(170, 80), 4, false);
    p.setPen(QPen(kInk, 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    QPainterPath tray;
    tray.moveTo(162, 74);
    tray.lineTo(162, 100);
    tray.lineTo(266, 100);
    tray.lineTo(292, 70);
    tray.lineTo(292, 48);
    p.drawPath(tray);
    return image;
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: folivane-print-picture <output folder>\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    if (!turnStack().save(folder + QStringLiteral("/turn-stack.png"))) {
        std::fprintf(stderr, "folivane-print-picture: cannot write turn-stack.png\n");
        return 1;
    }
    return 0;
}
