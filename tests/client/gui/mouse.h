#pragma once

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

// A mouse event delivered to `widget` as the window system would, at `pos`
// in the widget's coordinates (no real pointer moves).
inline void sendMouse(QWidget* widget, QEvent::Type type, QPoint pos, Qt::MouseButton button) {
    const Qt::MouseButtons held =
        type == QEvent::MouseButtonPress ? Qt::MouseButtons(button) : Qt::MouseButtons();
    QMouseEvent event(type, pos, widget->mapToGlobal(pos), button, held, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}
