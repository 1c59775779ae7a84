// The engine's speed per task type on one core, as one table: frames per
// second (of this thread's CPU time) of a whole drawn run through the Recognizer and the scoring server,
// the slowest kind of frame in that run (mean time per frame of its kind),
// and the minimal work every frame needs anyway (a grey conversion and two
// quarter-size resizes) on the same frames in the same run, with the ratio
// of the run's time per frame to that minimum.
//
//   build/run/orvel_bench --benchmark_filter=TaskTable --benchmark_counters_tabular=true
//
// Adding a row for a task type: write a function that returns the Storyboard
// of a drawn run of it (frames from tools/scenes and the kind of each frame,
// named after what the detector does on it) and add {task type, that
// function} to kTaskRows at the end of this file.
#include "recognition/recognizer.h"
#include "scenes/circle_scene.h"
#include "scenes/generic_task_scene.h"
#include "scenes/loop_scene.h"
#include "scenes/peg_storyboard.h"
#include "scenes/suture_scene.h"
#include "scoring/recog_server.h"

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace {

// A drawn run of one task type.
struct Storyboard {
    int frames = 0;
    // Frame i; the reference stays valid until the next call.
    std::function<const cv::Mat&(int)> frame;
    std::vector<std::string> kinds;
    std::function<int(int)> kindOf;  // index into kinds
    float taskParameter = 0.0f;      // Recognizer::setTaskParameter, where the task has one
};

struct TaskRow {
    int task;
    std::function<Storyboard()> storyboard;
};

// The cutting storyboard of the tests: frames differ only by phase, so each
// phase is drawn once.
Storyboard cuttingRun(int task) {
    scenes::CircleCutScript script;
    script.task = task;
    auto scene = std::make_shared<scenes::CircleCutScene>(script);
    auto cache = std::make_shared<std::map<std::tuple<bool, bool, bool>, cv::Mat>>();
    Storyboard s;
    s.frames = 1230;  // start, cut at 856, success at about 1200
    s.frame = [scene, cache](int i) -> const cv::Mat& {
        const auto key = std::make_tuple(scene->toolsInView(i), scene->cutting(i), scene->isCut(i));
        auto it = cache->find(key);
        if (it == cache->end())
            it = cache->emplace(key, scene->frame(i)).first;
        return it->second;
    };
    s.kinds = {"empty field", "instrument", "cutting", "instrument gone", "piece search"};
    s.kindOf = [script](int i) {
        if (i < script.toolsFrom)
            return 0;
        if (i < script.cutFrom)
            return 1;
        if (i < script.toolsUntil)
            return 2;
        // The piece is searched for once the instruments are 30 frames gone.
        return i < script.toolsUntil + 30 ? 3 : 4;
    };
    return s;
}

Storyboard genericRun() {
    auto scene = std::make_shared<scenes::GenericTaskScene>();
    auto last = std::make_shared<cv::Mat>();
    const scenes::GenericTaskScript script = scene->script();
    Storyboard s;
    s.frames = script.totalFrames;
    s.frame = [scene, last](int i) -> const cv::Mat& {
        *last = scene->frame(i);
        return *last;
    };
    s.kinds = {"empty field", "instruments", "no instruments"};
    s.kindOf = [script](int i) {
        if (i < script.firstToolFrame)
            return 0;
        return i < script.firstToolFrame + script.toolFrames ? 1 : 2;
    };
    s.taskParameter = 400.0f;
    return s;
}

// The peg transfer's storyboard of the tests: a transfer with a hand-over,
// the rest of the objects moved while the instruments are away, success once
// they have been gone for 10 s.
Storyboard pegTransferRun() {
    auto board = std::make_shared<scenes::PegStoryboard>(scenes::pegTransferRun());
    auto last = std::make_shared<cv::Mat>();
    Storyboard s;
    s.frames = board->frameCount();
    s.frame = [board, last](int i) -> const cv::Mat& {
        *last = board->frame(i);
        return *last;
    };
    s.kinds = {"board only", "instruments", "carrying", "instruments gone"};
    s.kindOf = [board](int i) {
        const scenes::PegStoryFrame& f = board->state(i);
        if (f.carrying)
            return 2;
        if (f.left.present || f.right.present)
            return 1;
        return i < 40 ? 0 : 3;
    };
    return s;
}

// The ligating-loop storyboard of the tests: calibration, the knot pusher at
// work, the loop tied and still (the cut tests run on every frame), the
// scissors, the cut thread, the scissors again, the still wait and the
// measurement, then success.
Storyboard loopRun() {
    const scenes::LoopScript script;
    auto scene = std::make_shared<scenes::LoopScene>(script);
    auto cache = std::make_shared<std::map<std::tuple<int, bool, bool, bool>, cv::Mat>>();
    Storyboard s;
    s.frames = 1120;  // start, cut at 860, measured at 1031, success at about 1090
    s.frame = [scene, cache](int i) -> const cv::Mat& {
        const auto key = std::make_tuple(scene->pusherInView(i) ? i % 4 : -1,
                                         scene->scissorsInView(i), scene->tied(i), scene->cut(i));
        auto it = cache->find(key);
        if (it == cache->end())
            it = cache->emplace(key, scene->frame(i)).first;
        return it->second;
    };
    s.kinds = {"calibration",      "pusher, loop not followed",
               "pusher, followed", "tied and still: cut tests",
               "scissors",         "cut thread",
               "still wait",       "placed"};
    s.kindOf = [script](int i) {
        if (i < script.pusherFrom)
            return 0;
        if (i < 600)
            return 1;
        if (i < script.tiedFrom)
            return 2;
        if (i < script.scissorsFrom)
            return 3;
        if (i < script.cutFrom || (i >= script.scissorsAgainFrom && i < script.scissorsAgainUntil))
            return 4;
        if (i < script.scissorsAgainFrom)
            return 5;
        // Measured on the 150th still frame after the scissors left.
        return i < script.scissorsAgainUntil + 150 ? 6 : 7;
    };
    return s;
}

// The extracorporeal suture's storyboard of the tests: calibration, the
// instruments away, the thread line searched while they are gone, the three
// knots pushed down at the slit, then the knot alone until success.
Storyboard extracorporealRun() {
    auto run = std::make_shared<scenes::ExtracorporealRun>();
    auto last = std::make_shared<cv::Mat>();
    const scenes::ExtracorporealScript script = run->script();
    Storyboard s;
    s.frames = script.frames;
    s.frame = [run, last](int i) -> const cv::Mat& {
        *last = run->frame(i);
        return *last;
    };
    s.kinds = {"calibration", "instruments away", "thread search", "knot at the slit",
               "completion"};
    s.kindOf = [run, script](int i) {
        if (i < 20)
            return 0;
        if (run->atSlit(i))
            return 3;
        if (run->toolsInView(i))
            return 1;
        return i < script.threadUntil ? 2 : 4;
    };
    return s;
}

// The intracorporeal suture's storyboard of the tests: calibration, the
// instruments now and then, three stitches searched and found, then the knot
// alone while the motion is measured, the placement and success.
Storyboard intracorporealRun() {
    auto run = std::make_shared<scenes::IntracorporealRun>();
    auto last = std::make_shared<cv::Mat>();
    const scenes::IntracorporealScript script = run->script();
    Storyboard s;
    s.frames = script.frames;
    s.frame = [run, last](int i) -> const cv::Mat& {
        *last = run->frame(i);
        return *last;
    };
    s.kinds = {"calibration", "instruments", "stitch", "no stitch", "after the third knot"};
    s.kindOf = [run, script](int i) {
        if (i < 20)
            return 0;
        if (run->toolsInView(i))
            return 1;
        if (run->stitching(i))
            return 2;
        return i < script.stitchAt[2] + 5 ? 3 : 4;
    };
    return s;
}

struct SingleThreaded {
    SingleThreaded() : before(cv::getNumThreads()) { cv::setNumThreads(1); }
    ~SingleThreaded() { cv::setNumThreads(before); }
    int before;
};

// Time this thread spent on the CPU: on a machine shared with other work the
// figures stay those of one core of our own.
double threadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

void runRow(benchmark::State& state, const TaskRow* row) {
    const SingleThreaded oneCore;
    const Storyboard board = row->storyboard();
    std::vector<double> kindSeconds(board.kinds.size(), 0.0);
    std::vector<long> kindFrames(board.kinds.size(), 0);
    double engineTotal = 0.0;
    double minimalTotal = 0.0;
    long frames = 0;
    cv::Mat grey, quarterColour, quarterGrey;
    for (auto _ : state) {
        vc::Recognizer recognizer(row->task, 3);
        recognizer.setTaskParameter(board.taskParameter);
        vc::RecogServer server(row->task);
        double engine = 0.0;
        for (int i = 0; i < board.frames; ++i) {
            const cv::Mat& frame = board.frame(i);
            const double start = threadSeconds();
            const FrameRecord record = recognizer.analyzeFrame(frame, i, scenes::frameTime(i));
            benchmark::DoNotOptimize(server.evaluate(record));
            const double analysed = threadSeconds();
            const cv::Size quarter(frame.cols / 4, frame.rows / 4);
            cv::cvtColor(frame, grey, cv::COLOR_BGR2GRAY);
            cv::resize(frame, quarterColour, quarter, 0, 0, cv::INTER_LINEAR);
            cv::resize(grey, quarterGrey, quarter, 0, 0, cv::INTER_LINEAR);
            benchmark::DoNotOptimize(quarterGrey.data);
            const double done = threadSeconds();

            const double t = analysed - start;
            engine += t;
            minimalTotal += done - analysed;
            const int kind = board.kindOf(i);
            kindSeconds[static_cast<size_t>(kind)] += t;
            ++kindFrames[static_cast<size_t>(kind)];
            ++frames;
        }
        engineTotal += engine;
        state.SetIterationTime(engine);
    }

    size_t slowest = 0;
    auto mean = [&](size_t k) { return kindFrames[k] ? kindSeconds[k] / kindFrames[k] : 0.0; };
    for (size_t k = 1; k < board.kinds.size(); ++k)
        if (mean(k) > mean(slowest))
            slowest = k;
    state.counters["run_fps"] = frames / engineTotal;
    state.counters["slowest_ms"] = 1000.0 * mean(slowest);
    state.counters["minimal_fps"] = frames / minimalTotal;
    state.counters["ratio"] = engineTotal / minimalTotal;
    state.SetLabel("slowest: " + board.kinds[slowest]);
}

const TaskRow kTaskRows[] = {
    {TASK_PEG_TRANSFER, pegTransferRun},
    {TASK_CUTTING, [] { return cuttingRun(TASK_CUTTING); }},
    {TASK_TWO_CIRCLE, [] { return cuttingRun(TASK_TWO_CIRCLE); }},
    {TASK_ENDO_LOOP, loopRun},
    {TASK_EXTRACORPOREAL, extracorporealRun},
    {TASK_INTRACORPOREAL, intracorporealRun},
    {TASK_TEMPLATE, genericRun},
};

const bool registered = [] {
    for (const TaskRow& row : kTaskRows)
        benchmark::RegisterBenchmark(("TaskTable/task:" + std::to_string(row.task)).c_str(), runRow,
                                     &row)
            ->UseManualTime()
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
    return true;
}();

}  // namespace
