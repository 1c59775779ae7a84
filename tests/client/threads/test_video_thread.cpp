#include "client/core/web_service_client.h"
#include "client/screens/interface_painter.h"
#include "client/threads/recog_thread.h"
#include "client/threads/video_thread.h"
#include "tests/client/threads/thread_test_helpers.h"
#include "tests/support/fake_capture.h"
#include "tests/support/recording_display.h"
#include "tests/support/scripted_engine.h"
#include "tests/support/test_http_service.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <mutex>
#include <opencv2/videoio.hpp>

namespace {

const cv::Size kCamera(1280, 720);
const cv::Size kScreen(1600, 1000);

const char* const kTexts =
    "INTERFACE_CANCEL=Cancel\nINTERFACE_PAUSE=Pause\nINTERFACE_FINISH=Finish\n"
    "INTERFACE_CONTINUE=Continue\nINTERFACE_RESUME=Resume\nINTERFACE_REALSTART=Start\n"
    "INTERFACE_START_TASK=Show the exercise\nSTOP_AND_SAVE=Stop and save\n"
    "PRESS_STOP_AND_SAVE=Press stop and save\nEXIT=Exit\nONCE_MORE=Once more\nERROR=Error\n"
    "TASKABORT=Task aborted\nMESSAGE_ERRORTIMELIMIT=Time is over\nMESSAGE_2OBJECT=Two objects\n";

// Spins the test's event loop (the local service answers from it) until
// `done` holds or a generous bound passes.
bool spinUntil(const std::function<bool()>& done, int boundMs = 30000) {
    return waitFor(
        [&] {
            QCoreApplication::processEvents();
            return done();
        },
        boundMs);
}

// The client's loop at a test's pace.
Video_thread::Pacing fastPacing() {
    // Only the waits of the normal loop are shortened. The pause limit and the banner time keep
    // their defaults, and the tests that depend on them set them on top of this pacing.
    Video_thread::Pacing fast;
    fast.passMs = 2;
    fast.passAllowanceMs = 0.0;
    fast.tenPassesMs = 0;
    fast.pauseStepMs = 2;
    fast.choiceStepMs = 2;
    fast.endScreenMs = 2;
    return fast;
}

class TrainingRun : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(service.listening());
        QDir(dir.path()).mkdir("logs");
        QFile texts(QDir(dir.path()).filePath("en.txt"));
        ASSERT_TRUE(texts.open(QIODevice::WriteOnly));
        texts.write(kTexts);
        // The file has to be closed before KeyValueFile reads it by name, or buffered text might
        // not be on disk yet.
        texts.close();
        langTexts = KeyValueFile(texts.fileName());

        settings.CLIENT_ID = "7";
        settings.CLIENT_NAME = "Trainee";
        settings.TYPE_TASK = 1;
        settings.TIME_LIMIT = 300.0f;
        settings.SCREEN_WIDTH = kScreen.width;
        settings.SCREEN_HEIGHT = kScreen.height;
        settings.CAMERA = "YES";
        // The request goes on with the statistics values, which differ between tests, so the
        // answer is registered for the part of the path before them.
        service.answer("/add_orvel/runtask/put_statistic/7/RUN42/" + QByteArray(), "ok");
        ws.setSettings(&settings);

