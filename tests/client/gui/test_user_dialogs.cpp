// The boxes as the program shows them: a box without a window of the client
// behind it (the second client's) over a full-screen, topmost run window.
#include "client/gui/user_dialogs.h"
#include "tests/client/gui/wait_until.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

TEST(SecondClientBox, StaysAboveTheRunWindowTakesTheFocusAndIsAnswered) {
    // The first client's run window, as its start-up makes it.
    QWidget run;
    run.setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    run.setGeometry(QGuiApplication::primaryScreen()->geometry());
    run.show();
    run.activateWindow();
    ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == &run; }));

    struct Seen {
        bool shown = false;
        bool ownWindow = false;
        bool onTop = false;
        bool focused = false;
        QString text;
    } seen;
    QDeadlineTimer deadline(5000);
    QTimer watch;
    watch.setInterval(5);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        // Focus comes with the next events; give it the time to arrive.
        if (QApplication::activeWindow() != box && !deadline.hasExpired())
            return;
        seen.shown = true;
        seen.ownWindow = box->isWindow() && box->parentWidget() == nullptr;
        seen.onTop = box->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
        seen.focused = QApplication::activeWindow() == box;
        seen.text = box->text();
        watch.stop();
        box->button(QMessageBox::Ok)->click();
    });
    watch.start();
    // Returns once the box is answered.
    UserDialogs().error(nullptr, QStringLiteral("Application is already running!!!"));

    ASSERT_TRUE(seen.shown);
    EXPECT_EQ(seen.text, "Application is already running!!!");
    EXPECT_TRUE(seen.ownWindow);
    EXPECT_TRUE(seen.onTop);
    EXPECT_TRUE(seen.focused);
}

}  // namespace
