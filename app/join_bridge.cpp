// The window's bridge to the join run: see join_bridge.h.
#include "app/join_bridge.h"

#include <QApplication>
#include <QProgressBar>
#include <algorithm>
#include <cstdint>

#include "app/MainForm.h"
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

void setBusyCursor(bool busy) {
    if (busy) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
    } else if (QApplication::overrideCursor()) {
        QApplication::restoreOverrideCursor();
    }
}

// The binding item at `index`, or null for an index of no item.
const BindingItem* bindingItemAt(const std::vector<BindingItem>& items, int index) {
    return index >= 0 && static_cast<std::size_t>(index) < items.size()
               ? &items[static_cast<std::size_t>(index)]
               : nullptr;
}

}  // namespace

QStringList bindingItemTexts() {
    QStringList texts;
    for (const BindingItem& item : bindingItems()) texts << windowText(item.label);
    return texts;
}

Binding bindingOfItem(int index) {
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
    return *formats[static_cast<std::size_t>(
        std::clamp<int>(index, 0, static_cast<int>(formats.size()) - 1))];
}

JoinRequest requestOf(const JoinControls& c) {
    JoinRequest request;
    request.pages = c.pages;
    request.names = c.names;
    request.sourceFolder = c.sourceFolder;
    request.destFolder = c.destFolder;
    JoinSettings& s = request.settings;
    s.gutter = c.gutterTicked ? StrToInt(c.gutterText) : 0;
    // Refused here, with the text as typed, as the box's other errors are: the run would
    // refuse it too, but without the text.
    if (s.gutter < 0)
        throw Failure(Reason::OutOfRange, messageText(Message::NegativeGutter, c.gutterText));
    s.binding = bindingOfItem(c.bindingIndex);
    s.layout = layoutOfItem(c.bindingIndex);
    s.format = &formatOfItem(c.formatIndex);
    if (c.prefixTicked) s.prefix = c.prefixText;
    s.pad = c.pad;
    s.jobs = jobsFor(0);
    return request;
}

void WindowJoin::leftoversKept(const std::vector<std::string>& names) {
    std::string list;
    for (const std::string& name : names) list += (list.empty() ? "" : "、") + name;
    onUiThread(&form_, [&] {
        showMessage(windowText(Message::LeftoversKept, QString::fromStdString(list)));
    });
}

void WindowJoin::runStarted(std::size_t spreads) {
    onUiThread(&form_, [&] {
        setBusyCursor(true);
        form_.ProgressBar1->setValue(0);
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
        bar->setValue(std::min(bar->value() + 1, bar->maximum()));
    });
}

void WindowJoin::damagedPage(const std::string& spread, const std::string& file,
                             const std::string& what) {
    const std::string line = file + " (" + spread + "): " + what;
    onUiThread(&form_, [&] { damaged_.push_back(line); });
}

QString WindowJoin::withDamagedPages(const QString& text) const {
    if (damaged_.empty()) return text;
    QString lines = text + "\n";
    for (const std::string& line : damaged_) lines += "\n" + QString::fromStdString(line);
    return lines;
}

bool WindowJoin::stopRequested() {
    return form_.closing();
}

void WindowJoin::bookletStarted(const BookletStart& booklet) {
    booklet_ = booklet.path;
}

// "完了しました", with "印刷..." beside OK once the booklet is made.
void WindowJoin::closingMessage(const JoinResult& result) {
    if (result.outcome == JoinOutcome::Completed && !booklet_.empty() && !form_.closing())
        closeOfferingPrint(form_, withDamagedPages(windowText(Message::Done)), booklet_);
    else
        showMessage(withDamagedPages(windowText(Message::Done)));
}

void WindowJoin::showMessage(const QString& text) {
    if (!form_.closing()) form_.ShowMessage(text);
}

void WindowJoin::finish(const JoinResult& result) {
    if (result.outcome == JoinOutcome::Refused) {
        // The refusal's value (the gutter) where its text has a place for it.
        const JoinRefusal& refusal = *result.refusal;
        showMessage(windowText(messageOf(refusal.what), QString::number(refusal.value)));
        return;
    }
    if (result.outcome == JoinOutcome::Failed) showMessage(windowText(Message::SpreadFailed));
    // The bar stays, painted as the run left it (full when every spread is in place), until the
    // closing message is closed, so that its last step is seen.
    if (form_.closing()) form_.ProgressBar1->setVisible(false);
    form_.ProgressBar1->repaint();
    form_.StatusBar1->setPanelText(0, windowText(Message::Finished));
    form_.StatusBar1->setPanelText(1, QString());
    form_.StatusBar1->repaint();
    setBusyCursor(false);
    closingMessage(result);
    form_.ProgressBar1->setVisible(false);
}

}  // namespace fv::app