        video.setPacing(fastPacing());
        // Camera 0 is the default source. Its frame count of -1 gives no length, where the video
        // files in the tests below pass one, such as 30 or 200.
        backend->addCamera(0, [] {
            return std::make_unique<FakeCaptureSource>(
                [](int i) { return numberedFrame(kCamera, i); }, -1, kCamera);
        });
        video.setCaptureBackend(backend);
    }

    // Both threads use members of the fixture, so they must have ended before those are destroyed.
    // This also covers a test that returned early from a failed assertion and never reached
    // stop().
    void TearDown() override {
        video.requestStop();
        script->release();
        EXPECT_TRUE(spinUntil([&] { return video.isFinished() && recognition.isFinished(); }));
    }

    QString logs() const { return QDir(dir.path()).filePath("logs"); }
    QString logFile(const char* name) const { return QDir(logs()).filePath(name); }
    QString trayFile() const { return QDir(dir.path()).filePath("tray.mes"); }

    // The main window's part: settings to both threads, the task, the
    // capture, the frame size, then the start.
    void begin() {
        // Everything up to start() is set from the test's thread while the video thread is not
        // running yet. A failed assertion in here leaves only begin(), not the calling test, which
        // then fails at its next wait.
        recognition.setSettings(settings);
        recognition.setLogFolder(logs());
        recognition.setWorkFolder(dir.path());
        recognition.setTimeTarget(120);
        recognition.setNumberOfPoints(80);
        const std::array<cv::Mat, 3> icons = {cv::Mat(40, 40, CV_8UC3, cv::Scalar(0, 255, 255)),
                                              cv::Mat(40, 40, CV_8UC3, cv::Scalar(255, 0, 255)),
                                              cv::Mat(40, 40, CV_8UC3, cv::Scalar(255, 255, 0))};
        QJsonObject target{{"Timetarget", "120"}, {"Number_of_points", "80"}};
        video.setupTask(settings, &langTexts, &langTexts, icons, target, QJsonArray(),
                        QJsonObject());
        int choice = 0;
        // The capture is opened before start() because the size it reports decides the frame size.
        const cv::Size size = video.openCapture(&choice);
        ASSERT_GT(size.area(), 0);
        // The frame is never smaller than 1280 by 720: a video of 854 by 480 gets 1280 by 720,
        // while a camera of 1920 by 1080 keeps its own size.
        video.setFrameSize(std::max(1280, size.width), std::max(720, size.height));
        video.setRecogThread(&recognition);
        video.setWebServiceClient(&ws);
        video.setRunId("RUN42");
        video.setLogFolder(logs());
        video.setWorkFolder(dir.path());
        video.start();
        // The window is attached after start(), so the loop can already be running when it gets
        // its display.
        video.attachWindow(&display);
    }
    // Counts frames that reached the engine, not frames shown. A run that analyses nothing, such
    // as the practice run, has to be awaited through the display instead.
    bool analysed(size_t n) {
        return spinUntil([&] { return script->analysedFrames().size() >= n; });
    }
    void stop() {
        video.requestStop();
        ASSERT_TRUE(spinUntil([&] { return video.isFinished() && recognition.isFinished(); }));
    }
    // Picks the requests that contain the given part anywhere, in the order in which they arrived.
    QList<QByteArray> serviceCalls(const QByteArray& part) const {
        QList<QByteArray> calls;
        for (const QByteArray& r : service.requests())
            if (r.contains(part))
                calls.push_back(r);
        return calls;
    }
    // The result of reading is ignored: if there is no file yet, the caller gets a default
    // message, and its value_or(-1) then fails the comparison.
    TrayMessage tray() const {
        TrayMessage m;
        readTrayMessageFile(trayFile(), &m);
        return m;
    }

    // Members are destroyed from the bottom up, so the video thread goes first and the display,
    // engine script, service and folder it uses outlive it. The order matters for construction
    // too: the web client needs the service's address and the recognition thread needs the script.
    QTemporaryDir dir;
    TestHttpService service;
    TaskSettings settings;
    WebServiceClient ws{service.baseAddress(), 30000};
    KeyValueFile langTexts;
    std::shared_ptr<EngineScript> script = EngineScript::make();
    recogThread recognition{script->factory()};
    std::shared_ptr<FakeCaptureBackend> backend = std::make_shared<FakeCaptureBackend>();
    RecordingDisplay display{QSize(kScreen.width, kScreen.height)};
    Video_thread video;
};

// The paths of 120 and 360 add up to 480, so the left share is 25 percent and the right share 75.
ServerResult withPaths(int code, short points) {
    ServerResult r = resultWithCode(code);
    r.pathLeft = 120.0f;
    r.pathRight = 360.0f;
    r.points = points;
    r.time = 42.0f;
    return r;
}

