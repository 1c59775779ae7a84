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
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>

namespace {

using B = TaskWorkers::Button;

QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A presented picture as blue-green-red pixels.
cv::Mat toBgr(const QImage& image) {
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    const cv::Mat wrapped(rgb.height(), rgb.width(), CV_8UC3, const_cast<uchar*>(rgb.constBits()),
                          size_t(rgb.bytesPerLine()));
    cv::Mat bgr;
    cv::cvtColor(wrapped, bgr, cv::COLOR_RGB2BGR);
    return bgr;
}

// Whether the canvas's band above the frame shows `text` written as the
// information line writes it, at (x, 55) with the given scale, and nothing
// else from x to the text's end.
bool showsInformation(const cv::Mat& canvas, const std::string& text, int x) {
    cv::Mat expected(72, canvas.cols, CV_8UC3, cv::Scalar::all(64));
    cv::putText(expected, text, cv::Point(x, 55), cv::FONT_HERSHEY_SIMPLEX, 0.7,
                cv::Scalar::all(255), 2);
    int baseline = 0;
    const int width = cv::getTextSize(text, cv::FONT_HERSHEY_SIMPLEX, 0.7, 2, &baseline).width;
    const cv::Rect band(x, 0, std::min(width + 4, canvas.cols - x), 72);
    cv::Mat difference;
    cv::absdiff(canvas(band), expected(band), difference);
    return cv::countNonZero(difference.reshape(1)) == 0;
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
    // A click where a screen draws on the frame (frame coordinates).
    void clickInFrame(const QPoint& inFrame) {
        const QPoint at = inFrame + widget->layout().frameOrigin();
        sendMouse(widget.get(), QEvent::MouseMove, at, Qt::NoButton);
        sendMouse(widget.get(), QEvent::MouseButtonPress, at, Qt::LeftButton);
    }
    // The canvases the capture thread presents, kept to be looked at (the
    // offscreen screen is smaller than the canvas).
    void watchCanvases() {
        canvases = std::make_unique<RecordingDisplay>(QGuiApplication::primaryScreen()->size());
        workers->capture().attachWindow(canvases.get());
    }
    cv::Mat lastCanvas() const {
        const std::vector<RecordingDisplay::Drawing> drawn = canvases->drawings();
        for (auto d = drawn.rbegin(); d != drawn.rend(); ++d)
            if (d->image.width() == 1280)
                return toBgr(d->image);
        return cv::Mat();
    }
    // White caption pixels inside `inFrame` on the last canvas.
    int whiteIn(const QRect& inFrame) const {
        const cv::Mat canvas = lastCanvas();
        if (canvas.empty())
            return 0;
        const cv::Rect r(inFrame.x(), inFrame.y() + 72, inFrame.width(), inFrame.height());
        cv::Mat white;
        cv::inRange(canvas(r & cv::Rect(0, 0, canvas.cols, canvas.rows)), cv::Scalar::all(255),
                    cv::Scalar::all(255), white);
        return cv::countNonZero(white);
    }
    bool bannerShown() const {
        for (const RecordingDisplay::Drawing& d : canvases->drawings()) {
            if (d.at != QPoint(0, 0) || d.image.size() != QGuiApplication::primaryScreen()->size())
                continue;
            // The text in the red that is seen as (255, 105, 110).
            const QImage rgb = d.image.convertToFormat(QImage::Format_RGB888);
            for (int y = 100; y < rgb.height(); y += 2)
                for (int x = 0; x < rgb.width(); x += 2)
                    if (rgb.pixelColor(x, y) == QColor(255, 105, 110))
                        return true;
        }
        return false;
    }
    // With ORVEL_PICTURES naming a folder, the last canvas is kept there.
    void keepPicture(const QString& name) const {
        if (const char* dir = std::getenv("ORVEL_PICTURES"))
            cv::imwrite(QDir(QString::fromLocal8Bit(dir)).filePath(name + ".png").toStdString(),
                        lastCanvas());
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

TEST_F(WidgetRun, ResumeDrawnOnThePauseScreenEndsThePauseByItsBoxOrItsCaption) {
    start();
    watchCanvases();
    ASSERT_TRUE(waitUntil([&] { return script->analysedFrames().size() > 5; }));
    const QRect box = workers->buttonRect(B::Resume);
    const QRect caption = workers->captionRect(B::Resume);
    ASSERT_FALSE(box.isEmpty());
    ASSERT_FALSE(caption.isEmpty());
    int pauses = 0;
    for (const QPoint& where : {box.center(), caption.center()}) {
        click(B::Pause);
        ASSERT_TRUE(waitUntil([&] {
            return workers->capture().isInPause() &&
                   workers->shownScreen() == TaskWorkers::Screen::Pause;
        }));
        // The caption is written where its hit area is.
        EXPECT_GT(whiteIn(caption), 20);
        keepPicture("pause_screen");
        clickInFrame(where);
        ++pauses;
        ASSERT_TRUE(waitUntil([&] {
            return !workers->capture().isInPause() &&
                   service.requests().count("/add_orvel/runtask/pauseoff/7/RUN42/") == pauses;
        })) << "click at "
            << where.x() << ", " << where.y();
        EXPECT_FALSE(workers->paused());
        EXPECT_EQ(exits->size(), 0);
    }
    // The run goes on, and the pause position still pauses and resumes.
    const size_t seen = script->analysedFrames().size();
    ASSERT_TRUE(waitUntil([&] { return script->analysedFrames().size() > seen + 3; }));
    click(B::Pause);
    ASSERT_TRUE(waitUntil([&] { return workers->capture().isInPause(); }));
    click(B::Pause);
    ASSERT_TRUE(waitUntil([&] { return !workers->capture().isInPause(); }));
}

// The error screen (a time limit) and the practice screen draw cancel on the
// frame, where only its caption shows.
struct CancelCase {
    const char* name;
    bool practice;
};

class CancelCaption : public WidgetRun, public ::testing::WithParamInterface<CancelCase> {};

TEST_P(CancelCaption, AClickOnTheShownCaptionCancels) {
    const TaskWorkers::Screen screen =
        GetParam().practice ? TaskWorkers::Screen::Practice : TaskWorkers::Screen::Error;
    if (GetParam().practice) {
        service.answer("/add_orvel/runtask/start/0/0/", "RUN1");
        start({"Empty Task", "0", "0", "localuser"});
    } else {
        script->resultFrom(5, resultWithCode(1003));
        start();
    }
    watchCanvases();
    ASSERT_TRUE(waitUntil([&] { return workers->shownScreen() == screen; }));
    const QRect caption = workers->captionRect(B::Cancel);
    ASSERT_FALSE(caption.isEmpty());
    // The caption lies inside the frame; the box below it does not.
    EXPECT_LE(caption.bottom(), 720);
    EXPECT_GE(workers->buttonRect(B::Cancel).y(), 720);
    ASSERT_TRUE(waitUntil([&] { return whiteIn(caption) > 20; }));
    keepPicture(QStringLiteral("%1_screen").arg(GetParam().name));
    clickInFrame(caption.center());
    EXPECT_EQ(exits->size(), 1);
}

INSTANTIATE_TEST_SUITE_P(OnFrame, CancelCaption,
                         ::testing::Values(CancelCase{"error", false},
                                           CancelCase{"practice", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WidgetRun, StopAndSaveCaptionBelowItsBoxStopsAndSaves) {
    service.answer("/add_orvel/runtask/start/0/0/", "RUN1");
    start({"Empty Task", "0", "0", "localuser"});
    watchCanvases();
    ASSERT_TRUE(waitUntil([&] { return workers->shownScreen() == TaskWorkers::Screen::Practice; }));
    const QRect caption = workers->captionRect(B::StopAndSave);
    ASSERT_FALSE(caption.isEmpty());
    EXPECT_GT(caption.y(), workers->buttonRect(B::StopAndSave).bottom());
    ASSERT_TRUE(waitUntil([&] { return whiteIn(caption) > 20; }));
    dialogs.saveAnswer = QDir(user.path()).filePath("kept");
    clickInFrame(caption.center());
    EXPECT_EQ(dialogs.saveCaption, "Save the video as");
    EXPECT_EQ(exits->size(), 1);
    EXPECT_TRUE(workers->capture().isFinished());
    EXPECT_TRUE(QFile::exists(QDir(user.path()).filePath("kept.avi")));
}

TEST_F(WidgetRun, WithoutATimeLimitNoBannerNoErrorScreenAndNoNegativeTarget) {
    // The service gives neither a time limit nor a target time.
    service.answer("/add_orvel/target/7/1/", R"([{"Number_of_points":"100"}])");
    start();
    watchCanvases();
    // The clock runs from the first frame on: 40 frames are well past 0 s.
    ASSERT_TRUE(waitUntil([&] { return script->analysedFrames().size() > 40; }));
    EXPECT_FLOAT_EQ(widget->settings().TIME_LIMIT, 0.0f);
    EXPECT_FALSE(bannerShown());
    EXPECT_EQ(workers->shownScreen(), TaskWorkers::Screen::Running);
    EXPECT_EQ(workers->capture().messageCode(), 0);
    const cv::Mat canvas = lastCanvas();
    ASSERT_FALSE(canvas.empty());
    EXPECT_TRUE(showsInformation(canvas, "TARGET = 0.0", int(0.858 * 1280)));
    keepPicture("no_time_limit");
    click(B::Cancel);
}

// The start-up's calls without any answer (the connection closes unanswered)
// or with the service's answers (a missing one is a 404, still an answer).
struct ServiceCase {
    const char* name;
    bool silent;
    const char* message;
};

class StartUpService : public WidgetRun, public ::testing::WithParamInterface<ServiceCase> {};

TEST_P(StartUpService, TheInformationLineSaysWhetherItAnswered) {
    if (GetParam().silent)
        for (const char* path :
             {"/setup/version", "/add_orvel/runtask/start/7/1/", "/add_orvel/target/7/1/",
              "/add_orvel/stat/7/1/", "/add_orvel/endinfo/7/1/", "/add_orvel/cam/7/"})
            service.closeOn(path);
    start();
    watchCanvases();
    // The run goes on all the same.
    ASSERT_TRUE(waitUntil([&] { return script->analysedFrames().size() > 10; }));
    EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join(';').toStdString();
    const std::string line = std::string("FPS = 0(0); MES = ") + GetParam().message;
    int baseline = 0;
    // It ends before the clock in the middle.
    EXPECT_LT(cv::getTextSize(line, cv::FONT_HERSHEY_SIMPLEX, 0.7, 2, &baseline).width, 640);
    ASSERT_TRUE(waitUntil(
        [&] {
            const cv::Mat canvas = lastCanvas();
            return !canvas.empty() && showsInformation(canvas, line, 0);
        },
        3000));
    const QByteArray log = readAll(widget->logFolder() + "log_client.txt");
    EXPECT_EQ(log.contains("No answer from the service (" + service.baseAddress() +
                           ") to 6 of 6 start-up calls"),
              GetParam().silent)
        << log.toStdString();
    keepPicture(QStringLiteral("service_%1").arg(GetParam().name));
    click(B::Cancel);
}

INSTANTIATE_TEST_SUITE_P(Answers, StartUpService,
                         ::testing::Values(ServiceCase{"silent", true,
                                                       "No answer from the service"},
                                           ServiceCase{"answering", false, "OK"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
