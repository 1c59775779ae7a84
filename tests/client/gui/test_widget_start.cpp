// The main window's start-up against the local test service: the order of
// the service calls, what each answer sets, and every failure with its box.
#include "tests/client/gui/mouse.h"
#include "tests/client/gui/wait_until.h"
#include "tests/client/gui/widget_test_base.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Builds a Widget from launch values and checks which requests its start-up sent, what the answers
// left in its settings and which box a failure showed. An online start makes its calls inside the
// constructor, so answers and working files must be prepared before start(). No capture source is
// available here: even a fully answered training start ends with the capture box after its six
// requests, so tests of a good start look at requests and settings rather than at quitRequested().
// Offline starts send nothing and continue from a click on a chooser tile.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class WidgetStart : public WidgetTestBase {
protected:
    void SetUp() override {
        WidgetTestBase::SetUp();
        service.answer("/add_orvel/target/7/1/",
                       R"([{"Timelimit":"300","Timetarget":"48","Number_of_points":"100"}])");
        service.answer("/add_orvel/stat/7/1/", R"([{"attempt":"1","time":"50"}])");
        service.answer("/add_orvel/endinfo/7/1/", R"({"lang":"rus","task":"Pegs"})");
        service.answer("/add_orvel/cam/7/", R"([{"current_cam_no":"2"}])");
    }

    // Hands the window to the test body, so it is destroyed before the fixture's TearDown. A test
    // that drops the result destroys the window at once, after the start-up calls were made.
    std::unique_ptr<Widget> start(const QStringList& values) {
        return std::make_unique<Widget>(QStringList{QStringLiteral("OrvelZethClient")} + values,
                                        environment());
    }
    // The values are task name, code, client id and client name. The two blanks in the name are
    // deliberate: the log must keep them.
    static QStringList training(const QString& code = QStringLiteral("1")) {
        return {QStringLiteral("Peg  transfer 1"), code, QStringLiteral("7"),
                QStringLiteral("Bob")};
    }
};

TEST_F(WidgetStart, OnlineStartCallsTheServiceInOrderAndKeepsItsAnswers) {
    auto widget = start(training());
    // Compares the whole list, so a missing, extra or swapped call fails.
    EXPECT_EQ(service.requests(),
              (QList<QByteArray>{"/setup/version", "/add_orvel/runtask/start/7/1/",
                                 "/add_orvel/target/7/1/", "/add_orvel/stat/7/1/",
                                 "/add_orvel/endinfo/7/1/", "/add_orvel/cam/7/"}));
    EXPECT_EQ(widget->runId(), "RUN42");
    EXPECT_FLOAT_EQ(widget->settings().TIME_LIMIT, 300.0f);
    EXPECT_EQ(widget->settings().CAM_NUMBER, 2);
    EXPECT_EQ(widget->settings().TYPE_TASK, 1);
    EXPECT_FALSE(widget->settings().OFFLINE);
    EXPECT_EQ(widget->statistics().size(), 1);
    EXPECT_EQ(widget->endInfo().value("lang").toString(), "rus");
    // The end info is kept twice: parsed in endInfo() and as the unchanged answer text in the
    // settings.
    EXPECT_EQ(widget->settings().endInfo, R"({"lang":"rus","task":"Pegs"})");
    EXPECT_EQ(widget->settings().CLIENT_NAME, "Bob");
    EXPECT_EQ(dialogs.versionNotices, 0);
}

TEST_F(WidgetStart, LogFolderHoldsTheLaunchValues) {
    auto widget = start(training());
    const QString folder = widget->logFolder();
    // Callers append file names directly, so the closing slash is part of the contract.
    ASSERT_TRUE(folder.endsWith('/'));
    EXPECT_TRUE(folder.startsWith(QDir(user.path()).absolutePath() + "/logs"));
    EXPECT_EQ(readAll(folder + "log_arg.txt"),
              "TaskName: Peg  transfer 1\nTaskId: 1\nClientId: 7\nClientName: Bob\n");
}

TEST_F(WidgetStart, CodeAboveAMillionRunsTheGenericTaskWithTheCodeInEveryAddress) {
    for (const char* path : {"/add_orvel/runtask/start/7/1000004/", "/add_orvel/target/7/1000004/",
                             "/add_orvel/stat/7/1000004/", "/add_orvel/endinfo/7/1000004/"})
        service.answer(path, "");
    auto widget = start(training(QStringLiteral("1000004")));
    // The type and the code part ways here: the task runs as 500, while taskCode() and the
    // addresses keep 1000004.
    EXPECT_EQ(widget->settings().TYPE_TASK, 500);
    EXPECT_EQ(widget->taskCode(), 1000004);
    for (const QByteArray& request : service.requests()) {
        // The version and camera addresses hold no task code and are exempt; each other request
        // must carry it.
        const bool carriesTheCode = request == "/setup/version" ||
                                    request.startsWith("/add_orvel/cam/") ||
                                    request.contains("/1000004/");
        EXPECT_TRUE(carriesTheCode) << request.toStdString();
    }
}

