// Printing from the window: see print_dialog.h.
#include "app/print_dialog.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "app/MainForm.h"
#include "app/services.h"
#include "common/failure.h"

namespace fv::app {
namespace {

// The paper check's line keeps to this width and wraps, in both languages.
constexpr int kCheckWidth = 360;

// Whole millimetres print without a decimal and other sizes with one: 210000 gives "210", 215900
// gives "215.9".
QString millimetres(std::int64_t micrometres) {
    return micrometres % 1000 == 0 ? QString::number(micrometres / 1000)
                                   : QString::number(micrometres / 1000.0, 'f', 1);
}

// "A4 (210 × 297 mm)", or the size alone where no paper of ours has it.
QString paperText(std::int64_t width, std::int64_t height) {
    // Both numbers go into one arg call, which fills the two places in a single pass.
    const QString size = QStringLiteral("%1 × %2 mm").arg(millimetres(width), millimetres(height));
    if (const NamedPaper* named = namedPaperNear(width, height))
        return QStringLiteral("%1 (%2)").arg(
            QString::fromUtf8(named->name.data(), qsizetype(named->name.size())), size);
    return size;
}

// The papers a destination lists, as one line for the refusal text: in listed order, each name
// once. A medium near a paper we name takes that name; otherwise its own name is shown.
QString mediaList(const std::vector<Medium>& listed) {
    QStringList names;
    for (const Medium& medium : listed) {
        // A range of sizes is no single paper, so it has no entry in the list.
        if (isSizeRange(medium)) continue;
        const NamedPaper* named = namedPaperNear(medium.width, medium.height);
        const QString name =
            named ? QString::fromUtf8(named->name.data(), qsizetype(named->name.size()))
                  : QString::fromStdString(medium.name);
        // Two media can lie near the same named paper, for example one size listed under two
        // medium names; the reader needs it once.
        if (!names.contains(name)) names << name;
    }
    return names.join(PrintDialog::tr("、"));
}

// The window's closing box with its other buttons ("Show files") beside OK, then printing;
// whether printing was chosen.
bool closingBox(const QString& text, QWidget* parent, const std::vector<BoxButton>& more) {
    bool print = false;
    std::vector<BoxButton> buttons = more;
    // The capture by reference holds because showMessageBox runs the chosen button's function
    // before it returns. OK or one of the other buttons leaves print false.
    buttons.push_back({PrintDialog::tr("印刷..."), [&print] { print = true; }});
    showMessageBox(text, parent, buttons);
    return print;
}

// True only when the continue button itself was clicked, so Esc and the close box count as
// stopping and the second side is not sent.
bool turnStackBox(QWidget* parent) {
    QMessageBox box(QMessageBox::NoIcon, QCoreApplication::applicationName(),
                    PrintDialog::tr("印刷された用紙の束を短辺で裏返し、トレイに戻してください。"),
                    QMessageBox::NoButton, parent);
    box.setTextFormat(Qt::PlainText);
    box.setIconPixmap(QPixmap(QStringLiteral(":/folivane/turn-stack.png")));
    box.setInformativeText(
        PrintDialog::tr("戻したら「続けて印刷」を押してください。各用紙の裏面を印刷します。"));
    QPushButton* go = box.addButton(PrintDialog::tr("続けて印刷"), QMessageBox::AcceptRole);
    QPushButton* stop = box.addButton(PrintDialog::tr("中止"), QMessageBox::RejectRole);
    box.setDefaultButton(go);
    // Without an escape button of its own choosing the box would have to guess what Esc means;
    // here it is tied to stopping.
    box.setEscapeButton(stop);
    box.exec();
    return box.clickedButton() == go;
}

// The printing as the window shows it: the prompt between the passes, and the window's
// closing stops the watching.
class WindowPrint : public PrintEvents {
  public:
    // Keeps only a reference, so the form must outlive this object; printFromDialog holds it on
    // its stack for the length of one printing.
    explicit WindowPrint(TForm1& form) : form_(form) {}
    // Entered with the wait cursor that printFromDialog set. Override cursors stack, so the one
    // popped for the prompt is pushed again before returning, and the caller's single restore
    // still balances.
    bool turnStack() override {
        QApplication::restoreOverrideCursor();
        const bool go =
            form_.printBoxes.turnStack ? form_.printBoxes.turnStack() : turnStackBox(&form_);
        QApplication::setOverrideCursor(Qt::WaitCursor);
        return go;
    }
    bool stopRequested() override { return form_.closing(); }

