// The window driven through its controls and events on the offscreen platform: initial state,
// anchoring, tab order, the change and leave events, digits-only boxes, folder picking and
// drops, a whole join, and the text rules of the message services. Message boxes are captured.
#include "app/MainForm.h"

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QTest>
#include <QTimer>
#include <QTranslator>
#include <QTreeView>
#include <QUrl>
#include <memory>

#include "app/form_design.h"
#include "app/services.h"
#include "app/sheet_preview.h"
#include "app/translation.h"
#include "common/failure.h"
#include "test_support/scratch_folder.h"

using fv::app::TForm1;

namespace {

const QString kNotFound = QStringLiteral("指定されたパスが見つかりません.");

QString pathOf(const fv::test::ScratchFolder& folder) {
    return QString::fromStdString(folder.path());
}

QStringList itemsOf(const QListWidget* list) {
    QStringList items;
    for (int i = 0; i < list->count(); ++i) items << list->item(i)->text();
    return items;
}

// Writes `count` pages named p01.png ... each filled with its own grey (page n: 10 * n); their
// files store `dpi` where it is given.
void writePages(const QString& folder, int count, QSize size = {6, 4}, int dpi = 0) {
    for (int page = 1; page <= count; ++page) {
        QImage image(size, QImage::Format_RGB32);
        image.fill(QColor(10 * page, 10 * page, 10 * page));
        if (dpi > 0) {
            const int perMetre = qRound(dpi / 0.0254);
            image.setDotsPerMeterX(perMetre);
            image.setDotsPerMeterY(perMetre);
        }
        QVERIFY(image.save(QStringLiteral("%1/p%2.png").arg(folder).arg(page, 2, 10, QChar(u'0'))));
    }
}

// Writes `count` pages of noise named p01.bmp ...: the PNG writer takes a while over a spread
// of them, so a run of a few of them gives the event loop many turns.
void writeNoisyPages(const QString& folder, int count, QSize size) {
    QRandomGenerator random(7);
    for (int page = 1; page <= count; ++page) {
        QImage image(size, QImage::Format_RGB32);
        for (int y = 0; y < size.height(); ++y) {
            auto* row = reinterpret_cast<quint32*>(image.scanLine(y));
            for (int x = 0; x < size.width(); ++x) row[x] = random.generate() | 0xff000000u;
        }
        QVERIFY(image.save(QStringLiteral("%1/p%2.bmp").arg(folder).arg(page, 2, 10, QChar(u'0'))));
    }
}

// The spread files in `folder`, hidden ones included.
QStringList filesIn(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

// The texts a control shows: a static text's, a button's, every item of a drop-down list.
QStringList textsOf(QWidget* widget) {
    if (auto* label = qobject_cast<QLabel*>(widget)) return {label->text()};
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) return {button->text()};
    if (auto* combo = qobject_cast<QComboBox*>(widget)) {
        QStringList items;
        for (int i = 0; i < combo->count(); ++i) items << combo->itemText(i);
        return items;
    }
    return {};
}

// The width a control gives its text: a closed drop-down list its edit field, a button or a
// check box its contents, a static text its whole width.
int textRoom(QWidget* widget) {
    if (auto* combo = qobject_cast<QComboBox*>(widget)) {
        QStyleOptionComboBox option;
        option.initFrom(combo);
        option.editable = false;
        return combo->style()
            ->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo)
            .width();
    }
    if (auto* box = qobject_cast<QCheckBox*>(widget)) {
        QStyleOptionButton option;
        option.initFrom(box);
        return box->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, box).width();
    }
    if (auto* button = qobject_cast<QPushButton*>(widget)) {
        QStyleOptionButton option;
        option.initFrom(button);
        return button->style()
            ->subElementRect(QStyle::SE_PushButtonContents, &option, button)
            .width();
    }
    return widget->contentsRect().width();
}

// Sends a leave of `edit` as the window system would when the focus goes elsewhere.
void leave(QLineEdit* edit, Qt::FocusReason reason) {
    QFocusEvent out(QEvent::FocusOut, reason);
    QApplication::sendEvent(edit, &out);
}

}  // namespace

class MainFormTest : public QObject {
    Q_OBJECT

  public slots:
    // The desktop's handler of file URLs, while a test asks for them.
    void openUrl(const QUrl& url) { openedUrls << url; }

  private:
    QList<QUrl> openedUrls;

    std::unique_ptr<TForm1> form;
    QStringList messages;  // ShowMessage texts, in order
    QStringList errors;    // default error display texts, in order
    QStringList pickerInstructions;
    QStringList pickerStarts;  // the box's text each picker was opened with
    std::optional<QString> pickerAnswer;

    template <typename T>
    T* control(const char* name) {
        T* found = form->findChild<T*>(QString::fromLatin1(name));
        if (!found) qFatal("no control %s", name);
        return found;
    }

    static QRect designRect(const QWidget* widget) {
        return fv::app::designOf(widget->objectName().toStdString()).rect;
    }

    void showForm() {
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    }

  private slots:
    void initTestCase() { QCoreApplication::setApplicationName(QStringLiteral("Folivane")); }

    void init() {
        messages.clear();
        errors.clear();
        pickerInstructions.clear();
        pickerStarts.clear();
        pickerAnswer.reset();
        form = std::make_unique<TForm1>();
        form->messageBox = [this](const QString& text) { messages << text; };
        // A booklet run's closing box, which offers printing: its text, and OK.
        form->printBoxes.closingBox = [this](const QString& text) {
            messages << text;
            return false;
        };
        form->errorBox = [this](const QString& text) { errors << text; };
        form->folderPicker = [this](const QString& instruction, const QString& startFolder) {
            pickerInstructions << instruction;
            pickerStarts << startFolder;
            return pickerAnswer;
        };
    }

    void cleanup() { form.reset(); }

    // ---- The window as built ---------------------------------------------------------------

