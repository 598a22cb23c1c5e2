// The main window: builds the controls at their design places, wires their events to the
// handlers, anchors them on resize and holds the handlers. Each handler reads controls, calls
// the engine and writes controls; an error that escapes one goes to the default error display.
#include "app/MainForm.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QDropEvent>
#include <QFileInfo>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScreen>
#include <QWindow>
#include <algorithm>
#include <cstring>
#include <limits>

#include "app/anchors.h"
#include "app/booklet_line.h"
#include "app/form_design.h"
#include "app/frame_probe.h"
#include "app/join_bridge.h"
#include "app/services.h"
#include "app/sheet_preview.h"
#include "app/translation.h"
#include "app/ui_thread.h"
#include "common/failure.h"
#include "common/integer.h"
#include "common/messages.h"
#include "image/formats.h"
#include "pages/name_plan.h"
#include "pages/page_list.h"
#include "spreads/book.h"
#include "spreads/booklet.h"
#include "spreads/join_run.h"

// Resources of a library are registered by name, from the global namespace.
static void registerWindowResources() {
    Q_INIT_RESOURCE(folivane);
    Q_INIT_RESOURCE(folivane_translations);
}

namespace fv::app {
namespace {

constexpr int kWindowFontPixels = 16;      // Tahoma, 16 px character height
constexpr int kJoinButtonFontPixels = 27;  // Button3 in the dialog face
constexpr int kFirstPanelWidth = 50;       // "どうも" panel
constexpr int kProgressRightGap = 20;      // progress bar to the status bar's right edge
constexpr int kProgressTop = 3;            // progress bar within the status bar
constexpr int kListMargin = 30;            // list top (26) + gap below the lists (4)
// The typed path's note goes to the wide second panel, where it shows whole; the first, 50 px
// wide, keeps its greeting.
constexpr int kNotePanel = 1;
constexpr int kSizeLineFontPixels = 12;  // the booklet's size line below its controls
const QColor kCautionColour{0xb0, 0x20, 0x00};
// A booklet's pages under its name in List_A. The plan stays in List_A, as every plan does,
// and a fixed indent is taken off exactly, whatever the prefix holds (spaces included).
constexpr char kBookletPageIndent[] = "  ";
constexpr QSize kMinimumOuterSize{550, 440};  // frame included

// Tahoma where it exists; otherwise a sans-serif face that has Japanese glyphs.
QFont windowFont() {
    QFont font;
    if (QFontDatabase::hasFamily(QStringLiteral("Tahoma"))) {
        font.setFamily(QStringLiteral("Tahoma"));
    } else {
        font.setFamilies({QStringLiteral("IPAPGothic"), QStringLiteral("IPAGothic")});
    }
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(kWindowFontPixels);
    return font;
}

QFont dialogFont(int pixelSize) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPixelSize(pixelSize);
    return font;
}

QLabel* makeLabel(QWidget* parent, const QString& text) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

QLabel* makePicture(QWidget* parent, const QString& resource) {
    auto* picture = new QLabel(parent);
    picture->setPixmap(QPixmap(resource));
    picture->setAlignment(Qt::AlignLeft | Qt::AlignTop);  // own size, unscaled
    return picture;
}

QLineEdit* makeEdit(QWidget* parent, const QString& text) {
    auto* edit = new QLineEdit(text, parent);
    edit->setMaxLength(std::numeric_limits<int>::max());  // no length limit of our own
    return edit;
}

QPushButton* makeButton(QWidget* parent, const QString& text) {
    auto* button = new QPushButton(text, parent);
    button->setAutoDefault(true);  // Enter clicks the focused button; no default-button role
    button->setFocusPolicy(Qt::StrongFocus);
    return button;
}

QCheckBox* makeCheckBox(QWidget* parent, const QString& text) {
    auto* box = new QCheckBox(text, parent);
    box->setFocusPolicy(Qt::StrongFocus);
    return box;
}

QComboBox* makeDropDown(QWidget* parent, const QStringList& items) {
    auto* combo = new QComboBox(parent);
    combo->setEditable(false);
    combo->addItems(items);
    combo->setCurrentIndex(0);
    return combo;
}

QListWidget* makeListBox(QWidget* parent) {
    auto* list = new QListWidget(parent);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setSortingEnabled(false);
    list->setUniformItemSizes(true);
    return list;
}

// A key a digits-only box refuses: one that types a printable character other than 0 to 9.
// Control characters (Backspace and the like) and shortcuts (Ctrl+V pastes unfiltered) pass.
bool refusedByDigitsOnly(const QKeyEvent* key) {
    if (key->modifiers() & (Qt::ControlModifier | Qt::MetaModifier)) return false;
    const QString typed = key->text();
    return std::any_of(typed.begin(), typed.end(), [](QChar c) {
        return c.unicode() >= 0x20 && c.unicode() != 0x7f && (c < u'0' || c > u'9');
    });
}

// A key pressed with Alt that would type: the window has no accelerators, so Alt with a letter
// does nothing, neither in an edit box nor as a drop-down list's search. Ctrl+Alt passes: AltGr
// arrives so on some systems and types its character.
bool isAltLetter(const QKeyEvent* key) {
    if ((key->modifiers() & (Qt::AltModifier | Qt::ControlModifier)) != Qt::AltModifier)
        return false;
    const QString typed = key->text();
    return std::any_of(typed.begin(), typed.end(), [](QChar c) { return c.isPrint(); });
}

// A leave counts when the focus moves within the window, not when another window or a popup
// takes it.
bool isLeave(const QFocusEvent* event) {
    return event->reason() != Qt::ActiveWindowFocusReason &&
           event->reason() != Qt::PopupFocusReason;
}

std::vector<std::string> itemsOf(const QListWidget* list) {
    std::vector<std::string> items;
    items.reserve(list->count());
    for (int i = 0; i < list->count(); ++i) items.push_back(list->item(i)->text().toStdString());
    return items;
}

void setItems(QListWidget* list, const std::vector<std::string>& items) {
    list->clear();
    for (const std::string& item : items) list->addItem(QString::fromStdString(item));
}

}  // namespace

