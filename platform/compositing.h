#pragma once

#include <QByteArray>

namespace platform {

// True when a compositing manager runs on the X11 display `display` (empty:
// $DISPLAY): the selection _NET_WM_CM_S<screen> of its default screen has
// an owner. False when there is none, the display cannot be reached or the
// program was built without X11.
bool x11CompositingManagerRunning(const QByteArray& display = QByteArray());

}  // namespace platform
