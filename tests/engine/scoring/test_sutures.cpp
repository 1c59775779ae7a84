#include "scoring/event_codes.h"
#include "record_script.h"

#include <gtest/gtest.h>

using vc_test::elapsedAt;
using vc_test::firstCode;
using vc_test::RecordScript;
using vc_test::runServer;

namespace {

constexpr int kExtra = 4;
constexpr int kIntra = 5;

// Field and tools ready throughout; the left tip moves 1.5 mm a frame on
// [0, tipsUntil). Start code on frame 0, clock on frame 1 (tools ready is
// enough for the sutures); T = 60, N = 100. The knot's placement is 1.5 mm
// and the right instrument is the knot pusher.
RecordScript sutureRun(int tipsUntil) {
    RecordScript s;
    s.set(0, 30000, &FrameRecord::exerciseReady, 1)
        .set(0, 30000, &FrameRecord::toolsReady, 1)
        .set(0, 30000, &FrameRecord::placement, 1.5f)
        .set(0, 30000, &FrameRecord::rightIsKnotPusher, 1)
        .left(0, tipsUntil, 100, 200, 10.0f, 3);
    return s;
}

// Knot events (taskFlag bit 0) on single frames.
RecordScript& knots(RecordScript& s, std::initializer_list<int> frames) {
    for (int f : frames) {
        s.on(f, f + 1, [](FrameRecord& r, int) { r.taskFlag |= 1; });
    }
    return s;
}

RecordScript withKnots(int tipsUntil, std::initializer_list<int> frames) {
    RecordScript s = sutureRun(tipsUntil);
    knots(s, frames);
    return s;
}

struct SutureCase {
    const char* name;
    int task;
    RecordScript script;
    int frames;
    int code, frame;
    float time;
    int points;
    float placement;
    float knot1, knot2, knot3;  // taskValue2..4
};

class Suture : public ::testing::TestWithParam<SutureCase> {};

struct StepCase {
    int frame;
    int code;
};

void expectSteps(const std::vector<ServerResult>& results, std::initializer_list<StepCase> steps) {
    for (const StepCase& st : steps) {
        EXPECT_EQ(results[st.frame].eventCode, st.code) << st.frame;
        // Knot results are running results: time and code only.
        EXPECT_FLOAT_EQ(results[st.frame].time, elapsedAt(st.frame, 1)) << st.frame;
        EXPECT_EQ(results[st.frame].taskValue2, 0.0f) << st.frame;
        EXPECT_EQ(results[st.frame].pathLeft, 0.0f) << st.frame;
    }
}

}  // namespace

TEST_P(Suture, EndsWithItsCodeAndFinalMetrics) {
    const SutureCase& c = GetParam();
    const auto results = runServer(c.task, c.script.build(c.frames), 60, 100);
    EXPECT_EQ(results[0].eventCode, c.task == kExtra ? vc::kExtraStart : vc::kIntraStart);
    const int f = vc_test::firstFinal(results);
    ASSERT_EQ(f, c.frame);
    EXPECT_EQ(results[f].eventCode, c.code);
    const ServerResult& s = results[f];
    EXPECT_NEAR(s.time, c.time, 1e-4);
    EXPECT_EQ(s.points, c.points);
    EXPECT_FLOAT_EQ(s.taskValue1, c.placement);
    EXPECT_NEAR(s.taskValue2, c.knot1, 1e-4);
    EXPECT_NEAR(s.taskValue3, c.knot2, 1e-4);
    EXPECT_NEAR(s.taskValue4, c.knot3, 1e-4);
    EXPECT_EQ(s.leftIsKnotPusher, 0);
    EXPECT_EQ(s.rightIsKnotPusher, 1);
    EXPECT_GT(s.pathLeft, 0.0f);
    EXPECT_NEAR(s.speedLeft, 45.0f, 1e-3);
    EXPECT_FLOAT_EQ(s.usageShare, 1.0f);
    EXPECT_FLOAT_EQ(s.usageTimeShare, 1.0f);
}

