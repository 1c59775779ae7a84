/*
 * Checks how CaptureSources opens a video file or cameras and hands out frames, using real encoded
 * videos as well as fake backends. Reading a file follows the order openCapture, then grabFrame
 * and frameAvailable in turn until the latter says the source is over. A fake backend has to be
 * set before openCapture, which takes its sources from it. One test adds a running recogThread,
 * since the end of a video also depends on what recognition still has to do.
 */
#include "client/threads/capture_sources.h"
#include "client/threads/recog_thread.h"
#include "tests/client/threads/thread_test_helpers.h"
#include "tests/support/fake_capture.h"
#include "tests/support/scripted_engine.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <opencv2/videoio.hpp>

namespace {

const cv::Scalar kTop(0, 0, 200);
const cv::Scalar kMiddle(0, 200, 0);
const cv::Scalar kBottom(200, 0, 0);

// A frame whose 40-row bands differ from the picture between them.
cv::Mat bandedFrame(cv::Size size) {
    // The bands are painted over a middle-coloured frame, so a picture needs more than 80 rows for
    // any middle to remain: 240 rows leave 160, from row 40 to row 199.
    cv::Mat frame(size, CV_8UC3, kMiddle);
    frame(cv::Rect(0, 0, size.width, 40)).setTo(kTop);
    frame(cv::Rect(0, size.height - 40, size.width, 40)).setTo(kBottom);
    return frame;
}

// A lossless video, so colours come back exactly.
bool renderVideo(const QString& path, cv::Size size, int frames, double fps,
                 int fourcc = cv::VideoWriter::fourcc('F', 'F', 'V', '1')) {
    cv::VideoWriter out(path.toStdString(), cv::CAP_FFMPEG, fourcc, fps, size, true);
    if (!out.isOpened())
        return false;
    for (int i = 0; i < frames; ++i)
        out.write(bandedFrame(size));
    // The writer's destructor completes the file on return, so it can be opened for reading
    // straight after the call.
    return true;
}

// Takes the difference per channel and views it as a single-channel matrix, because countNonZero
// accepts no other; one pixel off in one channel is enough for false.
bool allOf(const cv::Mat& image, const cv::Scalar& colour) {
    cv::Mat diff;
    cv::absdiff(image, colour, diff);
    return cv::countNonZero(diff.reshape(1)) == 0;
}

class Capture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        sources.setLogFolder(dir.path());
        sources.setWorkFolder(dir.path());
    }
    QString file(const QString& name) const { return QDir(dir.path()).filePath(name); }
    QList<QByteArray> trace() const { return linesOf(file("log_client.txt")); }

    // Reads the source to its end as the capture loop does; the frames seen.
    std::vector<cv::Mat> readAll(recogThread* recognition = nullptr, int bound = 2000) {
        std::vector<cv::Mat> frames;
        int empty = 0;
        cv::Mat frame;
        // The bound keeps a source that never ends from hanging the test; rounds without a usable
        // frame count towards it too.
        for (int i = 0; i < bound; ++i) {
            if (!sources.grabFrame(frame, empty))
                continue;
            if (!sources.frameAvailable(frame, recognition))
                break;
            // The Mat copied here shares its pixels with frame, so the collected pictures stay
            // distinct only if grabFrame does not write into the old buffer.
            if (!frame.empty())
                frames.push_back(frame);
        }
        return frames;
    }

    // Declared before sources and so destroyed after it, which keeps the folder in place while
    // sources is torn down.
    QTemporaryDir dir;
    TaskSettings settings;
    CaptureSources sources;
};

// reported is the size openCapture returns, and bandsCut tells whether the frames lose their
// bands. They are separate because a gray-line run reports 320 x 240 yet delivers 320 x 160.
struct FileCase {
    const char* name;
    const char* fileName;
    bool grayLine;
    cv::Size reported;
    bool bandsCut;
};

class CaptureFile : public Capture, public ::testing::WithParamInterface<FileCase> {};

