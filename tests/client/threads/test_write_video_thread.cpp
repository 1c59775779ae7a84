/*
 * Records short videos through Write_video_thread into a temporary folder and reads them back to
 * see what reached the disk. A recording goes through three steps in this order: startRecording()
 * with a sample frame and a flag, enqueueFrame() per picture, and stopRecording() with the
 * measured rate. The remaining tests cover calls out of that order, a path that cannot be written
 * and the conditions under which nothing is started.
 */
#include "client/threads/write_video_thread.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>

namespace {

constexpr int kExtraRows = 80;
const cv::Size kFrame(320, 240);

// A recorded frame as the capture thread builds it: grey bands of 40 rows
// above and below the picture.
cv::Mat recordedFrame(int index) {
    cv::Mat out(kFrame.height + kExtraRows, kFrame.width, CV_8UC3, cv::Scalar(64, 64, 64));
    // The index goes into the red channel, so successive frames differ slightly.
    out(cv::Rect(0, 40, kFrame.width, kFrame.height)).setTo(cv::Scalar(40, 160, 40 + index));
    return out;
}

struct Probe {
    // Stays -1 when ffprobe is missing, does not finish or reports no count, which keeps a failed
    // probe apart from a video with zero frames.
    int frames = -1;
    int width = 0;
    int height = 0;
    QString rate;
};

// The stream as ffprobe reads it, independently of OpenCV.
Probe ffprobe(const QString& path) {
    Probe p;
    const QString tool = QStandardPaths::findExecutable("ffprobe");
    if (tool.isEmpty())
        return p;
    QProcess run;
    // With -count_frames the stream is decoded and its frames are counted, so the number does not
    // rest on what the file's header claims. The output format gives plain key=value lines.
    run.start(tool,
              {"-v", "error", "-select_streams", "v:0", "-count_frames", "-show_entries",
               "stream=nb_read_frames,width,height,r_frame_rate", "-of", "default=nw=1", path});
    if (!run.waitForFinished(60000))
        return p;
    for (const QByteArray& line : run.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> kv = line.trimmed().split('=');
        if (kv.size() != 2)
            continue;
        if (kv[0] == "nb_read_frames")
            p.frames = kv[1].toInt();
        else if (kv[0] == "width")
            p.width = kv[1].toInt();
        else if (kv[0] == "height")
            p.height = kv[1].toInt();
        else if (kv[0] == "r_frame_rate")
            p.rate = QString::fromLatin1(kv[1]);
    }
    return p;
}

class VideoWriter : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString path(const char* name = "video_orvel!zeth_client.avi") const {
        return QDir(dir.path()).filePath(name);
    }
    // The rate is known only at the end, so it is passed to stopRecording(). The tests open the
    // file right after this returns, so they rely on the queue having been written by then.
    void record(Write_video_thread& writer, int frames, int rate) {
        writer.startRecording(true, false, false, cv::Mat(kFrame, CV_8UC3, cv::Scalar::all(0)), ok,
                              path());
        for (int i = 0; i < frames; ++i)
            writer.enqueueFrame(recordedFrame(i));
        writer.stopRecording(rate);
    }

    QTemporaryDir dir;
    // Shared with the writer, which clears it when the recording cannot be opened.
    std::atomic<bool> ok{true};
};