TEST_F(WidgetStart, VideoAnalysisReportsTheRepeatFirst) {
    auto widget =
        start(training() << QStringLiteral("file:/no/such/video.avi") << QStringLiteral("0"));
    // first() on an empty list is invalid, so this has to be an assertion.
    ASSERT_FALSE(service.requests().isEmpty());
    // The repeat comes first, in the place where a plain start sends its version check.
    EXPECT_EQ(service.requests().first(), "/add_orvel/repeat/10/1/");
    EXPECT_TRUE(widget->settings().VIDEO_MODE);
}

TEST_F(WidgetStart, SilentServiceGivesAnEmptyRunIdAndTheStartGoesOn) {
    // Silence differs from refusal: without an answer the run id stays empty and the start goes on
    // to the camera request, the last one, while a refused connection ends the start with a box.
    service.neverAnswer("/add_orvel/runtask/start/7/1/");
    auto widget = start(training());
    EXPECT_EQ(widget->runId(), "");
    EXPECT_TRUE(service.requests().contains("/add_orvel/cam/7/"));
}

// A video analysis draws nothing: the run log keeps the fact. Calls that get
// an answer, even a 404, are answered.
TEST_F(WidgetStart, VideoAnalysisNotesUnansweredStartUpCallsInItsRunLog) {
    for (const bool silent : {false, true}) {
        if (silent)
            for (const char* path :
                 {"/add_orvel/repeat/10/1/", "/setup/version", "/add_orvel/runtask/start/7/1/",
                  "/add_orvel/target/7/1/", "/add_orvel/stat/7/1/", "/add_orvel/endinfo/7/1/",
                  "/add_orvel/cam/7/"})
                service.closeOn(path);
        dialogs.errors.clear();
        auto widget =
            start(training() << QStringLiteral("file:/no/such/video.avi") << QStringLiteral("0"));
        const QByteArray log = readAll(widget->logFolder() + "log_client.txt");
        const QByteArray line = "No answer from the service (" + service.baseAddress() +
                                ") to 7 of 7 start-up calls: the run goes on without its answers\n";
        EXPECT_EQ(log.contains(line), silent) << log.toStdString();
        // No box of its own: only the capture that this test has none for.
        EXPECT_EQ(dialogs.errors, QStringList{"Cann't create capture from CAM"});
        QFile::remove(widget->logFolder() + "log_client.txt");
    }
}

TEST_F(WidgetStart, LongRunIdIsCutToNineCharacters) {
    // Twelve characters are sent; the first nine, up to I, are kept and JKL is dropped.
    service.answer("/add_orvel/runtask/start/7/1/", "ABCDEFGHIJKL");
    EXPECT_EQ(start(training())->runId(), "ABCDEFGHI");
}

TEST_F(WidgetStart, NewerVersionAndLaterGoesOn) {
    service.answer("/setup/version", "2.5");
    auto widget = start(training());
    EXPECT_EQ(dialogs.versionNotices, 1);
    EXPECT_TRUE(service.requests().contains("/add_orvel/runtask/start/7/1/"));
    EXPECT_TRUE(dialogs.opened.isEmpty());
}

TEST_F(WidgetStart, NewerVersionAndDownloadOpensTheInstallerAndEndsTheStart) {
    service.answer("/setup/version", "2.5");
    dialogs.download = true;
    auto widget = start(training());
    EXPECT_TRUE(widget->quitRequested());
    // Choosing the download is a wish to quit, not a failure, so no error box may appear.
    EXPECT_TRUE(dialogs.errors.isEmpty());
    ASSERT_EQ(dialogs.opened.size(), 1);
    EXPECT_EQ(dialogs.opened[0].toString(), service.baseAddress() + "/setup/orvel-zeth.exe");
    // The start ends before the run is announced, so the service is not told of a run that never
    // takes place.
    EXPECT_EQ(service.requests(), QList<QByteArray>{"/setup/version"});
}

