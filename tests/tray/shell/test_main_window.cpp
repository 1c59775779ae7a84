#include "tray/shell/about.h"
#include "tray/shell/log.h"
#include "tray/shell/main_window.h"
#include "tray/analysis/multi_recog.h"
#include "tray/analysis/recog.h"

#include "tests/tray/qt_print.h"
#include "stub_client/recorded_run.h"
#include "tests/tray/shell/ws_test_client.h"

#include <QAction>
#include <QDate>
#include <QFileInfo>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>

namespace {

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(work.isValid() && logs.isValid() && config.isValid());
        previousFolder = QDir::currentPath();
        previousConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
        // The client is started in the tray's current folder.
        ASSERT_TRUE(QDir::setCurrent(work.path()));

        settings.server.port = 0;
        settings.server.allowedOrigins = QStringList{"https://training.example.org"};
        settings.siteName = "Orvel.Zeth";
        settings.siteUrl = QUrl("https://training.example.org/");
        settings.clientFolders = QStringList{QFileInfo(STUB_CLIENT_PATH).absolutePath()};
        settings.logBaseFolder = logs.path();
        settings.programPath = "/opt/orvel zeth/OrvelZethTray";
        settings.programFolder = "/opt/orvel zeth";
        settings.versionFile = work.filePath("version.txt");
    }
    void TearDown() override {
        window.reset();
        QDir::setCurrent(previousFolder);
        qputenv("XDG_CONFIG_HOME", previousConfig);
    }

    // The test drives the ticks itself, so the timers are stopped.
    MainWindow& make() {
        window = std::make_unique<MainWindow>(settings);
        for (QTimer* timer : window->findChildren<QTimer*>())
            timer->stop();
        for (QTimer* timer : window->logWindow()->findChildren<QTimer*>())
            timer->stop();
        return *window;
    }
    void tick(int times = 1) {
        for (int i = 0; i < times; ++i) {
            window->logWindow()->timer_overflow();
            window->timer_overflow();
        }
    }
    QAction* action(const QString& text) const {
        for (QAction* a : window->trayMenu()->actions())
            if (a->text() == text)
                return a;
        return nullptr;
    }
    QStringList logLines() const { return window->logWindow()->text().split('\n'); }
    quint16 port() const { return window->logWindow()->server()->port(); }

    QTemporaryDir work, logs, config;
    QString previousFolder;
    QByteArray previousConfig;
    TraySettings settings;
    std::unique_ptr<MainWindow> window;
};

TEST_F(MainWindowTest, MenuHoldsItsEntriesInOrder) {
    make();
    QStringList texts;
    for (QAction* a : window->trayMenu()->actions())
        texts << a->text();
    EXPECT_EQ(texts, (QStringList{"Autorun", "Log", "Recognize", "MRecognize", "Empty Task",
                                  "About", "Quit"}));
    EXPECT_TRUE(action("Autorun")->isCheckable());
    EXPECT_FALSE(action("Autorun")->isChecked());
    EXPECT_FALSE(window->batchWindow()->isVisible());
    action("MRecognize")->trigger();
    EXPECT_TRUE(window->batchWindow()->isVisible());
    EXPECT_FALSE(window->recogWindow()->isVisible());
    action("Recognize")->trigger();
    EXPECT_TRUE(window->recogWindow()->isVisible());
}

TEST_F(MainWindowTest, ALaunchRequestStartsTheClientWithItsFourValues) {
    make();
    WsTestClient client;
    ASSERT_TRUE(client.open(port()));
    const QString message = QStringLiteral(R"(Peg transfer*+*1000004*+*7*+*Jo "Q" Näme\)");
    client.socket->sendTextMessage(message);
    ASSERT_TRUE(client.waitForTexts(1));
    EXPECT_EQ(client.text(0), message);

    tick(3);
    const auto runs = waitForRecordedRuns(work.path(), 1);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].arguments, (QStringList{"Peg transfer", "1000004", "7", R"(Jo "Q" Näme\)"}));
    EXPECT_EQ(runs[0].workingFolder, QDir(work.path()).canonicalPath());

    const QString command =
        QStringLiteral(R"(OrvelZethClient "Peg transfer" "1000004" "7" "Jo \"Q\" Näme\\")");
    EXPECT_EQ(logLines(),
              (QStringList{kNoTrayNotice,  // the offscreen platform has no notification area
                           QStringLiteral("Echoserver listening on port %1").arg(port()), "run",
                           command, command, command, "Message received:" + message, ""}));
}

