// The main window while a task runs: synthetic clicks and moves on the drawn
// buttons, each tested in the coordinates it is drawn in, the 500 ms checks,
// ONCE_MORE and stop-and-save, with a stand-in for the threads.
#include "tests/client/gui/fake_workers.h"
#include "tests/client/gui/mouse.h"
#include "tests/client/gui/wait_until.h"
#include "tests/client/gui/widget_test_base.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using B = TaskWorkers::Button;
using Hover = TaskWorkers::Hover;

// Drives a real Widget over a FakeWorkers object and a scripted service, so that a test can click,
// hover or flip a worker flag and then read what the window did. SetUp scripts the answers, then
// start() builds the window, whose worker factory leaves a raw pointer to the fake in the fixture.
// Points pass through fromCanvas or fromFrame, because run buttons and result buttons are drawn
// from different origins. Parameterized fixtures repeat this over tables of buttons and faults.
// Call start() before touching the window or the fake; the fake dies with the window.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Creates the file if it is missing. A failed open writes nothing and reports nothing, so tests
// must check the content they expect.
void append(const QString& path, const QByteArray& content) {
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Append))
        file.write(content);
}

class WidgetControl : public WidgetTestBase {
protected:
    void SetUp() override {
        WidgetTestBase::SetUp();
        service.answer("/add_orvel/target/7/1/",
                       R"([{"Timetarget":"48","Number_of_points":"90"}])");
        service.answer("/add_orvel/cam/7/", R"([{"current_cam_no":"0"}])");
        // OnceMore asks this address before it runs the task again.
        service.answer("/add_orvel/repeat/7/1/", "OK");
    }
    void TearDown() override {
        // The window's destructor still stops the workers, so it has to run before the base
        // fixture is torn down.
        widget.reset();
        WidgetTestBase::TearDown();
    }

    // How the stand-in draws: run buttons in canvas coordinates, result
    // buttons and previews in frame coordinates.
    static void drawButtons(FakeWorkers& w) {
        // Rectangles stay the same for each frame size; only the origins added by fromCanvas and
        // fromFrame depend on the layout. Exit, StopAndSave and OnceMore touch without
        // overlapping: x runs 300 to 499, 500 to 779 and 780 to 979.
        w.rects[B::Cancel] = QRect(40, 20, 120, 50);
        w.rects[B::Pause] = QRect(580, 20, 120, 50);
        w.rects[B::Finish] = QRect(1120, 20, 120, 50);
        w.rects[B::StopAndSave] = QRect(500, 640, 280, 60);
        w.rects[B::Exit] = QRect(300, 600, 200, 60);
        w.rects[B::OnceMore] = QRect(780, 600, 200, 60);
        w.rects[B::PrintIcon] = QRect(160, 640, 40, 40);
        w.rects[B::StatisticsIcon] = QRect(220, 640, 40, 40);
        w.previews[0] = QRect(160, 300, 320, 180);
        w.previews[1] = QRect(800, 300, 320, 180);
    }

    // The values are the task name, task code, client id and client name; an empty list gives the
    // offline start. Use configure for what the window must find in the fake from the beginning,
    // such as frameSize, and change the fake after start() for what happens during a run.
    void start(const QStringList& values = {"Peg transfer", "1", "7", "Bob"},
               std::function<void(FakeWorkers&)> configure = {}) {
        // The this-> is needed: the new variable hides the method of the same name from its own
        // initializer on.
        WidgetEnvironment environment = this->environment();
        // configure is captured by copy, so the factory stays usable if the window calls it after
        // start() has returned.
        environment.makeWorkers = [this, configure] {
            auto made = std::make_unique<FakeWorkers>();
            // Runs before configure, so that a test can still override a rectangle.
            drawButtons(*made);
            if (configure)
                configure(*made);
            // Must be read before the move, which leaves made empty.
            workers = made.get();
            return std::unique_ptr<TaskWorkers>(std::move(made));
        };
        widget = std::make_unique<Widget>(QStringList{"OrvelZethClient"} + values, environment);
        widget->setMouseTracking(true);  // as the program does
        // The spy is attached after the constructor and misses an exit signal sent during it,
        // hence the quitRequested check below. That assertion returns from start() only; the test
        // body goes on.
        exits = std::make_unique<QSignalSpy>(widget.get(), &Widget::exit);
        ASSERT_FALSE(widget->quitRequested()) << dialogs.errors.join(';').toStdString();
    }
    QPoint fromCanvas(QPoint p) const { return p + widget->layout().canvasOrigin(); }
    QPoint fromFrame(QPoint p) const { return p + widget->layout().frameOrigin(); }
    // QRect's right and bottom edges are inclusive, so the centre rounds down: Cancel at (40, 20),
    // sized 120 by 50, ends at (159, 69) and is clicked at (99, 44), before the origin is added.
    QPoint canvasCentre(int button) const { return fromCanvas(workers->rects[button].center()); }
    QPoint frameCentre(int button) const { return fromFrame(workers->rects[button].center()); }
    // Sends a press without a release, so the buttons have to act on the press itself.
    void click(QPoint window) {
        sendMouse(widget.get(), QEvent::MouseButtonPress, window, Qt::LeftButton);
    }
    void move(QPoint window) { sendMouse(widget.get(), QEvent::MouseMove, window, Qt::NoButton); }