  private:
    TForm1& form_;
};

// Runs the dialog, checks the request once more, prints, then reports the outcome. Exceptions pass
// through to closeOfferingPrint, which displays those derived from std::exception.
void printFromDialog(TForm1& form, const std::string& booklet) {
    PrintDialog dialog(booklet, platform::printDestinations(), readBooklet(booklet), &form);
    const bool accepted = form.printBoxes.dialog ? form.printBoxes.dialog(dialog)
                                                 : dialog.exec() == QDialog::Accepted;
    if (!accepted) return;
    // The print button is disabled while the check refuses, but a replacement for the dialog can
    // accept regardless, so the check is repeated here. The closed dialog still exists, so its
    // controls can still be read.
    const auto checked = dialog.check();
    if (const auto* refusal = std::get_if<PrintRefusal>(&checked)) {
        form.ShowMessage(printRefusalText(*refusal));
        return;
    }
    // Refers into checked, which therefore has to stay alive until the destination's name has been
    // read below.
    const PrintCheck& check = std::get<PrintCheck>(checked);
    WindowPrint events(form);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    PrintResult result;
    try {
        result = printBooklet(dialog.request(), check, events);
    } catch (...) {
        // The override cursor belongs to the whole application, so it must be popped on this path
        // too, or the wait cursor would remain over the error display.
        QApplication::restoreOverrideCursor();
        throw;
    }
    QApplication::restoreOverrideCursor();
    const QString name = QString::fromStdString(check.destination.name);
    switch (result.outcome) {
        case PrintOutcome::Printed:
            form.ShowMessage(PrintDialog::tr("プリンター「%1」に送りました。").arg(name));
            return;
        // Both of these end without a message; only a sent or a failed printing is reported.
        case PrintOutcome::Cancelled:
        case PrintOutcome::Interrupted:
            return;
        case PrintOutcome::Failed:
            break;
    }
    // The most specific explanation wins: the error text, then the status message, then the status
    // reasons joined, so that reasons "a" and "b" read "a, b".
    QString why = QString::fromStdString(result.error);
    if (why.isEmpty()) {
        QStringList reasons;
        for (const std::string& reason : result.status.reasons)
            reasons << QString::fromStdString(reason);
        why = !result.status.message.empty() ? QString::fromStdString(result.status.message)
                                             : reasons.join(QStringLiteral(", "));
    }
    form.ShowMessage(PrintDialog::tr("印刷できませんでした: %1").arg(why));
}

}  // namespace

// Turns each kind of refusal into one translated sentence. Both showCheck and printFromDialog use
// it, so the dialog and the message box word a refusal alike.
QString printRefusalText(const PrintRefusal& r) {
    const QString name = QString::fromStdString(r.destination);
    const QString detail = QString::fromStdString(r.detail);
    switch (r.kind) {
        case PrintRefusal::Kind::NoDefault:
        case PrintRefusal::Kind::UnknownDestination:
            return PrintDialog::tr("プリンターがありません。");
        case PrintRefusal::Kind::Stopped:
            // Name and detail are passed in one arg call, so a "%2" inside a printer's name stays
            // as text. Chained calls would replace it with the detail.
            return PrintDialog::tr("プリンター「%1」は停止しています: %2").arg(name, detail);
        case PrintRefusal::Kind::NotAccepting:
            return PrintDialog::tr("プリンター「%1」は印刷を受け付けていません: %2")
                .arg(name, detail);
        case PrintRefusal::Kind::UnreadableBooklet:
            return PrintDialog::tr("ブックレットを印刷できません: %1").arg(detail);
        case PrintRefusal::Kind::OddPageCount:
            return PrintDialog::tr(
                       "ブックレットのページ数（%1）が奇数なので、手動の両面印刷はできません。")
                .arg(r.pageCount);
        case PrintRefusal::Kind::MixedSizes:
            return PrintDialog::tr(
                "ブックレットのページの大きさがそろっていません。用紙を指定して作り直してください"
                "。");
        case PrintRefusal::Kind::PaperNotListed:
            return PrintDialog::tr(
                       "用紙 %1 はプリンター「%2」の用紙（%3）にありません。"
                       "このプリンターの用紙を指定して作り直してください。")
                .arg(paperText(r.width, r.height), name, mediaList(r.listed));
    }
    // Reached only by a value outside the cases above. With no default label, a compiler that
    // warns about switches can point out a kind added later.
    return {};
}

// Builds the controls first, connects their signals next and calls destinationChanged last, since
// that handler touches the radio buttons, the check line and the print button, which must all
// exist by then.
PrintDialog::PrintDialog(const std::string& booklet,
                         std::vector<platform::PrintDestination> destinations,
                         std::variant<BookletPages, PrintRefusal> pages, QWidget* parent)
    : QDialog(parent),
      booklet_(booklet),
      destinations_(std::move(destinations)),
      pages_(std::move(pages)) {
    setObjectName(QStringLiteral("PrintDialog"));
    setWindowTitle(tr("印刷"));
    auto* form = new QFormLayout;

    destination = new QComboBox(this);
    destination->setObjectName(QStringLiteral("destination"));
    // One item per destination in the same order, so the current index also indexes destinations_;
    // with none it is -1. The default mark is only in the item's text, and request() takes the
    // name from destinations_.
    for (const platform::PrintDestination& d : destinations_) {
        QString item = QString::fromStdString(d.name);
        if (d.isDefault) item += tr("（既定）");
        destination->addItem(item);
    }
    form->addRow(tr("プリンター:"), destination);

    copies = new QSpinBox(this);
    copies->setObjectName(QStringLiteral("copies"));
    copies->setRange(1, kMaxCopies);
    form->addRow(tr("部数:"), copies);

    automatic = new QRadioButton(tr("自動（プリンターが両面に印刷）"), this);
    manual = new QRadioButton(tr("手動（片面ずつ印刷し、間で束を裏返す）"), this);
    auto* duplex = new QVBoxLayout;
    duplex->addWidget(automatic);
    duplex->addWidget(manual);
    // Radio buttons with the same parent exclude one another. All four here belong to the dialog,
    // so without a group for each pair, choosing a stacking would uncheck the duplex choice.
    auto* duplexGroup = new QButtonGroup(this);
    duplexGroup->addButton(automatic);
    duplexGroup->addButton(manual);
    form->addRow(tr("両面印刷:"), duplex);

    faceDown = new QRadioButton(tr("表を下にして重なる（多くのプリンター）"), this);
    faceUp = new QRadioButton(tr("表を上にして重なる"), this);
    faceDown->setChecked(true);
    auto* stacking = new QVBoxLayout;
    stacking->addWidget(faceDown);
    stacking->addWidget(faceUp);
    auto* stackingGroup = new QButtonGroup(this);
    stackingGroup->addButton(faceDown);
    stackingGroup->addButton(faceUp);
    form->addRow(tr("排紙:"), stacking);

    paperCheck = new QLabel(this);
    paperCheck->setObjectName(QStringLiteral("paperCheck"));
    paperCheck->setWordWrap(true);
    paperCheck->setTextFormat(Qt::PlainText);
    paperCheck->setMinimumWidth(kCheckWidth);
    form->addRow(tr("用紙:"), paperCheck);

    auto* buttons = new QDialogButtonBox(this);
    printButton = buttons->addButton(tr("印刷"), QDialogButtonBox::AcceptRole);
    cancelButton = buttons->addButton(tr("キャンセル"), QDialogButtonBox::RejectRole);
    printButton->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);

