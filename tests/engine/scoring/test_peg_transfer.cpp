/*
 * Scripted frame records for task type 1 go through runServer, and the tests read the returned
 * results by frame number. Every script starts from the same base run, so the start code on frame
 * 0 and the clock start on frame 1 are fixed, and each case adds only the stages, errors or
 * requests it needs. Results before the end carry a code and the running time, while path, speed
 * and points are checked on the final one. The expected frames and times all follow from 30 frames
 * a second counted from frame 1.
 */
#include "scoring/event_codes.h"
#include "record_script.h"

#include <gtest/gtest.h>

using vc_test::elapsedAt;
using vc_test::firstCode;
using vc_test::RecordScript;
using vc_test::runServer;

namespace {

// Field ready and tools ready throughout; the left tip moves 1.5 mm a frame
// on frames [0, tipsUntil), the right one stays put. The start code comes on
// frame 0, the clock starts on frame 1.
RecordScript pegRun(int tipsUntil) {
    // The flags reach to frame 30000 so that they outlast the longest run here, 18010 frames. The
    // tips stop at tipsUntil, which is how a case takes the instruments out of view while the
    // field stays ready.
    RecordScript s;
    s.set(0, 30000, &FrameRecord::exerciseReady, 1)
        .set(0, 30000, &FrameRecord::toolsReady, 1)
        .left(0, tipsUntil, 100, 200, 10.0f, 3)
        .right(0, tipsUntil, 600, 300, 10.0f);
    return s;
}

// One run and its expected end. frames has to be larger than frame, or the final result would not
// be among those returned.
struct PegCase {
    const char* name;
    RecordScript script;
    int frames;
    int timeTarget, numberOfPoints;
    int code, frame;  // the final (or success) result
    float time;
    // Zero for every run that ends without success. A success takes whole seconds off, so 3.3 s
    // costs 3 points, and the sum stops at 32767: 40000 + 100 - 6 is reported as that limit.
    int points;
    // Both are -1 when the run ends without success, which keeps it apart from a success with a
    // count of 0.
    float penalty, falls;  // taskValue1, taskValue2
    // The move from frame 0 into the clock frame counts too, so a run ending on frame 200 has 200
    // moves of 1.5 mm but only 199 frame intervals of time.
    float pathLeft;
};

class PegTransfer : public ::testing::TestWithParam<PegCase> {};

}  // namespace

TEST_P(PegTransfer, EndsWithItsCodeAndFinalMetrics) {
    const PegCase& c = GetParam();
    const auto results = runServer(1, c.script.build(c.frames), c.timeTarget, c.numberOfPoints);
    EXPECT_EQ(results[0].eventCode, vc::kPegStart);
    EXPECT_EQ(results[1].eventCode, 0);
    EXPECT_EQ(results[1].time, 0.0f);

    const int f = vc_test::firstFinal(results);
    // Has to be fatal: f is used as an index below, and only a match with the expected frame shows
    // that it is a valid one.
    ASSERT_EQ(f, c.frame);
    EXPECT_EQ(results[f].eventCode, c.code);
    const ServerResult& s = results[f];
    EXPECT_NEAR(s.time, c.time, 1e-4);
    EXPECT_EQ(s.points, c.points);
    EXPECT_FLOAT_EQ(s.taskValue1, c.penalty);
    EXPECT_FLOAT_EQ(s.taskValue2, c.falls);
    EXPECT_NEAR(s.pathLeft, c.pathLeft, 1e-2);
    EXPECT_EQ(s.pathRight, 0.0f);
    // 1.5 mm a frame at 30 frames a second, the same for each case however long it runs.
    EXPECT_NEAR(s.speedLeft, 45.0f, 1e-3);
    EXPECT_EQ(s.speedRight, 0.0f);
    EXPECT_EQ(s.usageShare, 0.0f);  // the peg transfer reports no hand usage
    EXPECT_EQ(s.precision, 0.0f);
}

// With the last sighting on frame 240 the 10 s gap is over on frame 541 (a
// gap of exactly 10 s is not more than 10 s).
INSTANTIATE_TEST_SUITE_P(
    Scoring, PegTransfer,
    ::testing::Values(
        // Half done on 100, done on 200: 6.63 s, 50 - 3 * 100 / 12 + 100 - 6.
        PegCase{"done",
                pegRun(400)
                    .set(100, 200, &FrameRecord::taskStage, 1)
                    .set(200, 400, &FrameRecord::taskStage, 11)
                    .set(200, 400, &FrameRecord::penaltyCount, 3)
                    .set(200, 400, &FrameRecord::falls, 2),
                300, 100, 50, vc::kPegSuccess, 200, 199 / 30.0f, 50 - 25 + 100 - 6, 3, 2,
                200 * 1.5f},
        PegCase{"done_score_too_large",
                pegRun(400)
                    .set(100, 200, &FrameRecord::taskStage, 1)
                    .set(200, 400, &FrameRecord::taskStage, 11),
                300, 100, 40000, vc::kPegSuccess, 200, 199 / 30.0f, 32767, 0, 0, 200 * 1.5f},
        // A finish right after the first half reports the half's time.
        PegCase{"finish_after_half",
                pegRun(400)
                    .set(100, 400, &FrameRecord::taskStage, 1)
                    .set(110, 400, &FrameRecord::finishRequested, 1),
                120, 100, 50, vc::kPegSuccess, 110, 99 / 30.0f, 150 - 3, 0, 0, 110 * 1.5f},
        // Before the half nothing fixed the time: the frame's own time.
        PegCase{"finish_at_once", pegRun(400).set(50, 400, &FrameRecord::finishRequested, 1), 60,
                100, 50, vc::kPegSuccess, 50, 49 / 30.0f, 150 - 1, 0, 0, 50 * 1.5f},
        PegCase{"instruments_gone", pegRun(241), 600, 100, 50, vc::kPegToolsLost, 541, 239 / 30.0f,
                0, -1, -1, 240 * 1.5f},
        // Idle tools end the run even with a referee error pending.
        PegCase{"idle_with_error",
                pegRun(400)
                    .set(100, 400, &FrameRecord::taskStatus, 102)
                    .set(150, 151, &FrameRecord::toolsIdle, 1),
                200, 100, 50, vc::kPegToolsLost, 150, 149 / 30.0f, 0, -1, -1, 150 * 1.5f},
        PegCase{"abort", pegRun(400).set(120, 121, &FrameRecord::abortRequested, 1), 200, 100, 50,
                vc::kPegAbort, 120, 119 / 30.0f, 0, -1, -1, 120 * 1.5f}),
    [](const ::testing::TestParamInfo<PegCase>& i) { return std::string(i.param.name); });

