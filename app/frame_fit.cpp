// Client sizes from outer sizes: the frame's margins taken off each axis.
#include "app/frame_fit.h"

#include <algorithm>

namespace fv::app {

ClientSizes clientSizesFor(QMargins frame, QSize designClient, QSize minimumOuter,
                           const QRect& workArea) {
    const QSize frameSize(frame.left() + frame.right(), frame.top() + frame.bottom());
    const QSize minimum = (minimumOuter - frameSize).expandedTo({0, 0});
    // The work area caps the design size, the minimum outer size caps nothing: a screen smaller
    // than the minimum still gets the minimum.
    const QSize fits = (workArea.size() - frameSize).expandedTo({0, 0});
    const QSize client = designClient.expandedTo(minimum).boundedTo(fits).expandedTo(minimum);
    const QSize outer = client + frameSize;
    const QPoint frameTopLeft(workArea.x() + std::max(0, (workArea.width() - outer.width()) / 2),
                              workArea.y() + std::max(0, (workArea.height() - outer.height()) / 2));
    return {minimum, QRect(frameTopLeft + QPoint(frame.left(), frame.top()), client)};
}

}  // namespace fv::app
