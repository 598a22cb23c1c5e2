// The window's bridge to the join run: see join_bridge.h.
#include "app/join_bridge.h"

#include <QApplication>
#include <QProgressBar>
#include <algorithm>
#include <cstdint>

#include "app/MainForm.h"
#include "app/ui_thread.h"
#include "common/integer.h"
#include "common/messages.h"
#include "image/formats.h"
#include "spreads/join_run.h"

namespace fv::app {
namespace {

void setBusyCursor(bool busy) {
    if (busy) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
    } else if (QApplication::overrideCursor()) {
        QApplication::restoreOverrideCursor();
    }
}

QString windowText(Message message) {
    return QString::fromUtf8(messageText(message));
}

}  // namespace

Binding bindingOfItem(int index) {
    return index == 0 || index == 2 ? Binding::Right : Binding::Left;
}

Layout layoutOfItem(int index) {
    return index == 2 || index == 3 ? Layout{0} : Layout{1};
}

JoinRequest requestOf(const JoinControls& c) {
    JoinRequest request;
    request.pages = c.pages;
    request.names = c.names;
    request.sourceFolder = c.sourceFolder;
    request.destFolder = c.destFolder;
    JoinSettings& s = request.settings;
    s.gutter = c.gutterTicked ? StrToInt(c.gutterText) : 0;
    s.binding = bindingOfItem(c.bindingIndex);
    s.layout = layoutOfItem(c.bindingIndex);
    const auto formats = imageFormats();
    s.format = &formats[static_cast<std::size_t>(
        std::clamp<int>(c.formatIndex, 0, static_cast<int>(formats.size()) - 1))];
    if (c.prefixTicked) s.prefix = c.prefixText;
    s.jobs = jobsFor(0);
    return request;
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

void WindowJoin::spreadStarted(std::size_t, const std::string& name) {
    onUiThread(&form_, [&] {
        form_.StatusBar1->setPanelText(0, windowText(Message::Working));
        form_.StatusBar1->setPanelText(1, QString::fromStdString(name));
        form_.StatusBar1->repaint();
    });
}

void WindowJoin::spreadInPlace(std::size_t, const std::string&) {
    onUiThread(&form_, [&] {
        QProgressBar* bar = form_.ProgressBar1;
        bar->setValue(std::min(bar->value() + 1, bar->maximum()));
    });
}

bool WindowJoin::stopRequested() {
    return form_.closing();
}

void WindowJoin::showMessage(const std::string& text) {
    if (!form_.closing()) form_.ShowMessage(QString::fromStdString(text));
}

void WindowJoin::finish(const JoinResult& result) {
    if (result.outcome == JoinOutcome::Refused) {
        showMessage(messageText(messageOf(result.refusal->what)));
        return;
    }
    if (result.outcome == JoinOutcome::Failed) showMessage(messageText(Message::SpreadFailed));
    form_.ProgressBar1->setVisible(false);
    form_.StatusBar1->setPanelText(0, windowText(Message::Finished));
    form_.StatusBar1->setPanelText(1, QString());
    form_.StatusBar1->repaint();
    setBusyCursor(false);
    showMessage(messageText(Message::Done));
    form_.ProgressBar1->setVisible(false);
}

}  // namespace fv::app