TEST(PegTransfer, HalfDoneIsAnnouncedOnce) {
    const auto results =
        runServer(1, pegRun(400).set(100, 300, &FrameRecord::taskStage, 1).build(300));
    // The stage stays at 1 from frame 100 to the end of the run, so a code tied to the value
    // rather than to its change would show up 200 times.
    EXPECT_EQ(firstCode(results, vc::kPegHalfDone), 100);
    EXPECT_EQ(vc_test::countCodes(results, vc::kPegHalfDone), 1);
    const ServerResult& s = results[100];
    EXPECT_FLOAT_EQ(s.time, elapsedAt(100, 1));
    EXPECT_EQ(s.pathLeft, 0.0f);  // a running result
}

// A referee status with the code repeated while the run goes on and the code that ends it. In each
// case below the final code is the running one plus 6.
struct RefereeCase {
    int status;
    int running;
    int final;
};

class RefereeErrors : public ::testing::TestWithParam<RefereeCase> {};

TEST_P(RefereeErrors, RepeatWhileToolsAreSeenThenEndWhenTheyAreGone) {
    const RefereeCase& c = GetParam();
    const auto results = runServer(
        1, pegRun(241).set(100, 700, &FrameRecord::taskStatus, c.status).build(600), 100, 50);
    for (int f = 2; f < 100; ++f)
        EXPECT_EQ(results[f].eventCode, 0) << f;
    // The tips are gone from frame 241, yet the running code and the clock go on through the whole
    // 10 s gap, up to frame 540.
    for (int f = 100; f < 541; ++f) {
        ASSERT_EQ(results[f].eventCode, c.running) << f;
        EXPECT_FLOAT_EQ(results[f].time, elapsedAt(f, 1)) << f;
        EXPECT_EQ(results[f].pathLeft, 0.0f) << f;
    }
    const ServerResult& s = results[541];
    EXPECT_EQ(s.eventCode, c.final);
    // The final time falls back to the last sighting on frame 240: about 17.97 s is running on
    // frame 540, then 7.97 s is reported on 541.
    EXPECT_NEAR(s.time, 239 / 30.0f, 1e-4);
    EXPECT_FLOAT_EQ(s.taskValue1, -1.0f);
    EXPECT_FLOAT_EQ(s.taskValue2, -1.0f);
    EXPECT_EQ(s.points, 0);
    EXPECT_NEAR(s.pathLeft, 240 * 1.5f, 1e-2);
    EXPECT_NEAR(s.speedLeft, 45.0f, 1e-3);
    EXPECT_NEAR(s.maxSpeedLeft, 45.0f, 1e-3);
}

INSTANTIATE_TEST_SUITE_P(Scoring, RefereeErrors,
                         ::testing::Values(RefereeCase{1, 1005, 1011}, RefereeCase{7, 1006, 1012},
                                           RefereeCase{102, 1007, 1013},
                                           RefereeCase{103, 1008, 1014},
                                           RefereeCase{104, 1009, 1015},
                                           RefereeCase{105, 1010, 1016}),
                         [](const ::testing::TestParamInfo<RefereeCase>& i) {
                             // Test names may hold only letters, digits and underscores and must
                             // be unique, which the distinct status numbers ensure.
                             return "status_" + std::to_string(i.param.status);
                         });

TEST(PegTransfer, TenMinutesEndOnlyARunWithARefereeError) {
    // Instruments in view all along; 600 s of exercise time pass on frame 18002.
    const int frames = 18010;
    // Same length and movement as the failing run below but without an error, so the time limit
    // alone must give no code.
    const auto clean = runServer(1, pegRun(frames).build(frames));
    for (int f = 1; f < frames; ++f)
        ASSERT_EQ(clean[f].eventCode, 0) << f;

    const auto failed =
        runServer(1, pegRun(frames).set(100, frames, &FrameRecord::taskStatus, 104).build(frames));
    // Frame 18001 is at exactly 600 s, which is not yet over the limit; the next frame, at 600.03
    // s, ends the run.
    EXPECT_EQ(failed[18001].eventCode, vc::kPegWrongUp);
    const ServerResult& s = failed[18002];
    EXPECT_EQ(s.eventCode, vc::kPegWrongUpFinal);
    EXPECT_NEAR(s.time, elapsedAt(18002, 1), 1e-3);
    EXPECT_FLOAT_EQ(s.taskValue1, -1.0f);
}