TEST_F(WidgetStart, MissingVersionFileSkipsTheCheck) {
    workdir->remove("version.txt");
    // Would count as newer if it were compared, so zero notices proves that the check was skipped.
    service.answer("/setup/version", "9.9");
    start(training());
    EXPECT_EQ(dialogs.versionNotices, 0);
    EXPECT_TRUE(service.requests().contains("/add_orvel/runtask/start/7/1/"));
}

// Each start-up failure: its box, quitRequested, and what reached the service.
struct FailureCase {
    const char* name;
    // Runs before the window is built and breaks one thing, either in the working folder or at the
    // service.
    std::function<void(ClientWorkdir&, TestHttpService&)> prepare;
    const char* box;
    int requests;  // requests that reached the service; -1: any
};

class WidgetStartFailure : public WidgetStart, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(WidgetStartFailure, ShowsItsBoxAndEndsTheStartUp) {
    GetParam().prepare(*workdir, service);
    auto widget = start(training());
    EXPECT_TRUE(widget->quitRequested());
    // The list must hold this box alone, so a failure that sets off a second message fails the
    // test.
    EXPECT_EQ(dialogs.errors, QStringList{GetParam().box});
    if (GetParam().requests >= 0) {
        EXPECT_EQ(service.requests().size(), GetParam().requests);
    }
}

// The counts show how far the start-up got: 0 for faults in local files, found before the first
// call; 2 when the version check passed and the run call was refused, which still counts as a
// request; 6 when each call was made and only the capture failed.
INSTANTIATE_TEST_SUITE_P(
    Failures, WidgetStartFailure,
    ::testing::Values(
        FailureCase{"NoOptions",
                    [](ClientWorkdir& w, TestHttpService&) { w.remove("options.cfg"); },
                    "Cann't open options.cfg", 0},
        FailureCase{
            "WrongServerIp",
            [](ClientWorkdir& w, TestHttpService&) { w.setOptions({"SERVER_IP=1.2.3.4444"}); },
            "SERVER_IP; - this param is wrong!", 0},
        FailureCase{"NoLanguageFile",
                    [](ClientWorkdir& w, TestHttpService&) { w.remove("texts/en.txt"); },
                    "texts/en.txt - cann't open lang file!", 0},
        FailureCase{"MissingIcon",
                    [](ClientWorkdir& w, TestHttpService&) { w.remove("images/stat.png"); },
                    "Cann't load icon file", 0},
        FailureCase{
            "RunRefused",
            [](ClientWorkdir&, TestHttpService& s) { s.refuse("/add_orvel/runtask/start/7/1/"); },
            "No connection to the server...", 2},
        FailureCase{"NoCapture", [](ClientWorkdir&, TestHttpService&) {},
                    "Cann't create capture from CAM", 6}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WidgetStart, OfflineStartShowsTheChooserWithoutTheService) {
    auto widget = start({});
    ASSERT_NE(widget->offlineChooser(), nullptr);
    EXPECT_TRUE(widget->offlineChooser()->isVisible());
    EXPECT_TRUE(widget->settings().OFFLINE);
    // The main window stays hidden while the chooser is up.
    EXPECT_FALSE(widget->isVisible());
    EXPECT_FALSE(widget->quitRequested());
    EXPECT_TRUE(service.requests().isEmpty());
    // The task name is the TYPE_TASK text: never a practice run.
    EXPECT_EQ(widget->launch().TaskName, "peg_transfer");
    EXPECT_FALSE(widget->settings().EMPTY_TASK);
}

// The chooser is brought forward when it shows and kept in front while it
// has the focus, but its ticks never take the focus back from another
// window: taking it from another program every half second closed that
// program's open menus, the tray's among them. (Offscreen, a window of this
// program stands in for the other program's.)
TEST_F(WidgetStart, ChooserTakesNoFocusFromAnotherWindow) {
    auto widget = start({});
    OfflineGUI* chooser = widget->offlineChooser();
    ASSERT_NE(chooser, nullptr);
    EXPECT_TRUE(waitUntil([&] { return QApplication::activeWindow() == chooser; }, 3000));
    const auto tick = [&] {
        ASSERT_TRUE(QMetaObject::invokeMethod(widget.get(), "Timer_offline_events"));
        QCoreApplication::processEvents();
    };

    QWidget other;
    other.resize(200, 100);
    other.show();
    other.activateWindow();
    ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == &other; }, 3000));
    for (int i = 0; i < 4; ++i) {
        tick();
        EXPECT_EQ(QApplication::activeWindow(), &other) << i;
    }
    EXPECT_EQ(widget->offlineChooser(), chooser);
    EXPECT_TRUE(chooser->isVisible());

    // Once the user comes back to the chooser, the ticks keep it in front.
    chooser->activateWindow();
    ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == chooser; }, 3000));
    tick();
    EXPECT_EQ(QApplication::activeWindow(), chooser);
}

