// The most expensive kind of frame of the two cutting tasks, the search for
// the cut-out piece once the instruments have left, repeated on its own (for
// a profiler; the whole runs are rows of the task table).
#include "scoring/recog_server.h"
#include "recognition/recognizer.h"
#include "scenes/circle_scene.h"

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>

#include <map>
#include <tuple>

namespace {

constexpr int kSearchFrom = 935;  // instruments gone for 35 frames: every frame searches

// Frames of the storyboard differ only by phase: render each phase once.
class StoryboardFrames {
public:
    explicit StoryboardFrames(int task) : scene_(script(task)) {}

    const cv::Mat& frame(int i) {
        const auto key = std::make_tuple(scene_.toolsInView(i), scene_.cutting(i), scene_.isCut(i));
        auto it = cache_.find(key);
        if (it == cache_.end())
            it = cache_.emplace(key, scene_.frame(i)).first;
        return it->second;
    }

private:
    static scenes::CircleCutScript script(int task) {
        scenes::CircleCutScript s;
        s.task = task;
        return s;
    }

    scenes::CircleCutScene scene_;
    std::map<std::tuple<bool, bool, bool>, cv::Mat> cache_;
};

struct SingleThreaded {
    SingleThreaded() : before(cv::getNumThreads()) { cv::setNumThreads(1); }
    ~SingleThreaded() { cv::setNumThreads(before); }
    int before;
};

void BM_CuttingPieceSearch(benchmark::State& state) {
    const SingleThreaded oneCore;
    const int task = static_cast<int>(state.range(0));
    StoryboardFrames frames(task);
    vc::Recognizer recognizer(task, 3);
    vc::RecogServer server(task);
    int i = 0;
    for (; i < kSearchFrom; ++i)
        server.evaluate(recognizer.analyzeFrame(frames.frame(i), i, scenes::frameTime(i)));
    const cv::Mat& searchFrame = frames.frame(kSearchFrom);
    for (auto _ : state) {
        const FrameRecord r = recognizer.analyzeFrame(searchFrame, i, scenes::frameTime(i));
        benchmark::DoNotOptimize(server.evaluate(r));
        ++i;
    }
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CuttingPieceSearch)->ArgName("task")->Arg(TASK_CUTTING)->Arg(TASK_TWO_CIRCLE);

}  // namespace
