#include "scoring/recog_server.h"

#include "scoring/event_codes.h"
#include "record_script.h"

#include <gtest/gtest.h>

#include <cstring>

using vc_test::elapsedAt;
using vc_test::firstCode;
using vc_test::frameTime;
using vc_test::RecordScript;
using vc_test::runServer;

namespace {

bool allZero(const ServerResult& s) {
    ServerResult zero;
    std::memset(&zero, 0, sizeof zero);
    return std::memcmp(&s, &zero, sizeof s) == 0;
}

}  // namespace

// ---- start codes and the clock, every task type ----

struct StartCase {
    const char* name;
    int taskType;
    int readyFrom;       // exerciseReady from this frame on, -1 never
    int toolsReadyFrom;  // toolsReady from this frame on
    int startCode;
    int startFrame;  // frame of the start code, -1 for none
    int clockFrame;  // frame on which the clock starts, -1 for none
};

class StartAndClock : public ::testing::TestWithParam<StartCase> {};

TEST_P(StartAndClock, StartCodeOnTheArmingFrameOnlyThenTheClock) {
    const StartCase& c = GetParam();
    // Both instruments from frame 3 on; tips far apart and moving.
    RecordScript script;
    script.left(3, 400, 100, 200, 10.0f, 1).right(3, 400, 600, 200, 10.0f, -1);
    if (c.readyFrom >= 0)
        script.set(c.readyFrom, 400, &FrameRecord::exerciseReady, 1);
    script.set(c.toolsReadyFrom, 400, &FrameRecord::toolsReady, 1);
    const auto records = script.build(60);

    vc::RecogServer server(c.taskType);
    std::vector<ServerResult> results;
    for (const FrameRecord& r : records)
        results.push_back(server.evaluate(r));

    EXPECT_EQ(firstCode(results, c.startCode), c.startFrame);
    int nonZero = 0;
    for (int f = 0; f < static_cast<int>(results.size()); ++f) {
        const ServerResult& s = results[f];
        if (f == c.startFrame) {
            // Nothing but the code, even with both instruments in view.
            ServerResult onlyCode = s;
            onlyCode.eventCode = 0;
            EXPECT_TRUE(allZero(onlyCode));
        } else if (s.eventCode != 0) {
            ++nonZero;
        }
        // Before and on the clock frame nothing runs; afterwards the time does.
        if (c.clockFrame < 0 || f <= c.clockFrame) {
            if (f != c.startFrame) {
                EXPECT_TRUE(allZero(s)) << f;
            }
        } else {
            EXPECT_FLOAT_EQ(s.time, elapsedAt(f, c.clockFrame)) << f;
        }
    }
    EXPECT_EQ(nonZero, 0);
    if (c.clockFrame >= 0) {
        EXPECT_FLOAT_EQ(server.startTime(), frameTime(c.clockFrame));
    }
    EXPECT_EQ(server.history().size(), 60);
}

INSTANTIATE_TEST_SUITE_P(Server, StartAndClock,
                         ::testing::Values(
                             // The arming frame is not evaluated: the clock starts a frame later
                             // even though tools are ready and in view.
                             StartCase{
                                 "peg",
                                 1,
                                 5,
                                 0,
                                 vc::kPegStart,
                                 5,
                                 6,
                             },
                             StartCase{"peg_waits_for_tools_ready", 1, 0, 10, vc::kPegStart, 0, 10},
                             StartCase{"peg_needs_the_field", 1, -1, 0, vc::kPegStart, -1, -1},
                             // The cutting tasks also arm on the instruments alone.
                             StartCase{"cutting_on_tools_ready", 2, -1, 1, vc::kCutStart, 1, 3},
                             StartCase{"two_circles_on_tools_ready", 6, -1, 1, vc::kCutStart, 1, 3},
                             StartCase{"loop", 3, 2, 0, vc::kLoopStart, 2, 3},
                             // The sutures start the clock on toolsReady alone.
                             StartCase{"extracorporeal", 4, 0, 0, vc::kExtraStart, 0, 1},
                             StartCase{"intracorporeal", 5, 0, 2, vc::kIntraStart, 0, 2},
                             // The generic task arms on its first frame and needs a tip only.
                             StartCase{"template", 500, -1, 1000, vc::kTemplateStart, 0, 3},
                             StartCase{"unknown_task", 7, 0, 0, vc::kPegStart, -1, -1}),
                         [](const ::testing::TestParamInfo<StartCase>& i) {
                             return std::string(i.param.name);
                         });

// ---- generic timed task ----

struct TemplateCase {
    const char* name;
    int timeTarget;  // FrameRecord::timeTarget
    int finishFrom;  // finish requested from this frame, -1 never
    int codeFrame;
    float time;
    int points;
    float pathLeft;
};

class TemplateTask : public ::testing::TestWithParam<TemplateCase> {};

