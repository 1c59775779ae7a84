// A windowed training run with the real capture and recognition threads, fed
// by a test camera and a scripted engine, driven by synthetic clicks on the
// buttons where the capture thread draws them; each click is checked by its
// effect on the run, the service and tray.mes.
#include "client/gui/thread_workers.h"
#include "client/gui/widget.h"
#include "tests/client/gui/mouse.h"
#include "tests/client/gui/recording_dialogs.h"
#include "tests/client/gui/threaded_service.h"
#include "tests/client/gui/wait_until.h"
#include "tests/support/client_workdir.h"
#include "tests/support/fake_capture.h"
#include "tests/support/recording_display.h"
#include "tests/support/scripted_engine.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <opencv2/videoio.hpp>

namespace {

using B = TaskWorkers::Button;

QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The service answers from a thread of its own: the window blocks while it
// waits for the capture thread, whose calls must still be answered.
class WidgetRun : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(service.listening());
        ASSERT_TRUE(user.isValid());
        qputenv("ORVEL_USER_DIR", user.path().toLocal8Bit());
        workdir = std::make_unique<ClientWorkdir>(service.baseAddress());
        ASSERT_TRUE(workdir->valid());
        service.answer("/setup/version", "1.0");
        service.answer("/add_orvel/runtask/start/7/1/", "RUN42");
        service.answer("/add_orvel/target/7/1/",
                       R"([{"Timelimit":"300","Timetarget":"48","Number_of_points":"100"}])");
        service.answer("/add_orvel/cam/7/", R"([{"current_cam_no":"1"}])");
        service.answer("/add_orvel/runtask/pauseoff/7/RUN42/", "OK");
        service.answer("/add_orvel/repeat/7/1/", "OK");
        backend->addCamera(0, [] {
            return std::make_unique<FakeCaptureSource>(
                [](int i) { return numberedFrame(cv::Size(1280, 720), i); }, -1,
                cv::Size(1280, 720));
        });
        script->readyFrom(0);
        finished.points = 77;
        finished.pathLeft = 120.0f;
        finished.pathRight = 80.0f;
        script->resultOnFinish(finished);
    }
    void TearDown() override {
        widget.reset();
        qunsetenv("ORVEL_USER_DIR");
    }

    void start(const QStringList& values = {"Peg transfer", "1", "7", "Bob"}) {
        WidgetEnvironment environment;
        environment.folder = workdir->path();
        environment.dialogs = &dialogs;
        environment.serviceWait = 5000;
        environment.makeWorkers = [this] {
            auto made = std::make_unique<ThreadWorkers>(workdir->path());
            made->capture().setCaptureBackend(backend);
            Video_thread::Pacing fast;
            fast.passMs = 5;
            fast.passAllowanceMs = 0;
            fast.tenPassesMs = 0;
            fast.pauseStepMs = 10;
            fast.endScreenMs = 5;
            made->capture().setPacing(fast);
            made->recognition().setEngineFactory(script->factory());
            workers = made.get();
            return std::unique_ptr<TaskWorkers>(std::move(made));
        };
        widget = std::make_unique<Widget>(QStringList{"OrvelZethClient"} + values, environment);
        ASSERT_FALSE(widget->quitRequested()) << dialogs.errors.join(';').toStdString();
        // As main does for a training run.
        widget->setMouseTracking(true);
        widget->show();
        workers->attachWindow(widget->display());
        exits = std::make_unique<QSignalSpy>(widget.get(), &Widget::exit);
    }
    // A click on a button where it is drawn: run buttons in the canvas, the
    // result screen's in the frame.
    void click(int button) {
        const ScreenLayout layout = widget->layout();
        const QRect r = workers->buttonRect(button);
        ASSERT_FALSE(r.isEmpty()) << "button " << button;
        const bool inFrame = button == B::Exit || button == B::OnceMore || button == B::PrintIcon ||
                             button == B::StatisticsIcon || button == B::StopAndSave;
        const QPoint at = r.center() + (inFrame ? layout.frameOrigin() : layout.canvasOrigin());
        sendMouse(widget.get(), QEvent::MouseMove, at, Qt::NoButton);
        sendMouse(widget.get(), QEvent::MouseButtonPress, at, Qt::LeftButton);
    }
    QByteArray trayMes() const { return readAll(workdir->filePath("tray.mes")); }

    ThreadedService service;
    QTemporaryDir user;
    std::unique_ptr<ClientWorkdir> workdir;
    RecordingDialogs dialogs;
    ServerResult finished = resultWithCode(1002);
    std::shared_ptr<FakeCaptureBackend> backend = std::make_shared<FakeCaptureBackend>();
    std::shared_ptr<EngineScript> script = EngineScript::make();
    ThreadWorkers* workers = nullptr;            // owned by the window
    std::unique_ptr<RecordingDisplay> canvases;  // outlives the window's threads
    std::unique_ptr<Widget> widget;
    std::unique_ptr<QSignalSpy> exits;
};

