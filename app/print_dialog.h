// Printing from the window: "印刷..." in the closing box of a run that made the booklet PDF, the
// print dialog (destination, copies, two-sided automatic or manual, face down or face up, the
// paper check's result) and the manual duplex prompt with its picture. The rules and the
// sending are the engine's (spreads/print_booklet.h); this holds the controls and the words.
#pragma once

#include <QCoreApplication>
#include <QDialog>
#include <QString>
#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "platform/printing.h"
#include "spreads/print_booklet.h"

class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace fv::app {

class PrintDialog;
class TForm1;

// The boxes printing opens. A test replaces them to answer instead of opening modal windows;
// an empty one opens the real box.
struct PrintBoxes {
    // The closing box with "印刷..." beside OK: true when 印刷... was chosen. OK is the default,
    // and Esc and the close box choose it.
    std::function<bool(const QString& text)> closingBox;
    // The print dialog, modal: true when 印刷 was chosen.
    std::function<bool(PrintDialog& dialog)> dialog;
    // The manual duplex prompt between the two passes: true to print side b.
    std::function<bool()> turnStack;
};

class PrintDialog : public QDialog {
    Q_DECLARE_TR_FUNCTIONS(PrintDialog)

  public:
    // For the booklet at `booklet`, whose pages are `pages` (or why it cannot be printed), on
    // one of `destinations` (the default first).
    PrintDialog(const std::string& booklet, std::vector<platform::PrintDestination> destinations,
                std::variant<BookletPages, PrintRefusal> pages, QWidget* parent = nullptr);

    QComboBox* destination;
    QSpinBox* copies;
    QRadioButton* automatic;
    QRadioButton* manual;
    QRadioButton* faceDown;
    QRadioButton* faceUp;
    QLabel* paperCheck;
    QPushButton* printButton;
    QPushButton* cancelButton;

    // What the controls ask for.
    PrintRequest request() const;
    // The chosen destination checked for that request: what 印刷 sends, or why it cannot.
    std::variant<PrintCheck, PrintRefusal> check() const;

  private:
    void destinationChanged();
    void showCheck();

    std::string booklet_;
    std::vector<platform::PrintDestination> destinations_;
    std::variant<BookletPages, PrintRefusal> pages_;
};

// The window's words for a refusal.
QString printRefusalText(const PrintRefusal& refusal);

// After a run that made the booklet `booklet`: the closing box with `text`, the form's
// closingButtons and 印刷... beside OK,
// and where it is chosen the dialog and the printing, whose outcome is shown by ShowMessage
// and whose errors go to the default error display.
void closeOfferingPrint(TForm1& form, const QString& text, const std::string& booklet);

}  // namespace fv::app
