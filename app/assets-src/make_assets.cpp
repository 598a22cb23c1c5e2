// Draws the window's pictures from vector paths: the title banner (448 x 46), the seated figure
// (153 x 200) and the icon (16, 32, 48, 256 px), PNG with alpha. No fonts and no outside art:
// every letter and shape is a path written here. Usage: folivane-assets <output folder>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cstdio>

namespace {

constexpr qreal kStroke = 5.2;  // lettering stroke width at banner scale

// One letter of the title: its path in a box whose baseline is y = 30, x-height 15,
// cap height 2, and its advance.
struct Glyph {
    QPainterPath path;
    qreal advance;
};

Glyph letterF() {
    QPainterPath p;
    p.moveTo(2, 30);
    p.lineTo(2, 2);
    p.cubicTo(8, 1, 14, 1, 20, 3);
    p.moveTo(2, 16);
    p.lineTo(14, 16);
    return {p, 21};
}

Glyph letterO() {
    QPainterPath p;
    p.addEllipse(QRectF(1, 15, 17, 15.5));
    return {p, 22};
}

Glyph letterL() {
    QPainterPath p;
    p.moveTo(3, 1);
    p.lineTo(3, 25);
    p.cubicTo(3, 30, 7, 31, 10, 28);
    return {p, 12};
}

Glyph letterI() {
    QPainterPath p;
    p.moveTo(3, 15);
    p.lineTo(3, 30);
    return {p, 10};
}

Glyph letterV() {
    QPainterPath p;
    p.moveTo(0, 15);
    p.lineTo(8, 30);
    p.lineTo(16, 15);
    return {p, 19};
}

Glyph letterA() {
    QPainterPath p;
    p.addEllipse(QRectF(0, 15, 15, 15.5));
    p.moveTo(15, 15);
    p.lineTo(15, 27);
    p.cubicTo(15, 30, 17, 31, 19, 30);
    return {p, 22};
}

Glyph letterN() {
    QPainterPath p;
    p.moveTo(2, 30);
    p.lineTo(2, 15);
    p.moveTo(2, 22);
    p.cubicTo(4, 15, 16, 13, 16, 22);
    p.lineTo(16, 30);
    return {p, 21};
}

Glyph letterE() {
    QPainterPath p;
    p.moveTo(1, 23);
    p.lineTo(16, 23);
    p.cubicTo(16, 17, 13, 15, 9, 15);
    p.cubicTo(3, 15, 1, 19, 1, 23);
    p.cubicTo(1, 28, 4, 31, 9, 31);
    p.cubicTo(12, 31, 14, 30, 16, 28);
    return {p, 20};
}

// A leaf, pointing up and to the right, centred on the origin.
QPainterPath leaf(qreal length) {
    QPainterPath p;
    p.moveTo(-length / 2, 0);
    p.cubicTo(-length / 4, -length / 3, length / 4, -length / 3, length / 2, 0);
    p.cubicTo(length / 4, length / 3, -length / 4, length / 3, -length / 2, 0);
    QTransform turn;
    turn.rotate(-40);
    return turn.map(p);
}

void makeBanner(const QString& file) {
    QImage image(448, 46, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    const Glyph word[] = {letterF(), letterO(), letterL(), letterI(),
                          letterV(), letterA(), letterN(), letterE()};
    QPainterPath text;
    qreal x = 0;
    int index = 0;
    QPointF dotOfI;
    for (const Glyph& g : word) {
        text.addPath(g.path.translated(x, 0));
        if (index == 3) dotOfI = QPointF(x + 4, 7);
        x += g.advance;
        ++index;
    }
    const qreal scale = 1.18;
    const qreal slant = -0.22;  // italic lean
    QTransform shape;
    shape.translate((448 - x * scale) / 2 + 6, 3);
    shape.scale(scale, scale);
    shape.shear(slant, 0);
    shape.translate(-slant * 30, 0);  // keep the baseline in place under the lean

    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(Qt::black, kStroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);

    // Soft shadow, then the lettering in a dark ink that shades from blue-black to green-black.
    painter.setTransform(shape * QTransform::fromTranslate(1.6, 1.8));
    pen.setColor(QColor(0, 0, 0, 70));
    painter.strokePath(text, pen);
    painter.setTransform(shape);
    QLinearGradient ink(0, 0, 0, 32);
    ink.setColorAt(0, QColor(0x1b, 0x25, 0x3d));
    ink.setColorAt(1, QColor(0x1d, 0x3a, 0x2a));
    pen.setBrush(ink);
    painter.strokePath(text, pen);
    // A thin light line inside the strokes gives them an engraved edge.
    QPen shine(QColor(255, 255, 255, 60), 1.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setTransform(shape * QTransform::fromTranslate(-0.8, -0.8));
    painter.strokePath(text, shine);

    // The dot of the i is a leaf.
    painter.setTransform(shape);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x2f, 0x6f, 0x3f));
    painter.drawPath(leaf(10).translated(dotOfI));

    // A swash under the word.
    painter.resetTransform();
    QPainterPath swash;
    const qreal left = (448 - x * scale) / 2 - 20;
    const qreal right = (448 + x * scale) / 2 + 30;
    swash.moveTo(left, 43);
    swash.cubicTo(left + 60, 39, right - 60, 45, right, 40);
    painter.setPen(QPen(QColor(0x1d, 0x3a, 0x2a, 170), 1.6, Qt::SolidLine, Qt::RoundCap));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(swash);
    painter.end();
    image.save(file);
}

QPainterPath capsule(QPointF from, QPointF to, qreal width) {
    QPainterPath line;
    line.moveTo(from);
    line.lineTo(to);
    QPainterPathStroker stroker;
    stroker.setWidth(width);
    stroker.setCapStyle(Qt::RoundCap);
    stroker.setJoinStyle(Qt::RoundJoin);
    return stroker.createStroke(line);
}

void makeFigure(const QString& file) {
    QImage image(153, 200, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const QColor wood(0x8a, 0x5a, 0x34), woodDark(0x6b, 0x43, 0x25);
    const QColor skin(0xf0, 0xc8, 0xa4), hair(0x3a, 0x2a, 0x22);
    const QColor shirt(0x4a, 0x7b, 0xb0), trousers(0x3b, 0x48, 0x5a), shoe(0x2a, 0x2a, 0x2e);

    // Floor shadow.
    p.setBrush(QColor(0, 0, 0, 40));
    p.drawEllipse(QRectF(14, 189, 112, 9));

    // Chair: back post, seat, legs.
    p.setBrush(woodDark);
    p.drawRoundedRect(QRectF(104, 58, 9, 136), 3, 3);
    p.drawRoundedRect(QRectF(40, 128, 7, 66), 2, 2);
    p.setBrush(wood);
    p.drawRoundedRect(QRectF(96, 128, 7, 66), 2, 2);
    p.drawRoundedRect(QRectF(34, 120, 80, 10), 4, 4);

    // Legs: thigh to the knee, shin down to the floor, shoe.
    p.setBrush(trousers);
    p.drawPath(capsule({92, 112}, {38, 112}, 20));
    p.drawPath(capsule({36, 114}, {32, 182}, 16));
    p.setBrush(shoe);
    p.drawRoundedRect(QRectF(14, 180, 30, 11), 5, 5);

    // Torso, leaning a little forward.
    QPainterPath torso;
    torso.moveTo(70, 60);
    torso.cubicTo(84, 56, 98, 60, 100, 72);
    torso.lineTo(102, 116);
    torso.cubicTo(90, 124, 70, 124, 60, 116);
    torso.lineTo(60, 76);
    torso.cubicTo(60, 66, 64, 61, 70, 60);
    p.setBrush(shirt);
    p.drawPath(torso);

    // Neck and head with hair.
    p.setBrush(skin);
    p.drawRoundedRect(QRectF(72, 46, 12, 16), 4, 4);
    p.drawEllipse(QPointF(76, 34), 17, 18);
    p.setBrush(hair);
    QPainterPath hairPath;
    hairPath.moveTo(59, 34);
    hairPath.cubicTo(58, 12, 92, 8, 94, 30);
    hairPath.cubicTo(94, 40, 92, 46, 90, 48);
    hairPath.cubicTo(88, 36, 84, 26, 74, 24);
    hairPath.cubicTo(66, 24, 62, 28, 59, 34);
    p.drawPath(hairPath);
    p.setBrush(QColor(0x2a, 0x1e, 0x18));
    p.drawEllipse(QPointF(65, 34), 1.6, 1.8);  // eye, looking down at the booklet

    // The open booklet held in front, then the arm holding it.
    QPainterPath book;
    book.moveTo(22, 82);
    book.lineTo(38, 92);
    book.lineTo(56, 80);
    book.lineTo(54, 96);
    book.lineTo(38, 106);
    book.lineTo(22, 98);
    book.closeSubpath();
    p.setBrush(QColor(0xfb, 0xfa, 0xf4));
    p.setPen(QPen(QColor(0x7a, 0x70, 0x60), 1.2));
    p.drawPath(book);
    p.drawLine(QPointF(38, 92), QPointF(38, 106));
    p.setPen(QPen(QColor(0xa0, 0xa0, 0xa0), 0.8));
    for (int line = 0; line < 3; ++line) {
        p.drawLine(QPointF(25, 89 + line * 3.5), QPointF(35, 95 + line * 3.5));
        p.drawLine(QPointF(41, 95 + line * 3.5), QPointF(51, 88 + line * 3.5));
    }
    p.setPen(Qt::NoPen);
    p.setBrush(shirt.darker(115));
    p.drawPath(capsule({76, 68}, {66, 100}, 12));
    p.drawPath(capsule({66, 100}, {48, 96}, 10));
    p.setBrush(skin);
    p.drawEllipse(QPointF(45, 96), 5, 4.5);
    p.end();
    image.save(file);
}

void makeIcon(const QString& file, int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 64.0, size / 64.0);

    // Rounded green tile.
    QLinearGradient tile(0, 0, 0, 64);
    tile.setColorAt(0, QColor(0x3d, 0x8a, 0x5c));
    tile.setColorAt(1, QColor(0x22, 0x5c, 0x3c));
    p.setPen(Qt::NoPen);
    p.setBrush(tile);
    p.drawRoundedRect(QRectF(2, 2, 60, 60), 12, 12);

    // An open booklet: two pages meeting at the fold.
    QPainterPath leftPage, rightPage;
    leftPage.moveTo(32, 20);
    leftPage.cubicTo(24, 15, 16, 15, 9, 17);
    leftPage.lineTo(9, 49);
    leftPage.cubicTo(16, 47, 24, 47, 32, 52);
    leftPage.closeSubpath();
    rightPage.moveTo(32, 20);
    rightPage.cubicTo(40, 15, 48, 15, 55, 17);
    rightPage.lineTo(55, 49);
    rightPage.cubicTo(48, 47, 40, 47, 32, 52);
    rightPage.closeSubpath();
    p.setBrush(QColor(0xfd, 0xfc, 0xf6));
    p.drawPath(leftPage);
    p.setBrush(QColor(0xec, 0xe9, 0xde));
    p.drawPath(rightPage);
    p.setPen(QPen(QColor(0x1d, 0x3a, 0x2a), 1.6));
    p.drawLine(QPointF(32, 20), QPointF(32, 52));

    // A leaf on the right page (left out at 16 px, where it would only be a smudge).
    if (size > 16) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x2f, 0x7a, 0x45));
        p.drawPath(leaf(16).translated(44, 33));
    }
    p.end();
    image.save(file);
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: folivane-assets <output folder>\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    makeBanner(folder + "/banner.png");
    makeFigure(folder + "/figure.png");
    for (const int size : {16, 32, 48, 256})
        makeIcon(folder + QStringLiteral("/icon-%1.png").arg(size), size);
    return 0;
}