TEST_P(CaptureFile, OpensWithThePrefixAndCutsTheBandsWhereAsked) {
    const FileCase c = GetParam();
    const cv::Size size(320, 240);
    ASSERT_TRUE(renderVideo(file(c.fileName), size, 10, 25.0));
    settings.CAMERA = "file:" + QFile::encodeName(file(c.fileName));
    settings.GRAY_LINE = c.grayLine;
    settings.VIDEO_MODE = true;
    int choice = 0;
    EXPECT_EQ(sources.openCapture(settings, &choice), c.reported);
    EXPECT_EQ(choice, 1);
    EXPECT_EQ(sources.frameCount(), 10);
    EXPECT_EQ(sources.videoRate(), 25);
    EXPECT_FALSE(sources.liveCamera());

    const std::vector<cv::Mat> frames = readAll();
    ASSERT_EQ(frames.size(), 10u);
    for (const cv::Mat& f : frames) {
        if (c.bandsCut) {
            // 240 rows less 40 at the top and 40 at the bottom leave 160, and only the middle
            // colour may remain, so a cut shifted by a row would fail.
            EXPECT_EQ(f.size(), cv::Size(320, 160));
            EXPECT_TRUE(allOf(f, kMiddle));
        } else {
            EXPECT_EQ(f.size(), size);
            EXPECT_TRUE(allOf(f.row(0), kTop));
            EXPECT_TRUE(allOf(f.row(239), kBottom));
        }
    }
    // Each frame is a picture of its own.
    EXPECT_NE(frames[0].data, frames[1].data);
    EXPECT_EQ(trace(),
              (QList<QByteArray>{"if (Opt.CAMERA[0] == 'f' && Opt.CAMERA[4] == ':')",
                                 "capture = new cv::VideoCapture(Opt.CAMERA);",
                                 "if (Opt.CAMERA[strlen(Opt.CAMERA) - 16] == '!') NEWVIDEO = true; "
                                 "else NEWVIDEO = false;",
                                 "if ( !capture )"}));
}

