// Saves pictures of the window for the README: as it opens, and at its design size with a
// folder of sample pages listed. Writes the sample pages itself into a temporary folder.
// Usage: folivane-screenshot <opening.png> <design.png>
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

#include "app/MainForm.h"
#include "app/services.h"

namespace {

constexpr int kSamplePages = 8;
constexpr QSize kSamplePageSize{60, 80};

void writeSamplePages(const QString& folder) {
    for (int page = 1; page <= kSamplePages; ++page) {
        QImage image(kSamplePageSize, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.drawText(image.rect(), Qt::AlignCenter, QString::number(page));
        painter.end();
        image.save(QStringLiteral("%1/page%2.png").arg(folder).arg(page, 2, 10, QChar(u'0')));
    }
}

void settle() {
    for (int i = 0; i < 10; ++i) QApplication::processEvents();
}

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: folivane-screenshot <opening.png> <design.png>\n");
        return 2;
    }
    QApplication::setApplicationName(QStringLiteral("Folivane"));
    QApplication::setWindowIcon(fv::app::programIcon());
    QTemporaryDir pages;
    if (!pages.isValid()) return 1;
    writeSamplePages(pages.path());

    fv::app::TForm1 form;
    form.errorBox = [](const QString& text) { std::fprintf(stderr, "%s\n", qPrintable(text)); };
    form.show();
    settle();
    if (!form.grab().save(QString::fromLocal8Bit(argv[1]))) return 1;

    // A bare X server has no window frame, so the minimum outer size would hold the client
    // area at 550 px: lift it to show the design client area of 534 x 632.
    form.setMinimumSize(0, 0);
    form.resize(fv::app::kDesignClientSize);
    form.Edit_Moto->setText(QDir::toNativeSeparators(pages.path()));
    form.Edit_Saki->setText(QDir::toNativeSeparators(QDir::tempPath()));
    settle();
    return form.grab().save(QString::fromLocal8Bit(argv[2])) ? 0 : 1;
}