TEST_F(TrainingRun, SuccessWithoutPathsFinishesTheTask) {
    script->codeAt(5, 1002);
    begin();
    ASSERT_TRUE(spinUntil([&] { return video.isEnded(); }));
    const TrayMessage m = tray();
    EXPECT_EQ(m.word, "END");
    // A finished task reports 100 here, whereas a run ended by the user reports its message code.
    EXPECT_EQ(m.number.value_or(-1), 100);
    EXPECT_TRUE(m.text.contains("Penalty:")) << m.text.constData();
    EXPECT_TRUE(video.resultSummary().resultValid);
    ASSERT_TRUE(spinUntil([&] { return video.resultImageSaved(); }));
    display.saveScreen(QDir(QCoreApplication::applicationDirPath()).filePath("result_screen.png"));
    // The statistics and the end of the run, then the end of the loop.
    EXPECT_EQ(service.requests(),
              (QList<QByteArray>{"/add_orvel/runtask/put_statistic/7/RUN42/"
                                 "0.000000+0.000000+0.000000+0.000000+0+0.000000+0.000000+"
                                 "0.000000+0.000000+0.000000+0.000000/",
                                 "/add_orvel/runtask/stop/7/RUN42/",
                                 "/add_orvel/runtask/stop/7/RUN42/"}));
    stop();
    EXPECT_TRUE(QFile::exists(logFile("image_orvelzeth_client.jpg")));
}

TEST_F(TrainingRun, FinalFailureWithPathsFinishesWithTheEnginesPoints) {
    // 1004 is not a success code, yet this result still finishes the task: the number is 100 and
    // the statistics are sent.
    script->resultAt(6, withPaths(1004, 17));
    begin();
    ASSERT_TRUE(spinUntil([&] { return video.isEnded(); }));
    EXPECT_EQ(video.resultSummary().points, 17);
    ResultSummary printed;
    // The printer only stores the summary it is handed. It can be set after the run has ended,
    // since nothing is printed before printResults().
    video.setPrinter([&](const ResultSummary& s) { printed = s; });
    video.printResults();
    EXPECT_EQ(printed.points, 17);
    EXPECT_EQ(printed.rightPathShare, 75);
    EXPECT_EQ(video.resultSummary().leftPathShare, 25);
    EXPECT_EQ(tray().number.value_or(-1), 100);
    EXPECT_EQ(serviceCalls("put_statistic").size(), 1);
}

TEST_F(TrainingRun, FailureThatIsNoTimeLimitOnlyChangesTheMessage) {
    script->codeAt(3, 1005);
    begin();
    // The code arrives early, at index 3. Waiting for 40 frames shows that the run goes on and
    // that later frames do not clear the code.
    ASSERT_TRUE(analysed(40));
    EXPECT_EQ(video.messageCode(), 1005);
    EXPECT_FALSE(video.isEnded());
    EXPECT_TRUE(serviceCalls("put_statistic").isEmpty());
    stop();
    // The run ended by the user: "END" with the failure's code, no report.
    EXPECT_EQ(tray().word, "END");
    EXPECT_EQ(tray().number.value_or(-1), 1005);
    EXPECT_TRUE(tray().text.isEmpty());
}

TEST_F(TrainingRun, TimeLimitInALiveRunShowsTheErrorScreenAndTheRunGoesOn) {
    script->codeAt(3, 1003);
    begin();
    ASSERT_TRUE(analysed(30));
    EXPECT_EQ(video.messageCode(), 1003);
    EXPECT_FALSE(video.isEnded());
    // The error screen's ERROR line is red over the frame's middle area.
    const cv::Mat screen = display.screen();
    const QPoint frame = video.layout().frameOrigin();
    const cv::Mat area = screen(cv::Rect(frame.x(), frame.y(), 1280, 720));
    cv::Mat red;
    // The channels are blue, green, red. The bounds take pixels with red of at least 200 and the
    // other two at most 60, so the plain picture colour of 90, 120, 150 is not counted.
    cv::inRange(area, cv::Scalar(0, 0, 200), cv::Scalar(60, 60, 255), red);
    EXPECT_GT(cv::countNonZero(red), 50);
    display.saveScreen(QDir(QCoreApplication::applicationDirPath()).filePath("error_screen.png"));
    stop();
    EXPECT_EQ(tray().number.value_or(-1), 1003);
}

