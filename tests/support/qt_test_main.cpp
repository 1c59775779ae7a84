// Test main for tests that need a Qt event loop (sockets, timers, widgets).
// Runs with QT_QPA_PLATFORM=offscreen unless the caller set a platform.
#include <QApplication>
#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