    connect(destination, &QComboBox::currentIndexChanged, this, [this] { destinationChanged(); });
    // One connection covers both directions, because choosing automatic unchecks manual and so
    // toggles it as well.
    connect(manual, &QRadioButton::toggled, this, [this] { showCheck(); });
    // The combo box was filled before its signal was connected, so the first state of the controls
    // has to be set by this call.
    destinationChanged();
}

// Reads the controls as they stand now. The stacking is filled in even for automatic duplex, when
// its two buttons are disabled.
PrintRequest PrintDialog::request() const {
    PrintRequest r;
    r.file = booklet_;
    const int k = destination->currentIndex();
    // With no destination the index is -1 and the name is left as PrintRequest initialises it.
    if (k >= 0) r.destination = destinations_[static_cast<std::size_t>(k)].name;
    r.copies = copies->value();
    r.duplex = manual->isChecked() ? Duplex::Manual : Duplex::Automatic;
    r.stacking = faceUp->isChecked() ? Stacking::FaceUp : Stacking::FaceDown;
    return r;
}

// Refusals come in a fixed order: no destination, then a booklet that cannot be printed, then
// whatever checkPrintOn finds for this destination. The early returns also guarantee a valid index
// and real pages for that last call.
std::variant<PrintCheck, PrintRefusal> PrintDialog::check() const {
    const int k = destination->currentIndex();
    if (k < 0) return PrintRefusal{PrintRefusal::Kind::NoDefault};
    if (const auto* refusal = std::get_if<PrintRefusal>(&pages_)) return *refusal;
    return checkPrintOn(destinations_[static_cast<std::size_t>(k)], std::get<BookletPages>(pages_),
                        request());
}