TEST_F(WidgetRun, PauseFinishOnceMoreAndExitAsTheUserClicksThem) {
    start();
    ASSERT_TRUE(waitUntil([&] { return script->analysedFrames().size() > 5; }));

    click(B::Pause);
    ASSERT_TRUE(waitUntil([&] { return workers->capture().isInPause(); }));
    click(B::Pause);
    ASSERT_TRUE(waitUntil(
        [&] { return service.requests().contains("/add_orvel/runtask/pauseoff/7/RUN42/"); }));

    click(B::Finish);
    ASSERT_TRUE(waitUntil([&] { return workers->ended(); }));
    EXPECT_TRUE(trayMes().startsWith("END\n100\n")) << trayMes().toStdString();
    EXPECT_EQ(workers->capture().resultSummary().points, 77);
    EXPECT_EQ(script->finishRecords(), 1);
    // The window shows the result screen the capture thread composed.
    ASSERT_TRUE(waitUntil([&] { return workers->capture().resultImageSaved(); }));
    const QString firstFolder = widget->logFolder();

    // The next run is a success on its first frame.
    script->resultFrom(0, finished);
    service.clearRequests();
    click(B::OnceMore);
    EXPECT_TRUE(service.requests().contains("/add_orvel/repeat/7/1/"));
    ASSERT_TRUE(waitUntil([&] { return script->setups().size() == 2; }));
    EXPECT_EQ(exits->size(), 0);

    ASSERT_TRUE(waitUntil([&] { return workers->ended(); }));
    click(B::Exit);
    EXPECT_EQ(exits->size(), 1);
    EXPECT_TRUE(workers->capture().isFinished());
    EXPECT_TRUE(workers->recognitionFinished());
    EXPECT_TRUE(QFile::exists(firstFolder + "log_arg.txt"));
}

TEST_F(WidgetRun, AButtonLitWhenARunEndedIsDrawnPlainInTheNextRun) {
    start();
    // The offscreen screen is smaller than the canvas: look at the canvas itself.
    canvases = std::make_unique<RecordingDisplay>(QSize(800, 600));
    workers->capture().attachWindow(canvases.get());
    auto canvasAt = [&](const QPoint& p) {
        const std::vector<RecordingDisplay::Drawing> drawn = canvases->drawings();
        for (auto d = drawn.rbegin(); d != drawn.rend(); ++d)
            if (d->image.width() == 1280)
                return d->image.pixelColor(p);  // the last canvas presented
        return QColor();
    };
    const QPoint frameMiddle(640, 72 + 360);
    const QColor frameColour(150, 120, 90);  // the test camera's frames
    ASSERT_TRUE(waitUntil([&] { return canvasAt(frameMiddle) == frameColour; }));

    // The pointer stays on finish until the result screen is up.
    click(B::Finish);
    ASSERT_TRUE(waitUntil([&] { return workers->ended(); }));
    ASSERT_TRUE(waitUntil(
        [&] { return canvasAt(frameMiddle).isValid() && canvasAt(frameMiddle) != frameColour; }));
    click(B::OnceMore);
    ASSERT_TRUE(waitUntil([&] { return canvasAt(frameMiddle) == frameColour; }));
    // Inside its frame line: the button's green when lit, the canvas grey when not.
    const QRect finish = workers->buttonRect(B::Finish);
    EXPECT_EQ(canvasAt(finish.topLeft() + QPoint(finish.width() - 20, finish.height() / 2)),
              QColor(64, 64, 64));
    click(B::Cancel);
    EXPECT_EQ(exits->size(), 1);
}