TEST_P(TemplateTask, SuccessWhenTheInstrumentsHaveGoneOrOnFinish) {
    const TemplateCase& c = GetParam();
    // No tip on frame 0; the left tip moves 1.5 mm a frame on frames 1..240.
    // The clock starts on frame 1.
    RecordScript script;
    script.left(1, 241, 100, 200, 10.0f, 3).set(0, 2000, &FrameRecord::timeTarget, c.timeTarget);
    if (c.finishFrom >= 0)
        script.set(c.finishFrom, 2000, &FrameRecord::finishRequested, 1);
    // The service's constants do not enter this score.
    const auto results = runServer(500, script.build(700), 1000, 1000);

    EXPECT_EQ(results[0].eventCode, vc::kTemplateStart);
    const int f = firstCode(results, vc::kTemplateSuccess);
    ASSERT_EQ(f, c.codeFrame);
    const ServerResult& s = results[f];
    EXPECT_NEAR(s.time, c.time, 1e-4);
    EXPECT_EQ(s.points, c.points);
    EXPECT_NEAR(s.pathLeft, c.pathLeft, 1e-3);
    EXPECT_EQ(s.pathRight, 0.0f);
    EXPECT_NEAR(s.speedLeft, 45.0f, 1e-3);
    EXPECT_NEAR(s.maxSpeedLeft, 45.0f, 1e-3);
    EXPECT_EQ(s.usageShare, 0.0f);  // no usage for this task
    EXPECT_EQ(s.taskValue1, 0.0f);
    for (int g = 1; g < f; ++g) {
        EXPECT_EQ(results[g].eventCode, 0) << g;
        EXPECT_EQ(results[g].pathLeft, 0.0f) << g;
    }
    if (c.finishFrom < 0 || c.finishFrom > f) {
        // Finished once: later frames run on with the clock only.
        EXPECT_EQ(results[f + 1].eventCode, 0);
        EXPECT_FLOAT_EQ(results[f + 1].time, elapsedAt(f + 1, 1));
        EXPECT_EQ(results[f + 1].points, 0);
    } else {
        // A finish request holds the success while it stays set.
        EXPECT_EQ(results[f + 1].eventCode, vc::kTemplateSuccess);
    }
    if (c.finishFrom > f) {
        // A later finish repeats the success with the exercise time fixed before.
        EXPECT_EQ(results[c.finishFrom].eventCode, vc::kTemplateSuccess);
        EXPECT_NEAR(results[c.finishFrom].time, c.time, 1e-4);
    }
}

// 10 s after the last sighting at frame 240 is frame 540; a gap of exactly
// 10 s is not more than 10 s, so frame 541 ends the task.
INSTANTIATE_TEST_SUITE_P(
    Server, TemplateTask,
    ::testing::Values(
        TemplateCase{"instruments_gone", 0, -1, 541, 239 / 30.0f, 100 - 7, 239 * 1.5f},
        TemplateCase{"with_target_time", 60, -1, 541, 239 / 30.0f, 60 - 7 + 100, 239 * 1.5f},
        TemplateCase{"finish_request", 0, 150, 150, 149 / 30.0f, 100 - 4, 149 * 1.5f},
        TemplateCase{"finish_after_the_end", 0, 600, 541, 239 / 30.0f, 93, 239 * 1.5f},
        // A score beyond the 16-bit field keeps its largest value.
        TemplateCase{"score_too_large", 40000, -1, 541, 239 / 30.0f, 32767, 239 * 1.5f},
        TemplateCase{"score_below_zero", -500, -1, 541, 239 / 30.0f, 0, 239 * 1.5f}),
    [](const ::testing::TestParamInfo<TemplateCase>& i) { return std::string(i.param.name); });

TEST(Server, TemplateWithoutInstrumentsNeverSucceeds) {
    const auto results = runServer(500, RecordScript().build(1500));
    EXPECT_EQ(results[0].eventCode, vc::kTemplateStart);
    for (size_t f = 1; f < results.size(); ++f)
        EXPECT_TRUE(allZero(results[f])) << f;
}

TEST(Server, ScoringConstantsMayChangeBeforeTheScore) {
    // Peg transfer finished by the user: points = N - penalty + T - trunc(time).
    const auto records = RecordScript()
                             .left(0, 200, 100, 200, 10.0f, 3)
                             .set(0, 200, &FrameRecord::exerciseReady, 1)
                             .set(0, 200, &FrameRecord::toolsReady, 1)
                             .set(100, 200, &FrameRecord::finishRequested, 1)
                             .build(101);
    vc::RecogServer server(1);
    server.setScoring(10, 20);
    for (int f = 0; f < 100; ++f)
        server.evaluate(records[f]);
    server.setScoring(60, 100);
    EXPECT_EQ(server.timeTarget(), 60);
    EXPECT_EQ(server.numberOfPoints(), 100);
    const ServerResult s = server.evaluate(records[100]);
    EXPECT_EQ(s.eventCode, vc::kPegSuccess);
    EXPECT_NEAR(s.time, 99 / 30.0f, 1e-4);
    EXPECT_EQ(s.points, 100 + 60 - 3);
}
