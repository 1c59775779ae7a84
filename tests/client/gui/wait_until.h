#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

// Runs the event loop until `done` holds; false when `ms` pass first. Use it
// inside EXPECT_TRUE or ASSERT_TRUE: Qt's QTRY macros do not fail a
// GoogleTest test.
template <class Condition>
bool waitUntil(Condition done, int ms = 10000) {
    QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}