TEST_F(VideoWriter, RecordsEveryQueuedFrameWithTheMeasuredRateInTheHeader) {
    Write_video_thread writer(kExtraRows);
    record(writer, 12, 25);
    EXPECT_TRUE(ok);
    EXPECT_TRUE(writer.isDone());
    EXPECT_TRUE(writer.isIdle());

    QFile file(path());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray header = file.read(200);
    EXPECT_EQ(header.left(4), "RIFF");
    // The byte is read as unsigned, since a plain char may be signed and would turn rates above
    // 127 negative.
    EXPECT_EQ(static_cast<unsigned char>(header[int(Write_video_thread::kRateOffset)]), 25);

    cv::VideoCapture back(path().toStdString());
    ASSERT_TRUE(back.isOpened());
    EXPECT_EQ(back.get(cv::CAP_PROP_FRAME_WIDTH), kFrame.width);
    EXPECT_EQ(back.get(cv::CAP_PROP_FRAME_HEIGHT), kFrame.height + kExtraRows);
    EXPECT_DOUBLE_EQ(back.get(cv::CAP_PROP_FPS), 25.0);
    int frames = 0;
    cv::Mat f;
    cv::Mat first;
    while (back.read(f)) {
        if (frames == 0)
            first = f.clone();
        ++frames;
    }
    EXPECT_EQ(frames, 12);
    ASSERT_FALSE(first.empty());
    // Grey band on top, the picture below it (a lossy codec: near enough).
    const cv::Scalar band = cv::mean(first(cv::Rect(0, 0, kFrame.width, 30)));
    const cv::Scalar picture = cv::mean(first(cv::Rect(0, 60, kFrame.width, 200)));
    EXPECT_NEAR(band[1], 64, 12);
    EXPECT_NEAR(picture[1], 160, 12);

    const Probe probe = ffprobe(path());
    // A missing ffprobe fails the test instead of skipping it.
    ASSERT_NE(probe.frames, -1) << "ffprobe is missing or failed";
    EXPECT_EQ(probe.frames, 12);
    EXPECT_EQ(probe.width, kFrame.width);
    EXPECT_EQ(probe.height, kFrame.height + kExtraRows);
    EXPECT_EQ(probe.rate, "25/1");
}

TEST_F(VideoWriter, StoppingAgainOrBeforeAnyStartChangesNothing) {
    Write_video_thread idle(kExtraRows);
    idle.stopRecording(25);
    EXPECT_TRUE(idle.isIdle());
    EXPECT_FALSE(idle.wrote());

    Write_video_thread writer(kExtraRows);
    record(writer, 3, 20);
    const QByteArray before = [&] {
        QFile f(path());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    // The different rate would show in the header if a second stop still wrote to the file;
    // comparing all bytes catches any other change too.
    writer.stopRecording(7);
    // A finished writer starts no second recording either.
    writer.startRecording(true, false, false, cv::Mat(kFrame, CV_8UC3), ok, path("second.avi"));
    QFile f(path());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
    EXPECT_FALSE(QFile::exists(path("second.avi")));
}

TEST_F(VideoWriter, UnwritablePathClearsTheRecordingFlag) {
    Write_video_thread writer(kExtraRows);
    writer.startRecording(true, false, false, cv::Mat(kFrame, CV_8UC3), ok,
                          QDir(dir.path()).filePath("missing/folder/video.avi"));
    // The parent folders do not exist, so opening fails. The caller learns of it through the flag,
    // and the later calls for a frame and the stop must still be accepted.
    EXPECT_FALSE(ok);
    EXPECT_TRUE(writer.isDone());
    writer.enqueueFrame(recordedFrame(0));
    writer.stopRecording(25);
    EXPECT_FALSE(writer.wrote());
}

struct NoStart {
    const char* name;
    bool enabled;
    bool frameEmpty;
    bool videoMode;
};

class VideoWriterNoStart : public VideoWriter, public ::testing::WithParamInterface<NoStart> {};

// Each case has one reason not to record: recording disabled, an empty frame, or a video analysis.
// The flag stays true, unlike after a failed opening, and later frames must not create the file.
TEST_P(VideoWriterNoStart, StartsNothing) {
    const NoStart c = GetParam();
    Write_video_thread writer(kExtraRows);
    writer.startRecording(c.enabled, c.frameEmpty, c.videoMode, cv::Mat(kFrame, CV_8UC3), ok,
                          path());
    EXPECT_TRUE(writer.isIdle());
    EXPECT_TRUE(ok);
    writer.enqueueFrame(recordedFrame(0));
    writer.stopRecording(25);
    EXPECT_FALSE(QFile::exists(path()));
}

INSTANTIATE_TEST_SUITE_P(Cases, VideoWriterNoStart,
                         ::testing::Values(NoStart{"disabled", false, false, false},
                                           NoStart{"emptyFrame", true, true, false},
                                           NoStart{"videoAnalysis", true, false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