TForm1::TForm1(QWidget* parent) : QWidget(parent) {
    registerWindowResources();
    messageBox = [this](const QString& text) { showMessageBox(text, this, closingButtons); };
    errorBox = showErrorBox;
    folderPicker = [this](const QString& instruction, const QString& startFolder) {
        return pickFolder(instruction, this, startFolder);
    };
    choiceBox = [this](const QString& text, const QStringList& buttons) {
        return showChoiceBox(text, buttons, this);
    };
    build();
    wire();
    updateActions();
    runHandler([this] { FormCreate(this); });
}

void TForm1::place(QWidget* control, std::string_view name) {
    const ControlDesign& design = designOf(name);
    control->setObjectName(QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size())));
    control->setGeometry(design.rect);
    const QSize parentDesign =
        control->parentWidget() == this ? kDesignClientSize : control->parentWidget()->size();
    placements_.push_back({control, design.rect, parentDesign, design.anchors});
}

void TForm1::placeText(QLabel* label, std::string_view name) {
    place(label, name);
    // A static text grows to the right when its text needs more than its design width.
    QRect grown = label->geometry();
    grown.setWidth(std::max(grown.width(), label->sizeHint().width()));
    label->setGeometry(grown);
    placements_.back().design = grown;
}

void TForm1::chainTabOrder() {
    std::vector<const ControlDesign*> order;
    for (const ControlDesign& design : formDesign())
        if (design.tab > 0) order.push_back(&design);
    std::sort(order.begin(), order.end(),
              [](const ControlDesign* a, const ControlDesign* b) { return a->tab < b->tab; });
    const auto widget = [this](const ControlDesign* design) {
        return findChild<QWidget*>(
            QString::fromLatin1(design->name.data(), static_cast<qsizetype>(design->name.size())));
    };
    for (std::size_t i = 0; i + 1 < order.size(); ++i)
        setTabOrder(widget(order[i]), widget(order[i + 1]));
}

