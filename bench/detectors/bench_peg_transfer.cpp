// The peg detector alone on drawn frames, on one core: while it locates the
// board, and once the board is locked. The whole task-1 run (tracker,
// detector, referee, scoring) is the peg-transfer row of the task table.
#include "detectors/peg/detect_peg_transfer.h"
#include "vision/frame_context.h"
#include "scenes/peg_board_scene.h"

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>

#include <vector>

namespace {

struct SingleThreaded {
    SingleThreaded() : before(cv::getNumThreads()) { cv::setNumThreads(1); }
    ~SingleThreaded() { cv::setNumThreads(before); }
    int before;
};

void reportFps(benchmark::State& state, double framesPerIteration = 1.0) {
    state.counters["fps"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * framesPerIteration, benchmark::Counter::kIsRate);
}

// The board with both instruments beside it, their tips swinging a little so
// that every frame moves.
std::vector<cv::Mat> boardFrames(int n) {
    std::vector<cv::Mat> frames;
    for (int i = 0; i < n; ++i) {
        scenes::PegScene s;
        const float dx = static_cast<float>((i % 8) * 3);
        s.instruments = {scenes::pegLeftInstrument({176.f + dx, 368.f}),
                         scenes::pegRightInstrument({662.f - dx, 338.f})};
        frames.push_back(s.render());
    }
    return frames;
}

void BM_PegDetectorLocating(benchmark::State& state) {
    const SingleThreaded oneCore;
    const std::vector<cv::Mat> frames = boardFrames(8);
    for (auto _ : state) {
        vc::FrameContext context;
        vc::DetectPegTransfer detector(&context);
        for (int i = 0; i < vc::DetectPegTransfer::kBoardLockFrames; ++i) {
            context.update(frames[static_cast<size_t>(i) % frames.size()]);
            detector.processFrame();
        }
        benchmark::DoNotOptimize(detector.boardCount);
    }
    reportFps(state, vc::DetectPegTransfer::kBoardLockFrames);
}
BENCHMARK(BM_PegDetectorLocating)->Unit(benchmark::kMillisecond);

void BM_PegDetectorLocked(benchmark::State& state) {
    const SingleThreaded oneCore;
    const std::vector<cv::Mat> frames = boardFrames(8);
    vc::FrameContext context;
    vc::DetectPegTransfer detector(&context);
    size_t i = 0;
    while (!detector.boardLocked()) {
        context.update(frames[i++ % frames.size()]);
        detector.processFrame();
    }
    for (auto _ : state) {
        context.update(frames[i++ % frames.size()]);
        detector.processFrame();
        benchmark::DoNotOptimize(detector.pegsSeenEmpty.data());
    }
    reportFps(state);
}
BENCHMARK(BM_PegDetectorLocked);

}  // namespace