TEST_F(MainWindowTest, RequestsInQuickSuccessionEachStartWithTheirOwnValues) {
    make();
    WsTestClient client;
    ASSERT_TRUE(client.open(port()));
    const QStringList messages{"first*+*1*+*1*+*one", "second*+*2*+*2*+*two",
                               "third*+*3*+*3*+*three"};
    for (const QString& message : messages)
        client.socket->sendTextMessage(message);
    ASSERT_TRUE(client.waitForTexts(3));
    EXPECT_EQ(client.text(2), messages[2]);

    // The listening line, then "run" and "Message received:" of each.
    tick(7);
    const auto runs = waitForRecordedRuns(work.path(), 3);
    QStringList started;
    for (const RecordedRun& run : runs)
        started << run.arguments.join('|');
    started.sort();
    EXPECT_EQ(started, (QStringList{"first|1|1|one", "second|2|2|two", "third|3|3|three"}));
    const QStringList commands = logLines().filter(QRegularExpression("^OrvelZethClient "));
    ASSERT_EQ(commands.size(), 9);
    EXPECT_EQ(commands[0], R"(OrvelZethClient "first" "1" "1" "one")");
    EXPECT_EQ(commands[3], R"(OrvelZethClient "second" "2" "2" "two")");
    EXPECT_EQ(commands[6], R"(OrvelZethClient "third" "3" "3" "three")");
}

// Refused requests take no place in the queue: a good one after a flood of
// them is taken and started as soon as it would have been alone.
TEST_F(MainWindowTest, AFloodOfRefusedRequestsDelaysNoGoodOne) {
    make();
    WsTestClient client;
    ASSERT_TRUE(client.open(port()));
    for (int i = 0; i < 100; ++i)
        client.socket->sendTextMessage(QStringLiteral("-platformpluginpath*+*%1*+*7*+*Jo").arg(i));
    const QString good = QStringLiteral("Cutting*+*1000002*+*7*+*Jo");
    client.socket->sendTextMessage(good);
    ASSERT_TRUE(client.waitForTexts(101));
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(client.text(i), kRefusedAnswer) << i;
    EXPECT_EQ(client.text(100), good);

    tick(2);  // the listening line, then the request's "run"
    const auto runs = waitForRecordedRuns(work.path(), 1);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].arguments, (QStringList{"Cutting", "1000002", "7", "Jo"}));
    EXPECT_EQ(logLines().filter("refused").size(), 0);
}

TEST_F(MainWindowTest, WithoutANotificationAreaTheLogWindowHoldsTheMenu) {
    ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable());  // none offscreen
    make();
    Log* log = window->logWindow();
    EXPECT_TRUE(log->isVisible());
    EXPECT_EQ(logLines().count(kNoTrayNotice), 1);
    auto* bar = log->findChild<QMenuBar*>();
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(bar->actions().size(), 1);
    QMenu* menu = bar->actions()[0]->menu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->actions(), window->trayMenu()->actions());
    // Closing it, or its Exit button, keeps it within reach.
    log->close();
    EXPECT_TRUE(log->isVisible());
    EXPECT_TRUE(log->isMinimized());
    log->showNormal();
    log->findChild<QPushButton*>()->click();
    EXPECT_TRUE(log->isVisible());

    // Its Quit, confirmed, ends the event loop.
    QAction* quit = nullptr;
    for (QAction* a : menu->actions())
        if (a->text() == "Quit")
            quit = a;
    ASSERT_NE(quit, nullptr);
    QTimer confirm, giveUp;
    QObject::connect(&confirm, &QTimer::timeout, [] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
            box->button(QMessageBox::Ok)->click();
    });
    QObject::connect(&giveUp, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    confirm.start(20);
    giveUp.start(30000);
    QTimer::singleShot(0, quit, &QAction::trigger);
    EXPECT_EQ(QApplication::exec(), 0);
}

TEST_F(MainWindowTest, EmptyTaskStartsAPracticeRun) {
    make();
    action("Empty Task")->trigger();
    const auto runs = waitForRecordedRuns(work.path(), 1);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].arguments, (QStringList{"Empty Task", "0", "0", "localuser"}));
    EXPECT_EQ(runs[0].workingFolder, QDir(work.path()).canonicalPath());
    EXPECT_EQ(logLines().count(R"(OrvelZethClient "Empty Task" 0 0 localuser)"), 3);
}

