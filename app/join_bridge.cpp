// The window's bridge to the join run: see join_bridge.h.
#include "app/join_bridge.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QProgressBar>
#include <QUrl>
#include <algorithm>
#include <cstdint>

#include "app/MainForm.h"
#include "app/booklet_line.h"
#include "app/print_dialog.h"
#include "app/translation.h"
#include "app/ui_thread.h"
#include "common/failure.h"
#include "common/integer.h"
#include "common/messages.h"
#include "image/formats.h"
#include "spreads/join_run.h"
#include "spreads/layout.h"

namespace fv::app {
namespace {

// Turns the values of the window's controls into a join request, and a run's events and result
// into what the window shows. requestOf resolves each list index through the item functions, which
// must count items in the order the lists offer them. During a run the WindowJoin events put their
// window steps through onUiThread, while the booklet's path, its fit, the notes and the damaged
// pages are gathered in members. finish reads those members afterwards to build the closing box,
// and sets back the cursor that runStarted changed.
void setBusyCursor(bool busy) {
    if (busy) {
        // Qt stacks override cursors, so each one set needs one restore; setting it twice and
        // restoring it once would leave the hourglass.
        QApplication::setOverrideCursor(Qt::WaitCursor);
    } else if (QApplication::overrideCursor()) {
        QApplication::restoreOverrideCursor();
    }
}

// The binding item at `index`, or null for an index of no item.
const BindingItem* bindingItemAt(const std::vector<BindingItem>& items, int index) {
    // A list without a selection gives -1, which is ruled out before the cast to an unsigned type.
    // The result points into `items` and is valid only as long as that vector.
    return index >= 0 && static_cast<std::size_t>(index) < items.size()
               ? &items[static_cast<std::size_t>(index)]
               : nullptr;
}

}  // namespace

// The texts keep the order of bindingItems(), which lets bindingOfItem and layoutOfItem read the
// same index back.
QStringList bindingItemTexts() {
    QStringList texts;
    for (const BindingItem& item : bindingItems()) texts << windowText(item.label);
    return texts;
}

Binding bindingOfItem(int index) {
    // Held in a local because bindingItemAt returns a pointer into it, which is read in the return
    // below.
    const std::vector<BindingItem> items = bindingItems();
    const BindingItem* item = bindingItemAt(items, index);
    return item ? item->binding : Binding::Left;
}

Layout layoutOfItem(int index) {
    const std::vector<BindingItem> items = bindingItems();
    const BindingItem* item = bindingItemAt(items, index);
    return item ? item->layout : kSheetsLayout;
}

const ImageFormat& formatOfItem(int index) {
    const std::vector<const ImageFormat*> formats = outputFormats();
    // An index out of range takes the nearest format: -1 gives the first, one past the end the
    // last. The table must hold at least one format, or the clamp has no valid range. The
    // reference is to the format itself, not into the local vector.
    return *formats[static_cast<std::size_t>(
        std::clamp<int>(index, 0, static_cast<int>(formats.size()) - 1))];
}

std::vector<const NamedPaper*> offeredPapers() {
    std::vector<const NamedPaper*> papers;
    if (const NamedPaper* a4 = namedPaper("A4")) papers.push_back(a4);
    // A4 is skipped by address, not by name, so namedPaper must return a pointer into this same
    // table for A4 to appear once. If there is no A4, the papers simply follow in table order.
    for (const NamedPaper& paper : namedPapers())
        if (papers.empty() || &paper != papers.front()) papers.push_back(&paper);
    return papers;
}

QString paperLabel(const NamedPaper& paper) {
    const auto text = [](std::string_view s) {
        return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
    };
    if (paper.standard.empty()) return text(paper.name);
    return QStringLiteral("%1 (%2)").arg(text(paper.name), text(paper.standard));
}

const NamedPaper* paperOfItem(int index) {
    const std::vector<const NamedPaper*> papers = offeredPapers();
    // Item 0 is the spread's own size, so papers count from 1: item 1 is papers[0], and an index
    // equal to the size is still valid.
    if (index < 1 || index > static_cast<int>(papers.size())) return nullptr;
    return papers[static_cast<std::size_t>(index - 1)];
}

int dpiOfItem(int index) {
    // 0 stands for "from the pages" and is also the answer for an index out of range: item 2 gives
    // 350, item 5 gives 1200, item 6 gives 0.
    if (index < 1 || index > static_cast<int>(std::size(kOfferedDpis))) return 0;
    return kOfferedDpis[index - 1];
}

JoinRequest requestOf(const JoinControls& c) {
    JoinRequest request;
    request.pages = c.pages;
    request.names = c.names;
    request.sourceFolder = c.sourceFolder;
    request.destFolder = c.destFolder;
    JoinSettings& s = request.settings;
    // The text is converted only when the box is ticked, so whatever is left in an unticked box
    // cannot raise an error.
    s.gutter = c.gutterTicked ? StrToInt(c.gutterText) : 0;
    // Refused here, with the text as typed, as the box's other errors are: the run would
    // refuse it too, but without the text.
    if (s.gutter < 0)
        throw Failure(Reason::OutOfRange, messageText(Message::NegativeGutter, c.gutterText));
    // One list carries both choices, so the binding and the layout must be read from the same
    // index.
    s.binding = bindingOfItem(c.bindingIndex);
    s.layout = layoutOfItem(c.bindingIndex);
    // The request keeps a pointer, so the format must outlive it.
    s.format = &formatOfItem(c.formatIndex);
    if (c.prefixTicked) s.prefix = c.prefixText;
    s.pad = c.pad;
    s.jobs = jobsFor(0);
    if (s.format->wholeBook) {
        s.dpi = dpiOfItem(c.dpiIndex);
        // Without a paper the setting stays unset, and the ticks for fit and marks are dropped
        // with it.
        if (const NamedPaper* paper = paperOfItem(c.paperIndex))
            s.paper = BookletPaper{paper->size, c.fitTicked, c.marksTicked};
    }
    return request;
}

void WindowJoin::leftoversKept(const std::vector<std::string>& names) {
    std::string list;
    for (const std::string& name : names) list += (list.empty() ? "" : "、") + name;
    // The step captures the local list by reference, so it relies on onUiThread not returning
    // before the step has run. The other events here count on the same.
    onUiThread(&form_, [&] {
        showMessage(windowText(Message::LeftoversKept, QString::fromStdString(list)));
    });
}

void WindowJoin::runStarted(std::size_t spreads) {
    onUiThread(&form_, [&] {
        setBusyCursor(true);
        form_.ProgressBar1->setValue(0);
        // The bar runs from 0 to one less than the number of spreads: 10 spreads give 9. No
        // spreads give -1, which setProgressMax refuses. The count is widened to 64 bits before
        // the subtraction and capped to fit 32.
        const auto maximum = static_cast<std::int32_t>(
            std::min<std::int64_t>(static_cast<std::int64_t>(spreads) - 1, INT32_MAX));
        try {
            form_.setProgressMax(maximum);
        } catch (...) {
            setBusyCursor(false);
            throw;
        }
        form_.ProgressBar1->setVisible(true);
    });
}

void WindowJoin::spreadStarted(std::size_t, const std::string&) {
    onUiThread(&form_, [&] {
        form_.StatusBar1->setPanelText(0, windowText(Message::Working));
        form_.StatusBar1->repaint();
    });
}

void WindowJoin::spreadInPlace(std::size_t, const std::string& name) {
    onUiThread(&form_, [&] {
        // The status names the spread just put in place, which the bar then counts: with
        // spreads made ahead, the one begun last would run ahead of the bar.
        form_.StatusBar1->setPanelText(1, QString::fromStdString(name));
        form_.StatusBar1->repaint();
        QProgressBar* bar = form_.ProgressBar1;
        // The maximum is one less than the number of spreads, so the last one finds the bar
        // already full; the cap keeps it there.
        bar->setValue(std::min(bar->value() + 1, bar->maximum()));
    });
}

void WindowJoin::damagedPage(const std::string& spread, const std::string& file,
                             const std::string& what) {
    const std::string line = file + " (" + spread + "): " + what;
    // Added on the user-interface thread, where finish reads the list, so the two never touch it
    // at the same time.
    onUiThread(&form_, [&] { damaged_.push_back(line); });
}

QString WindowJoin::withDamagedPages(const QString& text) const {
    if (damaged_.empty()) return text;
    // This line break and the one before each entry leave an empty line between the text and the
    // list.
    QString lines = text + "\n";
    for (const std::string& line : damaged_) lines += "\n" + QString::fromStdString(line);
    return lines;
}

bool WindowJoin::stopRequested() {
    return form_.closing();
}

void WindowJoin::bookletStarted(const BookletStart& booklet) {
    // Kept from the start of the booklet, so a path here does not mean that the file was finished;
    // its users also check for a completed run.
    booklet_ = booklet.path;
    // Set for any fit, even at a factor of 1, whereas bookletLine mentions only a real reduction.
    if (booklet.fitScale) fit_ = fitText(*booklet.fitScale);
    if (booklet.marksLeftOut)
        closingNotes_ << marksLeftOutText(*booklet.marksLeftOut, booklet.marksReachMm);
    if (fit_.isEmpty()) return;
    onUiThread(&form_, [&] {
        form_.StatusBar1->setPanelText(1, fit_);
        form_.StatusBar1->repaint();
    });
}

QString WindowJoin::folderBoxNote(Refusal what) const {
    switch (what) {
        case Refusal::SourceInvalid:
            // The line break comes first so that finish can append the note directly to the
            // refusal's text.
            return u'\n' + TForm1::folderBoxLine(form_.Label2,
                                                 QString::fromStdString(request_.sourceFolder));
        case Refusal::DestInvalid:
        case Refusal::DestTooLong:
        case Refusal::DestMissing:
        case Refusal::DestNotFolder:
        case Refusal::DestNotWritable:
        case Refusal::DestIsSource:
        case Refusal::FolderInUse:
            return u'\n' +
                   TForm1::folderBoxLine(form_.Label3, QString::fromStdString(request_.destFolder));
        default:
            return QString();
    }
}

std::vector<BoxButton> WindowJoin::showFilesButton(const JoinResult& result) const {
    // A failed booklet leaves no file; failed spreads leave those before the failure.
    std::string shown;
    if (request_.settings.format->wholeBook) {
        if (result.outcome == JoinOutcome::Completed) shown = booklet_;
    } else {
        shown = request_.destFolder;
    }
    if (shown.empty()) return {};
    // Made absolute because a relative path would give a URL without a full location for the
    // desktop to open.
    const QUrl url =
        QUrl::fromLocalFile(QFileInfo(QString::fromStdString(shown)).absoluteFilePath());
    // The URL is captured by value: the button is pressed after this function has returned.
    return {{TForm1::tr("ファイルを表示"), [url] { QDesktopServices::openUrl(url); }}};
}

void WindowJoin::closingMessage(const JoinResult& result, const QString& text) {
    // Printing is offered only for a booklet that was completed. When the window is closing the
    // other branch is taken, and showMessage then stays silent.
    if (result.outcome == JoinOutcome::Completed && !booklet_.empty() && !form_.closing())
        closeOfferingPrint(form_, text, booklet_);
    else
        showMessage(text);
}

void WindowJoin::showMessage(const QString& text) {
    // The run's messages pass through here, apart from the box that offers printing, so this one
    // check silences them while the window closes.
    if (!form_.closing()) form_.ShowMessage(text);
}

void WindowJoin::finish(const JoinResult& result) {
    // A refusal ends here, before the status, cursor and bar steps below. result.refusal must be
    // set for this outcome.
    if (result.outcome == JoinOutcome::Refused) {
        // The refusal's argument (the gutter, a page file) where its text has a place for it.
        const JoinRefusal& refusal = *result.refusal;
        QString text =
            windowText(messageOf(refusal.what), QString::fromStdString(refusalArgument(refusal)));
        // Only a spread larger than its paper has details, and that refusal gets no folder note,
        // so at most one of the two is added.
        if (const QString details = paperRefusalDetails(refusal); !details.isEmpty())
            text += u'\n' + details;
        showMessage(text + folderBoxNote(refusal.what));
        return;
    }
    if (result.outcome == JoinOutcome::Failed) showMessage(windowText(Message::SpreadFailed));
    // The bar stays, painted as the run left it (full when every spread is in place), until the
    // closing message is closed, so that its last step is seen.
    if (form_.closing()) form_.ProgressBar1->setVisible(false);
    form_.ProgressBar1->repaint();
    form_.StatusBar1->setPanelText(0, windowText(Message::Finished));
    // A booklet fitted to its paper keeps its factor in view after the run.
    form_.StatusBar1->setPanelText(1, fit_);
    form_.StatusBar1->repaint();
    // Set back before the closing box opens, so that the user does not answer it under an
    // hourglass.
    setBusyCursor(false);
    // The form holds the buttons for its next message box. They are set only now, after any
    // failure message, and cleared once the closing box is done, so that no other message shows
    // them.
    form_.closingButtons = showFilesButton(result);
    QString done = windowText(Message::Done);
    // Notes stand directly below the closing text, one to a line; the damaged pages follow after
    // an empty line.
    for (const QString& note : closingNotes_) done += u'\n' + note;
    closingMessage(result, withDamagedPages(done));
    form_.closingButtons.clear();
    form_.ProgressBar1->setVisible(false);
}

}  // namespace fv::app
