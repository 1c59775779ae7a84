// The Log window holds the tray's menu when there is no notification area.
// With the client's chooser on screen, that menu stays open once the user
// has opened it: the chooser must not take the focus back on its ticks.
#include "tray/shell/log.h"
#include "tray/shell/main_window.h"

#include "tests/support/client_workdir.h"

#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

namespace {

template <class Condition>
bool waitUntil(Condition done, int ms) {
    for (QDeadlineTimer deadline(ms); !done();) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
    return true;
}

void runEventsFor(int ms) {
    waitUntil([] { return false; }, ms);
}

bool trayActive() { return QGuiApplication::applicationState() == Qt::ApplicationActive; }

TEST(LogMenuBesideChooser, StaysOpenWhileTheChooserIsOnScreen) {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs an X server";
    QTemporaryDir logs, config, user;
    ASSERT_TRUE(logs.isValid() && config.isValid() && user.isValid());
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    ClientWorkdir work;
    ASSERT_TRUE(work.valid());

    TraySettings settings;
    settings.server.port = 0;
    settings.clientFolders = QStringList{QFileInfo(REAL_CLIENT_PATH).absolutePath()};
    settings.logBaseFolder = logs.path();
    settings.versionFile = work.filePath("version.txt");
    MainWindow window(settings);
    Log* log = window.logWindow();
    ASSERT_TRUE(log->isVisible()) << "a notification area is there: nothing to test";
    auto* bar = log->findChild<QMenuBar*>();
    ASSERT_NE(bar, nullptr);
    QMenu* menu = bar->actions().at(0)->menu();

    log->activateWindow();
    ASSERT_TRUE(waitUntil(trayActive, 20000));

    // The chooser takes the focus when it shows.
    QProcess client;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("ORVEL_USER_DIR", user.path());
    client.setProcessEnvironment(environment);
    client.setWorkingDirectory(work.path());
    client.start(QStringLiteral(REAL_CLIENT_PATH), QStringList{});
    ASSERT_TRUE(client.waitForStarted(20000));
    EXPECT_TRUE(waitUntil([] { return !trayActive(); }, 20000)) << "no chooser took the focus";
    // Past the chooser's start-up, whose focus request may come in two steps
    // (before and after its window is mapped).
    runEventsFor(1000);

    // The user comes back to the Log window and opens its menu. (Without a
    // window manager the server takes the focus request only with a time
    // later than the chooser's: a property change brings the server's time.)
    log->setWindowTitle(QStringLiteral("Log "));
    runEventsFor(200);
    log->setWindowTitle(QStringLiteral("Log"));
    runEventsFor(200);
    log->activateWindow();
    ASSERT_TRUE(waitUntil(trayActive, 20000));
    bar->setActiveAction(bar->actions().at(0));
    ASSERT_TRUE(waitUntil([&] { return menu->isVisible(); }, 20000));

    // Several of the chooser's half-second ticks.
    runEventsFor(2000);
    EXPECT_TRUE(menu->isVisible());
    EXPECT_TRUE(trayActive());
    EXPECT_EQ(client.state(), QProcess::Running);

    menu->close();
    client.kill();
    client.waitForFinished(20000);
}

}  // namespace
