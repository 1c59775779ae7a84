#include "scoring/event_codes.h"
#include "record_script.h"

#include <gtest/gtest.h>

using vc_test::elapsedAt;
using vc_test::firstCode;
using vc_test::RecordScript;
using vc_test::runServer;

namespace {

// Field and tools ready throughout; the left tip moves 1.5 mm a frame on
// frames 0..240. Start code on frame 0, clock on frame 1; T = 60, N = 100.
RecordScript loopRun() {
    RecordScript s;
    s.set(0, 30000, &FrameRecord::exerciseReady, 1)
        .set(0, 30000, &FrameRecord::toolsReady, 1)
        .left(0, 241, 100, 200, 10.0f, 3);
    return s;
}

// Loop placed from frame 150 with the left instrument as knot pusher.
RecordScript placed(float placement) {
    RecordScript s = loopRun();
    s.set(150, 30000, &FrameRecord::loopPlaced, 1)
        .set(150, 30000, &FrameRecord::placement, placement)
        .set(150, 30000, &FrameRecord::leftIsKnotPusher, 1);
    return s;
}

struct LoopCase {
    const char* name;
    RecordScript script;
    int frames;
    int code, frame;
    float time;
    int points;
    float placement, cutTime;  // taskValue1, taskValue2
    uint8_t leftPusher;
};

class EndoLoop : public ::testing::TestWithParam<LoopCase> {};

}  // namespace

TEST_P(EndoLoop, EndsWithItsCodeAndFinalMetrics) {
    const LoopCase& c = GetParam();
    const auto results = runServer(3, c.script.build(c.frames), 60, 100);
    EXPECT_EQ(results[0].eventCode, vc::kLoopStart);
    const int f = vc_test::firstFinal(results);
    ASSERT_EQ(f, c.frame);
    EXPECT_EQ(results[f].eventCode, c.code);
    const ServerResult& s = results[f];
    EXPECT_NEAR(s.time, c.time, 1e-4);
    EXPECT_EQ(s.points, c.points);
    EXPECT_FLOAT_EQ(s.taskValue1, c.placement);
    EXPECT_NEAR(s.taskValue2, c.cutTime, 1e-4);
    EXPECT_EQ(s.leftIsKnotPusher, c.leftPusher);
    EXPECT_EQ(s.rightIsKnotPusher, 0);
    EXPECT_NEAR(s.pathLeft, std::min(f, 240) * 1.5f, 1e-2);
    EXPECT_NEAR(s.speedLeft, 45.0f, 1e-3);
    EXPECT_FLOAT_EQ(s.usageShare, 1.0f);
    // No finished state: the same result again on the next frame.
    EXPECT_EQ(results[f + 1].eventCode, c.code);
}

// Last sighting on frame 240: more than 7 s without instruments from frame
// 451, more than 10 s from 541.
INSTANTIATE_TEST_SUITE_P(
    Scoring, EndoLoop,
    ::testing::Values(
        // 100 - 10 * 2 + 60 - trunc(7.97); the thread was cut on frame 200.
        LoopCase{"placed_and_withdrawn", placed(2.6f).set(200, 30000, &FrameRecord::threadCut, 1),
                 460, vc::kLoopSuccess, 451, 239 / 30.0f, 100 - 20 + 60 - 7, 2.6f, 199 / 30.0f, 1},
        // An unmeasured placement (-1) truncates to -1 and adds 10 points; an
        // uncut thread leaves the cut time at -100.
        LoopCase{"unmeasured_placement_thread_not_cut", placed(-1.0f), 460, vc::kLoopSuccess, 451,
                 239 / 30.0f, 100 + 10 + 60 - 7, -1.0f, -100.0f, 1},
        LoopCase{"finish", placed(1.2f).set(160, 30000, &FrameRecord::finishRequested, 1), 170,
                 vc::kLoopSuccess, 160, 159 / 30.0f, 100 - 10 + 60 - 5, 1.2f, -100.0f, 1},
        LoopCase{"instruments_gone", loopRun(), 560, vc::kLoopToolsLost, 541, 239 / 30.0f, 0, -1.0f,
                 -1.0f, 0},
        // Motion in the picture holds the error back until 20 quiet frames.
        LoopCase{"motion_until_700", loopRun().set(0, 701, &FrameRecord::motion, 1), 730,
                 vc::kLoopToolsLost, 720, 239 / 30.0f, 0, -1.0f, -1.0f, 0},
        // So does the loop flag, until more than 10 s after its last frame.
        LoopCase{"loop_flag_until_600", loopRun().set(0, 601, &FrameRecord::taskFlag, 1), 910,
                 vc::kLoopToolsLost, 901, 239 / 30.0f, 0, -1.0f, -1.0f, 0},
        LoopCase{"abort", placed(2.0f).set(120, 30000, &FrameRecord::abortRequested, 1), 130,
                 vc::kLoopAbort, 120, 119 / 30.0f, 0, -1.0f, -1.0f, 0}),
    [](const ::testing::TestParamInfo<LoopCase>& i) { return std::string(i.param.name); });

TEST(EndoLoop, ThreadCutIsAnnouncedOnceAsARunningResult) {
    const auto results =
        runServer(3, placed(2.0f).set(200, 30000, &FrameRecord::threadCut, 1).build(300));
    EXPECT_EQ(firstCode(results, vc::kLoopThreadCut), 200);
    EXPECT_EQ(vc_test::countCodes(results, vc::kLoopThreadCut), 1);
    EXPECT_FLOAT_EQ(results[200].time, elapsedAt(200, 1));
    EXPECT_EQ(results[200].taskValue2, 0.0f);
    EXPECT_EQ(results[200].pathLeft, 0.0f);
}

TEST(EndoLoop, PlacedLoopWaitsForTheInstrumentsToLeave) {
    // Placed but the instruments stay: no success, no error, however long.
    const auto results = runServer(3, placed(2.0f).left(0, 2000, 100, 200, 10.0f, 1).build(2000));
    for (int f = 1; f < 2000; ++f)
        ASSERT_EQ(results[f].eventCode, 0) << f;
}
