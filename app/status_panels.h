// The window's status bar: panels of fixed width drawn by us (the last one stretches to the
// right edge), each with or without a sunken border, texts on one line clipped at the panel's
// edge (a clipped text shows whole in a tooltip), and a size grip. It holds child widgets (the
// progress bar) but lays none of them out.
#pragma once

#include <QString>
#include <QWidget>
#include <vector>

class QSizeGrip;

namespace fv::app {

struct PanelLook {
    int width;    // ignored for the last panel, which takes the rest of the bar
    bool sunken;  // drawn with a lowered border
};

class StatusPanels : public QWidget {
  public:
    StatusPanels(std::vector<PanelLook> panels, QWidget* parent);

    int panelCount() const { return static_cast<int>(panels_.size()); }
    QString panelText(int panel) const;
    void setPanelText(int panel, const QString& text);
    QRect panelRect(int panel) const;
    // The text of the panel under `pos` where it does not fit its panel, else an empty text:
    // what the tooltip shows.
    QString clippedTextAt(QPoint pos) const;

  protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    QRect textArea(int panel) const;  // where a panel's text is drawn and clipped

    std::vector<PanelLook> panels_;
    std::vector<QString> texts_;
    QSizeGrip* grip_;
};

}  // namespace fv::app