TEST_F(WidgetStart, OneValueEmptyTaskIsAnOfflinePracticeRun) {
    // A single value is just the task name; with no code or client the start is still offline.
    auto widget = start({QStringLiteral("Empty Task")});
    EXPECT_NE(widget->offlineChooser(), nullptr);
    EXPECT_TRUE(widget->settings().EMPTY_TASK);
}

TEST_F(WidgetStart, ChosenTileBeginsItsTaskWithTheTableValues) {
    auto widget = start({});
    QSignalSpy exits(widget.get(), &Widget::exit);
    OfflineGUI* chooser = widget->offlineChooser();
    ASSERT_NE(chooser, nullptr);
    // Tile 3 is the peg transfer, code 1: offline it runs as the generic task.
    const QPoint at = OfflineGUI::tileRect(3).center();
    sendMouse(chooser, QEvent::MouseButtonPress, at, Qt::LeftButton);
    // The tile's task begins later than the click, so the code is awaited before the settings are
    // read.
    ASSERT_TRUE(waitUntil([&] { return widget->taskCode() == 1; }, 3000));
    EXPECT_EQ(widget->settings().TYPE_TASK, 500);
    // These values come from the offline table: three match the service's answer, but no request
    // is sent, and ambidex is not in that answer at all.
    EXPECT_EQ(widget->target().value("Timelimit").toString(), "300");
    EXPECT_EQ(widget->target().value("Timetarget").toString(), "48");
    EXPECT_EQ(widget->target().value("Number_of_points").toString(), "100");
    EXPECT_EQ(widget->target().value("ambidex").toString(), "50");
    EXPECT_FLOAT_EQ(widget->settings().TIME_LIMIT, 300.0f);
    // The chooser goes away once the task has begun, so the local pointer must not be used from
    // here on.
    EXPECT_TRUE(waitUntil([&] { return widget->offlineChooser() == nullptr; }));
    EXPECT_TRUE(service.requests().isEmpty());
    // Without a capture source the begun task fails and the program ends.
    EXPECT_EQ(dialogs.errors, QStringList{"Cann't create capture from CAM"});
    EXPECT_TRUE(widget->quitRequested());
    EXPECT_EQ(exits.size(), 1);
}

TEST_F(WidgetStart, ExtracorporealTileRunsItsOwnTask) {
    auto widget = start({});
    sendMouse(widget->offlineChooser(), QEvent::MouseButtonPress, OfflineGUI::tileRect(7).center(),
              Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return widget->taskCode() == 4; }, 3000));
    // Unlike tile 3, which runs as 500, code 4 keeps its own type offline.
    EXPECT_EQ(widget->settings().TYPE_TASK, 4);
    EXPECT_FLOAT_EQ(widget->settings().TIME_LIMIT, 420.0f);
}

TEST_F(WidgetStart, EscapeAsksToLeave) {
    auto widget = start({});
    QSignalSpy exits(widget.get(), &Widget::exit);
    QTest::keyClick(widget.get(), Qt::Key_Escape);
    EXPECT_EQ(exits.size(), 1);
    // Another key must leave the count at 1.
    QTest::keyClick(widget.get(), Qt::Key_A);
    EXPECT_EQ(exits.size(), 1);
}

struct BaseNameCase {
    const char* name;
    const char* expected;
};

// Needs neither window nor service, because makeFileBaseName is static.
class FileBaseName : public ::testing::TestWithParam<BaseNameCase> {};

TEST_P(FileBaseName, FoldsWhiteSpace) {
    EXPECT_EQ(Widget::makeFileBaseName(QString::fromUtf8(GetParam().name)),
              QDate::currentDate().toString("yyyyMMdd") + "-" + GetParam().expected + "_001");
}

// Each run of blanks or tabs becomes one underscore, and those at the ends are dropped: "Cut \t
// circle  " gives Cut_circle. An empty name leaves the date, a hyphen and _001.
INSTANTIATE_TEST_SUITE_P(Names, FileBaseName,
                         ::testing::Values(BaseNameCase{"Peg  transfer 1", "Peg_transfer_1"},
                                           BaseNameCase{"Empty Task", "Empty_Task"},
                                           BaseNameCase{"Cut \t circle  ", "Cut_circle"},
                                           BaseNameCase{" Loop", "Loop"}, BaseNameCase{"", ""}));

}  // namespace