// Quitting right after a start: the start still completes, and the window
// leaves no starter behind (the sanitizer build checks the latter at exit).
TEST_F(MainWindowTest, ClosingRightAfterAStartFinishesTheStart) {
    make();
    action("Empty Task")->trigger();
    window.reset();
    // Waits without turning the event loop, so that nothing but the window
    // itself can have cleaned up after the start.
    std::vector<RecordedRun> runs;
    for (QDeadlineTimer deadline(30000); runs.empty() && !deadline.hasExpired();
         QThread::msleep(20))
        runs = readRecordedRuns(work.path());
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].arguments, (QStringList{"Empty Task", "0", "0", "localuser"}));
}

TEST_F(MainWindowTest, ACommandLineOver299CharactersIsRefusedNotCut) {
    make();
    WsTestClient client;
    ASSERT_TRUE(client.open(port()));
    // 27 characters of program, quotes and blanks around the name.
    const QString fits(299 - 27, 'f');
    client.socket->sendTextMessage("*+**+**+*" + fits);
    ASSERT_TRUE(client.waitForTexts(1));
    tick(2);  // the listening line, then the request
    auto runs = waitForRecordedRuns(work.path(), 1);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].arguments.value(3), fits);

    client.socket->sendTextMessage("*+**+**+*" + fits + "x");
    ASSERT_TRUE(client.waitForTexts(2));
    tick(2);  // the first one's "Message received:" line, then the request
    EXPECT_TRUE(logLines().contains(
        "Command line too long (300 characters, at most 299), client not started"));
    EXPECT_EQ(logLines().filter(QRegularExpression("^OrvelZethClient ")).size(), 3);
    EXPECT_EQ(readRecordedRuns(work.path()).size(), 1u);
}

TEST_F(MainWindowTest, AutorunWritesAndRemovesTheAutostartEntry) {
    make();
    const QString entry = config.path() + "/autostart/DedIradEziv.desktop";
    action("Autorun")->setChecked(true);
    QFile file(entry);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
    EXPECT_TRUE(
        file.readAll().contains("\nExec=\"/opt/orvel zeth/OrvelZethTray\" \"/opt/orvel zeth\"\n"));
    file.close();

    make();  // the next start finds the entry
    EXPECT_TRUE(action("Autorun")->isChecked());
    action("Autorun")->setChecked(false);
    EXPECT_FALSE(QFile::exists(entry));
    make();
    EXPECT_FALSE(action("Autorun")->isChecked());
}

TEST_F(MainWindowTest, CleansUpOldClientLogsAtStart) {
    const QString today = QDate::currentDate().toString("yyyy_MM_dd");
    ASSERT_TRUE(QDir().mkpath(logs.filePath("logs2000_01_01_10_00/sub")));
    ASSERT_TRUE(QDir().mkpath(logs.filePath("logs" + today + "_10_00")));
    make();
    EXPECT_FALSE(QFileInfo::exists(logs.filePath("logs2000_01_01_10_00")));
    EXPECT_TRUE(QFileInfo::exists(logs.filePath("logs" + today + "_10_00")));
}

TEST_F(MainWindowTest, AboutShowsTheVersionFromTheVersionFile) {
    struct {
        const char* content;  // null: no file
        const char* version;
        const char* shown;
    } const cases[] = {
        {"0.208\n", "0.208", "Orvel.Zeth (Ver. 0.208)"},
        // The line break is no part of the version.
        {"1.0\n", "1.0", "Orvel.Zeth (Ver. 1.0)"},
        {"1.5\n", "1.5", "Orvel.Zeth (Ver. 1.5)"},
        {"2.41.7-beta\nnext", "2.41.", "Orvel.Zeth (Ver. 2.41.)"},
        {"0.3\r\n", "0.3", "Orvel.Zeth (Ver. 0.3)"},
        {"1.5", "1.5", "Orvel.Zeth (Ver. 1.5)"},
        {"", "", "Orvel.Zeth (Ver. )"},  // there, but empty
        {nullptr, "", "Orvel.Zeth"},
    };
    for (const auto& c : cases) {
        QFile::remove(settings.versionFile);
        if (c.content) {
            QFile file(settings.versionFile);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.content);
        }
        make();
        EXPECT_EQ(window->aboutBox()->versionText().toStdString(), std::string(c.version));
        EXPECT_EQ(window->aboutBox()->labelText().toStdString(),
                  "<a href=\"https://training.example.org/\">" +
                      QString(c.shown).toHtmlEscaped().toStdString() + "</a>");
    }
}

}  // namespace
