/*
 * Keeps one backing image behind a mutex, so pictures can arrive on one thread while another
 * paints. resize() replaces the image and so drops what was drawn. Until its first call there is
 * no image, and present() discards its picture.
 */
#include "client/gui/window_display.h"

#include <QMetaObject>
#include <QMutexLocker>
#include <QPainter>
#include <QWidget>

namespace {

const QColor kBackground(64, 64, 64);

}  // namespace

WindowDisplay::WindowDisplay(QWidget* window) : QObject(window), window_(window) {}

void WindowDisplay::resize(const QSize& size) {
    QMutexLocker lock(&mutex_);
    if (backing_.size() == size)
        return;
    backing_ = QImage(size, QImage::Format_RGB888);
    backing_.fill(kBackground);
}

void WindowDisplay::present(const QImage& image, const QPoint& at) {
    {
        QMutexLocker lock(&mutex_);
        if (backing_.isNull())
            return;
        // Declared after the lock, so the painter finishes before the mutex is released.
        QPainter painter(&backing_);
        painter.drawImage(at, image);
    }
    // The repaint itself belongs to the GUI thread.
    QMetaObject::invokeMethod(window_, qOverload<>(&QWidget::update), Qt::QueuedConnection);
}

QImage WindowDisplay::shown() const {
    QMutexLocker lock(&mutex_);
    return backing_.copy();
}

void WindowDisplay::paint(QPainter& painter) const {
    QMutexLocker lock(&mutex_);
    if (backing_.isNull())
        painter.fillRect(window_->rect(), kBackground);
    else
        painter.drawImage(0, 0, backing_);
}
