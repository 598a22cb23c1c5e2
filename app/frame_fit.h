// The window's sizes that depend on the window manager's frame, which the window learns only
// once it is on screen: its minimum and its opening client sizes. Pure geometry; the window
// applies the results.
#pragma once

#include <QMargins>
#include <QSize>

namespace fv::app {

struct ClientSizes {
    QSize minimum;  // the client area at the minimum outer size, never below zero
    QSize opening;  // the design width widened only as far as the minimum needs, and the
                    // client height that gives the opening outer height
};

ClientSizes clientSizesFor(QMargins frame, QSize designClient, QSize minimumOuter,
                           int openingOuterHeight);

}  // namespace fv::app
