#pragma once

#include "client/threads/display_sink.h"

#include <QImage>
#include <QMutex>
#include <QObject>
#include <QPoint>
#include <QSize>

class QPainter;
class QWidget;

// The window side of the display: the capture thread hands each finished
// picture over from its own thread, the picture is laid onto the window's
// backing image, and the window repaints from it on the GUI thread. No widget
// is touched off the GUI thread.
class WindowDisplay : public QObject, public DisplaySink {
    Q_OBJECT

public:
    explicit WindowDisplay(QWidget* window);

    // GUI thread: the backing takes the window's size, grey until drawn on.
    void resize(const QSize& size);
    // Any thread: `image` with its top-left corner at `at` in the window.
    void present(const QImage& image, const QPoint& at) override;
    // GUI thread: what the window shows now.
    QImage shown() const;
    void paint(QPainter& painter) const;

private:
    QWidget* window_;
    mutable QMutex mutex_;
    QImage backing_;
};