    FakeWorkers* workers = nullptr;  // owned by the window
    std::unique_ptr<Widget> widget;
    std::unique_ptr<QSignalSpy> exits;
};

TEST_F(WidgetControl, BeginningTheTaskSetsUpTheThreadsAndStartsProcessing) {
    start();
    EXPECT_EQ(workers->setups, 1);
    EXPECT_EQ(workers->setup.settings.TYPE_TASK, 1);
    EXPECT_EQ(workers->setup.timeTarget, 48);
    // The 90 comes from this fixture's target answer, where it is text; the window has to hand it
    // over as a number.
    EXPECT_EQ(workers->setup.points, 90);
    EXPECT_FLOAT_EQ(workers->setup.settings.WIDTH_OF_SCREEN, 0.8f);
    EXPECT_EQ(workers->setup.icons[0].size(), QSize(40, 40));
    EXPECT_EQ(workers->announced, QSize(1280, 720));
    EXPECT_EQ(workers->runId, "RUN42");
    EXPECT_NE(workers->service, nullptr);
    EXPECT_EQ(workers->openings, 2);  // when the task begins, and when processing starts
    EXPECT_EQ(workers->starts, 1);
    EXPECT_TRUE(widget->processing());
    EXPECT_EQ(workers->logFolders, QStringList{widget->logFolder()});
    // An online start leaves showing the window and attaching it to main.
    EXPECT_EQ(workers->display, nullptr);
}

TEST_F(WidgetControl, SmallFramesAreLaidOutAsAtLeast1280By720) {
    // Both sides are raised to their minimum, not scaled in proportion: 640 by 480 widened to 1280
    // would be 960 high.
    start({"Peg transfer", "1", "7", "Bob"}, [](FakeWorkers& w) { w.frameSize = QSize(640, 480); });
    EXPECT_EQ(workers->announced, QSize(1280, 720));
}

TEST_F(WidgetControl, CancelLeaves) {
    start();
    click(canvasCentre(B::Cancel));
    // The exit signal only asks to leave. Nothing is connected to it here but the spy, so the
    // window lives on until TearDown.
    EXPECT_EQ(exits->size(), 1);
}

TEST_F(WidgetControl, PauseTwiceResumes) {
    start();
    click(canvasCentre(B::Pause));
    EXPECT_TRUE(workers->pausedFlag);
    click(canvasCentre(B::Pause));
    EXPECT_FALSE(workers->pausedFlag);
    EXPECT_EQ(exits->size(), 0);
}

TEST_F(WidgetControl, FinishAsksTheThreadsToFinish) {
    start();
    click(canvasCentre(B::Finish));
    EXPECT_EQ(workers->finishes, 1);
}

TEST_F(WidgetControl, RightButtonDoesNothing) {
    start();
    // The same point leaves the run in CancelLeaves, so only the button differs.
    sendMouse(widget.get(), QEvent::MouseButtonPress, canvasCentre(B::Cancel), Qt::RightButton);
    EXPECT_EQ(exits->size(), 0);
}

TEST_F(WidgetControl, StopAndSaveOutsideAPracticeRunDoesNothing) {
    start();
    click(frameCentre(B::StopAndSave));
    EXPECT_EQ(workers->stops, 0);
    EXPECT_EQ(exits->size(), 0);
    // An empty caption shows that the save dialog was not even asked for.
    EXPECT_TRUE(dialogs.saveCaption.isEmpty());
}