void TForm1::build() {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Folivane"));
    setWindowIcon(programIcon());
    setFont(windowFont());
    QPalette face = palette();
    face.setColor(QPalette::Window, face.color(QPalette::Button));
    setPalette(face);
    setAutoFillBackground(true);
    resize(kDesignClientSize);

    Image1 = makePicture(this, QStringLiteral(":/folivane/banner.png"));
    place(Image1, "Image1");
    Label2 = makeLabel(this, tr("元フォルダ"));
    placeText(Label2, "Label2");
    Label_Version = makeLabel(this, QStringLiteral("Ver *.**"));
    placeText(Label_Version, "Label_Version");
    Edit_Moto = makeEdit(this, QString());
    place(Edit_Moto, "Edit_Moto");
    Button1 = makeButton(this, tr("参照.."));
    place(Button1, "Button1");
    Label3 = makeLabel(this, tr("先フォルダ"));
    placeText(Label3, "Label3");
    Edit_Saki = makeEdit(this, QString());
    place(Edit_Saki, "Edit_Saki");
    Button2 = makeButton(this, tr("参照.."));
    place(Button2, "Button2");

    Box_Name = makeCheckBox(this, tr("固定ファイル名"));
    place(Box_Name, "Box_Name");
    Edit_Name = makeEdit(this, QString());
    place(Edit_Name, "Edit_Name");
    Box_Zero = makeCheckBox(this, tr("ゼロ埋め桁固定"));
    place(Box_Zero, "Box_Zero");
    Edit_Keta = makeEdit(this, QStringLiteral("0"));
    place(Edit_Keta, "Edit_Keta");
    Box_Nodo = makeCheckBox(this, tr("ノドを入れる"));
    place(Box_Nodo, "Box_Nodo");
    Edit_Nodo = makeEdit(this, QStringLiteral("0"));
    place(Edit_Nodo, "Edit_Nodo");
    Label7 = makeLabel(this, QStringLiteral("pixel"));
    placeText(Label7, "Label7");
    Label1 = makeLabel(this, tr("綴じ方向"));
    placeText(Label1, "Label1");
    // The layout table's binding items (right, left, then their saddle-stitched forms); the list
    // is widened toward Image2, so that the closed list shows every name whole.
    Cmb_Toji = makeDropDown(this, bindingItemTexts());
    place(Cmb_Toji, "Cmb_Toji");
    Label8 = makeLabel(this, tr("出力形式"));
    placeText(Label8, "Label8");
    QStringList formats;  // every output format, in the format table's order
    for (const ImageFormat* format : outputFormats())
        formats << QString::fromUtf8(format->label.data(),
                                     static_cast<qsizetype>(format->label.size()));
    Cmb_Opt = makeDropDown(this, formats);
    place(Cmb_Opt, "Cmb_Opt");
    Image2 = makePicture(this, QStringLiteral(":/folivane/figure.png"));
    place(Image2, "Image2");

    Panel1 = new QWidget(this);
    place(Panel1, "Panel1");
    Label4 = makeLabel(Panel1, tr("結合前ファイル名リスト"));
    placeText(Label4, "Label4");
    Label6 = makeLabel(Panel1, QStringLiteral("→"));
    placeText(Label6, "Label6");
    Label5 = makeLabel(Panel1, tr("結合後ファイル名リスト"));
    placeText(Label5, "Label5");
    // The lists follow Panel1's height through Panel1Resize, not through anchors.
    List_B = makeListBox(Panel1);
    place(List_B, "List_B");
    List_A = makeListBox(Panel1);
    place(List_A, "List_A");

    Button3 = makeButton(this, tr("結合"));
    Button3->setFont(dialogFont(kJoinButtonFontPixels));
    place(Button3, "Button3");

    buildBookletControls();
    // Over Image2, which it hides while it shows a side; short of Panel1's texts below.
    Image_Preview = new SheetPreview(this);
    Image_Preview->setCovered(Image2);
    place(Image_Preview, "Image_Preview");

    StatusBar1 = new StatusPanels({{kFirstPanelWidth, false}, {0, true}}, this);
    StatusBar1->setPanelText(0, tr("どうも"));
    place(StatusBar1, "StatusBar1");

    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setOrientation(Qt::Horizontal);
    ProgressBar1->setFocusPolicy(Qt::NoFocus);
    ProgressBar1->hide();
    place(ProgressBar1, "ProgressBar1");

    chainTabOrder();
    setToolTips();
    Button1->setFocus();
}

void TForm1::buildBookletControls() {
    Label9 = makeLabel(this, tr("用紙"));
    placeText(Label9, "Label9");
    QStringList papers{tr("見開きのサイズ")};
    for (const NamedPaper* paper : offeredPapers()) papers << paperLabel(*paper);
    Cmb_Yoshi = makeDropDown(this, papers);
    place(Cmb_Yoshi, "Cmb_Yoshi");
    QStringList dpis{tr("ページの解像度")};
    for (const int dpi : kOfferedDpis) dpis << QStringLiteral("%1 dpi").arg(dpi);
    Cmb_Kaizodo = makeDropDown(this, dpis);
    place(Cmb_Kaizodo, "Cmb_Kaizodo");
    Box_Awase = makeCheckBox(this, tr("用紙に合わせる"));
    place(Box_Awase, "Box_Awase");
    Box_Tombo = makeCheckBox(this, tr("トンボ"));
    place(Box_Tombo, "Box_Tombo");
    // One line in a smaller face than the controls', cut at its end with the whole of it in
    // its tooltip.
    Label_Size = makeLabel(this, QString());
    QFont small = windowFont();
    small.setPixelSize(kSizeLineFontPixels);
    Label_Size->setFont(small);
    place(Label_Size, "Label_Size");
}

void TForm1::updateActions() {
    // The booklet's page is set only for a format that holds the whole book; fit and marks
    // only on a paper.
    const bool booklet = chosenFormat().wholeBook;
    for (QWidget* control : {static_cast<QWidget*>(Label9), static_cast<QWidget*>(Cmb_Yoshi),
                             static_cast<QWidget*>(Cmb_Kaizodo), static_cast<QWidget*>(Label_Size)})
        control->setEnabled(booklet);
    const bool onPaper = booklet && paperOfItem(Cmb_Yoshi->currentIndex()) != nullptr;
    Box_Awase->setEnabled(onPaper);
    Box_Tombo->setEnabled(onPaper);
}