TEST_F(TrainingRun, TimeLimitEndsAVideoAnalysisWithItsCode) {
    backend->addFile("file:/videos/run.avi", [] {
        return std::make_unique<FakeCaptureSource>(
            [](int i) {
                return numberedFrame({854, 480}, i);
            },
            200, cv::Size(854, 480));
    });
    // The same text names the file in the backend, so the run opens the video instead of camera 0.
    // VIDEO_MODE then makes it an analysis.
    settings.CAMERA = "file:/videos/run.avi";
    settings.VIDEO_MODE = true;
    script->codeAt(20, 1003);
    begin();
    // Nobody calls stop() here: in an analysis the time limit ends the thread by itself, long
    // before the 200 frames are used up. In a live run the same code only puts up the error
    // screen.
    ASSERT_TRUE(spinUntil([&] { return video.isFinished(); }));
    EXPECT_TRUE(video.isEnded());
    EXPECT_EQ(tray().word, "END");
    EXPECT_EQ(tray().number.value_or(-1), 1003);
    EXPECT_EQ(display.count(), 1u);  // the background only: no screen in an analysis
    EXPECT_EQ(serviceCalls("stop").size(), 1);
}

// A video analysis that runs out without a result: its progress and its end.
struct ProgressCase {
    int frames;
    int reports;  // "PROCESS" messages while the video runs
    int last;     // the highest value, also the final "END" number
};

class VideoProgress : public TrainingRun, public ::testing::WithParamInterface<ProgressCase> {};

// The value is the percentage of frames taken, sent only when it rises. With 50 frames each one
// adds 2, giving 49 reports from 2 to 98. With 250 frames each adds 0.4, so several share a value
// and 99 reports remain, from 1 to 99. The last frame would make 100, which is not reported.
TEST_P(VideoProgress, RisesByTheShareOfFramesTakenAndStaysBelowAHundred) {
    const ProgressCase c = GetParam();
    backend->addFile("file:/videos/run.avi", [c] {
        return std::make_unique<FakeCaptureSource>(
            [](int i) {
                return numberedFrame({854, 480}, i);
            },
            c.frames, cv::Size(854, 480));
    });
    settings.CAMERA = "file:/videos/run.avi";
    settings.VIDEO_MODE = true;
    std::vector<std::pair<QByteArray, int>> messages;
    std::mutex mutex;
    // The observer may be called from the video thread, so the list is guarded. It also refers to
    // locals of this test, which is why the test waits for the thread to finish before it looks at
    // them.
    video.trayWriter().setObserver([&](const QByteArray& word, int number, const QByteArray&) {
        std::lock_guard<std::mutex> lock(mutex);
        messages.emplace_back(word, number);
    });
    begin();
    ASSERT_TRUE(spinUntil([&] { return video.isFinished(); }));
    std::lock_guard<std::mutex> lock(mutex);
    // One message more than the progress reports: the closing END.
    ASSERT_EQ(int(messages.size()), c.reports + 1);
    int highest = 0;
    for (int i = 0; i < c.reports; ++i) {
        EXPECT_EQ(messages[i].first, "PROCESS");
        EXPECT_GT(messages[i].second, highest);
        highest = messages[i].second;
    }
    EXPECT_EQ(highest, c.last);
    EXPECT_EQ(messages.back(), std::make_pair(QByteArray("END"), c.last));
    EXPECT_EQ(tray().number.value_or(-1), c.last);
}

INSTANTIATE_TEST_SUITE_P(FrameCounts, VideoProgress,
                         ::testing::Values(ProgressCase{250, 99, 99}, ProgressCase{50, 49, 98}),
                         [](const ::testing::TestParamInfo<ProgressCase>& info) {
                             return std::to_string(info.param.frames) + "Frames";
                         });

