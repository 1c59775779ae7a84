// Cost of scoring: one frame through the server must not grow with the run
// (the history re-smooths a fixed window and keeps its metrics running), also
// while a final code repeats on every frame.
#include "scoring/recog_server.h"
#include "scoring/tool_path_history.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

FrameRecord frame(int f, bool tools) {
    FrameRecord r;
    std::memset(&r, 0, sizeof r);
    r.numFrame = f;
    r.seconds = static_cast<float>(f) / 30.0f;
    r.tools.elementTime = r.seconds;
    r.exerciseReady = 1;
    r.toolsReady = 1;
    if (tools) {
        r.tools.leftToolTipX = 100 + (f * 3) % 500;
        r.tools.leftToolTipY = 200 + (f % 7);
        r.tools.rightToolTipX = 600 - (f * 2) % 400;
        r.tools.rightToolTipY = 300;
        r.tools.pixelWidthLeft = 10.0f + (f % 3);
        r.tools.pixelWidthRight = 12.0f;
    }
    return r;
}

// One more frame after `state.range(0)` frames of a cutting run.
void BM_EvaluateFrameAfter(benchmark::State& state) {
    const int before = static_cast<int>(state.range(0));
    vc::RecogServer server(2);
    for (int f = 0; f < before; ++f)
        server.evaluate(frame(f, true));
    int f = before;
    for (auto _ : state) {
        benchmark::DoNotOptimize(server.evaluate(frame(f++, true)));
    }
}
BENCHMARK(BM_EvaluateFrameAfter)->Arg(100)->Arg(3000)->Arg(18000);

// A cutting run whose napkin came loose on frame 10: from then on every frame
// is a final 2006 with paths, speeds and usage. The time per frame must stay
// the same however long the run has been going. Few iterations, so the run
// grows little beyond its length while it is measured.
void BM_LooseNapkinFrameAfter(benchmark::State& state) {
    const int before = static_cast<int>(state.range(0));
    vc::RecogServer server(2);
    auto loose = [](int f) {
        FrameRecord r = frame(f, true);
        r.taskFlag = f >= 10 ? 1 : 0;
        return r;
    };
    for (int f = 0; f < before; ++f)
        server.evaluate(loose(f));
    int f = before;
    for (auto _ : state) {
        const ServerResult s = server.evaluate(loose(f++));
        if (s.eventCode != 2006)
            state.SkipWithError("no loose napkin");
        benchmark::DoNotOptimize(s);
    }
}
BENCHMARK(BM_LooseNapkinFrameAfter)
    ->Arg(1000)
    ->Arg(3000)
    ->Arg(6000)
    ->Arg(18000)
    ->Iterations(300)
    ->Unit(benchmark::kMicrosecond);

// A frame deep inside a long absence of the instruments.
void BM_EvaluateFrameWithoutTools(benchmark::State& state) {
    vc::RecogServer server(500);
    for (int f = 0; f < 100; ++f)
        server.evaluate(frame(f, true));
    for (int f = 100; f < 100 + state.range(0); ++f)
        server.evaluate(frame(f, false));
    int f = 100 + static_cast<int>(state.range(0));
    for (auto _ : state) {
        benchmark::DoNotOptimize(server.evaluate(frame(f++, false)));
    }
}
BENCHMARK(BM_EvaluateFrameWithoutTools)->Arg(300)->Arg(18000);

// Paths, speeds and usage of a whole run, as a final result computes them.
void BM_FinalMetrics(benchmark::State& state) {
    vc::ToolPathHistory history;
    for (int f = 0; f < state.range(0); ++f)
        history.add(frame(f, true).tools);
    history.setEndTime(1e9f);
    for (auto _ : state) {
        float left, right, maximum, timeShare;
        history.pathLengths(left, right);
        benchmark::DoNotOptimize(history.speed(0, maximum));
        benchmark::DoNotOptimize(history.speed(1, maximum));
        benchmark::DoNotOptimize(history.usage(2.0f, 1e9f, timeShare));
        benchmark::DoNotOptimize(left + right);
    }
}
BENCHMARK(BM_FinalMetrics)->Arg(3000)->Arg(18000)->Unit(benchmark::kMillisecond);

}  // namespace
