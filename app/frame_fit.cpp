// Client sizes from outer sizes: the frame's margins taken off each axis.
#include "app/frame_fit.h"

#include <algorithm>

namespace fv::app {

ClientSizes clientSizesFor(QMargins frame, QSize designClient, QSize minimumOuter,
                           int openingOuterHeight) {
    const int frameWidth = frame.left() + frame.right();
    const int frameHeight = frame.top() + frame.bottom();
    const QSize minimum(std::max(0, minimumOuter.width() - frameWidth),
                        std::max(0, minimumOuter.height() - frameHeight));
    const QSize opening(std::max(designClient.width(), minimum.width()),
                        std::max(openingOuterHeight - frameHeight, minimum.height()));
    return {minimum, opening};
}

}  // namespace fv::app
