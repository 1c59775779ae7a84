// The two suture tasks through the recogniser and the scoring server on the
// drawn storyboards: a whole run, and the most expensive kind of frame of
// each, the thread search of the extracorporeal suture and the stitch search
// of the intracorporeal one.
#include "scoring/recog_server.h"
#include "recognition/recognizer.h"
#include "scenes/suture_scene.h"

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>

namespace {

struct SingleThreaded {
    SingleThreaded() : before(cv::getNumThreads()) { cv::setNumThreads(1); }
    ~SingleThreaded() { cv::setNumThreads(before); }
    int before;
};

template <class Run>
int runOnce(int task, const Run& video, int frames) {
    vc::Recognizer recognizer(task, 3);
    vc::RecogServer server(task);
    int code = 0;
    for (int i = 0; i < frames; ++i) {
        const FrameRecord r = recognizer.analyzeFrame(video.frame(i), i, scenes::frameTime(i));
        const ServerResult s = server.evaluate(r);
        if (s.eventCode != 0)
            code = s.eventCode;
    }
    return code;
}

void BM_SutureRun(benchmark::State& state) {
    const SingleThreaded oneCore;
    const int task = static_cast<int>(state.range(0));
    const scenes::ExtracorporealRun extra;
    const scenes::IntracorporealRun intra;
    const int frames = task == TASK_EXTRACORPOREAL ? extra.script().frames : intra.script().frames;
    int code = 0;
    for (auto _ : state)
        code = task == TASK_EXTRACORPOREAL ? runOnce(task, extra, frames)
                                           : runOnce(task, intra, frames);
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()) * frames,
                                               benchmark::Counter::kIsRate);
    state.counters["lastCode"] = code;
}
BENCHMARK(BM_SutureRun)
    ->ArgName("task")
    ->Arg(TASK_EXTRACORPOREAL)
    ->Arg(TASK_INTRACORPOREAL)
    ->Unit(benchmark::kMillisecond);

// One frame kind repeated after the run reached it: the extracorporeal
// thread line searched with no instrument in view (frame 90), the
// intracorporeal stitch searched and found (frames 45 and 46 alternating).
void BM_SutureSearchFrame(benchmark::State& state) {
    const SingleThreaded oneCore;
    const int task = static_cast<int>(state.range(0));
    const scenes::ExtracorporealRun extra;
    const scenes::IntracorporealRun intra;
    const int from = task == TASK_EXTRACORPOREAL ? 90 : 45;
    auto frame = [&](int i) {
        return task == TASK_EXTRACORPOREAL ? extra.frame(i) : intra.frame(i);
    };
    vc::Recognizer recognizer(task, 3);
    vc::RecogServer server(task);
    int i = 0;
    for (; i < from; ++i)
        server.evaluate(recognizer.analyzeFrame(frame(i), i, scenes::frameTime(i)));
    for (auto _ : state) {
        const cv::Mat f = frame(from + i % 2);
        const FrameRecord r = recognizer.analyzeFrame(f, i, scenes::frameTime(i));
        benchmark::DoNotOptimize(server.evaluate(r));
        ++i;
    }
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SutureSearchFrame)
    ->ArgName("task")
    ->Arg(TASK_EXTRACORPOREAL)
    ->Arg(TASK_INTRACORPOREAL);

}  // namespace