// Each change of destination resets the duplex choice, so a manual choice made for one two-sided
// printer goes back to automatic on the next.
void PrintDialog::destinationChanged() {
    const int k = destination->currentIndex();
    // A destination that prints one side only gets the manual duplex, the only one it has.
    const bool twoSided = k >= 0 && destinations_[static_cast<std::size_t>(k)].twoSided;
    automatic->setEnabled(twoSided);
    (twoSided ? automatic : manual)->setChecked(true);
    // Needed although toggling manual also runs showCheck: moving between two two-sided printers
    // with automatic checked toggles nothing, yet the paper must be checked against the new one.
    showCheck();
}

// Brings the stacking buttons, the check line and the print button into step with the current
// choices. Both outcomes set the print button, so it comes back once a refusal no longer applies.
void PrintDialog::showCheck() {
    faceDown->setEnabled(manual->isChecked());
    faceUp->setEnabled(manual->isChecked());
    const auto checked = check();
    if (const auto* refusal = std::get_if<PrintRefusal>(&checked)) {
        paperCheck->setText(printRefusalText(*refusal));
        printButton->setEnabled(false);
        return;
    }
    // This get cannot throw: check() returns any refusal held in pages_, so getting past the
    // branch above means it holds BookletPages.
    const BookletPages& pages = std::get<BookletPages>(pages_);
    paperCheck->setText(tr("%1。このプリンターの用紙にあり、拡大も縮小もせずに印刷します。")
                            .arg(paperText(pages.width, pages.height)));
    printButton->setEnabled(true);
}

// A replacement closing box receives only the text, while the real one also shows the form's
// closingButtons. The box runs outside the try, so only errors from the dialog and the printing
// are displayed here.
void closeOfferingPrint(TForm1& form, const QString& text, const std::string& booklet) {
    const bool print = form.printBoxes.closingBox ? form.printBoxes.closingBox(text)
                                                  : closingBox(text, &form, form.closingButtons);
    if (!print) return;
    try {
        printFromDialog(form, booklet);
    } catch (const std::exception& error) {
        form.showErrorDisplay(error);
    }
}

}  // namespace fv::app
