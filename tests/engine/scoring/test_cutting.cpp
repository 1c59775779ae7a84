#include "scoring/event_codes.h"
#include "record_script.h"

#include <gtest/gtest.h>

using vc_test::elapsedAt;
using vc_test::firstCode;
using vc_test::RecordScript;
using vc_test::runServer;

namespace {

// Tools ready from frame 0 (start code there, before any field or tip); the
// left tip moves 1.5 mm a frame on frames 1..180, the right one stays put.
// The clock starts on frame 1. The service gives T = 60 and N = 100.
RecordScript cutRun() {
    RecordScript s;
    s.set(0, 30000, &FrameRecord::toolsReady, 1)
        .left(1, 181, 100, 200, 10.0f, 3)
        .right(1, 181, 600, 300, 10.0f);
    return s;
}

// Cut on frame 151 (5.0 s of exercise time), precision measured from 160.
RecordScript cutAndMeasure(float precision) {
    RecordScript s = cutRun();
    s.set(151, 30000, &FrameRecord::taskStage, 1)
        .set(160, 30000, &FrameRecord::precision, precision);
    return s;
}

struct CutCase {
    const char* name;
    RecordScript script;
    int frames;
    int code, frame;
    float time;
    float precision;
    int points;
    float pathLeft;
};

class Cutting : public ::testing::TestWithParam<CutCase> {};

}  // namespace

TEST_P(Cutting, EndsWithItsCodeAndFinalMetrics) {
    const CutCase& c = GetParam();
    for (int task : {2, 6}) {
        SCOPED_TRACE(task);
        const auto results = runServer(task, c.script.build(c.frames), 60, 100);
        EXPECT_EQ(results[0].eventCode, vc::kCutStart);
        const int f = vc_test::firstFinal(results);
        ASSERT_EQ(f, c.frame);
        EXPECT_EQ(results[f].eventCode, c.code);
        const ServerResult& s = results[f];
        EXPECT_NEAR(s.time, c.time, 1e-4);
        EXPECT_FLOAT_EQ(s.precision, c.precision);
        EXPECT_EQ(s.points, c.points);
        EXPECT_NEAR(s.pathLeft, c.pathLeft, 1e-2);
        EXPECT_EQ(s.pathRight, 0.0f);
        EXPECT_NEAR(s.speedLeft, 45.0f, 1e-3);
        // Only the left hand moved.
        EXPECT_FLOAT_EQ(s.usageShare, 1.0f);
        EXPECT_FLOAT_EQ(s.usageTimeShare, 1.0f);
        EXPECT_EQ(s.taskValue1, 0.0f);
    }
}

// Last sighting on frame 180: the history is idle on frame 480 (300 empty
// samples); the gap passes 10 s on frame 481.
INSTANTIATE_TEST_SUITE_P(
    Scoring, Cutting,
    ::testing::Values(
        // Settled precision with idle tools ends before the gap test would.
        // Time: the cut's 5.0 s less 2 s; 75 - 3 + 60 + 100 - 100.
        CutCase{"settled_precision", cutAndMeasure(0.75f), 500, vc::kCutSuccess, 480, 3.0f, 0.75f,
                132, 179 * 1.5f},
        // Precision flickering between two values never settles: the gap ends it.
        CutCase{"flickering_precision",
                cutAndMeasure(0.75f).on(
                    160, 30000, [](FrameRecord& r, int f) { r.precision = f % 2 ? 0.5f : 0.75f; }),
                500, vc::kCutSuccess, 481, 3.0f, 0.5f, 50 - 3 + 60, 179 * 1.5f},
        // Never measured: no points.
        CutCase{"unmeasured_precision", cutAndMeasure(-100.0f), 500, vc::kCutSuccess, 481, 3.0f,
                -100.0f, 0, 179 * 1.5f},
        // Cut, and the detector publishes no precision (0.0, as the
        // two-circle exercise does): scored on the time alone, 0 - 3 + 60.
        CutCase{"cut_without_precision", cutAndMeasure(0.0f), 500, vc::kCutSuccess, 481, 3.0f, 0.0f,
                57, 179 * 1.5f},
        // The user finishes after the cut: the cut's time, no 2 s off.
        CutCase{"finish_after_cut",
                cutAndMeasure(0.75f).set(200, 30000, &FrameRecord::finishRequested, 1), 210,
                vc::kCutSuccess, 200, 5.0f, 0.75f, 75 - 5 + 60, 179 * 1.5f},
        // A finish before the cut: the time of the request (nothing fixed
        // one before) and no points without a measured precision, whatever T
        // and N give.
        CutCase{"finish_before_cut", cutRun().set(100, 30000, &FrameRecord::finishRequested, 1),
                110, vc::kCutSuccess, 100, 99 / 30.0f, 0.0f, 0, 99 * 1.5f},
        CutCase{"instruments_gone_before_cut", cutRun(), 500, vc::kCutToolsLost, 481,
                elapsedAt(481, 1), -1.0f, 0, 179 * 1.5f},
        CutCase{"napkin_loose", cutRun().set(100, 30000, &FrameRecord::taskFlag, 1), 110,
                vc::kCutNapkinLoose, 100, 99 / 30.0f, -1.0f, 0, 99 * 1.5f},
        CutCase{"abort", cutAndMeasure(0.75f).set(170, 171, &FrameRecord::abortRequested, 1), 200,
                vc::kCutAbort, 170, 169 / 30.0f, -1.0f, 0, 169 * 1.5f}),
    [](const ::testing::TestParamInfo<CutCase>& i) { return std::string(i.param.name); });