std::optional<std::size_t> TForm1::spreadOfRow(int row) const {
    // A booklet's first row is its file; its pages follow, one per spread.
    const int first = chosenFormat().wholeBook ? 1 : 0;
    if (row < first || row >= List_A->count()) return std::nullopt;
    return static_cast<std::size_t>(row - first);
}

void TForm1::showPreview() {
    const QList<QListWidgetItem*> selected = List_A->selectedItems();
    const std::optional<std::size_t> k =
        selected.isEmpty() ? std::nullopt : spreadOfRow(List_A->row(selected.front()));
    if (!k) {
        Image_Preview->clearSide();
        return;
    }
    try {
        // A stapled book's blank pages where the run places them by default: before the last.
        Image_Preview->showSide(plannedRequest(Padding::BeforeLast), *k);
    } catch (const std::exception&) {
        // A gutter that is no number: the run will say so; the design's picture stays.
        Image_Preview->clearSide();
    }
}

JoinControls TForm1::controlsOf() const {
    JoinControls controls;
    controls.pages = itemsOf(List_B);
    controls.names = plannedNames();
    controls.sourceFolder = Edit_Moto->text().toStdString();
    controls.destFolder = Edit_Saki->text().toStdString();
    controls.gutterTicked = Box_Nodo->isChecked();
    controls.gutterText = Edit_Nodo->text().toStdString();
    controls.bindingIndex = Cmb_Toji->currentIndex();
    controls.formatIndex = Cmb_Opt->currentIndex();
    controls.prefixTicked = Box_Name->isChecked();
    controls.prefixText = Edit_Name->text().toStdString();
    controls.paperIndex = Cmb_Yoshi->currentIndex();
    controls.fitTicked = Box_Awase->isChecked();
    controls.marksTicked = Box_Tombo->isChecked();
    controls.dpiIndex = Cmb_Kaizodo->currentIndex();
    return controls;
}

JoinRequest TForm1::plannedRequest(Padding pad) const {
    JoinControls controls = controlsOf();
    if (nestsSheets(layoutOfItem(controls.bindingIndex))) controls.pad = pad;
    return requestOf(controls);
}

void TForm1::updateSizeLine() {
    BookletLine line;
    if (chosenFormat().wholeBook) {
        try {
            // A stapled book is padded as the run will ask; where the blank pages go does not
            // change the pages' sizes.
            line = bookletLine(plannedRequest(Padding::End));
        } catch (const std::exception&) {
            // A gutter that is no number: the run will say so; the line says nothing.
        }
    }
    sizeLine_ = line.text;
    Label_Size->setToolTip(line.text.isEmpty() ? tr("PDFのページの大きさと解像度") : line.text);
    QPalette look = palette();
    if (line.caution) look.setColor(QPalette::WindowText, kCautionColour);
    Label_Size->setPalette(look);
    Label_Size->setText(Label_Size->fontMetrics().elidedText(line.text, Qt::ElideRight,
                                                             Label_Size->contentsRect().width()));
}

