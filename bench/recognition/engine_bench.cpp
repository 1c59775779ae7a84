// Frames per second of the engine on one core: the Recognizer and the
// scoring server per task type, and, as the floor to compare with, the
// colour conversion and quarter-size resizes every frame needs anyway.
#include "scoring/recog_server.h"
#include "recognition/recognizer.h"
#include "scenes/generic_task_scene.h"

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <vector>

namespace {

constexpr int kSequenceFrames = 120;  // 4 s at 30 frames per second

// Two instruments working: the left tip swings sideways, the right one up and
// down, both within the field the tracker is built for.
std::vector<cv::Mat> renderSequence() {
    std::vector<cv::Mat> frames;
    frames.reserve(kSequenceFrames);
    const cv::Size size(scenes::kFrameWidth, scenes::kFrameHeight);
    for (int i = 0; i < kSequenceFrames; ++i)
        frames.push_back(scenes::GenericTaskScene::toolsFrame(
            size, scenes::GenericTaskScene::leftTip(i), scenes::GenericTaskScene::rightTip(i)));
    return frames;
}

const std::vector<cv::Mat>& sequence() {
    static const std::vector<cv::Mat> frames = renderSequence();
    return frames;
}

// Figures per core: OpenCV would otherwise spread the image work.
struct SingleThreaded {
    SingleThreaded() : before(cv::getNumThreads()) { cv::setNumThreads(1); }
    ~SingleThreaded() { cv::setNumThreads(before); }
    int before;
};

void reportFps(benchmark::State& state) {
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_MinimalFrameWork(benchmark::State& state) {
    const SingleThreaded oneCore;
    const auto& frames = sequence();
    cv::Mat gray, quarterColour, quarterGray;
    int i = 0;
    for (auto _ : state) {
        const cv::Mat& frame = frames[i++ % kSequenceFrames];
        const cv::Size quarter(frame.cols / 4, frame.rows / 4);
        cv::cvtColor(frame, gray, cv::COLOR_BGR2GRAY);
        cv::resize(frame, quarterColour, quarter, 0, 0, cv::INTER_LINEAR);
        cv::resize(gray, quarterGray, quarter, 0, 0, cv::INTER_LINEAR);
        benchmark::DoNotOptimize(quarterGray.data);
    }
    reportFps(state);
}
BENCHMARK(BM_MinimalFrameWork);

// One run per benchmark: the history grows with the iterations, as in a long
// exercise.
void BM_RecognizerAndServer(benchmark::State& state) {
    const SingleThreaded oneCore;
    const int taskType = static_cast<int>(state.range(0));
    const auto& frames = sequence();
    vc::Recognizer recognizer(taskType, 3);
    recognizer.setTaskParameter(400.0f);
    vc::RecogServer server(taskType);
    int i = 0;
    for (auto _ : state) {
        const FrameRecord record =
            recognizer.analyzeFrame(frames[i % kSequenceFrames], i, scenes::frameTime(i));
        const ServerResult result = server.evaluate(record);
        benchmark::DoNotOptimize(result);
        ++i;
    }
    reportFps(state);
}
// Task types whose recognition is complete.
BENCHMARK(BM_RecognizerAndServer)->ArgName("task")->Arg(TASK_TEMPLATE);

}  // namespace