TEST(Cutting, CircleCutIsAnnouncedOnceAndTheRunFinishesOnce) {
    const auto results = runServer(2, cutAndMeasure(0.75f).build(700));
    EXPECT_EQ(firstCode(results, vc::kCutCircleCut), 151);
    EXPECT_EQ(vc_test::countCodes(results, vc::kCutCircleCut), 1);
    EXPECT_FLOAT_EQ(results[151].time, 5.0f);
    EXPECT_EQ(results[151].pathLeft, 0.0f);
    EXPECT_EQ(vc_test::countCodes(results, vc::kCutSuccess), 1);
    // After the end every frame is running.
    EXPECT_EQ(results[600].eventCode, 0);
    EXPECT_FLOAT_EQ(results[600].time, elapsedAt(600, 1));
}

TEST(Cutting, LooseNapkinRepeatsWithFinalMetricsUntilTheCutSucceeds) {
    const auto results = runServer(
        6, cutAndMeasure(0.75f).set(100, 30000, &FrameRecord::taskFlag, 1).build(500), 60, 100);
    for (int f = 100; f < 480; ++f) {
        ASSERT_EQ(results[f].eventCode, vc::kCutNapkinLoose) << f;
        EXPECT_FLOAT_EQ(results[f].time, elapsedAt(f, 1)) << f;
        EXPECT_FLOAT_EQ(results[f].precision, -1.0f) << f;
    }
    EXPECT_GT(results[120].pathLeft, 0.0f);
    // The settled precision with idle tools still finishes the cut; each
    // loose frame moved the exercise time along, so it ends 2 s before it.
    const ServerResult& s = results[480];
    EXPECT_EQ(s.eventCode, vc::kCutSuccess);
    EXPECT_EQ(s.points, 75 - 14 + 60);
    EXPECT_NEAR(s.time, elapsedAt(480, 1) - 2.0f, 1e-4);
    EXPECT_EQ(results[481].eventCode, 0);
}

TEST(Cutting, CutTwoSecondsAfterTheClockScoresAZeroExerciseTime) {
    // Clock on frame 1, cut on frame 61: exactly 2.0 s of exercise time, so
    // the successful cut's time (2 s less) is 0.0 and that is what counts;
    // only a finish request with nothing fixed reports its own time.
    const auto records = cutRun()
                             .set(61, 30000, &FrameRecord::taskStage, 1)
                             .set(70, 30000, &FrameRecord::precision, 0.75f)
                             .build(500);
    const auto results = runServer(2, records, 60, 100);
    ASSERT_FLOAT_EQ(elapsedAt(61, 1), 2.0f);
    EXPECT_EQ(vc_test::firstFinal(results), 480);
    const ServerResult& s = results[480];
    EXPECT_EQ(s.eventCode, vc::kCutSuccess);
    EXPECT_EQ(s.time, 0.0f);
    EXPECT_FLOAT_EQ(s.precision, 0.75f);
    EXPECT_EQ(s.points, 75 - 0 + 60 + 100 - 100);
    EXPECT_NEAR(s.pathLeft, 179 * 1.5f, 1e-2);
    // The usage walk ends at the first sample past a 0.0 s limit.
    EXPECT_EQ(s.usageShare, 0.0f);
    EXPECT_EQ(s.usageTimeShare, 0.0f);
}