// In ownRecording the '!' is the 16th character from the end, as "!zeth_client.avi" is 16 long,
// which matches the position in the logged condition. Such a file is reported as 320 x 160 at
// once, while plain.avi with the gray line on keeps its reported height and only the frames are
// cut.
INSTANTIATE_TEST_SUITE_P(
    Files, CaptureFile,
    ::testing::Values(FileCase{"plain", "plain.avi", false, {320, 240}, false},
                      FileCase{
                          "ownRecording", "video_orvel!zeth_client.avi", false, {320, 160}, true},
                      FileCase{"grayLine", "plain.avi", true, {320, 240}, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Capture, FileThatCannotBeOpenedGivesNoSize) {
    QFile text(file("notes.avi"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a video\n");
    text.close();
    for (const QString& name : {file("missing.avi"), file("notes.avi")}) {
        settings.CAMERA = "file:" + QFile::encodeName(name);
        int choice = 0;
        EXPECT_EQ(sources.openCapture(settings, &choice), cv::Size(0, 0));
        EXPECT_FALSE(sources.isOpened());
        int empty = 0;
        cv::Mat frame;
        // A source that is not open gives true with an empty frame, so a loop like readAll goes on
        // to frameAvailable; false, as for empty camera pictures, would make it retry.
        EXPECT_TRUE(sources.grabFrame(frame, empty));
        EXPECT_TRUE(frame.empty());
    }
}

TEST_F(Capture, DamagedVideosEndTheCaptureWithoutACrash) {
    std::vector<QString> damaged;
    const QString shipped = "/usr/share/doc/opencv-doc/examples/data/Megamind_bugy.avi";
    if (QFile::exists(shipped))
        damaged.push_back(shipped);
    // A recording cut off in the middle of a frame.
    ASSERT_TRUE(renderVideo(file("whole.avi"), {320, 240}, 30, 30.0,
                            cv::VideoWriter::fourcc('M', 'J', 'P', 'G')));
    QFile whole(file("whole.avi"));
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    QFile cut(file("cut.avi"));
    ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
    // Keeps the first 60 percent of the bytes, multiplying before dividing: 100,001 bytes give
    // 60,000.
    cut.write(whole.read(whole.size() * 6 / 10));
    cut.close();
    damaged.push_back(file("cut.avi"));

    for (const QString& name : damaged) {
        settings.CAMERA = "file:" + QFile::encodeName(name);
        settings.VIDEO_MODE = true;
        int choice = 0;
        if (sources.openCapture(settings, &choice).area() == 0)
            continue;
        const std::vector<cv::Mat> frames = readAll(nullptr, 5000);
        // A closed source shows that reading ended by itself and not because the 5000 rounds were
        // used up.
        EXPECT_FALSE(sources.isOpened()) << name.toStdString();
        for (const cv::Mat& f : frames)
            EXPECT_EQ(f.type(), CV_8UC3);
    }
}

// The fake numbers its frames by index and throws on read 3 of 10. Reads 0, 1 and 2 therefore
// deliver, the last picture carries number 2, and the exception closes the source instead of
// reaching the test.
TEST_F(Capture, ReadThatThrowsEndsTheCaptureAsItsEndWouldAndIsLogged) {
    auto backend = std::make_shared<FakeCaptureBackend>();
    backend->addFile("file:/videos/broken.avi", [] {
        auto source = std::make_unique<FakeCaptureSource>(
            [](int i) {
                return numberedFrame({854, 480}, i);
            },
            10, cv::Size(854, 480));
        source->throwAt(3, "_step >= minstep");
        return source;
    });
    sources.setBackend(backend);
    settings.CAMERA = "file:/videos/broken.avi";
    settings.VIDEO_MODE = true;
    int choice = 0;
    ASSERT_EQ(sources.openCapture(settings, &choice), cv::Size(854, 480));
    const std::vector<cv::Mat> frames = readAll();
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frameNumberOf(frames[2]), 2);
    EXPECT_FALSE(sources.isOpened());
    QFile error(file("error.txt"));
    ASSERT_TRUE(error.open(QIODevice::ReadOnly));
    const QByteArray text = error.readAll();
    EXPECT_TRUE(text.startsWith("capture stream\n"));
    EXPECT_TRUE(text.contains("_step >= minstep"));
    EXPECT_TRUE(trace().last().startsWith("capture read failed: ")) << trace().last().constData();
}

// Takes the end of a video through three states: analysis still running, analysis done with an
// event untaken, and nothing left. frameAvailable has to stay true in the first two, as otherwise
// the capture side would leave before receiving the last event.
TEST_F(Capture, VideoGoesOnAfterItsEndUntilRecognitionHasDoneEverything) {
    auto script = EngineScript::make();
    recogThread recognition(script->factory());
    TaskSettings recognitionSettings;
    recognitionSettings.TYPE_TASK = 1;
    recognition.setSettings(recognitionSettings);
    recognition.setLogFolder(dir.path());
    recognition.setWorkFolder(dir.path());
    ASSERT_TRUE(recognition.start());
    script->codeAt(1, 1002);
    // Holding the engine before the first push guarantees that frame 0 is still in it when the
    // two-frame video runs out.
    script->hold();

    auto backend = std::make_shared<FakeCaptureBackend>();
    backend->addFile("file:/v.avi", [] {
        return std::make_unique<FakeCaptureSource>(
            [](int i) {
                return numberedFrame({640, 480}, i);
            },
            2, cv::Size(640, 480));
    });
    sources.setBackend(backend);
    settings.CAMERA = "file:/v.avi";
    settings.VIDEO_MODE = true;
    int choice = 0;
    sources.openCapture(settings, &choice);
    int empty = 0;
    cv::Mat frame;
    ServerResult result{};
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(sources.grabFrame(frame, empty));
        ASSERT_TRUE(sources.frameAvailable(frame, &recognition));
        recognition.pushFrame(frame, i, i / 30.0f, result);
    }
    ASSERT_TRUE(script->waitUntilHeld());
    // The video has ended, but frame 0 is being analysed and frame 1 waits.
    ASSERT_TRUE(sources.grabFrame(frame, empty));
    EXPECT_TRUE(frame.empty());
    EXPECT_TRUE(sources.frameAvailable(frame, &recognition));
    script->release();
    ASSERT_TRUE(waitFor([&] { return !recognition.analysisPending(); }));
    // The last frame's event still waits for the capture side.
    EXPECT_TRUE(sources.frameAvailable(frame, &recognition));
    // This push hands the waiting event of frame 1 to result, which started out zeroed, so 1002
    // can only come from the event queue.
    recognition.pushFrame(frame, 2, 0.0f, result);
    EXPECT_EQ(result.eventCode, 1002);
    ASSERT_TRUE(waitFor([&] { return !recognition.analysisPending(); }));
    EXPECT_FALSE(sources.frameAvailable(frame, &recognition));
    // recognition is a local object, so its thread is brought to an end before the scope closes.
    recognition.requestStop();
    ASSERT_TRUE(waitFor([&] { return recognition.isFinished(); }));
}

// The offers are the sizes a fake camera grants on request; with an empty list it stays at its
// first size, as the 1920 x 1080 cameras below do.
struct CameraCase {
    const char* name;
    cv::Size first;  // size before any request; 0 x 0 for no camera
    std::vector<cv::Size> firstOffers;
    cv::Size second;  // 0 x 0 for none
    std::vector<cv::Size> secondOffers;
    bool chosenBefore;
    cv::Size expected;
    int choice;
};

class CaptureCameras : public Capture, public ::testing::WithParamInterface<CameraCase> {};

std::shared_ptr<FakeCaptureBackend> camerasOf(const CameraCase& c) {
    auto backend = std::make_shared<FakeCaptureBackend>();
    auto add = [&](int index, cv::Size size, std::vector<cv::Size> offers) {
        // An empty size registers nothing, so opening that index finds no camera.
        if (size.area() == 0)
            return;
        // The factory runs later, after add has returned, so it copies size and offers; references
        // to them would dangle.
        backend->addCamera(index, [=] {
            auto camera = std::make_unique<FakeCaptureSource>(
                [=](int i) { return numberedFrame(size, i); }, -1, size);
            camera->offerSizes(offers);
            return camera;
        });
    };
    add(0, c.first, c.firstOffers);
    add(1, c.second, c.secondOffers);
    return backend;
}

TEST_P(CaptureCameras, AsksForTheSizesAndAnnouncesTheWiderPicture) {
    const CameraCase c = GetParam();
    sources.setBackend(camerasOf(c));
    // A camera selected before opening leaves choice at 1 although two are present, but the wider
    // size is still the one returned.
    if (c.chosenBefore)
        sources.selectCamera(0);
    settings.CAMERA = "YES";
    int choice = 0;
    EXPECT_EQ(sources.openCapture(settings, &choice), c.expected);
    EXPECT_EQ(choice, c.choice);
    EXPECT_EQ(sources.frameCount(), 300);
    EXPECT_EQ(sources.sourceMarker(), -1);
}

const std::vector<cv::Size> kHd{{1280, 720}};
const std::vector<cv::Size> kHdAndVga{{1280, 720}, {640, 480}};

// oneHd starts at 640 x 480 and is raised to 1280 x 720. secondShorter ties at 1280 wide, and the
// lower height, 600 against 720, makes the second win. In secondFallsBack the second camera grants
// 1280 x 1024, is set to 640 x 480 and so loses to 1280 x 720; choice is still 2, because it tells
// that two cameras were found, not which one is wider.
INSTANTIATE_TEST_SUITE_P(
    Cameras, CaptureCameras,
    ::testing::Values(
        CameraCase{"none", {0, 0}, {}, {0, 0}, {}, false, {0, 0}, 1},
        CameraCase{"oneHd", {640, 480}, kHd, {0, 0}, {}, false, {1280, 720}, 1},
        // Takes 1280 wide but not 720 high: asked for 640 x 480 instead.
        CameraCase{"oneFallsBackToVga",
                   {1280, 1024},
                   {{1280, 1024}, {640, 480}},
                   {0, 0},
                   {},
                   false,
                   {640, 480},
                   1},
        CameraCase{"secondWider", {640, 480}, kHd, {1920, 1080}, {}, false, {1920, 1080}, 2},
        CameraCase{"secondShorter", {1280, 720}, kHd, {1280, 600}, {}, false, {1280, 600}, 2},
        CameraCase{"secondFallsBack",
                   {640, 480},
                   kHd,
                   {1280, 1024},
                   {{1280, 1024}, {640, 480}},
                   false,
                   {1280, 720},
                   2},
        CameraCase{"pickedBefore", {640, 480}, kHd, {1920, 1080}, {}, true, {1920, 1080}, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Capture, TwoCamerasTraceEveryStep) {
    CameraCase c{"", {640, 480}, kHd, {1280, 1024}, kHdAndVga, false, {}, 0};
    sources.setBackend(camerasOf(c));
    settings.CAMERA = "YES";
    int choice = 0;
    sources.openCapture(settings, &choice);
    EXPECT_EQ(
        trace(),
        (QList<QByteArray>{
            "if (Opt.CAMERA[0] == 'f' && Opt.CAMERA[4] == ':')",
            "capture = new cv::VideoCapture(0);", "capture->set( CV_CAP_PROP_FRAME_WIDTH, 1280);",
            "if ( capture->isOpened() )", "int x1 = (int)capture->get( CV_CAP_PROP_FRAME_WIDTH );",
            "capture2 = new cv::VideoCapture(1);", "if ( capture2->isOpened() )",
            "capture2->set( CV_CAP_PROP_FRAME_WIDTH, 1280);",
            "int x1 = (int)capture->get(CV_CAP_PROP_FRAME_WIDTH);", "if ( y2 != 720 && x2 == 1280)",
            "if ( x2 > x1 || ( x2 == x1 && y2 < y1 ))", "if ( !capture )"}));
}

TEST_F(Capture, CameraFramesAreShownAtTheAnnouncedSize) {
    // A 640 x 480 camera is shown and analysed as 1280 x 720.
    CameraCase vga{"", {640, 480}, {{640, 480}}, {0, 0}, {}, false, {}, 0};
    sources.setBackend(camerasOf(vga));
    int choice = 0;
    settings.CAMERA = "YES";
    ASSERT_EQ(sources.openCapture(settings, &choice), cv::Size(640, 480));
    // openCapture returns what the camera grants, but from here on grabFrame scales to the
    // announced size.
    sources.setAnnouncedSize({1280, 720});
    int empty = 0;
    cv::Mat frame;
    ASSERT_TRUE(sources.grabFrame(frame, empty));
    EXPECT_EQ(frame.size(), cv::Size(1280, 720));

    // Of two cameras the wider one is announced; picking the other still
    // gives frames of the announced size.
    CameraCase two{"", {640, 480}, kHd, {1920, 1080}, {}, false, {}, 0};
    sources.setBackend(camerasOf(two));
    ASSERT_EQ(sources.openCapture(settings, &choice), cv::Size(1920, 1080));
    sources.setAnnouncedSize({1920, 1080});
    sources.selectCamera(0);
    sources.useSelectedCamera();
    EXPECT_FALSE(sources.hasSecondCamera());
    ASSERT_TRUE(sources.grabFrame(frame, empty));
    // The camera kept delivers 1280 x 720, so this frame has been enlarged to 1920 x 1080.
    EXPECT_EQ(frame.size(), cv::Size(1920, 1080));
}

TEST_F(Capture, EmptyCameraFramesAreCounted) {
    auto backend = std::make_shared<FakeCaptureBackend>();
    backend->addCamera(0, [] {
        auto camera = std::make_unique<FakeCaptureSource>(
            [](int i) {
                return numberedFrame({1280, 720}, i);
            },
            -1, cv::Size(1280, 720));
        // Reads 0 and 1 give pictures, and from read 2 on they are empty.
        camera->emptyFrom(2);
        return camera;
    });
    sources.setBackend(backend);
    settings.CAMERA = "YES";
    int choice = 0;
    sources.openCapture(settings, &choice);
    int empty = 0;
    cv::Mat frame;
    EXPECT_TRUE(sources.grabFrame(frame, empty));
    EXPECT_TRUE(sources.grabFrame(frame, empty));
    EXPECT_EQ(frameNumberOf(frame), 1);
    // Each empty picture adds one to the caller's counter and leaves frame untouched, so picture 1
    // stays available to show.
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(sources.grabFrame(frame, empty));
    EXPECT_EQ(empty, 3);
    EXPECT_EQ(frameNumberOf(frame), 1);
}

TEST_F(Capture, SecondCameraPickedReplacesTheFirst) {
    CameraCase two{"", {1280, 720}, kHd, {1920, 1080}, {}, false, {}, 0};
    sources.setBackend(camerasOf(two));
    settings.CAMERA = "YES";
    int choice = 0;
    sources.openCapture(settings, &choice);
    cv::Mat a, b;
    ASSERT_TRUE(sources.readPreviews(a, b));
    EXPECT_EQ(a.size(), cv::Size(1280, 720));
    EXPECT_EQ(b.size(), cv::Size(1920, 1080));
    // The argument is a zero-based index: 1 is the second camera, whose 1920 x 1080 frames
    // grabFrame gives after useSelectedCamera.
    sources.selectCamera(1);
    EXPECT_TRUE(sources.chosen);
    EXPECT_EQ(sources.choosing, 0);
    sources.useSelectedCamera();
    int empty = 0;
    cv::Mat frame;
    ASSERT_TRUE(sources.grabFrame(frame, empty));
    EXPECT_EQ(frame.size(), cv::Size(1920, 1080));
    EXPECT_FALSE(sources.hasSecondCamera());
}

}  // namespace
