// The window side of the display: pictures handed over from another thread
// land where they were meant to, and the window paints them on its own thread.
#include "client/gui/window_display.h"

#include <QImage>
#include <QPainter>
#include <QWidget>
#include <gtest/gtest.h>

#include <thread>

namespace {

QImage filled(QSize size, QColor colour) {
    QImage image(size, QImage::Format_RGB888);
    image.fill(colour);
    return image;
}

TEST(WindowDisplay, PicturesFromAnotherThreadLandWhereTheyAreMeant) {
    QWidget window;
    window.resize(400, 300);
    WindowDisplay display(&window);
    display.resize(window.size());
    EXPECT_EQ(display.shown().pixelColor(10, 10), QColor(64, 64, 64));

    std::thread capture([&display] {
        display.present(filled({100, 50}, Qt::red), QPoint(150, 120));
        // A canvas larger than the window, centred: its middle shows.
        display.present(filled({40, 40}, Qt::green), QPoint(-20, -20));
    });
    capture.join();
    const QImage shown = display.shown();
    EXPECT_EQ(shown.pixelColor(150, 120), QColor(Qt::red));
    EXPECT_EQ(shown.pixelColor(249, 169), QColor(Qt::red));
    EXPECT_EQ(shown.pixelColor(250, 170), QColor(64, 64, 64));
    EXPECT_EQ(shown.pixelColor(19, 19), QColor(Qt::green));
    EXPECT_EQ(shown.pixelColor(20, 20), QColor(64, 64, 64));

    // What the window paints is what the display holds.
    QImage painted(window.size(), QImage::Format_RGB888);
    QPainter painter(&painted);
    display.paint(painter);
    painter.end();
    EXPECT_EQ(painted, shown);
}

TEST(WindowDisplay, NothingIsDrawnBeforeTheWindowHasItsSize) {
    QWidget window;
    WindowDisplay display(&window);
    display.present(filled({10, 10}, Qt::red), QPoint(0, 0));
    EXPECT_TRUE(display.shown().isNull());
}

}  // namespace