    void controlsAsBuilt_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QRect>("rect");
        QTest::addColumn<QString>("text");
        const auto row = [](const char* name, const char* kind, QRect rect, const char* text) {
            QTest::newRow(name) << QString::fromLatin1(kind) << rect << QString::fromUtf8(text);
        };
        row("Image1", "QLabel", {48, 8, 459, 47}, "");
        row("Label2", "QLabel", {32, 61, 63, 19}, "元フォルダ");
        row("Label_Version", "QLabel", {446, 53, 61, 19}, "Ver *.**");
        row("Edit_Moto", "QLineEdit", {32, 80, 398, 27}, "");
        row("Button1", "QPushButton", {436, 78, 75, 25}, "参照..");
        row("Label3", "QLabel", {32, 111, 63, 19}, "先フォルダ");
        row("Edit_Saki", "QLineEdit", {32, 130, 398, 27}, "");
        row("Button2", "QPushButton", {436, 128, 75, 25}, "参照..");
        row("Box_Name", "QCheckBox", {80, 181, 121, 17}, "固定ファイル名");
        row("Edit_Name", "QLineEdit", {224, 176, 82, 27}, "");
        row("Box_Zero", "QCheckBox", {80, 216, 129, 17}, "ゼロ埋め桁固定");
        row("Edit_Keta", "QLineEdit", {224, 211, 24, 27}, "0");
        row("Box_Nodo", "QCheckBox", {80, 250, 129, 17}, "ノドを入れる");
        row("Edit_Nodo", "QLineEdit", {224, 245, 43, 27}, "0");
        row("Label7", "QLabel", {273, 248, 33, 19}, "pixel");
        row("Label1", "QLabel", {80, 281, 60, 19}, "綴じ方向");
        row("Cmb_Toji", "QComboBox", {225, 278, 116, 27}, "右綴じ");
        row("Label8", "QLabel", {80, 316, 64, 19}, "出力形式");
        row("Cmb_Opt", "QComboBox", {225, 313, 81, 27}, "PNG");
        row("Image2", "QLabel", {345, 168, 162, 217}, "");
        row("Panel1", "QWidget", {26, 365, 487, 170}, "");
        row("Label4", "QLabel", {40, 1, 141, 19}, "結合前ファイル名リスト");
        row("Label6", "QLabel", {233, 0, 16, 19}, "→");
        row("Label5", "QLabel", {301, 1, 141, 19}, "結合後ファイル名リスト");
        row("List_B", "QListWidget", {0, 26, 220, 140}, "");
        row("List_A", "QListWidget", {261, 26, 220, 140}, "");
        row("Button3", "QPushButton", {367, 549, 144, 47}, "結合");
        row("StatusBar1", "QWidget", {0, 608, 534, 24}, "");
        row("ProgressBar1", "QProgressBar", {370, 3, 144, 18}, "");
    }

    void controlsAsBuilt() {
        QFETCH(QString, kind);
        QFETCH(QRect, rect);
        QFETCH(QString, text);
        QWidget* widget = control<QWidget>(QTest::currentDataTag());
        QVERIFY(widget->inherits(kind.toLatin1()));
        if (auto* label = qobject_cast<QLabel*>(widget); label && !text.isEmpty()) {
            // Static texts keep their place and grow to the right when their text needs it.
            QCOMPARE(widget->pos(), rect.topLeft());
            QCOMPARE(widget->height(), rect.height());
            QVERIFY(widget->width() >= rect.width());
            QCOMPARE(label->text(), text);
        } else {
            QCOMPARE(widget->geometry(), rect);
        }
        if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
            QCOMPARE(edit->text(), text);
            QVERIFY(edit->maxLength() > 32767);  // no length limit of our own
        }
        if (auto* button = qobject_cast<QAbstractButton*>(widget)) QCOMPARE(button->text(), text);
        if (auto* box = qobject_cast<QCheckBox*>(widget)) QVERIFY(!box->isChecked());
        if (auto* combo = qobject_cast<QComboBox*>(widget)) {
            QCOMPARE(combo->currentText(), text);
            QVERIFY(!combo->isEditable());
        }
        if (auto* list = qobject_cast<QListWidget*>(widget)) QCOMPARE(list->count(), 0);
        const int pixels = widget == form->Button3 ? 27 : 16;
        if (widget != form->StatusBar1 && widget != form->ProgressBar1)
            QCOMPARE(widget->font().pixelSize(), pixels);
    }

    // Every control of the design table is built where its row puts it, in the parent its row
    // names, follows its anchors as the window grows, and Tab visits the controls that take the
    // focus in the table's order.
    void builtFromDesign() {
        showForm();
        form->setMinimumSize(0, 0);
        for (const QSize client : {fv::app::kDesignClientSize, QSize(800, 700)}) {
            form->resize(client);
            for (const fv::app::ControlDesign& design : fv::app::formDesign()) {
                const QString name = QString::fromLatin1(design.name.data(), design.name.size());
                QWidget* widget = control<QWidget>(qPrintable(name));
                const bool inStatusBar = widget == form->ProgressBar1;  // docked by FormCreate
                QWidget* parent = widget->parentWidget();
                if (!inStatusBar)
                    QCOMPARE(parent->objectName(),
                             design.parent.empty()
                                 ? QStringLiteral("Form1")
                                 : QString::fromLatin1(design.parent.data(), design.parent.size()));
                const QSize parentDesign = parent == form.get() ? fv::app::kDesignClientSize
                                           : inStatusBar        ? QSize(534, 24)
                                                                : designRect(parent).size();
                QRect wanted = inStatusBar ? QRect(370, 3, 144, 18) : design.rect;
                if (widget == form->List_B || widget == form->List_A)  // by Panel1Resize
                    wanted.setHeight(std::max(0, parent->height() - 30));
                else
                    wanted =
                        fv::app::anchoredRect(wanted, parentDesign, parent->size(), design.anchors);
                const auto* label = qobject_cast<QLabel*>(widget);
                if (label && !label->text().isEmpty()) {  // a text grows to the right
                    QCOMPARE(widget->pos(), wanted.topLeft());
                    QVERIFY(widget->width() >= wanted.width());
                } else {
                    QVERIFY2(widget->geometry() == wanted, qPrintable(name));
                }
            }
        }
        std::vector<const fv::app::ControlDesign*> order;
        for (const fv::app::ControlDesign& design : fv::app::formDesign())
            if (design.tab > 0) order.push_back(&design);
        std::sort(order.begin(), order.end(), [](auto* a, auto* b) { return a->tab < b->tab; });
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        QCOMPARE(QApplication::focusWidget()->objectName().toStdString(), order.front()->name);
        for (std::size_t i = 1; i <= order.size(); ++i) {
            const fv::app::ControlDesign* next = order[i % order.size()];
            if (!control<QWidget>(next->name.data())->isEnabled()) continue;
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget()->objectName().toStdString(), next->name);
        }
    }

    void windowAsBuilt() {
        QCOMPARE(form->windowTitle(), QStringLiteral("Folivane"));
        QCOMPARE(form->size(), fv::app::kDesignClientSize);
        const QList<QSize> iconSizes = form->windowIcon().availableSizes();
        for (const int size : {16, 32, 48, 256}) QVERIFY(iconSizes.contains(QSize(size, size)));
        QCOMPARE(form->Image1->pixmap().size(), QSize(448, 46));
        QCOMPARE(form->Image2->pixmap().size(), QSize(153, 200));
        QVERIFY(form->Image1->pixmap().hasAlphaChannel());
        QCOMPARE(form->Cmb_Toji->count(), 4);
        QCOMPARE(form->Cmb_Toji->itemText(1), QStringLiteral("左綴じ"));
        QCOMPARE(form->Cmb_Toji->itemText(2), QStringLiteral("右・中綴じ"));
        QCOMPARE(form->Cmb_Toji->itemText(3), QStringLiteral("左・中綴じ"));
        QCOMPARE(form->Cmb_Opt->count(), 4);
        QCOMPARE(form->Cmb_Opt->itemText(1), QStringLiteral("JPG"));
        QCOMPARE(form->Cmb_Opt->itemText(2), QStringLiteral("BMP"));
        QCOMPARE(form->Cmb_Opt->itemText(3), QStringLiteral("PDF"));

        // Status bar panels and the docked progress bar.
        QCOMPARE(form->StatusBar1->panelCount(), 2);
        QCOMPARE(form->StatusBar1->panelText(0), QStringLiteral("どうも"));
        QCOMPARE(form->StatusBar1->panelText(1), QString());
        QCOMPARE(form->StatusBar1->panelRect(0), QRect(0, 0, 50, 24));
        QCOMPARE(form->StatusBar1->panelRect(1), QRect(50, 0, 484, 24));
        QCOMPARE(form->ProgressBar1->parentWidget(), form->StatusBar1);
        QCOMPARE(form->ProgressBar1->minimum(), 0);
        QCOMPARE(form->ProgressBar1->maximum(), 100);
        QCOMPARE(form->ProgressBar1->value(), 0);
        QVERIFY(form->ProgressBar1->isHidden());
        QVERIFY(messages.isEmpty() && errors.isEmpty());  // building fired no handler
    }

    // The design client size (widened to the minimum outer width: offscreen has no frame),
    // shrunk only to the work area, centred on it. ctest runs this on a large and on a small
    // screen.
    void opening() {
        showForm();
        QCOMPARE(form->Label_Version->text(), QStringLiteral("Ver 1.01"));
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        const int frameHeight = form->frameGeometry().height() - form->height();
        QVERIFY(form->frameGeometry().width() - form->width() < 16);  // 534 wide needs 16
        const int client = std::clamp(area.height() - frameHeight, 440 - frameHeight, 632);
        const QSize outer(550, client + frameHeight);
        QCOMPARE(form->frameGeometry().size(), outer);
        QCOMPARE(form->frameGeometry().topLeft(),
                 area.topLeft() + QPoint(std::max(0, (area.width() - outer.width()) / 2),
                                         std::max(0, (area.height() - outer.height()) / 2)));
        if (client == 632) QVERIFY(form->List_B->isVisible() && form->List_B->height() == 140);
        form->resize(300, 200);
        QCOMPARE(form->frameGeometry().size(), QSize(550, 440));
        QVERIFY(errors.isEmpty());
    }

    // The frame is known before the window is shown, or only once it is; the minimum, the
    // opening size and the place follow from it and from the work area. The design size stays
    // unless the minimum outer width needs more or the work area less.
    void clientSizesForFrame_data() {
        QTest::addColumn<QMargins>("frame");
        QTest::addColumn<QRect>("workArea");
        QTest::addColumn<QSize>("minimum");
        QTest::addColumn<QRect>("opening");
        const QRect large(0, 0, 1280, 1024);
        QTest::newRow("none") << QMargins() << large << QSize(550, 440)
                              << QRect(365, 196, 550, 632);
        QTest::newRow("1 px each side")
            << QMargins(1, 1, 1, 1) << large << QSize(548, 438) << QRect(366, 196, 548, 632);
        QTest::newRow("1 px and a caption")
            << QMargins(1, 20, 1, 4) << large << QSize(548, 416) << QRect(366, 204, 548, 632);
        QTest::newRow("8 px each side")
            << QMargins(8, 31, 8, 8) << large << QSize(534, 401) << QRect(373, 207, 534, 632);
        QTest::newRow("wide frame")
            << QMargins(20, 40, 20, 20) << large << QSize(510, 380) << QRect(373, 206, 534, 632);
        QTest::newRow("frame above the minimum")
            << QMargins(300, 300, 300, 300) << large << QSize(0, 0) << QRect(373, 300, 534, 424);
        QTest::newRow("work area below a panel") << QMargins(1, 20, 1, 4) << QRect(0, 32, 1280, 992)
                                                 << QSize(548, 416) << QRect(366, 220, 548, 632);
        QTest::newRow("low screen") << QMargins(1, 20, 1, 4) << QRect(0, 0, 1024, 600)
                                    << QSize(548, 416) << QRect(238, 20, 548, 576);
        QTest::newRow("below the minimum") << QMargins(1, 20, 1, 4) << QRect(0, 0, 500, 400)
                                           << QSize(548, 416) << QRect(1, 20, 548, 416);
        QTest::newRow("second screen") << QMargins() << QRect(1280, 0, 1920, 1080)
                                       << QSize(550, 440) << QRect(1280 + 685, 224, 550, 632);
    }

    void clientSizesForFrame() {
        QFETCH(QMargins, frame);
        QFETCH(QRect, workArea);
        QFETCH(QSize, minimum);
        QFETCH(QRect, opening);
        const fv::app::ClientSizes sizes =
            fv::app::clientSizesFor(frame, fv::app::kDesignClientSize, {550, 440}, workArea);
        QCOMPARE(sizes.minimum, minimum);
        QCOMPARE(sizes.opening, opening);
    }

    // Every text of the window fits the room its control gives it at the design size, in the
    // design's Japanese and in English; the closed drop-down lists show each item whole, and
    // a static text grown for its text covers no other control.
    void textsFit_data() {
        QTest::addColumn<bool>("english");
        QTest::newRow("Japanese") << false;
        QTest::newRow("English") << true;
    }

    void textsFit() {
        QFETCH(bool, english);
        QTranslator translator;
        QTranslator qtTexts;  // the Japanese catalogue's, not loaded for English
        if (english)
            QVERIFY(fv::app::installTranslation(translator, qtTexts, {QStringLiteral("en")}));
        const auto removeAtEnd =
            qScopeGuard([&] { QCoreApplication::removeTranslator(&translator); });
        form = std::make_unique<TForm1>();
        QCOMPARE(form->Label2->text(),
                 english ? QStringLiteral("Source folder") : QStringLiteral("元フォルダ"));
        QCOMPARE(form->Button3->text(), english ? QStringLiteral("Join") : QStringLiteral("結合"));
        for (QWidget* widget : form->findChildren<QWidget*>()) {
            const QString name = widget->objectName();
            for (const QString& text : textsOf(widget)) {
                QVERIFY2(widget->fontMetrics().horizontalAdvance(text) <= textRoom(widget),
                         qPrintable(name + QStringLiteral(": ") + text));
            }
            auto* label = qobject_cast<QLabel*>(widget);
            if (!label || label->text().isEmpty()) continue;
            for (QWidget* other :
                 widget->parentWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
                auto* picture = qobject_cast<QLabel*>(other);
                if (other == widget || (picture && picture->text().isEmpty())) continue;
                QVERIFY2(!widget->geometry().intersects(other->geometry()),
                         qPrintable(name + QStringLiteral(" covers ") + other->objectName()));
            }
        }
        const QString hello = form->StatusBar1->panelText(0);
        QVERIFY(form->StatusBar1->fontMetrics().horizontalAdvance(hello) <=
                form->StatusBar1->panelRect(0).width() - 4);
        // Every control that takes the focus, and each binding, says what it is for, in the
        // window's language.
        const QRegularExpression japanese(
            QStringLiteral("[\\x{3040}-\\x{30ff}\\x{4e00}-\\x{9fff}]"));
        QStringList tips;
        for (const fv::app::ControlDesign& design : fv::app::formDesign())
            if (design.tab > 0) tips << control<QWidget>(design.name.data())->toolTip();
        for (int i = 0; i < form->Cmb_Toji->count(); ++i)
            tips << form->Cmb_Toji->itemData(i, Qt::ToolTipRole).toString();
        for (const QString& tip : tips) {
            QVERIFY(!tip.isEmpty());
            QVERIFY2(tip.contains(japanese) != english, qPrintable(tip));
        }
    }

    void speaksEnglish_data() {
        QTest::addColumn<QStringList>("uiLanguages");
        QTest::addColumn<bool>("english");
        QTest::newRow("en_US") << QStringList{"en-US", "en-Latn-US", "en"} << true;
        QTest::newRow("en_GB") << QStringList{"en-GB", "en-Latn-GB"} << true;
        QTest::newRow("ja_JP") << QStringList{"ja-JP", "ja-Jpan-JP", "ja"} << false;
        QTest::newRow("C") << QStringList{"C"} << false;
        QTest::newRow("no translation") << QStringList{"de-DE", "de"} << false;
        QTest::newRow("English first") << QStringList{"en", "ja-JP"} << true;
        QTest::newRow("Japanese first") << QStringList{"ja", "en-US"} << false;
        QTest::newRow("none") << QStringList{} << false;
    }

    void speaksEnglish() {
        QFETCH(QStringList, uiLanguages);
        QFETCH(bool, english);
        QCOMPARE(fv::app::speaksEnglish(uiLanguages), english);
    }

    // The desktop's language as the program reads it: ctest runs this with LANG set to English,
    // Japanese and C, and tells in FOLIVANE_TEST_LANGUAGE which texts the window must show.
    void desktopLanguage() {
        const QByteArray wanted = qgetenv("FOLIVANE_TEST_LANGUAGE");
        if (wanted.isEmpty()) QSKIP("run by ctest with a desktop language");
        QTranslator translator;
        QTranslator qtTexts;
        const bool english =
            fv::app::installTranslation(translator, qtTexts, QLocale::system().uiLanguages());
        const auto removeAtEnd = qScopeGuard([&] {
            QCoreApplication::removeTranslator(&translator);
            QCoreApplication::removeTranslator(&qtTexts);
        });
        QCOMPARE(english, wanted == "en");
        form = std::make_unique<TForm1>();
        QCOMPARE(form->Button1->text(),
                 english ? QStringLiteral("Browse..") : QStringLiteral("参照.."));
        QCOMPARE(form->StatusBar1->panelText(0),
                 english ? QStringLiteral("Hello") : QStringLiteral("どうも"));
        // The picker's own buttons speak the window's language.
        QStringList buttons;
        QTimer::singleShot(0, this, [&] {
            QWidget* dialog = QApplication::activeModalWidget();
            QVERIFY(dialog);
            const auto closeAtEnd = qScopeGuard([dialog] { dialog->close(); });
            auto* box = dialog->findChild<QDialogButtonBox*>();
            for (const auto which : {QDialogButtonBox::Ok, QDialogButtonBox::Cancel})
                buttons << box->button(which)->text().remove(u'&');
        });
        fv::app::pickFolder(form->tr("元フォルダの選択"), form.get());
        QCOMPARE(buttons,
                 english ? QStringList({"OK", "Cancel"}) : QStringList({"OK", "キャンセル"}));
    }

    // Every anchored control at a client size, by the layout rules.
    void anchoring_data() {
        QTest::addColumn<QSize>("client");
        QTest::newRow("design size") << QSize(534, 632);
        QTest::newRow("minimum") << QSize(550, 440);
        QTest::newRow("lists just visible") << QSize(600, 500);
        QTest::newRow("large") << QSize(900, 800);
    }

    void anchoring() {
        QFETCH(QSize, client);
        showForm();
        form->setMinimumSize(0, 0);  // the design width is below the frameless minimum
        form->resize(client);
        const int W = client.width(), H = client.height();
        QCOMPARE(form->Button1->geometry(), QRect(W - 98, 78, 75, 25));
        QCOMPARE(form->Button2->geometry(), QRect(W - 98, 128, 75, 25));
        QCOMPARE(form->Edit_Moto->geometry(), QRect(32, 80, W - 136, 27));
        QCOMPARE(form->Edit_Saki->geometry(), QRect(32, 130, W - 136, 27));
        QCOMPARE(form->Button3->geometry(), QRect(W - 167, H - 83, 144, 47));
        QCOMPARE(form->Panel1->geometry(), QRect(26, 365, 487, std::max(0, H - 462)));
        QCOMPARE(form->StatusBar1->geometry(), QRect(0, H - 24, W, 24));
        QCOMPARE(form->StatusBar1->panelRect(1), QRect(50, 0, W - 50, 24));
        QCOMPARE(form->ProgressBar1->geometry(), QRect(W - 164, 3, 144, 18));
        const int listHeight = std::max(0, H - 462 - 30);
        QCOMPARE(form->List_B->geometry(), QRect(0, 26, 220, listHeight));
        QCOMPARE(form->List_A->geometry(), QRect(261, 26, 220, listHeight));
        QCOMPARE(form->Edit_Name->geometry(), QRect(224, 176, 82, 27));  // fixed
        QCOMPARE(form->Image2->geometry(), QRect(345, 168, 162, 217));
    }

    void tabOrder() {
        showForm();
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        QCOMPARE(QApplication::focusWidget(), form->Button1);
        const QStringList order = {"Button2",   "Edit_Moto", "Edit_Saki", "Button3",  "Box_Zero",
                                   "Box_Name",  "Edit_Name", "Edit_Keta", "Cmb_Toji", "Box_Nodo",
                                   "Edit_Nodo", "Cmb_Opt",   "List_B",    "List_A",   "Button1"};
        for (const QString& name : order) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget()->objectName(), name);
        }
    }

    // ---- Events --------------------------------------------------------------------------

    // Every keystroke relists. A typed text that is no folder shows its message in the first
    // status panel, not in a box, and leaves the lists as the last good listing left them; the
    // panel gets its text back once the text is a folder. A whole text (set, pasted) still
    // gets the box.
    void typingRelistsOnEveryKeystroke() {
        const fv::test::ScratchFolder scratch;
        const QString dir = pathOf(scratch);
        const QString folder = dir + QStringLiteral("/pages");
        QVERIFY(QDir().mkpath(folder));
        writePages(folder, 4);
        QStringList notes;  // what the wide second panel showed after each key
        QStringList expectedNotes;
        for (qsizetype n = 1; n <= folder.size(); ++n) {
            const bool isFolder = QFileInfo(folder.left(n)).isDir();
            expectedNotes << (isFolder ? QString() : kNotFound.chopped(1));
            QTest::keyClick(form->Edit_Moto, folder.at(n - 1).toLatin1());
            notes << form->StatusBar1->panelText(1);
            QCOMPARE(form->StatusBar1->panelText(0), QStringLiteral("どうも"));
            if (n == 3) {  // a failed text keeps what an earlier listing (of "/") put there
                QVERIFY(!QFileInfo(folder.left(3)).isDir());
                QCOMPARE(form->List_B->count(), 0);
            }
        }
        QVERIFY(errors.isEmpty());
        QCOMPARE(notes, expectedNotes);
        QCOMPARE(itemsOf(form->List_B), QStringList({"p01.png", "p02.png", "p03.png", "p04.png"}));
        QCOMPARE(itemsOf(form->List_A), QStringList({"1a", "1b"}));
        QTest::keyClick(form->Edit_Moto, 'x');  // one key too many: the lists stay
        QCOMPARE(form->StatusBar1->panelText(1), kNotFound.chopped(1));
        QCOMPARE(form->List_B->count(), 4);
        QCOMPARE(form->List_A->count(), 2);
        // The note shows whole in its panel: nothing is left for a tooltip.
        const QPoint inNotePanel = form->StatusBar1->panelRect(1).center();
        QCOMPARE(form->StatusBar1->clippedTextAt(inNotePanel), QString());
        QTest::keyClick(form->Edit_Moto, Qt::Key_Backspace);
        QCOMPARE(form->StatusBar1->panelText(1), QString());
        QCOMPARE(form->StatusBar1->panelText(0), QStringLiteral("どうも"));
        QVERIFY(errors.isEmpty());

        form->Edit_Moto->setText(folder);  // the same text: no change, no listing
        QVERIFY(errors.isEmpty());
        form->Edit_Moto->clear();  // an empty text fails and keeps both lists
        // A message about a folder box names the box on a line of its own.
        QCOMPARE(errors, QStringList{QStringLiteral("パスに無効な文字が含まれています.\n"
                                                    "元フォルダ：（空欄）")});
        QCOMPARE(form->List_B->count(), 4);
        QCOMPARE(form->List_A->count(), 2);
        errors.clear();
        QGuiApplication::clipboard()->setText(dir + QStringLiteral("/missing"));
        QTest::keyClick(form->Edit_Moto, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(errors, QStringList{kNotFound + QStringLiteral("\n元フォルダ：") + dir +
                                     QStringLiteral("/missing")});
        QCOMPARE(form->StatusBar1->panelText(0), QStringLiteral("どうも"));
    }

    void leaveTicksItsBox_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("reason");
        QTest::addColumn<bool>("ticked");
        const int tab = Qt::TabFocusReason, mouse = Qt::MouseFocusReason;
        QTest::newRow("name empty") << "Edit_Name"
                                    << "Box_Name"
                                    << "" << tab << false;
        QTest::newRow("name text") << "Edit_Name"
                                   << "Box_Name"
                                   << "p_" << mouse << true;
        QTest::newRow("digits 0") << "Edit_Keta"
                                  << "Box_Zero"
                                  << "0" << tab << false;
        QTest::newRow("digits 3") << "Edit_Keta"
                                  << "Box_Zero"
                                  << "3" << tab << true;
        QTest::newRow("digits emptied") << "Edit_Keta"
                                        << "Box_Zero"
                                        << "" << tab << true;
        QTest::newRow("gutter 0") << "Edit_Nodo"
                                  << "Box_Nodo"
                                  << "0" << tab << false;
        QTest::newRow("gutter emptied") << "Edit_Nodo"
                                        << "Box_Nodo"
                                        << "" << mouse << true;
        QTest::newRow("gutter 12") << "Edit_Nodo"
                                   << "Box_Nodo"
                                   << "12" << tab << true;
        QTest::newRow("other application") << "Edit_Nodo"
                                           << "Box_Nodo"
                                           << "12" << int(Qt::ActiveWindowFocusReason) << false;
        QTest::newRow("popup") << "Edit_Name"
                               << "Box_Name"
                               << "p_" << int(Qt::PopupFocusReason) << false;
    }

    void leaveTicksItsBox() {
        QFETCH(QString, field);
        QFETCH(QString, box);
        QFETCH(QString, text);
        QFETCH(int, reason);
        QFETCH(bool, ticked);
        auto* edit = control<QLineEdit>(field.toLatin1());
        auto* check = control<QCheckBox>(box.toLatin1());
        form->List_B->addItems({"a.png", "b.png", "c.png", "d.png"});
        edit->setText(text);
        leave(edit, static_cast<Qt::FocusReason>(reason));
        QCOMPARE(check->isChecked(), ticked);
        // A tick replans through the box's click: with "3" digits the names get zeros.
        if (ticked && field == QLatin1String("Edit_Keta") && text == QLatin1String("3"))
            QCOMPARE(itemsOf(form->List_A), QStringList({"001a", "001b"}));
        QVERIFY(errors.isEmpty());
    }

    // A real focus move: leaving by Tab and by a click on a button, the leave before the click.
    void leaveBeforeClick() {
        showForm();
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        form->Edit_Name->setFocus(Qt::TabFocusReason);
        QTest::keyClicks(form->Edit_Name, QStringLiteral("x"));
        QTest::keyClick(form->Edit_Name, Qt::Key_Tab);
        QVERIFY(form->Box_Name->isChecked());

        form->Edit_Nodo->setFocus(Qt::TabFocusReason);
        form->Edit_Nodo->clear();
        bool tickedBeforeClick = false;
        form->messageBox = [&](const QString& text) {
            if (text == QStringLiteral("変換元フォルダにPNGファイルが存在しません"))
                tickedBeforeClick = form->Box_Nodo->isChecked();
        };
        QTest::mouseClick(form->Button3, Qt::LeftButton);
        QVERIFY(tickedBeforeClick);
    }

    void digitsOnlyRefusesTypedNonDigits() {
        auto* edit = form->Edit_Keta;
        QTest::keyClicks(edit, QStringLiteral("1a-2 x"));
        QCOMPARE(edit->text(), QStringLiteral("012"));
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QCOMPARE(edit->text(), QString());
        QGuiApplication::clipboard()->setText(QStringLiteral("ab"));
        QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(edit->text(), QStringLiteral("ab"));  // pasted text is not filtered
        QTest::keyClicks(form->Edit_Name, QStringLiteral("a1"));
        QCOMPARE(form->Edit_Name->text(), QStringLiteral("a1"));
    }

    // The window has no accelerators: Alt with a letter or a digit types nothing into an edit
    // box and picks nothing in a drop-down list.
    void altLetterTypesNothing() {
        form->Edit_Moto->setText(QStringLiteral("/"));
        for (QLineEdit* edit : {form->Edit_Moto, form->Edit_Saki, form->Edit_Name, form->Edit_Keta,
                                form->Edit_Nodo}) {
            const QString before = edit->text();
            QTest::keyClick(edit, Qt::Key_F, Qt::AltModifier);
            QTest::keyClick(edit, Qt::Key_X, Qt::AltModifier | Qt::ShiftModifier);
            QTest::keyClick(edit, Qt::Key_1, Qt::AltModifier);
            QCOMPARE(edit->text(), before);
        }
        QTest::keyClick(form->Cmb_Opt, Qt::Key_J, Qt::AltModifier);
        QCOMPARE(form->Cmb_Opt->currentText(), QStringLiteral("PNG"));
        QTest::keyClick(form->Edit_Name, Qt::Key_F);
        QCOMPARE(form->Edit_Name->text(), QStringLiteral("f"));
        QTest::keyClick(form->Cmb_Opt, Qt::Key_J);
        QCOMPARE(form->Cmb_Opt->currentText(), QStringLiteral("JPG"));
    }

    void checkBoxFromCodeReplans() {
        form->List_B->addItems({"a.png", "b.png", "c.png", "d.png"});
        form->Edit_Name->setText(QStringLiteral("s_"));  // replans, box still unticked
        QCOMPARE(itemsOf(form->List_A), QStringList({"1a", "1b"}));
        form->Box_Name->setChecked(true);
        QCOMPARE(itemsOf(form->List_A), QStringList({"s_1a", "s_1b"}));
        form->Box_Zero->setChecked(true);
        form->Edit_Keta->setText(QStringLiteral("x"));  // a failed plan leaves List_A empty
        QCOMPARE(errors, QStringList{QStringLiteral("'x' は整数ではありません.")});
        QCOMPARE(form->List_A->count(), 0);
        QCOMPARE(form->List_B->count(), 4);
    }

    // ---- Folder boxes --------------------------------------------------------------------

    void browseButtons_data() {
        QTest::addColumn<int>("button");
        QTest::addColumn<bool>("cancel");
        QTest::newRow("source chosen") << 1 << false;
        QTest::newRow("source cancelled") << 1 << true;
        QTest::newRow("destination chosen") << 2 << false;
        QTest::newRow("destination cancelled") << 2 << true;
    }

    void browseButtons() {
        QFETCH(int, button);
        QFETCH(bool, cancel);
        const fv::test::ScratchFolder scratch;
        const QString dir = pathOf(scratch);
        writePages(dir, 4);
        QLineEdit* edit = button == 1 ? form->Edit_Moto : form->Edit_Saki;
        edit->setText(QStringLiteral("/"));
        if (!cancel) pickerAnswer = dir;
        QTest::mouseClick(button == 1 ? form->Button1 : form->Button2, Qt::LeftButton);
        QCOMPARE(pickerStarts, QStringList{QStringLiteral("/")});  // the box's text
        QCOMPARE(pickerInstructions, QStringList{button == 1 ? QStringLiteral("元フォルダの選択")
                                                             : QStringLiteral("先フォルダの選択")});
        QCOMPARE(edit->text(), cancel ? QStringLiteral("/") : dir);
        QCOMPARE(form->List_B->count(), button == 1 && !cancel ? 4 : 0);
        QVERIFY(errors.isEmpty());
    }

    // The picker itself: folders only, OK only with a folder selected, no typed path.
    void folderPickerDialog_data() {
        QTest::addColumn<bool>("root");
        QTest::newRow("a folder") << false;
        QTest::newRow("the root") << true;
    }

    void folderPickerDialog() {
        QFETCH(bool, root);
        const fv::test::ScratchFolder scratch;
        const QString dir = pathOf(scratch);
        const QString wanted = root ? QStringLiteral("/") : dir;
        bool checked = false;
        QTimer::singleShot(0, this, [&] {
            QWidget* dialog = QApplication::activeModalWidget();
            QVERIFY(dialog);
            QVERIFY(dialog->findChildren<QLineEdit*>().isEmpty());
            const auto labels = dialog->findChildren<QLabel*>();
            QVERIFY(std::any_of(labels.begin(), labels.end(), [](QLabel* l) {
                return l->text() == QStringLiteral("元フォルダの選択");
            }));
            auto* tree = dialog->findChild<QTreeView*>();
            auto* buttons = dialog->findChild<QDialogButtonBox*>();
            QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
            QCOMPARE(buttons->buttons().size(), 2);
            QVERIFY(!tree->currentIndex().isValid());
            QVERIFY(!ok->isEnabled());
            auto* model = qobject_cast<QFileSystemModel*>(tree->model());
            // Opened at the box's folder, or at the home for a box that names none.
            const QString start = root ? QDir::homePath() : dir;
            QVERIFY(tree->isExpanded(model->index(start).parent()));
            // The side bar holds the home and the root.
            auto* places = dialog->findChild<QListWidget*>(QStringLiteral("places"));
            QStringList placePaths;
            for (int i = 0; i < places->count(); ++i)
                placePaths << places->item(i)->data(Qt::UserRole).toString();
            QVERIFY(placePaths.contains(QDir::homePath()) && placePaths.contains("/"));
            tree->setCurrentIndex(model->index(wanted));
            QVERIFY(ok->isEnabled());
            checked = true;
            ok->click();
        });
        const std::optional<QString> chosen = fv::app::pickFolder(
            QStringLiteral("元フォルダの選択"), form.get(), root ? dir + "/missing" : dir);
        QVERIFY(checked);
        QCOMPARE(chosen, std::optional<QString>(wanted));
    }

    // Taking the focus, the tree makes its first folder current without selecting it: that is
    // no choice, so neither OK nor Enter takes it.
    void folderPickerWantsASelection() {
        bool checked = false;
        QTimer::singleShot(0, this, [&] {
            QWidget* dialog = QApplication::activeModalWidget();
            QVERIFY(dialog);
            const auto closeAtEnd = qScopeGuard([dialog] { dialog->close(); });
            auto* tree = dialog->findChild<QTreeView*>();
            auto* model = qobject_cast<QFileSystemModel*>(tree->model());
            QPushButton* ok = dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
            // What the tree does on taking the focus, once its first folder is loaded.
            tree->selectionModel()->setCurrentIndex(model->index(QStringLiteral("/")),
                                                    QItemSelectionModel::NoUpdate);
            QVERIFY(tree->currentIndex().isValid());
            QVERIFY(!ok->isEnabled());
            QTest::keyClick(tree, Qt::Key_Return);
            QVERIFY(dialog->isVisible());
            checked = true;
        });
        QCOMPARE(fv::app::pickFolder(QStringLiteral("元フォルダの選択"), form.get()), std::nullopt);
        QVERIFY(checked);
    }

    void folderPickerCancelled() {
        QTimer::singleShot(0, this, [] { QApplication::activeModalWidget()->close(); });
        QCOMPARE(fv::app::pickFolder(QStringLiteral("先フォルダの選択"), form.get()), std::nullopt);
    }

    // A drop is taken as a copy or a link of the path, never as a move; a folder goes into the
    // box, a file gets the box for a path that is no folder and changes nothing.
    void dropOnFolderBox_data() {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QStringList>("dropped");  // relative to a scratch folder
        QTest::addColumn<int>("possible");
        QTest::addColumn<int>("proposed");
        QTest::addColumn<int>("taken");  // the action the drop is taken as; 0: refused
        const int copy = Qt::CopyAction, link = Qt::LinkAction, move = Qt::MoveAction;
        QTest::newRow("source folder")
            << "Edit_Moto" << QStringList{"pages"} << copy << copy << copy;
        QTest::newRow("destination folder, link")
            << "Edit_Saki" << QStringList{"pages/"} << (link | move) << link << link;
        QTest::newRow("move proposed, copy offered")
            << "Edit_Moto" << QStringList{"pages"} << (copy | move) << move << copy;
        QTest::newRow("move only") << "Edit_Moto" << QStringList{"pages"} << move << move << 0;
        QTest::newRow("a file") << "Edit_Moto" << QStringList{"pages/p01.png"} << copy << copy
                                << copy;
        QTest::newRow("two folders")
            << "Edit_Saki" << QStringList{"pages", "other"} << copy << copy << 0;
    }

    void dropOnFolderBox() {
        QFETCH(QString, box);
        QFETCH(QStringList, dropped);
        QFETCH(int, possible);
        QFETCH(int, proposed);
        QFETCH(int, taken);
        const fv::test::ScratchFolder scratch;
        const QString dir = pathOf(scratch);
        QVERIFY(QDir(dir).mkpath("pages") && QDir(dir).mkpath("other"));
        writePages(dir + "/pages", 4);
        auto* edit = control<QLineEdit>(box.toLatin1());
        QMimeData data;
        QList<QUrl> urls;
        for (const QString& path : dropped) urls << QUrl::fromLocalFile(dir + "/" + path);
        data.setUrls(urls);
        const QPoint at = edit->rect().center();
        const auto actions = Qt::DropActions(possible);
        QDragEnterEvent enter(at, actions, &data, Qt::LeftButton, Qt::NoModifier);
        enter.setDropAction(Qt::DropAction(proposed));
        QApplication::sendEvent(edit, &enter);
        QCOMPARE(enter.isAccepted(), taken != 0);
        if (taken) QCOMPARE(int(enter.dropAction()), taken);
        QDropEvent drop(at, actions, &data, Qt::LeftButton, Qt::NoModifier);
        drop.setDropAction(Qt::DropAction(proposed));
        QApplication::sendEvent(edit, &drop);
        if (taken) QCOMPARE(int(drop.dropAction()), taken);
        const bool folder = taken && dropped.size() == 1 && !dropped.front().endsWith(".png");
        QCOMPARE(edit->text(), folder ? dir + "/pages" : QString());
        QCOMPARE(form->List_B->count(), folder && edit == form->Edit_Moto ? 4 : 0);
        const bool file = taken && !folder;
        QCOMPARE(errors, file ? QStringList{kNotFound + QStringLiteral("\n元フォルダ：") + dir +
                                            "/pages/p01.png"}
                              : QStringList{});
    }

    // ---- The join run from the window ----------------------------------------------------

    void join_data() {
        QTest::addColumn<int>("pages");
        QTest::addColumn<bool>("destExists");
        QTest::addColumn<QString>("gutter");  // empty: Box_Nodo unticked
        QTest::addColumn<QString>("digits");  // Edit_Keta text with Box_Zero ticked; empty: not
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QStringList>("errors");
        QTest::addColumn<QStringList>("files");
        const QString done = QStringLiteral("完了しました");
        const QString failed = QStringLiteral("ファイル出力に失敗しました。");
        QTest::newRow("eight pages") << 8 << true << ""
                                     << "" << QStringList{done} << QStringList{}
                                     << QStringList{"1a.png", "1b.png", "2a.png", "2b.png"};
        QTest::newRow("with gutter")
            << 4 << true << "3"
            << "" << QStringList{done} << QStringList{} << QStringList{"1a.png", "1b.png"};
        QTest::newRow("no destination")
            << 4 << false << ""
            << "" << QStringList{failed, done} << QStringList{} << QStringList{};
        QTest::newRow("no pages") << 0 << true << ""
                                  << ""
                                  << QStringList{QStringLiteral(
                                         "変換元フォルダにPNGファイルが存在しません")}
                                  << QStringList{} << QStringList{};
        QTest::newRow("six pages")
            << 6 << true << ""
            << "" << QStringList{QStringLiteral("画像ファイルの枚数は4の倍数にしてください")}
            << QStringList{} << QStringList{};
        QTest::newRow("gutter not a number")
            << 4 << true << "x"
            << "" << QStringList{} << QStringList{QStringLiteral("'x' は整数ではありません.")}
            << QStringList{};
        QTest::newRow("failed name plan")
            << 4 << true << ""
            << "y" << QStringList{}
            << QStringList{QStringLiteral("'y' は整数ではありません."),
                           QStringLiteral("プロパティ TProgressBar が範囲外です.")}
            << QStringList{};
    }

    void join() {
        QFETCH(int, pages);
        QFETCH(bool, destExists);
        QFETCH(QString, gutter);
        QFETCH(QString, digits);
        QFETCH(QStringList, messages);
        QFETCH(QStringList, errors);
        QFETCH(QStringList, files);
        const fv::test::ScratchFolder scratch;
        const QString dir = pathOf(scratch);
        QVERIFY(QDir(dir).mkpath("src"));
        if (destExists) QVERIFY(QDir(dir).mkpath("out"));
        writePages(dir + "/src", pages);
        showForm();
        form->Edit_Moto->setText(dir + "/src");
        form->Edit_Saki->setText(dir + "/out");
        if (!gutter.isEmpty()) {
            form->Box_Nodo->setChecked(true);
            form->Edit_Nodo->setText(gutter);
        }
        if (!digits.isEmpty()) {
            form->Box_Zero->setChecked(true);
            form->Edit_Keta->setText(digits);
        }
        bool barFullUnderDone = false;  // the closing message is shown over a full bar
        form->messageBox = [&](const QString& text) {
            this->messages << text;
            if (text == QStringLiteral("完了しました"))
                barFullUnderDone = form->ProgressBar1->isVisible() &&
                                   form->ProgressBar1->value() == form->ProgressBar1->maximum();
        };
        QTest::mouseClick(form->Button3, Qt::LeftButton);
        QCOMPARE(this->messages, messages);
        QCOMPARE(this->errors, errors);
        QCOMPARE(barFullUnderDone, messages == QStringList{QStringLiteral("完了しました")});
        QCOMPARE(QDir(dir + "/out").entryList(QDir::Files), files);
        QCOMPARE(QApplication::overrideCursor(), nullptr);
        QVERIFY(form->ProgressBar1->isHidden());
        const bool ran = messages.contains(QStringLiteral("完了しました"));
        if (ran) {
            // The bar counts the spreads in place; with all of them in place it is full.
            QCOMPARE(form->ProgressBar1->maximum(), pages / 2);
            QCOMPARE(form->ProgressBar1->value(), int(files.size()));
        }
        QCOMPARE(form->StatusBar1->panelText(0),
                 ran ? QStringLiteral("処理完了！") : QStringLiteral("どうも"));
        QCOMPARE(form->StatusBar1->panelText(1), QString());
        if (files.isEmpty()) return;
        // Right binding: spread 1a holds page 1 on the left and page 4 on the right.
        const QImage spread(dir + "/out/1a.png");
        const int gap = gutter.isEmpty() ? 0 : gutter.toInt();
        QCOMPARE(spread.size(), QSize(12 + gap, 4));
        QCOMPARE(qGray(spread.pixel(0, 0)), 10);
        QCOMPARE(qGray(spread.pixel(11 + gap, 0)), 40);
    }

    // A page whose JPEG data ends early is still made, libjpeg filling the rest; the closing
    // message names it below its own text.
    void closingMessageNamesADamagedPage() {
        const fv::test::ScratchFolder scratch;
        const QString dir = pathOf(scratch);
        QVERIFY(QDir(dir).mkpath("src"));
        QVERIFY(QDir(dir).mkpath("out"));
        writePages(dir + "/src", 4);
        QVERIFY(QFile::remove(dir + "/src/p01.png"));
        QImage picture(64, 48, QImage::Format_RGB32);
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                picture.setPixel(x, y, qRgb(x * 4, y * 5, (x * y) & 255));
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        QVERIFY(buffer.open(QIODevice::WriteOnly));
        QVERIFY(picture.save(&buffer, "JPG", 90));
        QFile cut(dir + "/src/p01.jpg");
        QVERIFY(cut.open(QIODevice::WriteOnly));
        cut.write(jpeg.left(jpeg.size() * 2 / 3));
        cut.close();
        showForm();
        form->Edit_Moto->setText(dir + "/src");
        form->Edit_Saki->setText(dir + "/out");
        form->messageBox = [&](const QString& text) { this->messages << text; };
        QTest::mouseClick(form->Button3, Qt::LeftButton);
        QCOMPARE(this->messages,
                 QStringList{QStringLiteral("完了しました\n\np01.jpg (1a): data ends early: the "
                                            "rest of the page is filled")});
    }

    // The closing box offers "Show files" beside OK: the destination folder of spread files, the
    // booklet of a PDF; the desktop is asked for that URL when it is chosen. A run that
    // made nothing to show (a failed booklet) offers none.
    void showFilesAfterRun_data() {
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("dest");   // relative to the scratch folder
        QTest::addColumn<QString>("shown");  // likewise; empty: no button
        QTest::newRow("spread files") << 0 << "out"
                                      << "out";
        QTest::newRow("booklet") << 3 << "out"
                                 << "out/booklet.pdf";
        QTest::newRow("failed booklet") << 3 << "missing"
                                        << "";
    }

    void showFilesAfterRun() {
        QFETCH(int, format);
        QFETCH(QString, dest);
        QFETCH(QString, shown);
        const fv::test::ScratchFolder scratch;
        const QString dir = pathOf(scratch);
        QVERIFY(QDir(dir).mkpath("src") && QDir(dir).mkpath("out"));
        writePages(dir + "/src", 4, {6, 40});
        form->Edit_Moto->setText(dir + "/src");
        form->Edit_Saki->setText(dir + "/" + dest);
        form->Cmb_Opt->setCurrentIndex(format);
        QStringList offered;
        const auto closing = [&](const QString& text) {
            messages << text;
            for (const fv::app::BoxButton& button : form->closingButtons) {
                offered << button.label;
                button.run();
            }
        };
        form->messageBox = closing;
        form->printBoxes.closingBox = [&](const QString& text) {  // a booklet's, with printing
            closing(text);
            return false;
        };
        openedUrls.clear();
        QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "openUrl");
        const auto unsetAtEnd =
            qScopeGuard([] { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); });
        QTest::mouseClick(form->Button3, Qt::LeftButton);
        QVERIFY(messages.contains(QStringLiteral("完了しました")));
        if (shown.isEmpty()) {
            QVERIFY(offered.isEmpty());
            QVERIFY(openedUrls.isEmpty());
            return;
        }
        QCOMPARE(offered, QStringList{QStringLiteral("ファイルを表示")});
        QCOMPARE(openedUrls, QList<QUrl>{QUrl::fromLocalFile(dir + "/" + shown)});
        QVERIFY(form->closingButtons.empty());  // offered by the closing box alone
    }

    // On 結合, what would write outside the destination folder or overlap the pages is refused
    // before any page is read: a negative gutter through the error display as the box's other
    // errors, the rest in a message box. Nothing is written anywhere, the run never starts.
    void refusalsBeforeAnyPageIsRead_data() {
        QTest::addColumn<QString>("source");  // "src", or empty after listing it
        QTest::addColumn<QString>("dest");    // relative to the scratch folder; "" as typed
        QTest::addColumn<QString>("prefix");  // Edit_Name with Box_Name ticked; empty: not
        QTest::addColumn<QString>("gutter");  // Edit_Nodo with Box_Nodo ticked; empty: not
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QStringList>("errors");
        const QString invalid = QStringLiteral("パスに無効な文字が含まれています");
        const QString prefix = QStringLiteral("固定ファイル名に使用できない文字が含まれています");
        QTest::newRow("negative gutter")
            << "src"
            << "out"
            << ""
            << "-1" << QStringList{}
            << QStringList{QStringLiteral("'-1' は0以上の整数ではありません.")};
        QTest::newRow("gutter far below 0 in hexadecimal")
            << "src"
            << "out"
            << ""
            << "$FFFFFF6A" << QStringList{}
            << QStringList{QStringLiteral("'$FFFFFF6A' は0以上の整数ではありません.")};
        QTest::newRow("prefix with a separator") << "src"
                                                 << "out"
                                                 << "x/"
                                                 << "" << QStringList{prefix} << QStringList{};
        QTest::newRow("prefix up and out") << "src"
                                           << "out"
                                           << "../src/y"
                                           << "" << QStringList{prefix} << QStringList{};
        QTest::newRow("empty destination")
            << "src"
            << ""
            << ""
            << "" << QStringList{invalid + QStringLiteral("\n先フォルダ：（空欄）")}
            << QStringList{};
        QTest::newRow("source emptied after listing")
            << ""
            << "out"
            << ""
            << "" << QStringList{invalid + QStringLiteral("\n元フォルダ：（空欄）")}
            << QStringList{invalid + QStringLiteral(".\n元フォルダ：（空欄）")};  // the listing's
    }

    void refusalsBeforeAnyPageIsRead() {
        QFETCH(QString, source);
        QFETCH(QString, dest);
        QFETCH(QString, prefix);
        QFETCH(QString, gutter);
        QFETCH(QStringList, messages);
        QFETCH(QStringList, errors);
        const fv::test::ScratchFolder scratch;
        const QString dir = pathOf(scratch);
        QVERIFY(QDir(dir).mkpath("src") && QDir(dir).mkpath("out"));
        writePages(dir + "/src", 4);
        showForm();
        form->Edit_Moto->setText(dir + "/src");
        if (source.isEmpty()) form->Edit_Moto->clear();  // the page list stays
        QCOMPARE(form->List_B->count(), 4);
        form->Edit_Saki->setText(dest.isEmpty() ? QString() : dir + "/" + dest);
        if (!prefix.isEmpty()) {
            form->Box_Name->setChecked(true);
            form->Edit_Name->setText(prefix);
        }
        if (!gutter.isEmpty()) {
            form->Box_Nodo->setChecked(true);
            form->Edit_Nodo->setText(gutter);
        }
        const QStringList rootBefore = filesIn(QStringLiteral("/"));
        QTest::mouseClick(form->Button3, Qt::LeftButton);
        QCOMPARE(this->messages, messages);
        QCOMPARE(this->errors, errors);
        QCOMPARE(filesIn(dir + "/out"), QStringList{});
        QCOMPARE(filesIn(dir + "/src").size(), 4);
        QCOMPARE(filesIn(QStringLiteral("/")), rootBefore);
        QCOMPARE(QApplication::overrideCursor(), nullptr);
        QVERIFY(form->ProgressBar1->isHidden());
        QCOMPARE(form->StatusBar1->panelText(0), QStringLiteral("どうも"));
    }

    // Files in the destination that look like a run's unfinished files but are not ours to
    // remove (a link to a page kept elsewhere) stay, named in a message before the run.
    void lookAlikeLeftoversStayAndAreNamed() {
        const fv::test::ScratchFolder scratch;
        const QString dir = pathOf(scratch);
        QVERIFY(QDir(dir).mkpath("src") && QDir(dir).mkpath("out"));
        writePages(dir + "/src", 4);
        const QString lookAlike = QStringLiteral(".1a.png.0123456789abcdef.folivane-part");
        QVERIFY(QFile(dir + "/src/p01.png").link(dir + "/out/" + lookAlike));
        showForm();
        form->Edit_Moto->setText(dir + "/src");
        form->Edit_Saki->setText(dir + "/out");
        QTest::mouseClick(form->Button3, Qt::LeftButton);
        QCOMPARE(messages,
                 (QStringList{QStringLiteral("一時ファイルに似たファイルを削除せずに残しました：") +
                                  lookAlike,
                              QStringLiteral("完了しました")}));
        QCOMPARE(filesIn(dir + "/out"), (QStringList{lookAlike, "1a.png", "1b.png"}));
    }

    // The saddle-stitch entries of Cmb_Toji nest the sheets; PDF of Cmb_Opt makes one booklet
    // file, named with the prefix.
    void saddleAndPdfFromTheLists() {
        const fv::test::ScratchFolder scratch;
        const QString dir = pathOf(scratch);
        QVERIFY(QDir(dir).mkpath("src") && QDir(dir).mkpath("out"));
        writePages(dir + "/src", 8);
        showForm();
        form->Edit_Moto->setText(dir + "/src");
        form->Edit_Saki->setText(dir + "/out");
        form->Cmb_Toji->setCurrentIndex(2);  // 右綴じ（中綴じ）
        QTest::mouseClick(form->Button3, Qt::LeftButton);
        QCOMPARE(this->messages, QStringList{QStringLiteral("完了しました")});
        // One signature of two sheets, right binding: 1a = P1|P8.
        const QImage spread(dir + "/out/1a.png");
        QCOMPARE(spread.size(), QSize(12, 4));
        QCOMPARE(qGray(spread.pixel(0, 0)), 10);
        QCOMPARE(qGray(spread.pixel(11, 0)), 80);

        QVERIFY(QDir(dir + "/out").removeRecursively() && QDir(dir).mkpath("out"));
        form->Cmb_Opt->setCurrentIndex(3);
        QCOMPARE(form->Cmb_Opt->currentText(), QStringLiteral("PDF"));
        form->Box_Name->setChecked(true);
        form->Edit_Name->setText(QStringLiteral("zine_"));
        // Pages 1 pixel high make PDF pages of 3 points or less at any resolution their files
        // may store: refused before anything is written.
        writePages(dir + "/src", 8, {6, 1});
        messages.clear();
        QTest::mouseClick(form->Button3, Qt::LeftButton);
        QCOMPARE(messages, QStringList{QStringLiteral("画像が小さすぎてPDFのページにできません")});
        QVERIFY(filesIn(dir + "/out").isEmpty());
        // Pages tall enough for a PDF page.
        writePages(dir + "/src", 8, {6, 40});
        QTest::mouseClick(form->Button3, Qt::LeftButton);
        QCOMPARE(QDir(dir + "/out").entryList(QDir::Files), QStringList{"zine_booklet.pdf"});
    }

    // A stapled book whose page count is not a multiple of four asks where its blank pages go,
    // plans the padded book and makes it; the per-sheet bindings refuse such a count. Fourteen
    // pages, right binding, one signature of four sheets: sheet 1 holds book pages 1, 2, 15, 16.
    void stapledPadding_data() {
        QTest::addColumn<int>("binding");
        QTest::addColumn<int>("answer");  // the button chosen; -1: the box is not asked
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QList<int>>("greys");  // 1a left, 1a right, 1b left, 1b right
        const QStringList done{QStringLiteral("完了しました")};
        QTest::newRow("before the last page") << 2 << 0 << done << QList<int>{10, 140, 255, 20};
        QTest::newRow("after the last page") << 2 << 1 << done << QList<int>{10, 255, 255, 20};
        QTest::newRow("left, before the last page")
            << 3 << 0 << done << QList<int>{140, 10, 20, 255};
        QTest::newRow("cancelled") << 2 << 2 << QStringList{} << QList<int>{};
        QTest::newRow("closed") << 2 << -2 << QStringList{} << QList<int>{};
        QTest::newRow("per sheet")
            << 0 << -1 << QStringList{QStringLiteral("画像ファイルの枚数は4の倍数にしてください")}
            << QList<int>{};
    }

    void stapledPadding() {
        QFETCH(int, binding);
        QFETCH(int, answer);
        QFETCH(QStringList, messages);
        QFETCH(QList<int>, greys);
        const fv::test::ScratchFolder scratch;
        const QString dir = pathOf(scratch);
        QVERIFY(QDir(dir).mkpath("src") && QDir(dir).mkpath("out"));
        writePages(dir + "/src", 14);
        form->Edit_Moto->setText(dir + "/src");
        form->Edit_Saki->setText(dir + "/out");
        QCOMPARE(form->List_A->count(), 7);
        form->Cmb_Toji->setCurrentIndex(binding);
        QCOMPARE(form->List_A->count(), binding >= 2 ? 8 : 7);  // the padded book's names
        QStringList asked;
        form->choiceBox = [&](const QString& text, const QStringList& buttons) {
            asked << text << buttons;
            return answer == -2 ? -1 : answer;
        };
        QTest::mouseClick(form->Button3, Qt::LeftButton);
        if (answer == -1) {
            QVERIFY(asked.isEmpty());
        } else {
            QCOMPARE(asked,
                     QStringList(
                         {QStringLiteral("画像ファイルの枚数（14枚）が4の倍数ではありません。\n"
                                         "白紙ページを2枚追加しますか？"),
                          QStringLiteral("最終ページの前に追加"),
                          QStringLiteral("最終ページの後に追加"), QStringLiteral("キャンセル")}));
        }
        QCOMPARE(this->messages, messages);
        QVERIFY(errors.isEmpty());
        const QStringList files = filesIn(dir + "/out");
        if (greys.isEmpty()) {
            QVERIFY(files.isEmpty());
            return;
        }
        QCOMPARE(files.size(), 8);
        const QImage a(dir + "/out/1a.png"), b(dir + "/out/1b.png");
        QCOMPARE((QList<int>{qGray(a.pixel(0, 0)), qGray(a.pixel(11, 0)), qGray(b.pixel(0, 0)),
                             qGray(b.pixel(11, 0))}),
                 greys);
    }

    // With PDF, the name list shows what is written: the booklet, then its pages in print
    // order under it; the run still gets the spread names, and a stapled book of fourteen
    // pages, padded before the last page, becomes a booklet of eight pages.
    void pdfNameList() {
        const fv::test::ScratchFolder scratch;
        const QString dir = pathOf(scratch);
        QVERIFY(QDir(dir).mkpath("src") && QDir(dir).mkpath("out"));
        form->Cmb_Opt->setCurrentIndex(3);
        QCOMPARE(form->List_A->count(), 0);     // no pages, no booklet
        writePages(dir + "/src", 14, {6, 40});  // a PDF page's sides are over 3 points
        form->Edit_Moto->setText(dir + "/src");
        form->Edit_Saki->setText(dir + "/out");
        form->Box_Name->setChecked(true);
        form->Edit_Name->setText(QStringLiteral(" z_"));
        form->Cmb_Toji->setCurrentIndex(2);
        QCOMPARE(itemsOf(form->List_A),
                 QStringList({" z_booklet.pdf", "   z_1a", "   z_1b", "   z_2a", "   z_2b",
                              "   z_3a", "   z_3b", "   z_4a", "   z_4b"}));
        form->choiceBox = [](const QString&, const QStringList&) { return 0; };
        QTest::mouseClick(form->Button3, Qt::LeftButton);
        QCOMPARE(messages, QStringList{QStringLiteral("完了しました")});
        QCOMPARE(filesIn(dir + "/out"), QStringList{" z_booklet.pdf"});
        QFile booklet(dir + "/out/ z_booklet.pdf");
        QVERIFY(booklet.open(QIODevice::ReadOnly));
        const QString pdf = QString::fromLatin1(booklet.readAll());
        QCOMPARE(pdf.count(QRegularExpression(QStringLiteral("/Type\\s*/Page\\b"))), 8);
        form->Cmb_Opt->setCurrentIndex(0);  // back to spread files: their names alone
        QCOMPARE(form->List_A->item(0)->text(), QStringLiteral(" z_1a"));
        QCOMPARE(form->List_A->count(), 8);
    }

    // The booklet's page is set only for PDF, fit and marks only on a paper: one rule each, in
    // updateActions. The paper list starts with the spread's own size and A4.
    void bookletControlsOnlyForPdf() {
        QCOMPARE(textsOf(form->Cmb_Yoshi),
                 QStringList({"見開きのサイズ", "A4", "A3", "A5", "B4 (JIS)", "B5 (JIS)", "Letter",
                              "Legal", "Tabloid"}));
        QCOMPARE(textsOf(form->Cmb_Kaizodo), QStringList({"ページの解像度", "300 dpi", "350 dpi",
                                                          "400 dpi", "600 dpi", "1200 dpi"}));
        const auto enabled = [this] {
            QList<bool> states;
            for (QWidget* w :
                 {static_cast<QWidget*>(form->Cmb_Yoshi), static_cast<QWidget*>(form->Cmb_Kaizodo),
                  static_cast<QWidget*>(form->Box_Awase), static_cast<QWidget*>(form->Box_Tombo)})
                states << w->isEnabled();
            return states;
        };
        QCOMPARE(enabled(), QList<bool>({false, false, false, false}));
        form->Cmb_Opt->setCurrentIndex(3);
        QCOMPARE(enabled(), QList<bool>({true, true, false, false}));
        form->Cmb_Yoshi->setCurrentIndex(1);
        QCOMPARE(enabled(), QList<bool>({true, true, true, true}));
        form->Cmb_Opt->setCurrentIndex(1);
        QCOMPARE(enabled(), QList<bool>({false, false, false, false}));
    }

    // The size line says what the booklet's pages will be before the run, with its cautions.
    void bookletSizeLine_data() {
        QTest::addColumn<QSize>("page");
        QTest::addColumn<int>("stored");  // the dpi the page files store
        QTest::addColumn<int>("paper");   // Cmb_Yoshi's item
        QTest::addColumn<bool>("fit");
        QTest::addColumn<int>("dpi");  // Cmb_Kaizodo's item
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("caution");
        QTest::newRow("A5 pages at 350 dpi")
            << QSize(2039, 2894) << 350 << 0 << false << 0
            << "296 x 210 mm (A4)、350 dpi（p01.png より）" << false;
        QTest::newRow("72 dpi") << QSize(400, 600) << 72 << 0 << false << 0
                                << "282 x 212 mm、72 dpi（p01.png より）：150 dpi 未満" << true;
        QTest::newRow("larger than A3")
            << QSize(600, 800) << 50 << 0 << false << 0
            << "610 x 406 mm、50 dpi（p01.png より）：A3より大きいページ、150 dpi 未満" << true;
        QTest::newRow("chosen resolution") << QSize(400, 600) << 72 << 0 << false << 2
                                           << "58 x 44 mm、350 dpi（選んだ解像度）" << false;
        QTest::newRow("B5 on A4, fit")
            << QSize(1433, 2024) << 200 << 1 << true << 0
            << "297 x 210 mm (A4)、200 dpi（p01.png より）、縮小 81.6 %" << false;
        QTest::newRow("B5 on A4, no fit")
            << QSize(1433, 2024) << 200 << 1 << false << 0
            << "見開き 1a が用紙より大きいため作れません：「用紙に合わせる」で縮小できます" << true;
    }

    void bookletSizeLine() {
        QFETCH(QSize, page);
        QFETCH(int, stored);
        QFETCH(int, paper);
        QFETCH(bool, fit);
        QFETCH(int, dpi);
        QFETCH(QString, line);
        QFETCH(bool, caution);
        const fv::test::ScratchFolder scratch;
        const QString dir = pathOf(scratch);
        writePages(dir, 4, page, stored);
        form->Edit_Moto->setText(dir);
        QCOMPARE(form->sizeLine(), QString());  // not for spread files
        form->Cmb_Opt->setCurrentIndex(3);
        form->Cmb_Yoshi->setCurrentIndex(paper);
        form->Box_Awase->setChecked(fit);
        form->Cmb_Kaizodo->setCurrentIndex(dpi);
        QCOMPARE(form->sizeLine(), line);
        QCOMPARE(form->Label_Size->toolTip(), line);  // whole, where the label cuts it
        const QColor colour = form->Label_Size->palette().color(QPalette::WindowText);
        QCOMPARE(colour != form->palette().color(QPalette::WindowText), caution);
        QVERIFY(errors.isEmpty() && messages.isEmpty());
    }

    // B5 pages on A4: with fit, every page of booklet.pdf is A4 (landscape, for the spread)
    // and the spread is drawn at 81.6 %, said in the status bar; without fit, the refusal box
    // names both sizes and the way out, and nothing is written.
    void bookletOnPaper_data() {
        QTest::addColumn<bool>("fit");
        QTest::newRow("fit") << true;
        QTest::newRow("no fit") << false;
    }

    void bookletOnPaper() {
        QFETCH(bool, fit);
        const fv::test::ScratchFolder scratch;
        const QString dir = pathOf(scratch);
        QVERIFY(QDir(dir).mkpath("src") && QDir(dir).mkpath("out"));
        writePages(dir + "/src", 4, {1433, 2024}, 200);
        form->Edit_Moto->setText(dir + "/src");
        form->Edit_Saki->setText(dir + "/out");
        form->Cmb_Opt->setCurrentIndex(3);
        form->Cmb_Yoshi->setCurrentIndex(1);
        form->Box_Awase->setChecked(fit);
        QTest::mouseClick(form->Button3, Qt::LeftButton);
        QVERIFY(errors.isEmpty());
        if (!fit) {
            QCOMPARE(messages,
                     QStringList{QStringLiteral(
                         "見開きが用紙に収まりません\n"
                         "見開き 1a（2866 x 2024 ピクセル、200 dpi）は 364 x 257 mm、"
                         "用紙 (A4)は 297 x 210 mm です。\n"
                         "「用紙に合わせる」で縮小するか、大きい用紙を選んでください。")});
            QVERIFY(filesIn(dir + "/out").isEmpty());
            return;
        }
        QCOMPARE(messages, QStringList{QStringLiteral("完了しました")});
        QCOMPARE(form->StatusBar1->panelText(1), QStringLiteral("縮小：81.6 %"));
        QFile booklet(dir + "/out/booklet.pdf");
        QVERIFY(booklet.open(QIODevice::ReadOnly));
        const QString pdf = QString::fromLatin1(booklet.readAll());
        const QRegularExpression mediaBox(
            QStringLiteral("/MediaBox\\s*\\[\\s*0\\s+0\\s+([\\d.]+)\\s+([\\d.]+)\\s*\\]"));
        int pages = 0;
        for (auto match = mediaBox.globalMatch(pdf); match.hasNext(); ++pages) {
            const auto box = match.next();
            QVERIFY(qAbs(box.captured(1).toDouble() - 841.89) < 0.01);  // 297 mm
            QVERIFY(qAbs(box.captured(2).toDouble() - 595.28) < 0.01);  // 210 mm
        }
        QCOMPARE(pages, 2);
        // Every page draws its spread (2866 px at 200 dpi) at 81.6 %: its drawing's scale, in
        // the page's content stream, compressed or not.
        QVERIFY(booklet.seek(0));
        const QByteArray raw = booklet.readAll();
        const QRegularExpression scale(QStringLiteral("^q\\n([\\d.]+) 0 0 -"));
        QList<double> factors;
        for (qsizetype at = raw.indexOf("\nstream"); at >= 0;
             at = raw.indexOf("\nstream", at + 1)) {
            const qsizetype start = raw.indexOf('\n', at + 1) + 1;
            const QByteArray body = raw.mid(start, raw.indexOf("endstream", start) - start);
            const QByteArray sizeGuess("\x00\x10\x00\x00", 4);  // Qt grows it as needed
            const QByteArray inflated = qUncompress(sizeGuess + body);
            const auto m = scale.match(QString::fromLatin1(inflated.isEmpty() ? body : inflated));
            if (m.hasMatch()) factors << m.captured(1).toDouble() * 200 / 72;
        }
        QCOMPARE(factors.size(), 2);
        for (const double factor : factors) QVERIFY(qAbs(factor - 0.816) < 0.0005);
    }

    // Marks the paper has no room for beside the spreads are left out, and said once, in the
    // closing box.
    void marksWithoutRoomAreSaidOnce() {
        const fv::test::ScratchFolder scratch;
        const QString dir = pathOf(scratch);
        QVERIFY(QDir(dir).mkpath("src") && QDir(dir).mkpath("out"));
        writePages(dir + "/src", 8, {1100, 1600}, 200);  // spreads of 279.4 x 203.2 mm
        form->Edit_Moto->setText(dir + "/src");
        form->Edit_Saki->setText(dir + "/out");
        form->Cmb_Opt->setCurrentIndex(3);
        form->Cmb_Yoshi->setCurrentIndex(1);
        form->Box_Tombo->setChecked(true);
        QTest::mouseClick(form->Button3, Qt::LeftButton);
        QCOMPARE(messages,
                 QStringList{QStringLiteral(
                     "完了しました\n"
                     "トンボは描いていません：用紙の余白が 3.4 mm しかなく、8 mm 必要です")});
        QCOMPARE(form->StatusBar1->panelText(1), QString());  // no fit, no factor
        QCOMPARE(filesIn(dir + "/out"), QStringList{"booklet.pdf"});
    }

    // The side of the sheet selected in the output list, as the run will make it.
    const std::optional<fv::app::PreviewSide>& awaitSide(std::size_t k) {
        [[maybe_unused]] const bool shown = QTest::qWaitFor([&] {
            return form->Image_Preview->side() && form->Image_Preview->side()->spread == k;
        });
        return form->Image_Preview->side();
    }

    // Selecting 2a of an eight-page stapled book (right binding) shows pages 3 and 6 as the
    // spread file shows them, reduced; the arrows move to the next side; a double click opens
    // a larger view; with nothing selected the design's picture is back.
    void previewOfASide() {
        const fv::test::ScratchFolder scratch;
        const QString dir = pathOf(scratch);
        QVERIFY(QDir(dir).mkpath("src") && QDir(dir).mkpath("out"));
        writePages(dir + "/src", 8, {300, 400});
        showForm();
        form->Edit_Moto->setText(dir + "/src");
        form->Edit_Saki->setText(dir + "/out");
        form->Cmb_Toji->setCurrentIndex(2);
        form->Box_Nodo->setChecked(true);
        form->Edit_Nodo->setText(QStringLiteral("40"));
        QTest::mouseClick(form->Button3, Qt::LeftButton);
        QCOMPARE(messages, QStringList{QStringLiteral("完了しました")});
        QVERIFY(!form->Image_Preview->isVisible());

        form->List_A->setCurrentRow(2);  // 2a
        const auto& side = awaitSide(2);
        QVERIFY(side);
        QCOMPARE(side->left.label, QStringLiteral("p03.png"));
        QCOMPARE(side->right.label, QStringLiteral("p06.png"));
        QVERIFY(form->Image_Preview->isVisible());
        QVERIFY(!form->Image2->isVisible());  // replaced while the side shows
        const fv::app::DrawnSide drawn =
            fv::app::drawSide(*side, form->Image_Preview->size(), form->font());
        const QImage file =
            QImage(dir + "/out/2a.png")
                .convertToFormat(QImage::Format_RGB32)
                .scaled(drawn.spread.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        const QImage shown = drawn.image.copy(drawn.spread).convertToFormat(QImage::Format_RGB32);
        qint64 difference = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                difference += qAbs(qGray(shown.pixel(x, y)) - qGray(file.pixel(x, y)));
        const double perPixel = double(difference) / (shown.width() * shown.height());
        QVERIFY2(perPixel < 3, qPrintable(QString::number(perPixel)));

        form->List_A->setFocus();
        QTest::keyClick(form->List_A, Qt::Key_Down);  // 2b: pages 5 and 4
        QCOMPARE(awaitSide(3)->left.label, QStringLiteral("p05.png"));
        QTest::mouseDClick(form->Image_Preview, Qt::LeftButton);
        QVERIFY(form->Image_Preview->largeView() && form->Image_Preview->largeView()->isVisible());
        form->List_A->clearSelection();
        QVERIFY(!form->Image_Preview->isVisible());
        QVERIFY(form->Image2->isVisible());
        QVERIFY(!form->Image_Preview->largeView()->isVisible());
    }

    // A padded book's blank halves are drawn blank and labelled; an unreadable page shows its
    // reason in its half; the booklet's own row shows no side, its pages do.
    void previewOfBlankAndUnreadableHalves() {
        const fv::test::ScratchFolder scratch;
        const QString dir = pathOf(scratch);
        writePages(dir, 6, {30, 40});
        QFile broken(dir + "/p02.png");
        QVERIFY(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
        broken.write("not a picture");
        broken.close();
        form->resize(fv::app::kDesignClientSize);
        form->Edit_Moto->setText(dir);
        form->Cmb_Toji->setCurrentIndex(2);  // padded before the last page: 1b = blank | p02
        form->Cmb_Opt->setCurrentIndex(3);
        form->List_A->setCurrentRow(0);  // booklet.pdf itself
        QTest::qWait(50);
        QVERIFY(!form->Image_Preview->side());
        form->List_A->setCurrentRow(2);  // its second page: 1b
        const auto& side = awaitSide(1);
        QVERIFY(side);
        QVERIFY(side->left.blank);
        QCOMPARE(side->left.label, QStringLiteral("白紙"));
        QCOMPARE(side->right.label, QStringLiteral("p02.png"));
        QVERIFY(side->right.page.picture.isNull());
        QVERIFY(!side->right.page.failure.isEmpty());
        // The blank half as large as the page it faces: the size of the book's last page.
        QCOMPARE(side->geometry.width, 60);
        const fv::app::DrawnSide drawn = fv::app::drawSide(*side, {162, 194}, form->font());
        const QRect blankHalf(drawn.spread.topLeft(),
                              QSize(drawn.spread.width() / 2 - 1, drawn.spread.height()));
        for (int y = blankHalf.top(); y <= blankHalf.bottom(); ++y)
            for (int x = blankHalf.left(); x <= blankHalf.right(); ++x)
                QCOMPARE(drawn.image.pixel(x, y), qRgb(255, 255, 255));
        QVERIFY(errors.isEmpty() && messages.isEmpty());
    }

    // In English the run's messages, the listing's note and the error display speak English.
    void englishMessages() {
        QTranslator translator;
        QTranslator qtTexts;  // the Japanese catalogue's, not loaded for English
        QVERIFY(fv::app::installTranslation(translator, qtTexts, {QStringLiteral("en")}));
        const auto removeAtEnd =
            qScopeGuard([&] { QCoreApplication::removeTranslator(&translator); });
        const fv::test::ScratchFolder scratch;
        const QString dir = pathOf(scratch);
        QVERIFY(QDir(dir).mkpath("src") && QDir(dir).mkpath("out"));
        writePages(dir + "/src", 6);
        init();  // a window built in English
        QTest::keyClicks(form->Edit_Moto, dir + "/sr");
        QCOMPARE(form->StatusBar1->panelText(1), QStringLiteral("The path was not found"));
        QTest::keyClick(form->Edit_Moto, 'c');
        QCOMPARE(form->StatusBar1->panelText(1), QString());
        QCOMPARE(form->StatusBar1->panelText(0), QStringLiteral("Hello"));
        form->Edit_Saki->setText(dir + "/out");
        QTest::mouseClick(form->Button3, Qt::LeftButton);
        form->Cmb_Toji->setCurrentIndex(2);
        form->choiceBox = [](const QString&, const QStringList&) { return 1; };
        QTest::mouseClick(form->Button3, Qt::LeftButton);
        QCOMPARE(messages,
                 QStringList({"The number of page images must be a multiple of 4", "Completed"}));
        QCOMPARE(form->StatusBar1->panelText(0), QStringLiteral("Done!"));
        form->Box_Zero->setChecked(true);
        form->Edit_Keta->setText(QStringLiteral("x"));
        form->Edit_Moto->clear();
        QCOMPARE(errors, QStringList({"'x' is not an integer.",
                                      "The path holds characters that are not allowed.\n"
                                      "Source folder: (empty)"}));
        for (const fv::Message status : {fv::Message::Working, fv::Message::Finished})
            QVERIFY(form->StatusBar1->fontMetrics().horizontalAdvance(
                        fv::app::windowText(status)) <= form->StatusBar1->panelRect(0).width() - 4);
    }

    // During a run the event loop turns: a timer fires, the window follows a resize and the bar
    // shows the spreads in place as they arrive; input to the controls is refused.
    void windowLivesDuringRun() {
        constexpr int kPages = 16;
        const fv::test::ScratchFolder scratch;
        const QString dir = pathOf(scratch);
        const QString out = dir + "/out";
        QVERIFY(QDir(dir).mkpath("src") && QDir(dir).mkpath("out"));
        writeNoisyPages(dir + "/src", kPages, {300, 400});
        showForm();
        form->Edit_Moto->setText(dir + "/src");
        form->Edit_Saki->setText(out);

        QList<QPair<int, int>> shownAndInPlace;
        QList<bool> namedInPlace;
        bool poked = false;
        QTimer timer;
        connect(&timer, &QTimer::timeout, this, [&] {
            if (!form->ProgressBar1->isVisible()) return;
            shownAndInPlace.append({form->ProgressBar1->value(), int(filesIn(out).size())});
            // The status names the last spread in place, which is there, whole.
            const QString named = form->StatusBar1->panelText(1);
            if (!named.isEmpty()) namedInPlace << filesIn(out).contains(named + ".png");
            if (poked) return;
            poked = true;
            form->resize(700, 600);
            QTest::mouseClick(form->Box_Zero, Qt::LeftButton);
            QTest::keyClicks(form->Edit_Name, QStringLiteral("x"));
            QTest::mouseClick(form->Button3, Qt::LeftButton);
        });
        timer.start(0);
        QTest::mouseClick(form->Button3, Qt::LeftButton);
        timer.stop();

        QVERIFY(poked);
        QCOMPARE(form->Button3->geometry(), QRect(700 - 167, 600 - 83, 144, 47));
        QVERIFY(!form->Box_Zero->isChecked());
        QCOMPARE(form->Edit_Name->text(), QString());
        QCOMPARE(messages, QStringList{QStringLiteral("完了しました")});  // one run only
        // A spread goes in place and then the bar steps: a tick may fall in between.
        for (const auto& [shown, inPlace] : shownAndInPlace)
            QVERIFY2(shown == inPlace || shown + 1 == inPlace,
                     qPrintable(QStringLiteral("bar %1, in place %2").arg(shown).arg(inPlace)));
        QCOMPARE(form->ProgressBar1->value(), kPages / 2);
        QCOMPARE(form->ProgressBar1->maximum(), kPages / 2);
        QVERIFY(!namedInPlace.isEmpty() && !namedInPlace.contains(false));
    }

    // Closing the window during a run stops it: the spreads in place stay, whole, those in
    // flight leave nothing, no closing message is shown, and the window closes once the run has
    // wound down.
    void closeStopsRun() {
        constexpr int kPages = 24;
        constexpr QSize kPageSize{300, 400};
        const fv::test::ScratchFolder scratch;
        const QString dir = pathOf(scratch);
        const QString out = dir + "/out";
        QVERIFY(QDir(dir).mkpath("src") && QDir(dir).mkpath("out"));
        writeNoisyPages(dir + "/src", kPages, kPageSize);
        showForm();
        form->Edit_Moto->setText(dir + "/src");
        form->Edit_Saki->setText(out);
        const QStringList plan = itemsOf(form->List_A);

        bool closed = false;
        QTimer timer;
        connect(&timer, &QTimer::timeout, this, [&] {
            if (closed || !form->ProgressBar1->isVisible() || form->ProgressBar1->value() < 1)
                return;
            closed = true;
            QVERIFY(!form->close());  // refused until the run has wound down
        });
        timer.start(0);
        QTest::mouseClick(form->Button3, Qt::LeftButton);
        timer.stop();

        QVERIFY(closed);
        QVERIFY(messages.isEmpty());
        QVERIFY(errors.isEmpty());
        QTRY_VERIFY(form->isHidden());
        const QStringList files = filesIn(out);
        QVERIFY(!files.isEmpty());
        QVERIFY2(files.size() < kPages / 2, "the run was not stopped");
        for (int k = 0; k < files.size(); ++k) {
            QCOMPARE(files[k], plan[k] + ".png");
            QCOMPARE(QImage(out + "/" + files[k]).size(),
                     QSize(2 * kPageSize.width(), kPageSize.height()));
        }
        QCOMPARE(form->ProgressBar1->value(), int(files.size()));
        QCOMPARE(QApplication::overrideCursor(), nullptr);
    }

    void progressBarRefusesNegativeMaximum() {
        form->setProgressMax(5);
        QCOMPARE(form->ProgressBar1->maximum(), 6);  // six steps fill it
        try {
            form->setProgressMax(-1);
            QFAIL("a negative maximum was taken");
        } catch (const fv::Failure& failure) {
            QCOMPARE(QString::fromStdString(failure.message()),
                     QStringLiteral("プロパティ TProgressBar が範囲外です"));
        }
        QCOMPARE(form->ProgressBar1->maximum(), 6);
    }

    // ---- Services ------------------------------------------------------------------------

    void errorDisplayText_data() {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        QTest::newRow("full stop") << "Done."
                                   << "Done.";
        QTest::newRow("ideographic full stop") << "失敗しました。"
                                               << "失敗しました。.";
        QTest::newRow("kana") << "見つかりません"
                              << "見つかりません.";
        QTest::newRow("letter") << "abc"
                                << "abc.";
        QTest::newRow("digit") << "x 0"
                               << "x 0.";
        QTest::newRow("exclamation") << "完了!"
                                     << "完了!";
        QTest::newRow("full-width exclamation") << "完了！"
                                                << "完了！.";
        QTest::newRow("space") << "end "
                               << "end ";
        QTest::newRow("comma") << "a,"
                               << "a,";
        QTest::newRow("hyphen") << "a-"
                                << "a-";
        QTest::newRow("slash") << "a/"
                               << "a/.";
        QTest::newRow("astral") << "x\U0001F600"
                                << "x\U0001F600.";
        QTest::newRow("empty") << ""
                               << "";
    }

    void errorDisplayText() {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        QCOMPARE(fv::app::errorDisplayText(message), shown);
    }

    void errorDisplayPrefersInnerMessage() {
        try {
            try {
                throw fv::Failure(fv::Reason::FileRead, "inner");
            } catch (...) {
                std::throw_with_nested(std::runtime_error("outer"));
            }
        } catch (const std::exception& error) {
            QCOMPARE(fv::app::errorMessageOf(error), QStringLiteral("inner"));
            form->showErrorDisplay(error);
        }
        QCOMPARE(errors, QStringList{QStringLiteral("inner.")});
    }

    void applicationTitle_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("title");
        QTest::newRow("as built") << "/usr/bin/Folivane"
                                  << "Folivane";
        QTest::newRow("renamed") << "/opt/x/MY.TOOL.bin"
                                 << "My";
        QTest::newRow("lower first") << "folIVANE"
                                     << "folivane";
        QTest::newRow("dot first") << "/a/.hidden"
                                   << "";
        QTest::newRow("dotted folder") << "/a.b/Tool"
                                       << "Tool";
        QTest::newRow("non-ASCII") << "/x/ÉCRAN"
                                   << "Écran";
    }

    void applicationTitle() {
        QFETCH(QString, path);
        QFETCH(QString, title);
        QCOMPARE(fv::app::applicationTitleFrom(path), title);
    }

    // A box with a button beside OK: OK first and the default, Esc chooses OK, the other button
    // does its work once the box is closed.
    void messageBoxWithMoreButtons() {
        showForm();
        int ran = 0;
        bool seen = false;
        QTimer::singleShot(0, this, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            const auto closeAtEnd = qScopeGuard([box] { box->done(0); });
            QCOMPARE(box->buttons().size(), 2);
            QCOMPARE(box->defaultButton(), box->button(QMessageBox::Ok));
            QCOMPARE(box->escapeButton(), box->button(QMessageBox::Ok));
            QPushButton* more = nullptr;
            for (QAbstractButton* b : box->buttons())
                if (b->text() == QStringLiteral("ファイルを表示"))
                    more = qobject_cast<QPushButton*>(b);
            QVERIFY(more);
            QCOMPARE(ran, 0);
            seen = true;
            more->click();
        });
        fv::app::showMessageBox(QStringLiteral("完了しました"), form.get(),
                                {{QStringLiteral("ファイルを表示"), [&] { ++ran; }}});
        QVERIFY(seen);
        QCOMPARE(ran, 1);
    }

    void messageBoxes_data() {
        QTest::addColumn<bool>("error");
        QTest::newRow("ShowMessage") << false;
        QTest::newRow("error display") << true;
    }

    void messageBoxes() {
        QFETCH(bool, error);
        const QString text = QStringLiteral("<b>完了しました</b>");
        showForm();
        form->move(0, 0);  // away from the centre of the screen
        bool seen = false;
        QTimer::singleShot(0, this, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            const auto closeAtEnd = qScopeGuard([box] { box->accept(); });
            if (!error) {  // ShowMessage's box: centred over its own window
                const QPoint centre = form->frameGeometry().center();
                QVERIFY((box->frameGeometry().center() - centre).manhattanLength() <= 2);
                QCOMPARE(box->parentWidget(), form.get());
            }
            QCOMPARE(box->windowTitle(), QStringLiteral("Folivane"));
            QCOMPARE(box->text(), text);
            QCOMPARE(box->textFormat(), Qt::PlainText);
            QCOMPARE(box->icon(), error ? QMessageBox::Critical : QMessageBox::NoIcon);
            QCOMPARE(box->buttons().size(), 1);
            seen = true;
        });
        error ? fv::app::showErrorBox(text) : fv::app::showMessageBox(text, form.get());
        QVERIFY(seen);
    }
};

QTEST_MAIN(MainFormTest)
#include "mainform_test.moc"