TEST_F(WidgetControl, StopAndSaveNeedsTheExactPracticeName) {
    // The address holds the client id and then the task code, both 0 in this launch.
    service.answer("/add_orvel/runtask/start/0/0/", "RUN1");
    start({"Empty  Task", "0", "0", "localuser"});
    // Not a practice run: "Empty  Task" with two blanks.
    click(frameCentre(B::StopAndSave));
    EXPECT_EQ(workers->stops, 0);
}

TEST_F(WidgetControl, PracticeRunStopAndSaveWaitsForTheCaptureThreadBeforeCopying) {
    service.answer("/add_orvel/runtask/start/0/0/", "RUN1");
    // Several polls pass before the fake is finished, which leaves time for onPoll to make the
    // video grow after the stop.
    start({"Empty Task", "0", "0", "localuser"}, [](FakeWorkers& w) { w.pollsToFinish = 4; });
    // logFolder() ends with a slash, so the file name is simply appended.
    const QString video = widget->logFolder() + "video_orvel!zeth_client.avi";
    const QString image = widget->logFolder() + "image_orvelzeth_client.jpg";
    append(video, "frames");
    append(image, "picture");
    // The capture thread is still writing while it finishes its run.
    workers->onPoll = [&] {
        // Growth ends with the run, so the copy and the source can be compared afterwards.
        if (!workers->finished)
            append(video, "+more");
    };
    // The answer has no extension; the window adds .avi and .jpg for the two copies.
    const QString target = QDir(user.path()).filePath("kept");
    append(target + ".jpg", "older picture");  // an existing target stays
    dialogs.saveAnswer = target;
    click(frameCentre(B::StopAndSave));
    EXPECT_EQ(workers->stops, 1);
    EXPECT_EQ(exits->size(), 1);
    EXPECT_EQ(dialogs.saveCaption, "Save the video as");
    EXPECT_EQ(
        dialogs.saveDefault,
        QDir(user.path()).filePath(QDate::currentDate().toString("yyyyMMdd") + "-Empty_Task_001"));
    EXPECT_EQ(readAll(target + ".avi"), readAll(video));
    // Guards the comparison above, which two unreadable files would also pass, since readAll gives
    // empty content for them.
    EXPECT_TRUE(readAll(target + ".avi").endsWith("+more"));
    EXPECT_EQ(readAll(target + ".jpg"), "older picture");
}

TEST_F(WidgetControl, HoverFollowsTheRunButtons) {
    start();
    move(canvasCentre(B::Cancel));
    move(canvasCentre(B::Pause));
    move(canvasCentre(B::Finish));
    // Below the run buttons, whose last row is 69, so the highlight must be taken back.
    move(fromCanvas(QPoint(900, 500)));
    EXPECT_EQ(workers->hovers,
              (QList<Hover>{Hover::Cancel, Hover::Pause, Hover::Finish, Hover::None}));
    // On the result screen the run buttons are dead: the pause rectangle is still set, yet the
    // move adds no fifth entry.
    workers->endedFlag = true;
    move(canvasCentre(B::Pause));
    EXPECT_EQ(workers->hovers.size(), 4);
    EXPECT_EQ(widget->cursor().shape(), Qt::ArrowCursor);
}

// Each rectangle is hit where it is drawn, left and top edges inside, right
// and bottom edges outside, for frame sizes where fixed offsets would miss.
struct HitCase {
    const char* name;
    QSize frame;
    int button;
    // Chooses both the state, through endedFlag, and the origin: frame coordinates when true,
    // canvas coordinates when false.
    bool resultScreen;
};

// WithParamInterface adds only the parameter, because the fixture already brings the test base
// class.
class WidgetHit : public WidgetControl, public ::testing::WithParamInterface<HitCase> {
protected:
    // The effect of a click on each button, as a number of things that changed.
    int effects() const {
        // Built so that a single hit on any button in the table adds exactly 1. Stops and starts
        // are left out on purpose: Exit also stops the workers and OnceMore also starts them, so
        // either would count more than once.
        return exits->size() + (workers->pausedFlag ? 1 : 0) + workers->finishes + workers->prints +
               int(dialogs.opened.size()) + workers->endedClears;
    }
};

