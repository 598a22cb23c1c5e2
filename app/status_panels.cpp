// Drawing of the status bar panels. Texts use the application's default font (the system's
// status-bar face), not the window's font.
#include "app/status_panels.h"

#include <qdrawutil.h>

#include <QApplication>
#include <QHelpEvent>
#include <QPainter>
#include <QSizeGrip>
#include <QStyle>
#include <QToolTip>

namespace fv::app {
namespace {

constexpr int kTextIndent = 2;  // gap between a panel's left edge and its text

}  // namespace

// texts_ is sized from the member panels_, as the parameter has been moved from by then. This
// relies on panels_ being declared before texts_.
StatusPanels::StatusPanels(std::vector<PanelLook> panels, QWidget* parent)
    : QWidget(parent),
      panels_(std::move(panels)),
      texts_(panels_.size()),
      grip_(new QSizeGrip(this)) {
    setFont(QApplication::font());
    setFocusPolicy(Qt::NoFocus);
}

QString StatusPanels::panelText(int panel) const {
    return texts_.at(panel);
}

// An unchanged text causes no repaint, and a changed one repaints its panel only. An index out of
// range throws from at().
void StatusPanels::setPanelText(int panel, const QString& text) {
    if (texts_.at(panel) == text) return;
    texts_.at(panel) = text;
    update(panelRect(panel));
}

// With widths 100 and 80 before the last panel, a bar of 300 gives the last one x = 180 and width
// 120. In a bar narrower than 180 its width is 0, not negative.
QRect StatusPanels::panelRect(int panel) const {
    int left = 0;
    for (int i = 0; i < panel; ++i) left += panels_.at(i).width;
    const bool last = panel + 1 == panelCount();
    const int width = last ? std::max(0, this->width() - left) : panels_.at(panel).width;
    return QRect(left, 0, width, height());
}

QRect StatusPanels::textArea(int panel) const {
    return panelRect(panel).adjusted(kTextIndent, 0, -kTextIndent, 0);
}

// Measures against the same area paintEvent clips to, so a tooltip appears just where text is cut
// off.
QString StatusPanels::clippedTextAt(QPoint pos) const {
    for (int i = 0; i < panelCount(); ++i) {
        if (!panelRect(i).contains(pos)) continue;
        const int room = textArea(i).width();
        return fontMetrics().horizontalAdvance(texts_[i]) > room ? texts_[i] : QString();
    }
    return {};
}

// Where the text fits, a tooltip left from another panel is hidden.
bool StatusPanels::event(QEvent* event) {
    if (event->type() != QEvent::ToolTip) return QWidget::event(event);
    const auto* help = static_cast<QHelpEvent*>(event);
    const QString text = clippedTextAt(help->pos());
    if (text.isEmpty()) {
        QToolTip::hideText();
        event->ignore();
    } else {
        QToolTip::showText(help->globalPos(), text, this);
    }
    return true;
}

void StatusPanels::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Button));
    painter.setPen(palette().color(QPalette::ButtonText));
    for (int i = 0; i < panelCount(); ++i) {
        const QRect r = panelRect(i);
        if (panels_[i].sunken) qDrawShadePanel(&painter, r, palette(), true, 1);
        const QRect area = textArea(i);
        // Saved for each panel, so that one panel's clip does not cut the next one's border and
        // text.
        painter.save();
        painter.setClipRect(area);
        painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, texts_[i]);
        painter.restore();
    }
}

void StatusPanels::resizeEvent(QResizeEvent*) {
    const QSize hint = grip_->sizeHint();
    grip_->setGeometry(width() - hint.width(), height() - hint.height(), hint.width(),
                       hint.height());
    // Keeps the grip above child widgets added after it, such as a progress bar reaching into the
    // corner.
    grip_->raise();
}

}  // namespace fv::app
