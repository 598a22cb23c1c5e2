// The window's sizes and place that depend on the window manager's frame and on the screen's
// work area: its minimum client size, and the client rectangle it opens at. Pure geometry; the
// window applies the results.
#pragma once

#include <QMargins>
#include <QRect>
#include <QSize>

namespace fv::app {

struct ClientSizes {
    QSize minimum;  // the client area at the minimum outer size, never below zero
    QRect opening;  // where the client area opens: the design size, widened only as far as the
                    // minimum needs, shrunk only where the work area is smaller, its frame
                    // centred on the work area and never above or left of it
};

ClientSizes clientSizesFor(QMargins frame, QSize designClient, QSize minimumOuter,
                           const QRect& workArea);

}  // namespace fv::app