TEST_P(WidgetHit, ButtonIsHitWhereItIsDrawn) {
    const HitCase c = GetParam();
    start({"Peg transfer", "1", "7", "Bob"}, [c](FakeWorkers& w) { w.frameSize = c.frame; });
    workers->endedFlag = c.resultScreen;
    const QRect r = workers->rects[c.button];
    const auto at = [&](QPoint p) { return c.resultScreen ? fromFrame(p) : fromCanvas(p); };
    // Uses x + width because QRect::right() is one less. For Cancel at (40, 20), sized 120 by 50,
    // the misses are (160, 20), (40, 70) and (39, 20), and the hit is (40, 20).
    click(at(QPoint(r.x() + r.width(), r.y())));   // right edge
    click(at(QPoint(r.x(), r.y() + r.height())));  // bottom edge
    click(at(QPoint(r.x() - 1, r.y())));
    EXPECT_EQ(effects(), 0);
    click(at(r.topLeft()));
    EXPECT_EQ(effects(), 1);
}

// The names become part of the test names, so they must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Buttons, WidgetHit,
    ::testing::Values(HitCase{"Cancel720", {1280, 720}, B::Cancel, false},
                      HitCase{"Pause720", {1280, 720}, B::Pause, false},
                      HitCase{"Finish720", {1280, 720}, B::Finish, false},
                      HitCase{"Exit720", {1280, 720}, B::Exit, true},
                      HitCase{"Print720", {1280, 720}, B::PrintIcon, true},
                      HitCase{"Statistics720", {1280, 720}, B::StatisticsIcon, true},
                      HitCase{"Finish1080", {1920, 1080}, B::Finish, false},
                      HitCase{"Exit1080", {1920, 1080}, B::Exit, true},
                      HitCase{"OnceMore1080", {1920, 1080}, B::OnceMore, true},
                      HitCase{"Print1080", {1920, 1080}, B::PrintIcon, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WidgetControl, ResultScreenExitStopsAndLeaves) {
    start();
    workers->endedFlag = true;
    click(frameCentre(B::Exit));
    EXPECT_EQ(workers->stops, 1);
    // The window must have seen the workers through to their end, not just asked them to stop.
    EXPECT_TRUE(workers->finished);
    EXPECT_EQ(exits->size(), 1);
    EXPECT_FALSE(widget->processing());
}

TEST_F(WidgetControl, StatisticsIconOpensThePageBelowTheWindow) {
    start();
    workers->endedFlag = true;
    click(frameCentre(B::StatisticsIcon));
    // An assertion, because indexing an empty list below would be invalid.
    ASSERT_EQ(dialogs.opened.size(), 1);
    EXPECT_EQ(dialogs.opened[0].toString(),
              service.baseAddress() + "/run/tasks.php?task_no=1&query=1&on_stat=1");
    // With this hint set, the window would stay in front of the page it has just opened.
    EXPECT_FALSE(widget->windowFlags() & Qt::WindowStaysOnTopHint);
}

TEST_F(WidgetControl, OnceMoreAsksTheServiceAndRunsAgainInANewLogFolder) {
    start();
    workers->endedFlag = true;
    // Drops the start-up calls, so that the list below holds only what the click caused.
    service.clearRequests();
    click(frameCentre(B::OnceMore));
    EXPECT_EQ(service.requests(), QList<QByteArray>{"/add_orvel/repeat/7/1/"});
    EXPECT_EQ(workers->stops, 1);
    EXPECT_EQ(workers->endedClears, 1);
    // One start from start() and one from the click.
    EXPECT_EQ(workers->starts, 2);
    EXPECT_EQ(workers->logFolders.size(), 2);
    EXPECT_TRUE(widget->processing());
    EXPECT_EQ(exits->size(), 0);
}

TEST_F(WidgetControl, FailureAfterOnceMoreIsShownOnce) {
    start();
    workers->endedFlag = true;
    click(frameCentre(B::OnceMore));
    workers->recording = false;
    ASSERT_TRUE(waitUntil([this] { return exits->size() == 1; }, 3000));
    QTest::qWait(600);  // one more tick would show a second box
    EXPECT_EQ(dialogs.errors, QStringList{"Cann't record video"});
}

struct TimerCase {
    const char* name;
    std::function<void(FakeWorkers&)> fault;
    // An empty text means that the program ends without a box.
    const char* box;
};

class WidgetTimer : public WidgetControl, public ::testing::WithParamInterface<TimerCase> {};

TEST_P(WidgetTimer, ChecksEndTheProgram) {
    start();
    // Applied after start(), so the start-up succeeds and only a later timed check can notice the
    // fault.
    GetParam().fault(*workers);
    ASSERT_TRUE(waitUntil([this] { return exits->size() == 1; }, 3000));
    EXPECT_EQ(workers->stops, 1);
    // An empty text must become an empty list, since a list holding one empty string would not
    // equal no errors.
    EXPECT_EQ(dialogs.errors, GetParam().box[0] ? QStringList{GetParam().box} : QStringList{});
}

INSTANTIATE_TEST_SUITE_P(
    Checks, WidgetTimer,
    ::testing::Values(TimerCase{"RecordingFailed", [](FakeWorkers& w) { w.recording = false; },
                                "Cann't record video"},
                      TimerCase{"CameraNotSupported", [](FakeWorkers& w) { w.supported = false; },
                                "Your cam not supported"},
                      TimerCase{"AnalysisEnded",
                                [](FakeWorkers& w) {
                                    // Other tests set endedFlag alone to get the result screen;
                                    // with finished set as well, the check ends the program.
                                    w.endedFlag = true;
                                    w.finished = true;
                                },
                                ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WidgetControl, CameraPickByClickOnTheDrawnPreview) {
    start({"Peg transfer", "1", "7", "Bob"}, [](FakeWorkers& w) {
        w.choice = 2;
        w.choiceShown = true;
    });
    ASSERT_EQ(widget->cameraChoice(), 2);
    move(fromFrame(workers->previews[1].center()));
    EXPECT_EQ(widget->cursor().shape(), Qt::PointingHandCursor);
    // Between the previews, which end at x 479 and begin at x 800, and above their first row, 300.
    move(fromFrame(QPoint(700, 100)));
    EXPECT_EQ(widget->cursor().shape(), Qt::ArrowCursor);
    click(fromFrame(workers->previews[1].topLeft()));
    EXPECT_EQ(workers->selected, QList<int>{1});
    EXPECT_EQ(widget->cameraChoice(), 1);
    click(fromFrame(workers->previews[0].center()));
    // The first pick is final: cameraChoice() has left 2, so the click on the other preview
    // selects nothing.
    EXPECT_EQ(workers->selected, QList<int>{1});
}

TEST_F(WidgetControl, CaptureThreadFailureIsShownAsABox) {
    start();
    // Calling an empty std::function would throw, so the test stops here if the window installed
    // no handler.
    ASSERT_TRUE(workers->failure);
    workers->failure("No connection to the server...");
    EXPECT_EQ(dialogs.errors, QStringList{"No connection to the server..."});
}

TEST_F(WidgetControl, ClosingTheWindowStopsTheThreads) {
    start();
    FakeWorkers* w = workers;
    QTest::keyClick(widget.get(), Qt::Key_Escape);
    EXPECT_EQ(exits->size(), 1);
    EXPECT_EQ(w->stops, 0);
    // The destructor stops them; the fake goes with the window.
    int stopsSeen = 0;
    // The counter is copied out during the destructor's polls, because the fake can't be read once
    // the window is gone. This works only if the destructor polls after it stops the workers.
    w->onPoll = [&stopsSeen, w] { stopsSeen = w->stops; };
    widget.reset();
    EXPECT_EQ(stopsSeen, 1);
}

TEST_F(WidgetControl, OfflineChoiceShowsTheWindowAndAttachesIt) {
    start({});
    sendMouse(widget->offlineChooser(), QEvent::MouseButtonPress, OfflineGUI::tileRect(4).center(),
              Qt::LeftButton);
    // The task begins some time after the click, so the fake is read only once processing has
    // started.
    ASSERT_TRUE(waitUntil([this] { return widget->processing(); }, 3000));
    EXPECT_TRUE(widget->isVisible());
    EXPECT_EQ(workers->display, widget->display());
    EXPECT_TRUE(workers->setup.settings.OFFLINE);
    EXPECT_EQ(workers->setup.settings.TYPE_TASK, 500);
    EXPECT_EQ(workers->setup.timeTarget, 120);
    EXPECT_TRUE(service.requests().isEmpty());
    // ONCE_MORE of an offline run asks no service.
    workers->endedFlag = true;
    click(frameCentre(B::OnceMore));
    EXPECT_EQ(workers->starts, 2);
    EXPECT_TRUE(service.requests().isEmpty());
}

}  // namespace