TEST_F(TrainingRun, AVideoGivenAsTheCameraEndsOnTheResultScreenWithItsRecordingComplete) {
    backend->addFile("file:/videos/camera.avi", [] {
        return std::make_unique<FakeCaptureSource>([](int i) { return numberedFrame(kCamera, i); },
                                                   30, kCamera);
    });
    // VIDEO_MODE stays off, so the file is treated like a live camera. When its 30 frames run out,
    // the run ends on the result screen and not with a bare END as in an analysis.
    settings.CAMERA = "file:/videos/camera.avi";
    begin();
    // The image and the recording are finished separately, so both have to be awaited before
    // either is examined.
    ASSERT_TRUE(spinUntil([&] { return video.resultImageSaved() && video.recordingFinished(); }));
    EXPECT_TRUE(video.isEnded());
    // The result view over the last frame, not the frozen running screen.
    const cv::Mat screen = display.screen();
    const QPoint frame = video.layout().frameOrigin();
    // The middle of the frame is black in the result view. A running screen would show the picture
    // colour there, 90, 120, 150.
    EXPECT_EQ(screen.at<cv::Vec3b>(frame.y() + 360, frame.x() + 640), cv::Vec3b(0, 0, 0));
    stop();
    cv::VideoCapture back(logFile("video_orvel!zeth_client.avi").toStdString());
    ASSERT_TRUE(back.isOpened());
    int frames = 0;
    cv::Mat f;
    while (back.read(f))
        ++frames;
    // Every one of the 30 source frames is recorded once, followed by the fixed number of result
    // screen frames.
    EXPECT_EQ(frames, 30 + Video_thread::kExtraResultFrames);
}

TEST_F(TrainingRun, PracticeRunNeverFinishesByItselfAndWritesNoProgress) {
    settings.EMPTY_TASK = true;
    // This result would finish an ordinary task at once. Offering it from the first index on shows
    // that a practice run does not even ask the engine.
    script->resultFrom(0, withPaths(1002, 90));
    begin();
    ASSERT_TRUE(spinUntil([&] { return display.count() > 60; }));
    EXPECT_FALSE(video.isEnded());
    EXPECT_FALSE(QFile::exists(trayFile()));
    EXPECT_TRUE(script->analysedFrames().empty());
    stop();
    // The raw content is compared: the word and the number on a line each, with no text after
    // them. The file appears only when the run is stopped.
    EXPECT_EQ(contentOf(trayFile()), "END\n0\n");
}

TEST_F(TrainingRun, FinishButtonAfterASuccessFinishesOnce) {
    script->codeAt(5, 1002);
    begin();
    ASSERT_TRUE(spinUntil([&] { return video.isEnded(); }));
    // The finish request goes to both threads, as it would during a run. The results were already
    // sent after the success, so it must not send them a second time.
    video.requestFinish();
    recognition.setFinishMark();
    stop();
    EXPECT_EQ(serviceCalls("put_statistic").size(), 1);
}

TEST_F(TrainingRun, FinishButtonDuringTheRunFinishesWithTheEnginesAnswer) {
    // This answer is held back until the finish mark reaches the engine, so the 66 points can only
    // come from the request to finish.
    script->resultOnFinish(withPaths(1002, 66));
    begin();
    ASSERT_TRUE(analysed(10));
    video.requestFinish();
    recognition.setFinishMark();
    ASSERT_TRUE(spinUntil([&] { return video.isEnded(); }));
    EXPECT_EQ(script->finishRecords(), 1);
    EXPECT_EQ(video.resultSummary().points, 66);
    stop();
    EXPECT_EQ(serviceCalls("put_statistic").size(), 1);
}

TEST_F(TrainingRun, RefusedEndOfPauseEndsTheRunWithTheBox) {
    service.refuse("/add_orvel/runtask/pauseoff/7/RUN42/");
    QStringList boxes;
    QObject::connect(&video, &Video_thread::failure, [&](const QString& t) { boxes << t; });
    begin();
    ASSERT_TRUE(analysed(5));
    video.setPaused(true);
    // The pause must really have begun before it is taken back. Otherwise the loop might never
    // notice it and would send no pauseoff request.
    ASSERT_TRUE(spinUntil([&] { return video.isInPause(); }));
    video.setPaused(false);
    ASSERT_TRUE(spinUntil([&] { return !boxes.isEmpty() && video.isEnded(); }));
    EXPECT_EQ(boxes, QStringList{"No connection to the server..."});
    // The refused request is not repeated, and the run still reports its stop once.
    EXPECT_EQ(serviceCalls("pauseoff").size(), 1);
    EXPECT_EQ(serviceCalls("stop").size(), 1);
}