void TForm1::setToolTips() {
    const auto tip = [](const QString& text, std::initializer_list<QWidget*> controls) {
        for (QWidget* control : controls) control->setToolTip(text);
    };
    tip(tr("ページ画像（PNG・JPEG・BMP）のあるフォルダ。入力、貼り付け、ドロップもできます"),
        {Label2, Edit_Moto});
    tip(tr("ページ画像のあるフォルダを選びます"), {Button1});
    tip(tr("見開きの画像ファイル、または冊子のPDFを書き出すフォルダ"), {Label3, Edit_Saki});
    tip(tr("書き出すフォルダを選びます"), {Button2});
    tip(tr("すべての出力ファイル名の前に付ける文字"), {Box_Name, Edit_Name});
    tip(tr("用紙の番号をこの桁数までゼロで埋めます（0：用紙の枚数に合わせる）"),
        {Box_Zero, Edit_Keta});
    tip(tr("見開きの2ページの間に入れる余白の幅（ピクセル）"), {Box_Nodo, Edit_Nodo, Label7});
    // The binding's choices, each said where it is chosen and all of them on the list.
    const QStringList bindings = {
        tr("右綴じ：右から左へ読む本。用紙を1枚ずつ二つ折りにします"),
        tr("左綴じ：左から右へ読む本。用紙を1枚ずつ二つ折りにします"),
        tr("右・中綴じ：右から左へ読む本。全部の用紙を重ねて二つ折りにし、折り目をホチキスで"
           "留めます（家庭で作る冊子の定番）"),
        tr("左・中綴じ：左から右へ読む本。全部の用紙を重ねて二つ折りにし、折り目をホチキスで"
           "留めます（家庭で作る冊子の定番）"),
    };
    for (int i = 0; i < Cmb_Toji->count() && i < bindings.size(); ++i)
        Cmb_Toji->setItemData(i, bindings[i], Qt::ToolTipRole);
    tip(bindings.join(u'\n'), {Label1, Cmb_Toji});
    tip(tr("PNG・JPG・BMP：見開きごとに画像ファイルを1つ。PDF：全部の見開きを1つの冊子PDFに"),
        {Label8, Cmb_Opt});
    tip(tr("元フォルダのページ画像（ページ順）"), {Label4, List_B});
    tip(tr("書き出すファイル（用紙の番号と表a・裏b）。選ぶと、その面を右上に表示します"),
        {Label5, List_A});
    tip(tr("選んだ面：左右のページと、そのファイル名。ダブルクリックで拡大します"),
        {Image_Preview});
    tip(tr("見開きを作って先フォルダに書き出します"), {Button3});
    tip(tr("PDFのページの大きさ：見開きのサイズ、または見開きを中央に置く用紙"),
        {Label9, Cmb_Yoshi});
    tip(tr("PDFの解像度：1ページ目のファイルに記録された解像度（なければ300 dpi）、"
           "または選んだ解像度"),
        {Cmb_Kaizodo});
    tip(tr("用紙より大きい見開きを、全部同じ倍率で用紙に収まるまで縮小します"), {Box_Awase});
    tip(tr("見開きの四隅にトリムマーク、折り目の上下に折りマークを描きます（余白がある場合）"),
        {Box_Tombo});
}

void TForm1::wire() {
    // Connected after the controls hold their initial values: building fires nothing.
    const auto handler = [this](void (TForm1::*method)(QObject*), QObject* sender) {
        return [this, method, sender] { runHandler([=, this] { (this->*method)(sender); }); };
    };
    connect(Edit_Moto, &QLineEdit::textChanged, this, handler(&TForm1::Edit_MotoChange, Edit_Moto));
    connect(Edit_Name, &QLineEdit::textChanged, this, handler(&TForm1::GetList_A, Edit_Name));
    connect(Edit_Keta, &QLineEdit::textChanged, this, handler(&TForm1::GetList_A, Edit_Keta));
    connect(Edit_Nodo, &QLineEdit::textChanged, this, handler(&TForm1::GetList_A, Edit_Nodo));
    connect(Box_Name, &QCheckBox::toggled, this, handler(&TForm1::GetList_A, Box_Name));
    connect(Box_Zero, &QCheckBox::toggled, this, handler(&TForm1::GetList_A, Box_Zero));
    connect(Box_Nodo, &QCheckBox::toggled, this, handler(&TForm1::GetList_A, Box_Nodo));
    // The two lists decide what the plan shows: the stapled bindings' blank pages, the booklet.
    connect(Cmb_Toji, &QComboBox::currentIndexChanged, this, handler(&TForm1::GetList_A, Cmb_Toji));
    connect(Cmb_Opt, &QComboBox::currentIndexChanged, this, handler(&TForm1::GetList_A, Cmb_Opt));
    // The format decides what is enabled; the booklet's controls what its pages will be.
    connect(Cmb_Opt, &QComboBox::currentIndexChanged, this, [this] { updateActions(); });
    connect(Cmb_Yoshi, &QComboBox::currentIndexChanged, this, [this] { updateActions(); });
    const auto sizeLine = [this] { runHandler([this] { updateSizeLine(); }); };
    connect(Cmb_Yoshi, &QComboBox::currentIndexChanged, this, sizeLine);
    connect(Cmb_Kaizodo, &QComboBox::currentIndexChanged, this, sizeLine);
    connect(Box_Awase, &QCheckBox::toggled, this, sizeLine);
    connect(Box_Tombo, &QCheckBox::toggled, this, sizeLine);
    // After the plan those controls make (connected after GetList_A, so run after it): the
    // pages, the gutter, the binding and the format change what the booklet's pages will be.
    connect(Edit_Moto, &QLineEdit::textChanged, this, sizeLine);
    connect(Edit_Nodo, &QLineEdit::textChanged, this, sizeLine);
    connect(Box_Nodo, &QCheckBox::toggled, this, sizeLine);
    connect(Cmb_Toji, &QComboBox::currentIndexChanged, this, sizeLine);
    connect(Cmb_Opt, &QComboBox::currentIndexChanged, this, sizeLine);
    // Selecting a spread's name shows its side of the sheet; the arrows move through them.
    connect(List_A, &QListWidget::itemSelectionChanged, this, [this] { showPreview(); });
    connect(Edit_Moto, &QLineEdit::textChanged, this, [this] { Image_Preview->forgetPages(); });
    connect(Button1, &QPushButton::clicked, this, handler(&TForm1::Button1Click, Button1));
    connect(Button2, &QPushButton::clicked, this, handler(&TForm1::Button2Click, Button2));
    connect(Button3, &QPushButton::clicked, this, handler(&TForm1::Button3Click, Button3));
    QWidget* const watched[] = {Panel1,    Edit_Name, Edit_Keta, Edit_Nodo,
                                Edit_Moto, Edit_Saki, Cmb_Toji,  Cmb_Opt};
    for (QWidget* control : watched) control->installEventFilter(this);
}

