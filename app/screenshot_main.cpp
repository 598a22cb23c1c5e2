// Saves pictures of the window for the README: as it opens, at its design size with a folder of
// sample pages listed, halfway through joining them, and with a side of a stapled book's sheet
// previewed, in the desktop's language as the program itself chooses it. Writes the sample
// pages itself into a temporary folder and the spreads into another.
// Usage: folivane-screenshot <opening.png> <design.png> <running.png> <preview.png>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QTranslator>
#include <cstdio>

#include "app/MainForm.h"
#include "app/services.h"
#include "app/sheet_preview.h"
#include "app/translation.h"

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
    if (argc != 5) {
        std::fprintf(stderr,
                     "usage: folivane-screenshot <opening.png> <design.png> <running.png> "
                     "<preview.png>\n");
        return 2;
    }
    QApplication::setApplicationName(QStringLiteral("Folivane"));
    QApplication::setWindowIcon(fv::app::programIcon());
    QTranslator english;
    QTranslator qtTexts;
    fv::app::installTranslation(english, qtTexts, QLocale::system().uiLanguages());
    QTemporaryDir pages;
    QTemporaryDir spreads;
    if (!pages.isValid() || !spreads.isValid()) return 1;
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
    if (!form.grab().save(QString::fromLocal8Bit(argv[2]))) return 1;

    // Halfway: taken as the bar steps, while the run waits for the window and the status bar
    // names the spread being made.
    form.Edit_Saki->setText(QDir::toNativeSeparators(spreads.path()));
    form.messageBox = [](const QString&) {};  // the closing message would wait for a click
    bool saved = false;
    QObject::connect(form.ProgressBar1, &QProgressBar::valueChanged, &form, [&](int value) {
        if (value == kSamplePages / 4) saved = form.grab().save(QString::fromLocal8Bit(argv[3]));
    });
    form.Button3->click();
    if (!saved) return 1;

    // A stapled book as a PDF, its sheet 2's front selected: pages 3 and 6 side by side.
    form.Cmb_Toji->setCurrentIndex(2);
    form.Cmb_Opt->setCurrentIndex(3);
    form.Cmb_Yoshi->setCurrentIndex(1);
    form.Box_Awase->setChecked(true);
    form.List_A->setCurrentRow(3);
    for (int i = 0; i < 200 && !form.Image_Preview->side(); ++i) {
        QThread::msleep(10);
        settle();
    }
    settle();
    return form.grab().save(QString::fromLocal8Bit(argv[4])) ? 0 : 1;
}
