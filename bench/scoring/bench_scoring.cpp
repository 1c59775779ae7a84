// Cost of scoring: one frame through the server must not grow with the run
// (the history re-smooths a fixed window and keeps its metrics running), also
// while a final code repeats on every frame.
#include "scoring/recog_server.h"
#include "scoring/tool_path_history.h"
#include "visioncore/visioncore_api.h"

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

// A caller of the C interface whose sample clock runs back while its frame
// clock runs on: elementTime falls by a frame's time with every frame.
FrameRecord clockBack(int f, float from, bool loose) {
    FrameRecord r = frame(f, true);
    r.tools.elementTime = from - static_cast<float>(f) / 30.0f;
    r.taskFlag = loose ? 1 : 0;
    return r;
}

// One final result (the napkin loose) after `state.range(0)` such frames of
// a cutting run, the first final result of the run. The sample clock starts
// at 3000 s, which keeps its times above 3 s and the instruments' last
// sighting in the frame clock's future.
void BM_FinalResultClockBack(benchmark::State& state) {
    const int before = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        void* server = getRecogServer(2, 0);
        for (int f = 0; f < before; ++f)
            getServerRes(server, clockBack(f, 3000.0f, false));
        state.ResumeTiming();
        const ServerResult s = getServerRes(server, clockBack(before, 3000.0f, true));
        state.PauseTiming();
        if (s.eventCode != 2006)
            state.SkipWithError("no final result");
        freeRecogServer(server);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FinalResultClockBack)
    ->Arg(8000)
    ->Arg(32000)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

// A whole run of `state.range(0)` such frames with the sample clock starting
// at 1000 s: from about frame 15 150 the last sighting lies more than 10 s
// in the frame clock's past, and every frame is a final result (instruments
// lost) with paths, speeds and usage.
void BM_RunClockBackFedOn(benchmark::State& state) {
    const int frames = static_cast<int>(state.range(0));
    int finals = 0;
    for (auto _ : state) {
        void* server = getRecogServer(2, 0);
        finals = 0;
        for (int f = 0; f < frames; ++f)
            if (getServerRes(server, clockBack(f, 1000.0f, false)).eventCode == 2004)
                ++finals;
        state.PauseTiming();
        freeRecogServer(server);
        state.ResumeTiming();
    }
    state.counters["final results"] = finals;
}
BENCHMARK(BM_RunClockBackFedOn)->Arg(32000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