void TForm1::runHandler(const std::function<void()>& handler) {
    try {
        handler();
    } catch (const std::exception& error) {
        showErrorDisplay(error);
    }
}

void TForm1::ShowMessage(const QString& text) {
    messageBox(text);
}

void TForm1::showErrorDisplay(const std::exception& error) {
    errorBox(errorDisplayText(windowMessageOf(error)));
}

void TForm1::setProgressMax(int maximum) {
    if (maximum < ProgressBar1->minimum())
        throw Failure(Reason::OutOfRange, messageText(Message::OutOfRange, "TProgressBar"));
    ProgressBar1->setMaximum(maximum < std::numeric_limits<int>::max() ? maximum + 1 : maximum);
}

// ---- Layout -------------------------------------------------------------------------------

void TForm1::layoutControls() {
    // Placements are kept parents first, so a child's parent already has its new size.
    for (const Placement& p : placements_) {
        QWidget* parent = p.control->parentWidget();
        if (p.anchors == (AnchorLeft | AnchorTop) || !parent) continue;
        p.control->setGeometry(anchoredRect(p.design, p.parentDesign, parent->size(), p.anchors));
    }
}

void TForm1::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutControls();
}

QMargins TForm1::frameMargins() const {
    const QWindow* window = windowHandle();
    return window ? window->frameMargins() : QMargins();
}

void TForm1::fitFrame(QMargins frame) {
    fittedFrame_ = frame;
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect workArea =
        screen ? screen->availableGeometry() : QRect(QPoint(), kDesignClientSize);
    clientSizes_ = clientSizesFor(frame, kDesignClientSize, kMinimumOuterSize, workArea);
    setMinimumSize(clientSizes_.minimum);
}

void TForm1::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (opening_ != Opening::NotShown) return;
    // The window is not on screen yet: a window manager that tells its frame now lets the
    // first placement count it, so the window appears where it stays.
    const std::optional<QMargins> frame = frameBeforeShowing(this);
    opening_ = frame ? Opening::Done : Opening::AwaitingFrame;
    fitFrame(frame.value_or(frameMargins()));
    runHandler([this] { FormShow(this); });
    // Centred on the work area (not the whole screen, where a panel may hide the frame's top
    // or the status bar), with the client area where the frame's margins put it.
    setGeometry(clientSizes_.opening);
}

void TForm1::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // A window manager that did not tell the frame before the window was shown has told it by
    // the first activation: the frame-dependent sizes and the place are redone with it.
    if (event->type() != QEvent::ActivationChange || !isActiveWindow()) return;
    if (opening_ != Opening::AwaitingFrame) return;
    opening_ = Opening::Done;
    if (frameMargins() == fittedFrame_) return;
    // The width too: the minimum of the unknown frame may have widened it beyond what this
    // frame needs.
    fitFrame(frameMargins());
    setGeometry(clientSizes_.opening);
}

void TForm1::closeEvent(QCloseEvent* event) {
    if (!running_) {
        QWidget::closeEvent(event);
        return;
    }
    stopRequested_ = true;
    event->ignore();
}

