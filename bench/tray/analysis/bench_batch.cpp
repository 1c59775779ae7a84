// Throughput of the tray's batch analysis: frames per second of 1, 2, 4 and 8
// workers on the same rendered cutting videos, and of decoding those videos
// alone. Run on an otherwise idle machine, with at least 8 free cores. The
// benchmark's argument picks the videos: 0 short ones at the analysed size
// (854 x 480, 300 frames), 1 one-minute ones at the camera's size
// (1280 x 720, 1800 frames), as the client records a training run.
#include "recognition/recognizer.h"
#include "scenes/circle_scene.h"
#include "scoring/recog_server.h"
#include "tray/analysis/batch_listing.h"
#include "tray/analysis/recog_thread.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>

#include <algorithm>
#include <iterator>
#include <memory>
#include <vector>

#include <sys/resource.h>

namespace {

constexpr int kVideos = 8;

struct VideoKind {
    cv::Size size;  // empty: the scene's own size
    int frames;     // calibration, then the instrument in view
};
const VideoKind kKinds[] = {{cv::Size(), 300}, {cv::Size(1280, 720), 1800}};

// CPU seconds of the whole process (every thread) so far: on a busy machine
// the CPU time per frame still tells whether the workers get in each other's
// way, where the wall-clock rate only tells how many cores were free.
double processCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// As the batch window runs its workers: one core each.
struct SingleThreaded {
    SingleThreaded() : before(cv::getNumThreads()) { cv::setNumThreads(1); }
    ~SingleThreaded() { cv::setNumThreads(before); }
    int before;
};

void reportCpuPerFrame(benchmark::State& state, double cpuSeconds, long long frames) {
    state.counters["cpu ms/frame"] = frames > 0 ? 1000.0 * cpuSeconds / frames : 0.0;
}

// The videos, written once as the client records them (DIV3 AVI), in a
// folder that goes when the program ends.
class BatchVideos {
public:
    explicit BatchVideos(const VideoKind& kind) : frames(kind.frames) {
        scenes::CircleCutScript script;
        script.task = 2;
        const scenes::CircleCutScene scene(script);
        cv::Mat empty = scene.frame(0);
        cv::Mat working = scene.frame(script.toolsFrom);
        if (!kind.size.empty()) {
            cv::resize(empty, empty, kind.size, 0, 0, cv::INTER_LINEAR);
            cv::resize(working, working, kind.size, 0, 0, cv::INTER_LINEAR);
        }
        for (int v = 0; v < kVideos; ++v) {
            const QString name = QStringLiteral("FLS-2_%1.avi").arg(v);
            cv::VideoWriter writer(QFile::encodeName(folder.filePath(name)).toStdString(),
                                   cv::CAP_FFMPEG, cv::VideoWriter::fourcc('D', 'I', 'V', '3'),
                                   30.0, empty.size());
            for (int i = 0; i < frames; ++i)
                writer.write(i < script.toolsFrom ? empty : working);
            names << name;
        }
    }
    QString path() const { return folder.path(); }
    QStringList names;
    int frames;

private:
    QTemporaryDir folder;
};

const BatchVideos& videos(const benchmark::State& state) {
    // Written on first use only, so a filter that skips a kind skips its writing.
    static std::unique_ptr<BatchVideos> rendered[std::size(kKinds)];
    const auto kind = static_cast<size_t>(state.range(0));
    if (!rendered[kind])
        rendered[kind] = std::make_unique<BatchVideos>(kKinds[kind]);
    return *rendered[kind];
}

void BM_DecodeOnly(benchmark::State& state) {
    const BatchVideos& v = videos(state);
    long long frames = 0;
    const double cpuBefore = processCpuSeconds();
    for (auto _ : state) {
        for (const QString& name : v.names) {
            cv::VideoCapture capture(QFile::encodeName(QDir(v.path()).filePath(name)).toStdString(),
                                     cv::CAP_FFMPEG);
            cv::Mat frame;
            while (capture.read(frame))
                ++frames;
        }
    }
    reportCpuPerFrame(state, processCpuSeconds() - cpuBefore, frames);
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
}

// The engine alone on the frames of one video, decoded beforehand, as a
// worker feeds it (its frames, then the last one 300 times more): the worker
// without decoding and without its own steps.
void BM_EngineOnly(benchmark::State& state) {
    const SingleThreaded oneCore;
    const BatchVideos& v = videos(state);
    std::vector<cv::Mat> decoded;
    cv::VideoCapture capture(
        QFile::encodeName(QDir(v.path()).filePath(v.names.first())).toStdString(), cv::CAP_FFMPEG);
    for (cv::Mat frame; capture.read(frame);)
        decoded.push_back(frame.clone());
    long long frames = 0;
    const double cpuBefore = processCpuSeconds();
    for (auto _ : state) {
        vc::Recognizer recognizer(2, 3);
        recognizer.setTaskParameter(400.0f);
        vc::RecogServer server(2);
        float seconds = 0.0f;
        const int count = static_cast<int>(decoded.size());
        for (int i = 0; i < count + 300; ++i, ++frames) {
            const cv::Mat& frame = decoded[static_cast<size_t>(std::min(i, count - 1))];
            benchmark::DoNotOptimize(server.evaluate(recognizer.analyzeFrame(frame, i, seconds)));
            seconds += 1.0f / 30.0f;
        }
    }
    reportCpuPerFrame(state, processCpuSeconds() - cpuBefore, frames);
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
}

// Each video is read whole and its last frame analysed 300 times more (no
// final code comes in these videos): "fps" counts every analysed frame, "read
// fps" the frames decoded from the files.
void BM_BatchWorkers(benchmark::State& state) {
    const SingleThreaded oneCore;
    const BatchVideos& v = videos(state);
    const int workers = static_cast<int>(state.range(1));
    long long analysed = 0, read = 0;
    QByteArrayList names;
    for (const QString& name : v.names)
        names << QFile::encodeName(name);
    const double cpuBefore = processCpuSeconds();
    for (auto _ : state) {
        std::vector<std::unique_ptr<recog_thread>> threads;
        for (const QByteArrayList& list : splitFilesForThreads(v.path(), names, workers))
            threads.push_back(
                std::make_unique<recog_thread>(list, QStringLiteral(VISIONCORE_LIBRARY_PATH)));
        for (auto& thread : threads)
            thread->startWork();
        for (auto& thread : threads) {
            thread->wait();
            analysed += thread->framesAnalysed();
            while (thread->takeResult()) {}
        }
        read += static_cast<long long>(v.names.size()) * v.frames;
    }
    reportCpuPerFrame(state, processCpuSeconds() - cpuBefore, analysed);
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(analysed), benchmark::Counter::kIsRate);
    state.counters["read fps"] =
        benchmark::Counter(static_cast<double>(read), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_DecodeOnly)
    ->ArgName("videos")
    ->DenseRange(0, 1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);
BENCHMARK(BM_EngineOnly)
    ->ArgName("videos")
    ->DenseRange(0, 1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);
BENCHMARK(BM_BatchWorkers)
    ->ArgNames({"videos", "workers"})
    ->ArgsProduct({{0, 1}, {1, 2, 4, 8}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

}  // namespace
