#pragma once

#include <QImage>
#include <QPoint>

// Where the capture thread puts what it composed: a picture drawn onto the
// screen with its top left corner at `at`, parts off the screen cut away.
// Called on the capture thread; an implementation hands the picture to the
// window's thread and touches no widget itself.
class DisplaySink {
public:
    virtual ~DisplaySink() = default;
    virtual void present(const QImage& image, const QPoint& at) = 0;
};