bool TForm1::typeInto(QLineEdit* edit, QEvent* event) {
    const QScopedValueRollback<bool> typing(typing_, true);
    static_cast<QObject*>(edit)->event(event);
    // Filtered either way; a key the box left unaccepted still goes on to its parents.
    return true;
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::Resize:
            if (watched == Panel1) runHandler([this] { Panel1Resize(Panel1); });
            break;
        case QEvent::FocusOut:
            if (!isLeave(static_cast<QFocusEvent*>(event))) break;
            if (watched == Edit_Name) runHandler([this] { Edit_NameExit(Edit_Name); });
            if (watched == Edit_Keta) runHandler([this] { Edit_KetaExit(Edit_Keta); });
            if (watched == Edit_Nodo) runHandler([this] { Edit_NodoExit(Edit_Nodo); });
            break;
        case QEvent::KeyPress: {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (watched != Panel1 && isAltLetter(key)) return true;
            if ((watched == Edit_Keta || watched == Edit_Nodo) && refusedByDigitsOnly(key))
                return true;
            if (watched == Edit_Moto && !key->matches(QKeySequence::Paste))
                return typeInto(Edit_Moto, event);
            break;
        }
        case QEvent::InputMethod:  // typed through an input method (kana to kanji)
            if (watched == Edit_Moto) return typeInto(Edit_Moto, event);
            break;
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
            if (watched != Edit_Moto && watched != Edit_Saki) break;
            if (!static_cast<QDropEvent*>(event)->mimeData()->hasUrls())
                break;  // plain text: the edit box's own drop
            takePathDrop(static_cast<QLineEdit*>(watched), static_cast<QDropEvent*>(event));
            return true;
        default:
            break;
    }
    return QWidget::eventFilter(watched, event);
}

void TForm1::takePathDrop(QLineEdit* box, QDropEvent* drop) {
    const std::optional<QString> path = droppedPath(drop->mimeData());
    const std::optional<Qt::DropAction> action =
        pathDropAction(drop->possibleActions(), drop->proposedAction());
    if (!path || !action) {
        drop->ignore();
        return;
    }
    drop->setDropAction(*action);
    drop->accept();
    if (drop->type() != QEvent::Drop) return;
    if (QFileInfo(*path).isDir()) {
        box->setText(folderPathText(*path));
        return;
    }
    // A file: the box a listing of it would show, naming the box and what was dropped on it.
    errorBox(errorDisplayText(windowText(Message::PathNotFound)) + u'\n' +
             folderBoxLine(box == Edit_Moto ? Label2 : Label3, QDir::toNativeSeparators(*path)));
}

QString TForm1::folderBoxLine(const QLabel* label, const QString& text) {
    return tr("%1：%2").arg(label->text(), text.isEmpty() ? tr("（空欄）") : text);
}

// ---- Handlers -----------------------------------------------------------------------------

void TForm1::FormCreate(QObject*) {
    ProgressBar1->setParent(StatusBar1);
    ProgressBar1->move(StatusBar1->width() - ProgressBar1->width() - kProgressRightGap,
                       kProgressTop);
    // From here on the bar is anchored within the status bar.
    const auto old = std::find_if(placements_.begin(), placements_.end(),
                                  [this](const Placement& p) { return p.control == ProgressBar1; });
    const unsigned anchors = old->anchors;
    placements_.erase(old);
    placements_.push_back({ProgressBar1, ProgressBar1->geometry(), StatusBar1->size(), anchors});
}

void TForm1::FormShow(QObject*) {
    // The window opens at its design client size, shrunk only to fit the work area: at the
    // form's 440 px, frame included, the two lists (the window's whole feedback) would not show
    // at all, and Button3 would lie over Image2.
    resize(clientSizes_.opening.size());
    Label_Version->setText(QStringLiteral("Ver 1.01"));
}

void TForm1::Button1Click(QObject*) {
    if (const std::optional<QString> Selectfolder =
            folderPicker(tr("元フォルダの選択"), Edit_Moto->text()))
        Edit_Moto->setText(*Selectfolder);
}

void TForm1::Button2Click(QObject*) {
    if (const std::optional<QString> Selectfolder =
            folderPicker(tr("先フォルダの選択"), Edit_Saki->text()))
        Edit_Saki->setText(*Selectfolder);
}

void TForm1::Panel1Resize(QObject*) {
    const int height = std::max(0, Panel1->height() - kListMargin);
    List_B->resize(List_B->width(), height);
    List_A->resize(List_A->width(), height);
}

void TForm1::Edit_MotoChange(QObject* Sender) {
    std::vector<std::string> tmpStrLst;
    try {
        tmpStrLst = listPages(Edit_Moto->text().toStdString());
    } catch (const std::exception& error) {
        // While a path is typed, a text that is no folder yet is told in the first status panel,
        // not in a box: a box per key would make typing a path impossible. The lists keep
        // their items all the same. A text that came whole (the picker, a drop, a paste) gets
        // the box.
        if (!typing_) {
            dropListingNote();
            errorBox(errorDisplayText(windowMessageOf(error)) + u'\n' +
                     folderBoxLine(Label2, Edit_Moto->text()));
            return;
        }
        showListingNote(windowMessageOf(error));
        return;
    }
    dropListingNote();
    setItems(List_B, tmpStrLst);
    GetList_A(Sender);
}

void TForm1::showListingNote(const QString& text) {
    if (StatusBar1->panelText(kNotePanel) != listingNote_ || listingNote_.isEmpty())
        noteCovers_ = StatusBar1->panelText(kNotePanel);
    listingNote_ = text;
    StatusBar1->setPanelText(kNotePanel, text);
}