TEST_F(TrainingRun, PauseLongerThanItsLimitEndsTheRun) {
    Video_thread::Pacing pacing = fastPacing();
    // The test never ends the pause itself, so the 20 milliseconds must run out and end the run.
    // The pause is still reported as over to the service, exactly once.
    pacing.pauseLimitMs = 20;
    video.setPacing(pacing);
    service.answer("/add_orvel/runtask/pauseoff/7/RUN42/", "ok");
    begin();
    ASSERT_TRUE(analysed(3));
    video.setPaused(true);
    ASSERT_TRUE(spinUntil([&] { return video.isFinished(); }));
    EXPECT_EQ(serviceCalls("pauseoff").size(), 1);
}

TEST_F(TrainingRun, ARunWithoutTheFrameCountersStillRecordsAPlayableRate) {
    script->codeAt(8, 1002);
    begin();
    ASSERT_TRUE(spinUntil([&] { return video.recordingFinished(); }));
    stop();
    const QString avi = logFile("video_orvel!zeth_client.avi");
    const QByteArray header = contentOf(avi).left(200);
    ASSERT_GT(header.size(), 132);
    // In the header of an AVI file with a single video stream the rate starts at byte 132. A zero
    // there would leave players without a usable rate.
    EXPECT_NE(header[132], 0);
    cv::VideoCapture back(avi.toStdString());
    ASSERT_TRUE(back.isOpened());
    // The recording is 80 rows higher than the picture of 720.
    EXPECT_EQ(back.get(cv::CAP_PROP_FRAME_HEIGHT), 720 + 80);
    int frames = 0;
    cv::Mat f;
    while (back.read(f))
        ++frames;
    // Each pass before the finishing one records its frame; the result
    // screen adds 75.
    const QByteArray vector = contentOf(logFile("log_vector.txt"));
    EXPECT_TRUE(vector.startsWith("0 : "));
    // The log has one line per pass, including the finishing pass, which records no frame of its
    // own; hence the minus one. Nine lines, for example, would mean 8 + 75 = 83 frames.
    EXPECT_EQ(frames, vector.count('\n') - 1 + Video_thread::kExtraResultFrames);
}

TEST_F(TrainingRun, ButtonsLieOnTheScreenWhereTheirHitAreasAre) {
    begin();
    ASSERT_TRUE(analysed(20));
    const cv::Mat screen = display.screen();
    display.saveScreen(QDir(QCoreApplication::applicationDirPath()).filePath("running_screen.png"));
    const QPoint canvas = video.layout().canvasOrigin();
    // The canvas of 1280 by 936 is centred on the screen of 1600 by 1000, so its corner lies at
    // 160, 32. The frame starts 72 rows lower, at 160, 104.
    EXPECT_EQ(canvas, QPoint(kScreen.width / 2 - 640, kScreen.height / 2 - 936 / 2));
    EXPECT_EQ(video.layout().frameOrigin(), canvas + QPoint(0, 72));
    // Frame pixels where the frame is said to be.
    const QPoint frame = video.layout().frameOrigin();
    // at() takes the row first, so y comes before x.
    const cv::Vec3b inFrame = screen.at<cv::Vec3b>(frame.y() + 360, frame.x() + 640);
    EXPECT_EQ(inFrame, cv::Vec3b(90, 120, 150));
    // The pause bitmap's grey fill inside its hit area, its colour on its frame line.
    const QRect pause = video.buttonRect(9);
    ASSERT_GT(pause.width(), 0);
    // Button rectangles are relative to the canvas, so its origin is added to get screen
    // positions.
    const cv::Point centre(canvas.x() + pause.center().x(), canvas.y() + pause.center().y());
    const cv::Vec3b border = screen.at<cv::Vec3b>(canvas.y() + pause.y() + 2, centre.x);
    EXPECT_EQ(border, cv::Vec3b(138, 244, 255));  // light yellow, blue-green-red
}

