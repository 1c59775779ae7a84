// A live training run fed at 30 frames per second from a rendered camera,
// with recognition, screen composition and recording all on. Reports the
// frames taken, analysed and dropped, and the CPU time per frame of the
// capture, recognition and video-writer threads. Run from build/run/:
//   ORVEL_LIVE_RUN_SECONDS=300 ./orvel_bench --benchmark_filter=LiveRun
#include "client/core/key_value_file.h"
#include "client/threads/capture_source.h"
#include "client/threads/display_sink.h"
#include "client/threads/recog_thread.h"
#include "client/threads/video_thread.h"
#include "scenes/generic_task_scene.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <opencv2/videoio.hpp>

#include <atomic>
#include <chrono>
#include <map>
#include <thread>

#include <unistd.h>

namespace {

// Renders a short clip in advance and feeds it to the capture thread through a fake camera
// backend, while the recognition thread logs to a temporary folder and a stub window receives the
// pictures. CPU time per named thread is sampled from /proc before and after a fixed wait, then
// divided by the frames counted in the log files. The backend and its cameras share one unowned
// frame vector, which must outlive them. The second sample comes before the stop, the line counts
// after it.
const cv::Size kCamera(1280, 720);

// A camera that hands out rendered frames at its own 30 frames per second.
class RenderedCamera : public CaptureSource {
public:
    explicit RenderedCamera(const std::vector<cv::Mat>* frames) : frames_(frames) {
        next_ = std::chrono::steady_clock::now();
    }
    bool isOpened() const override { return open_; }
    bool read(cv::Mat& frame) override {
        // Deadlines advance by a fixed step from the previous deadline, not from the time of the
        // call. After a 100 ms stall the next reads return at once until the schedule is caught
        // up, so a slow reader does not lower the average rate.
        std::this_thread::sleep_until(next_);
        next_ += std::chrono::microseconds(33333);
        // The clone gives the caller its own pixels, so drawing on a frame cannot alter the clip,
        // which is replayed from the start after its last frame. The vector must not be empty,
        // because its size is the divisor.
        frame = (*frames_)[index_++ % frames_->size()].clone();
        return true;
    }
    double get(int property) const override {
        if (property == cv::CAP_PROP_FRAME_WIDTH)
            return kCamera.width;
        if (property == cv::CAP_PROP_FRAME_HEIGHT)
            return kCamera.height;
        return property == cv::CAP_PROP_FPS ? 30.0 : 0.0;
    }
    bool set(int, double) override { return true; }
    void release() override { open_ = false; }

private:
    const std::vector<cv::Mat>* frames_;
    std::chrono::steady_clock::time_point next_;
    size_t index_ = 0;
    bool open_ = true;
};

class RenderedBackend : public CaptureBackend {
public:
    explicit RenderedBackend(const std::vector<cv::Mat>* frames) : frames_(frames) {}
    std::unique_ptr<CaptureSource> openFile(const std::string&) override { return nullptr; }
    std::unique_ptr<CaptureSource> openCamera(int index) override {
        if (index == 0)
            return std::make_unique<RenderedCamera>(frames_);
        // Other indices yield a non-null source that reports itself closed.
        auto none = std::make_unique<RenderedCamera>(frames_);
        none->release();
        return none;
    }

private:
    const std::vector<cv::Mat>* frames_;
};

class CountingDisplay : public DisplaySink {
public:
    void present(const QImage&, const QPoint&) override { ++count; }
    std::atomic<int> count{0};
};

// CPU seconds of this process's threads by name.
std::map<std::string, double> threadCpuSeconds() {
    std::map<std::string, double> out;
    const double tick = static_cast<double>(sysconf(_SC_CLK_TCK));
    for (const QString& tid :
         QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm("/proc/self/task/" + tid + "/comm");
        QFile stat("/proc/self/task/" + tid + "/stat");
        // A thread can end between the directory listing and these opens; it is then left out.
        if (!comm.open(QIODevice::ReadOnly) || !stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray name = comm.readAll().trimmed();
        const QByteArray line = stat.readAll();
        // Fields after the name in parentheses; utime and stime are 14 and 15.
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        // The split starts at field 3, so utime (14) is at index 11 and stime (15) at 12. Cutting
        // after the last parenthesis keeps the space in a name like "video writer" from shifting
        // them. Threads sharing a name are added together.
        if (fields.size() > 13)
            out[name.toStdString()] += (fields[11].toDouble() + fields[12].toDouble()) / tick;
    }
    return out;
}

int linesIn(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? static_cast<int>(file.readAll().count('\n')) : 0;
}

void LiveRun(benchmark::State& state) {
    if (!QCoreApplication::instance()) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "orvel_bench";
        // QGuiApplication keeps referring to argc and argv, so they are static like the
        // application itself.
        static char* argv[] = {name, nullptr};
        static QGuiApplication app(argc, argv);
    }
    // An unset, non-numeric or non-positive value falls back to 20 seconds.
    const int seconds = qEnvironmentVariableIntValue("ORVEL_LIVE_RUN_SECONDS") > 0
                            ? qEnvironmentVariableIntValue("ORVEL_LIVE_RUN_SECONDS")
                            : 20;
    const scenes::GenericTaskScene scene({10, 100000, 100000});
    std::vector<cv::Mat> frames;
    // Drawn before the threads start, so rendering stays out of their CPU figures; 90 frames make
    // a 3 s loop.
    for (int i = 0; i < 90; ++i)
        frames.push_back(scene.frame(i, kCamera, kCamera.width / float(scenes::kFrameWidth)));

    for (auto _ : state) {
        QTemporaryDir dir;
        TaskSettings settings;
        settings.TYPE_TASK = 500;
        settings.CAMERA = "YES";
        settings.OFFLINE = true;
        settings.DRAW_FPS = true;
        settings.TIME_LIMIT = 100000.0f;
        settings.SCREEN_WIDTH = 1920;
        settings.SCREEN_HEIGHT = 1080;
        const KeyValueFile texts(QStringLiteral("texts/en.txt"));

        recogThread recognition;
        recognition.setSettings(settings);
        recognition.setLogFolder(dir.path());
        recognition.setWorkFolder(dir.path());
        Video_thread capture;
        capture.setCaptureBackend(std::make_shared<RenderedBackend>(&frames));
        capture.setupTask(settings, &texts, &texts, {}, QJsonObject(), QJsonArray(), QJsonObject());
        int choice = 0;
        capture.openCapture(&choice);
        capture.setFrameSize(kCamera.width, kCamera.height);
        capture.setRecogThread(&recognition);
        capture.setLogFolder(dir.path());
        capture.setWorkFolder(dir.path());
        CountingDisplay display;
        capture.start();
        capture.attachWindow(&display);

        const auto before = threadCpuSeconds();
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
        // Sampled while the threads still run, since a finished thread disappears from
        // /proc/self/task along with its times.
        const auto after = threadCpuSeconds();
        const int dropped = recognition.droppedFrames();
        capture.requestStop();
        // Both threads must be done before the logs are counted and before the scope ends, where
        // display is destroyed ahead of capture.
        while (!capture.waitStopped() || !recognition.isFinished()) {}

        const int taken = linesIn(QDir(dir.path()).filePath("log_vector.txt"));
        const int analysed = linesIn(QDir(dir.path()).filePath("log_server.txt"));
        // With 3.0 CPU seconds gained over 600 frames this gives 5 ms; an empty or missing log
        // gives 0 instead of a division by zero.
        auto perFrame = [&](const char* name, int n) {
            const double cpu = after.count(name) ? after.at(name) : 0.0;
            const double was = before.count(name) ? before.at(name) : 0.0;
            return n > 0 ? (cpu - was) * 1000.0 / n : 0.0;
        };
        state.counters["frames"] = taken;
        state.counters["analysed"] = analysed;
        state.counters["dropped"] = dropped;
        state.counters["recording_ok"] = capture.recordingOk();
        // The measured stretch is the whole run but its start and end.
        state.counters["capture_cpu_ms_per_frame"] = perFrame("capture", taken);
        // Divided by analysed frames, so dropped ones do not dilute the cost.
        state.counters["recognition_cpu_ms_per_frame"] = perFrame("recognition", analysed);
        state.counters["writer_cpu_ms_per_frame"] = perFrame("video writer", taken);
    }
}

// One iteration is already a full timed run, and real time is used because the benchmark's own
// thread mostly sleeps.
BENCHMARK(LiveRun)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
