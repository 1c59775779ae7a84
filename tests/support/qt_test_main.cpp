// Test main for tests that need a Qt event loop (sockets, timers, widgets).
// Runs with QT_QPA_PLATFORM=offscreen unless the caller set a platform.
#include <QApplication>
#include <gtest/gtest.h>

#include <cstdlib>

// Qt's offscreen platform plugin never frees its screen objects; that is no
// leak of ours (LeakSanitizer reads this hook when it is linked in).
extern "C" const char* __lsan_default_suppressions() { return "leak:libqoffscreen.so\n"; }

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