TEST_F(TrainingRun, ShownTimePastTheLimitPutsUpTheTimeIsOutBannerAndTheRunGoesOn) {
    // The limit is so small that the shown time passes it almost at once.
    settings.TIME_LIMIT = 0.001f;
    Video_thread::Pacing pacing = fastPacing();
    pacing.bannerMs = 3600000;  // up for the whole test
    video.setPacing(pacing);
    begin();
    // Looks for a drawing that covers the whole screen from its corner and has the banner's text
    // colour. Only every second pixel of the rows from 100 to 599 is tested, to keep the repeated
    // search short.
    auto banner = [&] {
        for (const RecordingDisplay::Drawing& d : display.drawings()) {
            if (d.at != QPoint(0, 0) || d.image.size() != QSize(kScreen.width, kScreen.height))
                continue;
            // The text in the red that is seen as (255, 105, 110).
            const QImage rgb = d.image.convertToFormat(QImage::Format_RGB888);
            for (int y = 100; y < 600; y += 2)
                for (int x = 0; x < rgb.width(); x += 2)
                    if (rgb.pixelColor(x, y) == QColor(255, 105, 110))
                        return true;
        }
        return false;
    };
    ASSERT_TRUE(spinUntil(banner));
    ASSERT_TRUE(analysed(30));
    EXPECT_FALSE(video.isEnded());
    // The banner depends on the time shown, not on the engine, so no message code is set.
    EXPECT_EQ(video.messageCode(), 0);
    // Frames go on being shown over the banner's place: the text stays in sight.
    const cv::Mat screen = display.screen();
    cv::Mat red;
    // Both bounds are the same, so only the exact colour counts. It is the banner's 255, 105, 110
    // in OpenCV's order of blue, green, red.
    cv::inRange(screen, cv::Scalar(110, 105, 255), cv::Scalar(110, 105, 255), red);
    EXPECT_GT(cv::countNonZero(red), 100);
    display.saveScreen(QDir(QCoreApplication::applicationDirPath()).filePath("time_is_out.png"));
}

TEST_F(TrainingRun, CameraNamedByTheServiceIsUsedWithoutAChoiceScreen) {
    backend->addCamera(1, [] {
        return std::make_unique<FakeCaptureSource>(
            [](int i) {
                return numberedFrame({1920, 1080}, i);
            },
            -1, cv::Size(1920, 1080));
    });
    // The service counts cameras from 1 and the backend from 0, so number 2 is the camera added
    // above as 1.
    settings.CAM_NUMBER = 2;
    begin();
    ASSERT_TRUE(analysed(5));
    EXPECT_FALSE(video.cameraChoiceRects(nullptr, nullptr));
    EXPECT_EQ(serviceCalls("/add_orvel/cam/"), QList<QByteArray>{"/add_orvel/cam/7/2/"});
    // The wider second camera gives the frames, at the announced size.
    const QPoint frame = video.layout().frameOrigin();
    EXPECT_EQ(display.screen().at<cv::Vec3b>(frame.y() + 500, frame.x() + 900),
              cv::Vec3b(90, 120, 150));
}

TEST_F(TrainingRun, TheUsersPickOfTwoCamerasEndsTheChoiceScreen) {
    backend->addCamera(1, [] {
        return std::make_unique<FakeCaptureSource>(
            [](int i) {
                return numberedFrame({1280, 720}, i);
            },
            -1, cv::Size(1280, 720));
    });
    begin();
    QRect first, second;
    // Up, with both previews drawn.
    ASSERT_TRUE(
        spinUntil([&] { return video.cameraChoiceRects(&first, &second) && !second.isEmpty(); }));
    // Both previews a quarter of the frame wide, side by side.
    EXPECT_EQ(first, QRect(160, 360 - 90, 320, 180));
    EXPECT_EQ(second, QRect(800, 360 - 90, 320, 180));
    EXPECT_TRUE(script->analysedFrames().empty());
    // The pick is an index from 0, while the service is told the number counted from 1: 1 here
    // becomes 2 in the request.
    video.selectCamera(1);
    ASSERT_TRUE(analysed(3));
    EXPECT_FALSE(video.cameraChoiceRects(nullptr, nullptr));
    EXPECT_EQ(serviceCalls("/add_orvel/cam/"), QList<QByteArray>{"/add_orvel/cam/7/2/"});
}

}  // namespace
