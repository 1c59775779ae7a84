// Both cutting exercises from drawn frames through the recogniser and the
// scoring server: start, circle cut out, success with precision and points,
// the loose napkin and the instruments lost before the cut.
#include "circle_case_names.h"

#include "recognition/detector_set.h"
#include "scoring/recog_server.h"
#include "recognition/recognizer.h"
#include "detectors/circle/detect_circle.h"
#include "detectors/circle/detect_two_circle.h"
#include "scenes/circle_scene.h"

#include <gtest/gtest.h>

#include <ostream>

#include <cmath>
#include <map>
#include <vector>

namespace {

constexpr int kTimeTarget = 100;
constexpr int kPoints = 100;

struct Event {
    int code;
    int frame;
};

// The results as they stand, pinned so that a change made for speed cannot
// move a result unnoticed: every code on the same frame, the precision within
// 0.01, the same points.
struct Pinned {
    std::vector<Event> events;
    double precision;
    int points;
};

struct RunCase {
    const char* name;
    scenes::CircleCutScript script;
    int frames;
    std::vector<Event> events;  // first frame of each code, in order
    double precision;           // of the final code; NAN when it carries none
    Pinned pinned;
};

void PrintTo(const RunCase& c, std::ostream* os) { *os << c.name; }

struct RunResult {
    std::vector<Event> events;
    std::map<int, ServerResult> first;
    int clockFrame = -1;
};

RunResult run(const scenes::CircleCutScript& script, int frames) {
    scenes::CircleCutScene scene(script);
    vc::Recognizer recognizer(script.task, 3);
    vc::RecogServer server(script.task);
    server.setScoring(kTimeTarget, kPoints);
    RunResult out;
    for (int i = 0; i < frames; ++i) {
        const float t = scenes::frameTime(i);
        FrameRecord record = recognizer.analyzeFrame(scene.frame(i), i, t);
        record.timeTarget = kTimeTarget;
        const ServerResult result = server.evaluate(record);
        if (out.clockFrame < 0 && server.startTime() > 0.0f)
            out.clockFrame = i;
        if (result.eventCode != 0 && out.first.count(result.eventCode) == 0) {
            out.first[result.eventCode] = result;
            out.events.push_back({result.eventCode, i});
        }
    }
    return out;
}

class CuttingRun : public ::testing::TestWithParam<RunCase> {};

TEST_P(CuttingRun, CodesFramesPrecisionAndPoints) {
    const RunCase& c = GetParam();
    const RunResult r = run(c.script, c.frames);
    ASSERT_EQ(r.events.size(), c.pinned.events.size()) << c.name;
    for (size_t i = 0; i < r.events.size(); ++i) {
        EXPECT_EQ(r.events[i].code, c.pinned.events[i].code) << c.name << " event " << i;
        EXPECT_EQ(r.events[i].frame, c.pinned.events[i].frame) << c.name << " event " << i;
    }
    const ServerResult& pinnedFinal = r.first.at(r.events.back().code);
    EXPECT_NEAR(pinnedFinal.precision, c.pinned.precision, 0.01) << c.name;
    EXPECT_EQ(pinnedFinal.points, c.pinned.points) << c.name;

    ASSERT_EQ(r.events.size(), c.events.size()) << c.name;
    for (size_t i = 0; i < c.events.size(); ++i) {
        EXPECT_EQ(r.events[i].code, c.events[i].code) << c.name << " event " << i;
        EXPECT_NEAR(r.events[i].frame, c.events[i].frame, 3)
            << c.name << " code " << c.events[i].code;
    }
    const int last = c.events.back().code;
    const ServerResult& final = r.first.at(last);
    if (std::isnan(c.precision)) {
        EXPECT_EQ(final.precision, -1.0f);
        EXPECT_EQ(final.points, 0);
        return;
    }
    EXPECT_NEAR(final.precision, c.precision, 0.05) << c.name;
    // A successful cut is timed from the clock start to the cut, less 2 s.
    ASSERT_GE(r.clockFrame, 0);
    const int cutFrame = c.events[1].frame;
    const double time = (cutFrame - r.clockFrame) / 30.0 - 2.0;
    EXPECT_NEAR(final.time, time, 0.15) << c.name;
    // The two-circle exercise publishes no precision (0.0): it scores on its
    // time alone.
    const int points = static_cast<int>(c.precision * 100 + 0.5) - static_cast<int>(time + 0.5) +
                       kTimeTarget + kPoints - 100;
    EXPECT_NEAR(final.points, points, 6) << c.name;
}

scenes::CircleCutScript script(int task, double share = 1.0) {
    scenes::CircleCutScript s;
    s.task = task;
    s.markShare = share;
    return s;
}

scenes::CircleCutScript loose(int task, int from) {
    scenes::CircleCutScript s = script(task);
    s.looseFrom = from;
    return s;
}

scenes::CircleCutScript lost(int task) {
    scenes::CircleCutScript s = script(task);
    s.toolsUntil = 100;
    s.cutFrom = -1;
    return s;
}

// Truth of the storyboard: the field is ready on frame 19 (20 steady
// detections); cut edges from frame 850 add 4 a frame, so the cut counts as
// done on the 7th, 856; the instruments leave at 900, the search starts 30
// frames later and the piece is steady after 11 search frames; 300 frames
// without instruments make them idle (1199), 10 s without them end the run
// on the frame after (1200). Lost instruments: last seen on frame 99, 10 s
// later is frame 400. Loose napkin from frame 200: 28 gone votes on 227.
INSTANTIATE_TEST_SUITE_P(
    Storyboards, CuttingRun,
    ::testing::Values(RunCase{"one circle cut clean",
                              script(2),
                              1230,
                              {{2000, 19}, {2001, 856}, {2002, 1199}},
                              1.0,
                              {{{2000, 19}, {2001, 856}, {2002, 1199}}, 1.0, 175}},
                      RunCase{"one circle cut with a part of the mark lost",
                              script(2, 0.8),
                              1230,
                              {{2000, 19}, {2001, 856}, {2002, 1199}},
                              0.8,
                              {{{2000, 19}, {2001, 856}, {2002, 1199}}, 0.811111, 156}},
                      // The two-circle cut is not measured: precision 0.0 never settles, so
                      // the run ends through the 10 s gap.
                      RunCase{"two circles",
                              script(6),
                              1230,
                              {{2000, 19}, {2001, 856}, {2002, 1200}},
                              0.0,
                              {{{2000, 19}, {2001, 856}, {2002, 1200}}, 0.0, 75}},
                      RunCase{"one circle, napkin slides away",
                              loose(2, 200),
                              260,
                              {{2000, 19}, {2006, 227}},
                              NAN,
                              {{{2000, 19}, {2006, 227}}, -1.0, 0}},
                      RunCase{"two circles, napkin slides away",
                              loose(6, 200),
                              260,
                              {{2000, 19}, {2006, 227}},
                              NAN,
                              {{{2000, 19}, {2006, 227}}, -1.0, 0}},
                      RunCase{"one circle, instruments lost before the cut",
                              lost(2),
                              430,
                              {{2000, 19}, {2004, 400}},
                              NAN,
                              {{{2000, 19}, {2004, 400}}, -1.0, 0}},
                      RunCase{"two circles, instruments lost before the cut",
                              lost(6),
                              430,
                              {{2000, 19}, {2004, 400}},
                              NAN,
                              {{{2000, 19}, {2004, 400}}, -1.0, 0}}),
    NamedCase());

struct WiringCase {
    int task;
    float marginFactor;
    bool twoCircles;
};

TEST(CuttingRecognizer, DetectorIsMadeOnTheFirstFrameAndHandedTheRunsObjects) {
    for (const WiringCase c :
         {WiringCase{TASK_CUTTING, 0.34f, false}, WiringCase{TASK_TWO_CIRCLE, 0.2f, true}}) {
        vc::Recognizer recognizer(c.task, 3);
        EXPECT_EQ(recognizer.detectorSet().circleDetector(), nullptr);
        scenes::CircleCutScript s;
        s.task = c.task;
        const cv::Mat frame = scenes::CircleCutScene(s).frame(0);
        recognizer.analyzeFrame(frame, 0, 0.5f);
        const vc::DetectAllCircle* d = recognizer.detectorSet().circleDetector();
        ASSERT_NE(d, nullptr) << c.task;
        EXPECT_EQ(dynamic_cast<const vc::DetectTwoCircle*>(d) != nullptr, c.twoCircles);
        EXPECT_EQ(recognizer.detectorSet().current(), d);
        EXPECT_FLOAT_EQ(d->marginFactor, c.marginFactor);
        EXPECT_EQ(d->history, recognizer.history());
        EXPECT_EQ(d->toolTracker, recognizer.detectorSet().tracker());
        // Set after the detector step, for the next frame to see.
        EXPECT_FLOAT_EQ(d->frameTime, 0.5f);
        recognizer.analyzeFrame(frame, 1, 0.6f);
        EXPECT_EQ(recognizer.detectorSet().circleDetector(), d);
        EXPECT_EQ(d->calibrationCount, 2);
    }
}

}  // namespace
