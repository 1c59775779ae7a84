// Both suture exercises from drawn videos through the recogniser and the
// scoring server: start, each knot at its frame, the strip lost, success
// with its points and the knot's placement in millimetres.
#include "recognition/recognizer.h"
#include "scoring/recog_server.h"
#include "scenes/suture_scene.h"
#include "suture_rig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <ostream>
#include <vector>

namespace {

constexpr int kTimeTarget = 100;
constexpr int kPoints = 100;

struct RunResult {
    std::map<int, int> firstFrame;  // code -> first frame
    std::map<int, int> frameCount;  // code -> frames that carried it
    std::map<int, ServerResult> first;
    int clockFrame = -1;
};

// From `abortFrom` on, the records carry the client's cancel request.
template <class Run>
RunResult run(int task, const Run& video, int abortFrom = -1,
              double framesPerSecond = scenes::kFramesPerSecond) {
    vc::Recognizer recognizer(task, 3);
    vc::RecogServer server(task);
    server.setScoring(kTimeTarget, kPoints);
    RunResult out;
    for (int i = 0; i < video.script().frames; ++i) {
        FrameRecord record =
            recognizer.analyzeFrame(video.frame(i), i, static_cast<float>(i / framesPerSecond));
        record.timeTarget = kTimeTarget;
        record.abortRequested = abortFrom >= 0 && i >= abortFrom ? 1 : 0;
        const ServerResult result = server.evaluate(record);
        if (out.clockFrame < 0 && server.startTime() > 0.0f)
            out.clockFrame = i;
        if (result.eventCode == 0)
            continue;
        ++out.frameCount[result.eventCode];
        if (out.firstFrame.emplace(result.eventCode, i).second)
            out.first[result.eventCode] = result;
    }
    return out;
}

void expectCodeNear(const RunResult& r, int code, int frame, int tolerance = 3) {
    ASSERT_EQ(r.firstFrame.count(code), 1u) << "code " << code << " never came";
    EXPECT_NEAR(r.firstFrame.at(code), frame, tolerance) << "code " << code;
}

// A success reports as its time the last instrument sighting, 0.7 s less,
// from the clock's start; its points are the target time and the task's
// points less the whole seconds.
void expectSuccess(const RunResult& r, int code, int lastToolFrame, double placementMm) {
    ASSERT_EQ(r.first.count(code), 1u) << "no success";
    const ServerResult& s = r.first.at(code);
    ASSERT_GE(r.clockFrame, 0);
    const double time = (lastToolFrame - r.clockFrame) / 30.0 - 0.7;
    EXPECT_NEAR(s.time, time, 0.1);
    EXPECT_EQ(s.points, kPoints + kTimeTarget - static_cast<int>(s.time));
    EXPECT_NEAR(s.taskValue1, placementMm, 1.0);
}

TEST(IntracorporealRun, ThreeKnotsThenSuccessWithThePlacement) {
    const scenes::IntracorporealRun video;
    const RunResult r = run(TASK_INTRACORPOREAL, video);
    // The pad calibrates on frame 19; the clock starts with the sixth frame
    // with instruments.
    expectCodeNear(r, 5000, 19, 0);
    EXPECT_EQ(r.clockFrame, video.script().toolsAt[0] + 5);
    // A knot on the fifth stitch frame that shows motion; the first frame of
    // a stitch may not.
    const int knotCodes[3] = {5004, 5005, 5006};
    for (int k = 0; k < 3; ++k) {
        expectCodeNear(r, knotCodes[k], video.script().stitchAt[k] + 5, 1);
        EXPECT_EQ(r.frameCount.at(knotCodes[k]), 1);
    }
    // Success once no instrument has been seen for more than 6 s.
    const int last = video.lastToolFrame();
    expectCodeNear(r, 5002, last + 181, 2);
    expectSuccess(r, 5002, last, video.pad().placementMm(video.knot().centre));
    const ServerResult& s = r.first.at(5002);
    const float knotTimes[3] = {s.taskValue2, s.taskValue3, s.taskValue4};
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(knotTimes[k], (r.firstFrame.at(knotCodes[k]) - r.clockFrame) / 30.0, 0.05);
    EXPECT_EQ(r.firstFrame.count(5007), 0u);
    EXPECT_EQ(r.firstFrame.count(5010), 0u);
}

TEST(ExtracorporealRun, ThreeKnotsAtTheSlitThenSuccessWithThePlacement) {
    const scenes::ExtracorporealRun video;
    const RunResult r = run(TASK_EXTRACORPOREAL, video);
    expectCodeNear(r, 4000, 19, 0);
    EXPECT_EQ(r.clockFrame, video.script().toolsFrom + 5);
    // Knots on the sixth frame with the tip at the slit after one with the
    // instrument already in view.
    const int knotCodes[3] = {4004, 4005, 4006};
    for (int k = 0; k < 3; ++k) {
        expectCodeNear(r, knotCodes[k], video.script().knotAt[k] + 6, 1);
        EXPECT_EQ(r.frameCount.at(knotCodes[k]), 1);
    }
    // The detector is done about 11 frames after the thread is gone; the
    // evaluator counts that as a fourth knot 10 s after the third, and
    // succeeds on the next frame.
    expectCodeNear(r, 4002, r.firstFrame.at(4006) + 301, 1);
    expectSuccess(r, 4002, video.lastToolFrame(), video.pad().placementMm(video.knot().centre));
    EXPECT_EQ(r.firstFrame.count(4007), 0u);
    EXPECT_EQ(r.firstFrame.count(4010), 0u);
}

// The pad shows all red for 40 frames with no instrument in view: the
// strip-lost message on each of them, and the run goes on.
template <class Script, class Run>
void expectStripLost(int task, int lost, int lostFinal) {
    Script script;
    script.stripHiddenFrom = 80;
    script.stripHiddenUntil = 120;
    script.frames = 150;
    const RunResult r = run(task, Run(script));
    expectCodeNear(r, lost, 80, 1);
    EXPECT_NEAR(r.frameCount.at(lost), 40, 1);
    EXPECT_EQ(r.firstFrame.count(lostFinal), 0u);
}

TEST(SutureRuns, StripLostOnEveryFrameItIsNotSeen) {
    expectStripLost<scenes::ExtracorporealScript, scenes::ExtracorporealRun>(TASK_EXTRACORPOREAL,
                                                                             4007, 4008);
    expectStripLost<scenes::IntracorporealScript, scenes::IntracorporealRun>(TASK_INTRACORPOREAL,
                                                                             5007, 5008);
}

// Runs that end without success: the instruments gone longer than the task
// allows with the strip seen, or with the pad all red, and the client's
// cancel request. Each ends on its final code with the metrics and no points.
struct EndingCase {
    const char* name;
    std::function<RunResult()> run;
    int code;
    int frame;   // the final code's first frame
    float time;  // its time: the last instrument sighting less 0.7 s, from the clock start
    std::vector<int> before;       // codes that came first
    std::vector<float> knotTimes;  // intracorporeal: the final result's knot times
};

void PrintTo(const EndingCase& c, std::ostream* os) { *os << c.name; }

// Filmed at 2 frames per second: the instruments from frame 20 to 39, a
// stitch from 40 and its knot on frame 44, the instruments again from 46 to
// 65 (no gap of 10 s until then), and then gone for good.
scenes::IntracorporealScript oneKnotThenGone() {
    scenes::IntracorporealScript s;
    s.toolsAt[1] = s.toolsAt[2] = 46;
    s.stitchAt[0] = 40;
    s.stitches = 1;
    s.knotFrom = s.frames = 96;
    return s;
}

// The instruments in view from frame 20 to 39 only; the thread never shows.
scenes::ExtracorporealScript instrumentsOnlyAtTheStart() {
    scenes::ExtracorporealScript s;
    s.knots = 0;
    s.threadFrom = s.threadUntil = s.frames = 220;
    return s;
}

// A script whose pad shows all red from `from` to its end.
template <class Script>
Script stripHiddenFrom(Script s, int from) {
    s.stripHiddenFrom = from;
    s.stripHiddenUntil = s.frames;
    return s;
}

template <class Script>
Script firstFrames(int frames) {
    Script s;
    s.frames = frames;
    return s;
}

class SutureEndings : public ::testing::TestWithParam<EndingCase> {};

TEST_P(SutureEndings, EndOnTheirFinalCode) {
    const EndingCase& c = GetParam();
    const RunResult r = c.run();
    for (int code : c.before)
        EXPECT_EQ(r.firstFrame.count(code), 1u) << "code " << code << " never came";
    expectCodeNear(r, c.code, c.frame, 1);
    // No other ending comes.
    const int block = c.code / 1000 * 1000;
    for (int other : {block + 2, block + 8, block + 9, block + 10})
        if (other != c.code) {
            EXPECT_EQ(r.firstFrame.count(other), 0u) << "code " << other;
        }
    const ServerResult& s = r.first.at(c.code);
    EXPECT_EQ(s.points, 0);
    EXPECT_FLOAT_EQ(s.taskValue1, -1.0f);
    EXPECT_NEAR(s.time, c.time, 0.01);
    const float times[3] = {s.taskValue2, s.taskValue3, s.taskValue4};
    for (size_t k = 0; k < c.knotTimes.size(); ++k)
        EXPECT_NEAR(times[k], c.knotTimes[k], 0.05) << "knot " << k + 1;
}

// Frame numbers: the clock starts on frame 25 (the sixth with instruments);
// a gap counts from the last frame with them. The instruments' limits (10 s
// and 80 s) would take up to 2400 frames at 30 per second: the runs that
// wait for them are filmed at 2 frames per second.
constexpr double kSlow = 2.0;

INSTANTIATE_TEST_SUITE_P(
    Runs, SutureEndings,
    ::testing::Values(
        EndingCase{"intracorporeal instruments gone ten seconds",
                   [] {
                       return run(TASK_INTRACORPOREAL, scenes::IntracorporealRun(oneKnotThenGone()),
                                  -1, kSlow);
                   },
                   5010,
                   65 + 21,
                   (65 - 25) / 2.0f - 0.7f,
                   {5000, 5004},
                   {(44 - 25) / 2.0f, -1.0f, -1.0f}},
        EndingCase{"intracorporeal strip lost and instruments gone",
                   [] {
                       return run(TASK_INTRACORPOREAL,
                                  scenes::IntracorporealRun(stripHiddenFrom(oneKnotThenGone(), 70)),
                                  -1, kSlow);
                   },
                   5008,
                   65 + 21,
                   (65 - 25) / 2.0f - 0.7f,
                   {5004, 5007},
                   {(44 - 25) / 2.0f, -1.0f, -1.0f}},
        EndingCase{"intracorporeal cancelled",
                   [] {
                       return run(TASK_INTRACORPOREAL,
                                  scenes::IntracorporealRun(
                                      firstFrames<scenes::IntracorporealScript>(110)),
                                  100);
                   },
                   5009,
                   100,
                   (39 - 25) / 30.0f - 0.7f,
                   {5000, 5004},
                   {(50 - 25) / 30.0f, -1.0f, -1.0f}},
        EndingCase{"extracorporeal instruments gone eighty seconds",
                   [] {
                       return run(TASK_EXTRACORPOREAL,
                                  scenes::ExtracorporealRun(instrumentsOnlyAtTheStart()), -1,
                                  kSlow);
                   },
                   4010,
                   39 + 161,
                   (39 - 25) / 2.0f - 0.7f,
                   {4000},
                   {}},
        EndingCase{"extracorporeal strip lost and instruments gone",
                   [] {
                       return run(TASK_EXTRACORPOREAL,
                                  scenes::ExtracorporealRun(
                                      stripHiddenFrom(instrumentsOnlyAtTheStart(), 50)),
                                  -1, kSlow);
                   },
                   4008,
                   39 + 161,
                   (39 - 25) / 2.0f - 0.7f,
                   {4000, 4007},
                   {}},
        EndingCase{"extracorporeal cancelled",
                   [] {
                       return run(TASK_EXTRACORPOREAL,
                                  scenes::ExtracorporealRun(
                                      firstFrames<scenes::ExtracorporealScript>(210)),
                                  200);
                   },
                   4009,
                   200,
                   (109 - 25) / 30.0f - 0.7f,
                   {4000, 4004},
                   {}}),
    caseName);

}  // namespace