TEST_F(WidgetRun, StopAndSaveInAPracticeRunIsHitWhereThePracticeScreenDrawsIt) {
    service.answer("/add_orvel/runtask/start/0/0/", "RUN1");
    start({"Empty Task", "0", "0", "localuser"});
    canvases = std::make_unique<RecordingDisplay>(QSize(800, 600));
    workers->capture().attachWindow(canvases.get());
    const QRect save = workers->buttonRect(B::StopAndSave);
    ASSERT_FALSE(save.isEmpty());
    // The drawn button's box (100, 127, 134) fills the rectangle on the frame.
    const QPoint drawnAt = save.center() + QPoint(0, 72);  // the frame starts 72 rows down
    ASSERT_TRUE(waitUntil([&] {
        const std::vector<RecordingDisplay::Drawing> drawn = canvases->drawings();
        return !drawn.empty() && drawn.back().image.width() == 1280 &&
               drawn.back().image.pixelColor(drawnAt) == QColor(100, 127, 134);
    }));
    dialogs.saveAnswer = QDir(user.path()).filePath("kept");
    click(B::StopAndSave);
    EXPECT_EQ(dialogs.saveCaption, "Save the video as");
    EXPECT_EQ(exits->size(), 1);
    EXPECT_TRUE(workers->capture().isFinished());
    // The copy is the whole recording, written to its end before it was taken.
    cv::VideoCapture kept(QDir(user.path()).filePath("kept.avi").toStdString());
    ASSERT_TRUE(kept.isOpened());
    EXPECT_GT(kept.get(cv::CAP_PROP_FPS), 0.0);
    EXPECT_EQ(kept.get(cv::CAP_PROP_FRAME_HEIGHT), 720 + 80);
    int frames = 0;
    cv::Mat f;
    while (kept.read(f))
        ++frames;
    EXPECT_GT(frames, 0);
    EXPECT_EQ(frames, int(kept.get(cv::CAP_PROP_FRAME_COUNT)));
}

TEST_F(WidgetRun, CancelLeavesAndTheServiceHearsTheRunStop) {
    service.answer("/add_orvel/runtask/stop/7/RUN42/", "OK");
    start();
    ASSERT_TRUE(waitUntil([&] { return script->analysedFrames().size() > 5; }));
    click(B::Cancel);
    EXPECT_EQ(exits->size(), 1);
    widget.reset();  // the destructor stops the threads, as after quit
    EXPECT_TRUE(service.requests().contains("/add_orvel/runtask/stop/7/RUN42/"));
}

TEST_F(WidgetRun, WindowPictureOnceAsAUserSeesIt) {
    start();
    ASSERT_TRUE(waitUntil([&] { return script->analysedFrames().size() > 5; }));
    click(B::Pause);
    ASSERT_TRUE(waitUntil([&] { return workers->capture().isInPause(); }));
    QTest::qWait(50);
    const QImage shown = widget->display()->shown();
    if (const char* dir = std::getenv("ORVEL_PICTURES"))
        shown.save(QString::fromLocal8Bit(dir) + "/client_window_paused.png");
    // The window covers the screen (the canvas lies centred on it).
    EXPECT_EQ(shown.size(), QGuiApplication::primaryScreen()->size());
    click(B::Pause);
}

}  // namespace
