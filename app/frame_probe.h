// The window manager's frame around a top-level window that is not yet on screen, asked of the
// window manager before the window is first shown, so that the first placement already counts
// it. Only X11 window managers that offer _NET_REQUEST_FRAME_EXTENTS answer; elsewhere the frame
// is learnt once the window is shown.
#pragma once

#include <QMargins>
#include <optional>

class QWidget;

namespace fv::app {

// The frame the window manager will put around `window` (created, not yet mapped), in the
// window's device-independent pixels; nothing when the platform or the window manager cannot
// tell before mapping, or does not answer within a short wait.
std::optional<QMargins> frameBeforeShowing(QWidget* window);

}  // namespace fv::app
