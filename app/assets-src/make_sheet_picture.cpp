// Draws docs/sheet.png: one sheet of four pages, its side a and side b, for right and for left
// binding, with the page number in each half and the fold between them. The page numbers come
// from the engine's imposition table, so the picture shows what the join run does. Text in the
// proportional IPA Gothic font (scripts/setup.sh installs it). Run by hand, like folivane-assets:
//   cmake --build build --target folivane-sheet-picture
//   QT_QPA_PLATFORM=offscreen build/app/folivane-sheet-picture docs/sheet.png
#include <QFont>
#include <QFontInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cstdio>

#include "spreads/imposition.h"

namespace {

// The picture's grid: a column per binding, a row per side, each cell one sheet.
constexpr int kHeaderWidth = 150;  // room for "side a" left of the sheets
constexpr int kHeaderHeight = 70;  // room for "right binding" above them
constexpr int kHalfWidth = 140;    // one page, portrait
constexpr int kSheetHeight = 190;
constexpr int kColumnGap = 70;
constexpr int kRowGap = 80;  // "fold" sits under each sheet
constexpr int kMargin = 30;

const QColor kInk(0x24, 0x2a, 0x30);
const QColor kPaper(0xfb, 0xfa, 0xf4);
const QColor kEdge(0x7a, 0x70, 0x60);
const QColor kFold(0xb0, 0x3a, 0x2e);

QFont font(int pixels) {
    QFont f(QStringLiteral("IPAPGothic"));
    f.setPixelSize(pixels);
    return f;
}

void drawSheet(QPainter& p, const QRect& sheet, const fv::SpreadPages& pages) {
    const QRect left(sheet.left(), sheet.top(), kHalfWidth, kSheetHeight);
    const QRect right(sheet.left() + kHalfWidth, sheet.top(), kHalfWidth, kSheetHeight);
    p.setPen(QPen(kEdge, 2));
    p.setBrush(kPaper);
    p.drawRect(sheet);

    // Page numbers count from 1; the table's are indices into the page list.
    p.setPen(kInk);
    p.setFont(font(72));
    p.drawText(left, Qt::AlignCenter, QString::number(pages.left + 1));
    p.drawText(right, Qt::AlignCenter, QString::number(pages.right + 1));

    const int foldX = sheet.left() + kHalfWidth;
    p.setPen(QPen(kFold, 2, Qt::DashLine));
    p.drawLine(foldX, sheet.top() - 12, foldX, sheet.bottom() + 12);
    p.setFont(font(20));
    p.drawText(QRect(foldX - 60, sheet.bottom() + 14, 120, 28), Qt::AlignCenter,
               QStringLiteral("fold"));
}

bool drawPicture(const QString& file) {
    const int sheetWidth = 2 * kHalfWidth;
    const int width = kMargin + kHeaderWidth + 2 * sheetWidth + kColumnGap + kMargin;
    const int height = kMargin + kHeaderHeight + 2 * kSheetHeight + 2 * kRowGap;
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    const struct {
        fv::Binding binding;
        const char* label;
    } columns[] = {{fv::Binding::Right, "right binding"}, {fv::Binding::Left, "left binding"}};
    const char* const rows[] = {"side a", "side b"};
    const char* const spreads[] = {"spread 1a", "spread 1b"};

    for (int c = 0; c < 2; ++c) {
        const int x = kMargin + kHeaderWidth + c * (sheetWidth + kColumnGap);
        p.setPen(kInk);
        p.setFont(font(26));
        p.drawText(QRect(x, kMargin, sheetWidth, kHeaderHeight - 20), Qt::AlignCenter,
                   QString::fromLatin1(columns[c].label));
        for (int r = 0; r < 2; ++r) {
            const int y = kMargin + kHeaderHeight + r * (kSheetHeight + kRowGap);
            // Side a is the run's spread 0 of the sheet, side b its spread 1.
            drawSheet(p, QRect(x, y, sheetWidth, kSheetHeight),
                      fv::Imposition(4, columns[c].binding).spread(static_cast<std::size_t>(r)));
        }
    }
    for (int r = 0; r < 2; ++r) {
        const int y = kMargin + kHeaderHeight + r * (kSheetHeight + kRowGap);
        p.setPen(kInk);
        p.setFont(font(26));
        p.drawText(QRect(kMargin, y + kSheetHeight / 2 - 34, kHeaderWidth, 34),
                   Qt::AlignLeft | Qt::AlignBottom, QString::fromLatin1(rows[r]));
        p.setFont(font(18));
        p.drawText(QRect(kMargin, y + kSheetHeight / 2 + 4, kHeaderWidth, 26),
                   Qt::AlignLeft | Qt::AlignTop, QString::fromLatin1(spreads[r]));
    }
    p.end();
    return image.save(file);
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: folivane-sheet-picture <output file>\n");
        return 2;
    }
    const QFontInfo used(font(20));
    if (used.family() != QStringLiteral("IPAPGothic")) {
        std::fprintf(stderr, "folivane-sheet-picture: the IPAPGothic font is missing\n");
        return 1;
    }
    if (!drawPicture(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "folivane-sheet-picture: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