// Suture times end at the last sighting less 0.7 s. Sightings until frame
// 240 (300): 80 s without them from frame 2641, 10 s from 541, 6 s from 481.
INSTANTIATE_TEST_SUITE_P(
    Scoring, Suture,
    ::testing::Values(
        // Extracorporeal: knots on 100, 420, 740 and a silent fourth on
        // 1060; the frame after it succeeds. Tips in view all along.
        SutureCase{"extra_four_knots", kExtra, withKnots(1200, {100, 370, 420, 740, 1060}), 1100,
                   vc::kExtraSuccess, 1061, 1060 / 30.0f - 0.7f, 100 + 60 - 34, 1.5f, 0, 0, 0},
        SutureCase{"extra_finish", kExtra,
                   sutureRun(1200).set(300, 30000, &FrameRecord::finishRequested, 1), 310,
                   vc::kExtraSuccess, 300, 299 / 30.0f - 0.7f, 100 + 60 - 9, 1.5f, 0, 0, 0},
        SutureCase{"extra_instruments_gone", kExtra, sutureRun(241), 2700, vc::kExtraToolsLost,
                   2641, 239 / 30.0f - 0.7f, 0, -1.0f, 0, 0, 0},
        SutureCase{"extra_strip_lost_and_gone", kExtra,
                   sutureRun(241).set(0, 30000, &FrameRecord::taskStatus, 1), 2700,
                   vc::kExtraStripLostFinal, 2641, 239 / 30.0f - 0.7f, 0, -1.0f, 0, 0, 0},
        SutureCase{"extra_abort", kExtra,
                   sutureRun(1200).set(120, 121, &FrameRecord::abortRequested, 1), 130,
                   vc::kExtraAbort, 120, 119 / 30.0f - 0.7f, 0, -1.0f, 0, 0, 0},
        // Intracorporeal: every knot frame counts, no spacing. The thread
        // area is not steady until frame 560, which holds the success back.
        SutureCase{"intra_three_knots_thread_settles", kIntra,
                   withKnots(301, {100, 101, 200})
                       .on(200, 560, [](FrameRecord& r, int) { r.taskFlag |= 2; }),
                   600, vc::kIntraSuccess, 560, 299 / 30.0f - 0.7f, 100 + 60 - 9, 1.5f, 99 / 30.0f,
                   100 / 30.0f, 199 / 30.0f},
        SutureCase{"intra_three_knots", kIntra, withKnots(301, {100, 101, 200}), 600,
                   vc::kIntraSuccess, 481, 299 / 30.0f - 0.7f, 151, 1.5f, 99 / 30.0f, 100 / 30.0f,
                   199 / 30.0f},
        // A fourth knot counts without a code or a time.
        SutureCase{"intra_fourth_knot", kIntra, withKnots(301, {100, 101, 200, 250}), 600,
                   vc::kIntraSuccess, 481, 299 / 30.0f - 0.7f, 151, 1.5f, 99 / 30.0f, 100 / 30.0f,
                   199 / 30.0f},
        SutureCase{"intra_finish_after_one_knot", kIntra,
                   withKnots(1200, {100}).set(150, 30000, &FrameRecord::finishRequested, 1), 160,
                   vc::kIntraSuccess, 150, 149 / 30.0f - 0.7f, 100 + 60 - 4, 1.5f, 99 / 30.0f,
                   -1.0f, -1.0f},
        SutureCase{"intra_two_knots_then_gone", kIntra, withKnots(241, {100, 101}), 600,
                   vc::kIntraToolsLost, 541, 239 / 30.0f - 0.7f, 0, -1.0f, 99 / 30.0f, 100 / 30.0f,
                   -1.0f},
        SutureCase{"intra_strip_lost_and_gone", kIntra,
                   sutureRun(241).set(0, 30000, &FrameRecord::taskStatus, 1), 600,
                   vc::kIntraStripLostFinal, 541, 239 / 30.0f - 0.7f, 0, -1.0f, -1.0f, -1.0f,
                   -1.0f},
        SutureCase{"intra_abort", kIntra,
                   sutureRun(1200).set(120, 121, &FrameRecord::abortRequested, 1), 130,
                   vc::kIntraAbort, 120, 119 / 30.0f - 0.7f, 0, -1.0f, -1.0f, -1.0f, -1.0f}),
    [](const ::testing::TestParamInfo<SutureCase>& i) { return std::string(i.param.name); });

TEST(Sutures, ExtracorporealKnotsCountTenSecondsApart) {
    // The first flag of the run counts at once (on the frame after the clock
    // start); 9 s later is the same knot; 10.7 s later a new one.
    const auto results = runServer(kExtra, withKnots(2000, {2, 272, 322, 642, 962}).build(970));
    expectSteps(
        results,
        {{2, vc::kExtraKnot1}, {272, 0}, {322, vc::kExtraKnot2}, {642, vc::kExtraKnot3}, {962, 0}});
    EXPECT_EQ(results[963].eventCode, vc::kExtraSuccess);
    EXPECT_EQ(vc_test::countCodes(results, vc::kExtraSuccess), 7);  // every frame after
}

TEST(Sutures, IntracorporealKnotsAreRunningResults) {
    const auto results = runServer(kIntra, withKnots(2000, {100, 101, 200, 250}).build(260));
    expectSteps(results,
                {{100, vc::kIntraKnot1}, {101, vc::kIntraKnot2}, {200, vc::kIntraKnot3}, {250, 0}});
}

struct StripCase {
    const char* name;
    int task;
    int running;
    int final;
    int finalFrame;
};

class StripLost : public ::testing::TestWithParam<StripCase> {};

TEST_P(StripLost, RepeatsOnEveryFrameUntilTheTimeLimit) {
    // Strip never seen, instruments in view all along: 600 s of exercise time
    // pass on frame 18002.
    const StripCase& c = GetParam();
    const int frames = 18010;
    const auto results = runServer(
        c.task, sutureRun(frames).set(0, frames, &FrameRecord::taskStatus, 1).build(frames));
    for (int f = 2; f < c.finalFrame; ++f)
        ASSERT_EQ(results[f].eventCode, c.running) << f;
    EXPECT_FLOAT_EQ(results[500].time, elapsedAt(500, 1));
    EXPECT_EQ(results[500].pathLeft, 0.0f);
    const ServerResult& s = results[c.finalFrame];
    EXPECT_EQ(s.eventCode, c.final);
    EXPECT_NEAR(s.time, elapsedAt(c.finalFrame, 1) - 0.7f, 1e-3);
    EXPECT_EQ(s.points, 0);
}

INSTANTIATE_TEST_SUITE_P(Scoring, StripLost,
                         ::testing::Values(StripCase{"extracorporeal", kExtra, vc::kExtraStripLost,
                                                     vc::kExtraStripLostFinal, 18002},
                                           StripCase{"intracorporeal", kIntra, vc::kIntraStripLost,
                                                     vc::kIntraStripLostFinal, 18002}),
                         [](const ::testing::TestParamInfo<StripCase>& i) {
                             return std::string(i.param.name);
                         });
