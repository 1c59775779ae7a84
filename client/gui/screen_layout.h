#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

// Where the capture thread's canvas and the frame inside it lie in the
// full-screen window. The canvas (frame width x 1.3 frame height) is centred
// on the screen and the frame is copied into it 0.1 frame heights from its
// top. Run buttons are drawn in canvas coordinates; the result screen, its
// icons and the camera previews in frame coordinates. Every hit test maps the
// window position with the same sizes the picture was drawn with.
struct ScreenLayout {
    QSize screen;
    QSize frame;

    QSize canvasSize() const { return QSize(frame.width(), int(1.3 * frame.height())); }
    QPoint canvasOrigin() const {
        return QPoint(screen.width() / 2 - canvasSize().width() / 2,
                      screen.height() / 2 - canvasSize().height() / 2);
    }
    QPoint frameOrigin() const { return canvasOrigin() + QPoint(0, int(0.1 * frame.height())); }

    QPoint toCanvas(const QPoint& window) const { return window - canvasOrigin(); }
    QPoint toFrame(const QPoint& window) const { return window - frameOrigin(); }
};

// x <= px < x + width and y <= py < y + height.
inline bool insideRect(const QRect& r, const QPoint& p) {
    return r.x() <= p.x() && p.x() < r.x() + r.width() && r.y() <= p.y() &&
           p.y() < r.y() + r.height();
}