void TForm1::dropListingNote() {
    if (listingNote_.isEmpty()) return;
    // Only a note still shown: a run since then has written its own status.
    if (StatusBar1->panelText(kNotePanel) == listingNote_)
        StatusBar1->setPanelText(kNotePanel, noteCovers_);
    listingNote_.clear();
}

void TForm1::GetList_A(QObject*) {
    List_A->clear();
    // A stapled book is planned with the blank pages that make its count a multiple of four:
    // the run asks where they go, but their number, and so the names, are known now.
    const std::size_t pages = static_cast<std::size_t>(List_B->count());
    const bool stapled = nestsSheets(layoutOfItem(Cmb_Toji->currentIndex()));
    const std::vector<std::string> names =
        spreadNamesOf(pages, stapled ? Padding::End : Padding::None, naming());
    if (!chosenFormat().wholeBook || names.empty()) {
        setItems(List_A, names);
        return;
    }
    // One file is written: its name, then its pages in print order, indented under it.
    List_A->addItem(QString::fromStdString(bookletName(naming().prefix)));
    for (const std::string& name : names)
        List_A->addItem(QString::fromLatin1(kBookletPageIndent) + QString::fromStdString(name));
}

const ImageFormat& TForm1::chosenFormat() const {
    return formatOfItem(Cmb_Opt->currentIndex());
}

std::vector<std::string> TForm1::plannedNames() const {
    std::vector<std::string> items = itemsOf(List_A);
    if (!chosenFormat().wholeBook || items.empty()) return items;
    items.erase(items.begin());
    const std::size_t indent = std::strlen(kBookletPageIndent);
    for (std::string& item : items) item.erase(0, indent);
    return items;
}

Naming TForm1::naming() const {
    Naming naming;
    if (Box_Name->isChecked()) naming.prefix = Edit_Name->text().toStdString();
    // An emptied digit box keeps the automatic count.
    if (Box_Zero->isChecked() && !Edit_Keta->text().isEmpty())
        naming.digits = StrToInt(Edit_Keta->text().toStdString());
    return naming;
}

void TForm1::Edit_NameExit(QObject*) {
    if (!Edit_Name->text().isEmpty()) Box_Name->setChecked(true);
}

void TForm1::Edit_KetaExit(QObject*) {
    if (Edit_Keta->text() != QStringLiteral("0")) Box_Zero->setChecked(true);
}

void TForm1::Edit_NodoExit(QObject*) {
    if (Edit_Nodo->text() != QStringLiteral("0")) Box_Nodo->setChecked(true);
}

void TForm1::Button3Click(QObject*) {
    JoinControls controls = controlsOf();

    // A page count that is not a multiple of four is refused; a stapled book asks where its
    // blank pages go instead (the per-sheet bindings still refuse it).
    if (nestsSheets(layoutOfItem(controls.bindingIndex))) {
        const std::optional<Padding> pad = askPadding(controls.pages.size());
        if (!pad) return;
        controls.pad = *pad;
    }
    // The page list is refused before the gutter text is read.
    if (const std::optional<Refusal> refusal = pageListRefusal(controls.pages, controls.pad)) {
        ShowMessage(windowText(messageOf(*refusal)));
        return;
    }
    const JoinRequest request = requestOf(controls);
    WindowJoin join(*this, request);
    JoinResult result;
    if (runStoppable([&] { result = runJoin(request, join); })) join.finish(result);
}

std::optional<Padding> TForm1::askPadding(std::size_t pageCount) {
    const std::size_t blanks = pageSlots(pageCount, Padding::End).size() - pageCount;
    if (pageCount == 0 || blanks == 0) return Padding::None;
    const QString text = tr("画像ファイルの枚数（%1枚）が4の倍数ではありません。\n"
                            "白紙ページを%2枚追加しますか？")
                             .arg(pageCount)
                             .arg(blanks);
    // The first button is the default: the back cover stays the last page.
    switch (choiceBox(text,
                      {tr("最終ページの前に追加"), tr("最終ページの後に追加"), tr("キャンセル")})) {
        case 0:
            return Padding::BeforeLast;
        case 1:
            return Padding::End;
        default:
            return std::nullopt;
    }
}

bool TForm1::runStoppable(const std::function<void()>& work) {
    if (running_) return false;
    running_ = true;
    stopRequested_ = false;
    std::exception_ptr escaped;
    try {
        runOffUiThread(this, work);
    } catch (...) {
        escaped = std::current_exception();
    }
    running_ = false;
    // Queued: an error of the work is shown first, then the window closes and the program ends.
    if (stopRequested_) QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
    if (escaped) std::rethrow_exception(escaped);
    return true;
}

}  // namespace fv::app
