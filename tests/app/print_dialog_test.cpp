// Printing from the window, on the offscreen platform against a CUPS server of the test's own
// (test_support/test_cupsd.h): the dialog's destinations, duplex and paper check; and the whole
// way from a PDF run's closing box through the dialog and the manual duplex prompt to the jobs
// the server holds, with the real boxes answered as a user would, in Japanese and in English.
#include "app/print_dialog.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QTranslator>
#include <functional>
#include <memory>

#include "app/MainForm.h"
#include "app/translation.h"
#include "test_support/scratch_folder.h"
#include "test_support/test_cupsd.h"

using fv::app::PrintDialog;
using fv::app::TForm1;

namespace {

// Eight pages of about A5 at 20 dpi, each its own grey.
void writePages(const QString& folder) {
    QDir().mkpath(folder);
    for (int page = 1; page <= 8; ++page) {
        QImage image(QSize(117, 165), QImage::Format_RGB32);
        image.fill(QColor(25 * page, 25 * page, 25 * page));
        QVERIFY(image.save(QStringLiteral("%1/p%2.png").arg(folder).arg(page, 2, 10, QChar(u'0'))));
    }
}

// The booklet of those pages on `paper`, made by folivane-cli; its path.
QString makeBooklet(const QString& dir, const QString& paper) {
    writePages(dir + "/src");
    QDir().mkpath(dir + "/out");
    QProcess cli;
    cli.start(QStringLiteral(FOLIVANE_CLI), {"--format", "pdf", "--paper", paper, "--fit", "--dpi",
                                             "20", "-q", dir + "/src", dir + "/out"});
    cli.waitForFinished(60000);
    return dir + "/out/booklet.pdf";
}

// Runs `answer` on the next modal window that opens (polled, as a user would wait for it).
void whenModal(std::function<void(QWidget*)> answer, QWidget* previous = nullptr) {
    QTimer::singleShot(50, [answer, previous] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr || modal == previous) {
            whenModal(answer, previous);
            return;
        }
        answer(modal);
    });
}

QPushButton* buttonLabelled(QWidget* box, const QString& label) {
    for (QPushButton* button : box->findChildren<QPushButton*>())
        if (button->text() == label) return button;
    return nullptr;
}

}  // namespace

class PrintDialogTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() { QCoreApplication::setApplicationName(QStringLiteral("Folivane")); }

    void init() {
        try {
            cupsd = std::make_unique<fv::test::TestCupsd>();
        } catch (const std::exception& e) {
            QFAIL(e.what());
        }
    }
    void cleanup() { cupsd.reset(); }

    // The destinations as the print system lists them, the default first; manual duplex where
    // a destination prints one side only; the paper check and a stopped queue stop 印刷.
    void destinationsDuplexAndPaperCheck() {
        fv::test::ScratchFolder scratch;
        const QString a4 = makeBooklet(QString::fromStdString(scratch.path()) + "/a4", "A4");
        const std::string booklet = a4.toStdString();
        PrintDialog dialog(booklet, fv::platform::printDestinations(), fv::readBooklet(booklet));
        QCOMPARE(dialog.destination->count(), 4);
        QCOMPARE(dialog.destination->itemText(0), QStringLiteral("test（既定）"));
        QVERIFY(dialog.automatic->isChecked() && dialog.automatic->isEnabled());
        QVERIFY(!dialog.faceDown->isEnabled());
        QVERIFY(dialog.paperCheck->text().startsWith(QStringLiteral("A4 (297 × 210 mm)")));
        QVERIFY(dialog.printButton->isEnabled());

        dialog.destination->setCurrentText(QStringLiteral("simplex"));
        QVERIFY(dialog.manual->isChecked());
        QVERIFY(!dialog.automatic->isEnabled());
        QVERIFY(dialog.faceDown->isChecked() && dialog.faceDown->isEnabled());
        QVERIFY(dialog.printButton->isEnabled());

        dialog.destination->setCurrentText(QStringLiteral("stopped"));
        QVERIFY(dialog.paperCheck->text().contains(QStringLiteral("Paused by the test")));
        QVERIFY(!dialog.printButton->isEnabled());

        const std::string b5 =
            makeBooklet(QString::fromStdString(scratch.path()) + "/b5", "B5").toStdString();
        PrintDialog onB5(b5, fv::platform::printDestinations(), fv::readBooklet(b5));
        QCOMPARE(
            onB5.paperCheck->text(),
            QStringLiteral("用紙 B5 (257 × 182 mm) はプリンター「test」の用紙（A5、A4、Letter）"
                           "にありません。このプリンターの用紙を指定して作り直してください。"));
        QVERIFY(!onB5.printButton->isEnabled());
    }

    void closingBoxDialogAndPrompt_data() {
        QTest::addColumn<bool>("english");
        QTest::newRow("ja") << false;
        QTest::newRow("en") << true;
    }

    // A PDF run's closing box: OK the default, 印刷... beside it; the dialog on the queue without
    // two-sided printing, face up; the prompt with its picture between the two passes.
    void closingBoxDialogAndPrompt() {
        QFETCH(bool, english);
        QTranslator translator;
        QTranslator qtTexts;  // the Japanese catalogue's, not loaded for English
        if (english)
            QVERIFY(fv::app::installTranslation(translator, qtTexts, {QStringLiteral("en")}));
        const auto text = [english](const char* ja, const char* en) {
            return QString::fromUtf8(english ? en : ja);
        };
        fv::test::ScratchFolder scratch;
        const QString booklet = makeBooklet(QString::fromStdString(scratch.path()), "A4");
        TForm1 form;
        QStringList messages;
        form.messageBox = [&](const QString& message) { messages << message; };
        form.show();

        QString closingText, promptText;
        bool okIsDefault = false, pictureShown = false;
        std::vector<int> jobsAtPrompt;
        whenModal([&](QWidget* box) {
            auto* message = qobject_cast<QMessageBox*>(box);
            QVERIFY(message != nullptr);
            closingText = message->text();
            okIsDefault = message->defaultButton() == message->button(QMessageBox::Ok) &&
                          message->escapeButton() == message->button(QMessageBox::Ok);
            QPushButton* print = buttonLabelled(box, text("印刷...", "Print..."));
            QVERIFY(print != nullptr);
            whenModal(
                [&](QWidget* modal) {
                    auto* dialog = dynamic_cast<PrintDialog*>(modal);
                    QVERIFY(dialog != nullptr);
                    QCOMPARE(dialog->windowTitle(), text("印刷", "Print"));
                    // Every label and choice shown whole.
                    for (QWidget* w : dialog->findChildren<QWidget*>())
                        if (qobject_cast<QLabel*>(w) || qobject_cast<QRadioButton*>(w))
                            QVERIFY2(!w->isVisible() || w->width() >= w->minimumSizeHint().width(),
                                     qPrintable(w->objectName()));
                    dialog->destination->setCurrentText(QStringLiteral("simplex"));
                    dialog->faceUp->setChecked(true);
                    whenModal(
                        [&](QWidget* prompt) {
                            auto* box = qobject_cast<QMessageBox*>(prompt);
                            QVERIFY(box != nullptr);
                            promptText = box->text();
                            pictureShown = !box->iconPixmap().isNull();
                            jobsAtPrompt = cupsd->jobs();
                            buttonLabelled(prompt, text("続けて印刷", "Print side b"))->click();
                        },
                        dialog);
                    dialog->printButton->click();
                },
                box);
            print->click();
        });
        fv::app::closeOfferingPrint(form, QStringLiteral("完了しました"), booklet.toStdString());

        QCOMPARE(closingText, QStringLiteral("完了しました"));
        QVERIFY(okIsDefault);
        QCOMPARE(promptText, text("印刷された用紙の束を短辺で裏返し、トレイに戻してください。",
                                  "Turn the printed stack over on its short edge and put it back "
                                  "in the tray."));
        QVERIFY(pictureShown);
        QCOMPARE(jobsAtPrompt.size(), std::size_t{1});  // side b waits for the answer
        QCOMPARE(messages, QStringList{text("プリンター「simplex」に送りました。",
                                            "Sent to the printer “simplex”.")});
        const std::vector<int> jobs = cupsd->jobs();
        QCOMPARE(jobs.size(), std::size_t{2});
        const char* ranges[] = {"1-1,3-3", "2-2,4-4"};
        for (std::size_t k = 0; k < 2; ++k) {
            const auto job = cupsd->jobAttributes(jobs[k]);
            QCOMPARE(QString::fromStdString(job.at("sides")), QStringLiteral("one-sided"));
            QCOMPARE(QString::fromStdString(job.at("page-ranges")), QString::fromLatin1(ranges[k]));
            QCOMPARE(QString::fromStdString(job.at("outputorder")), QStringLiteral("normal"));
            QCOMPARE(QString::fromStdString(job.at("media")), QStringLiteral("iso_a4_210x297mm"));
            QCOMPARE(QString::fromStdString(job.at("print-scaling")), QStringLiteral("none"));
        }
        if (english) QCoreApplication::removeTranslator(&translator);
    }

    // 印刷 on a destination that prints both sides: one job, two-sided on the short edge.
    void automaticDuplex() {
        fv::test::ScratchFolder scratch;
        const QString booklet = makeBooklet(QString::fromStdString(scratch.path()), "A4");
        TForm1 form;
        QStringList messages;
        form.messageBox = [&](const QString& message) { messages << message; };
        form.printBoxes.closingBox = [](const QString&) { return true; };
        form.printBoxes.dialog = [](PrintDialog& dialog) {
            dialog.copies->setValue(2);
            return true;
        };
        fv::app::closeOfferingPrint(form, QStringLiteral("完了しました"), booklet.toStdString());
        QCOMPARE(messages, QStringList{QStringLiteral("プリンター「test」に送りました。")});
        const std::vector<int> jobs = cupsd->jobs();
        QCOMPARE(jobs.size(), std::size_t{1});
        const auto job = cupsd->jobAttributes(jobs[0]);
        QCOMPARE(QString::fromStdString(job.at("sides")), QStringLiteral("two-sided-short-edge"));
        QCOMPARE(QString::fromStdString(job.at("copies")), QStringLiteral("2"));
        QCOMPARE(QString::fromStdString(job.at("job-name")), QStringLiteral("booklet.pdf"));
    }

    // The window's own run of a PDF ends in the closing box that offers printing: the booklet
    // it made goes to the default printer. Pages of 561 x 794 pixels at the 96 dpi their files
    // store make spreads of A4.
    void windowRunOffersPrinting() {
        fv::test::ScratchFolder scratch;
        const QString dir = QString::fromStdString(scratch.path());
        QVERIFY(QDir(dir).mkpath("src") && QDir(dir).mkpath("out"));
        for (int page = 1; page <= 4; ++page) {
            QImage image(QSize(561, 794), QImage::Format_RGB32);
            image.fill(QColor(50 * page, 40, 40));
            QVERIFY(image.save(QStringLiteral("%1/src/p%2.png").arg(dir).arg(page)));
        }
        TForm1 form;
        QStringList messages, closing;
        QString paperCheck;
        form.messageBox = [&](const QString& message) { messages << message; };
        form.printBoxes.closingBox = [&](const QString& text) {
            closing << text;
            return true;
        };
        form.printBoxes.dialog = [&](PrintDialog& dialog) {
            paperCheck = dialog.paperCheck->text();
            return true;
        };
        form.Cmb_Opt->setCurrentIndex(3);
        QCOMPARE(form.Cmb_Opt->currentText(), QStringLiteral("PDF"));
        form.Edit_Moto->setText(dir + "/src");
        form.Edit_Saki->setText(dir + "/out");
        QTest::mouseClick(form.Button3, Qt::LeftButton);
        QCOMPARE(closing, QStringList{QStringLiteral("完了しました")});
        QVERIFY2(paperCheck.startsWith(QStringLiteral("A4 (")), qPrintable(paperCheck));
        QCOMPARE(messages, QStringList{QStringLiteral("プリンター「test」に送りました。")});
        const std::vector<int> jobs = cupsd->jobs();
        QCOMPARE(jobs.size(), std::size_t{1});
        const auto job = cupsd->jobAttributes(jobs[0]);
        QCOMPARE(QString::fromStdString(job.at("sides")), QStringLiteral("two-sided-short-edge"));
        QCOMPARE(QString::fromStdString(job.at("media")), QStringLiteral("iso_a4_210x297mm"));
    }

  private:
    std::unique_ptr<fv::test::TestCupsd> cupsd;
};

QTEST_MAIN(PrintDialogTest)
#include "print_dialog_test.moc"
