#include "scoring/tool_path_history.h"

#include "record_script.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

using vc::ToolPathHistory;
using vc_test::frameTime;
using vc_test::RecordScript;

namespace {

void feed(ToolPathHistory& h, const std::vector<ToolSample>& samples) {
    for (const ToolSample& s : samples)
        h.add(s);
}

// Left tip moving 3 px a frame at a width of 10 px: 1.5 mm a frame, 45 mm/s.
constexpr float kStepMm = 1.5f;
constexpr float kSpeed = 45.0f;

}  // namespace

// ---- smoothing ----

struct SpikeCase {
    const char* name;
    int count;    // samples added
    int spike;    // index of the one-frame jump
    int missing;  // index whose left tip is absent, -1 for none
    int expectX;  // left tip at `spike` in the smoothed list
    int expectY;
};

class SpikeRemoval : public ::testing::TestWithParam<SpikeCase> {};

TEST_P(SpikeRemoval, OneFrameJumpIsPutBetweenItsNeighbours) {
    const SpikeCase& c = GetParam();
    RecordScript script;
    script.left(0, c.count, 100, 200, 10.0f, 3, 1)
        .on(c.spike, c.spike + 1, [](FrameRecord& r, int) {
            r.tools.leftToolTipX = 700;
            r.tools.leftToolTipY = 20;
        });
    if (c.missing >= 0)
        script.noTools(c.missing, c.missing + 1);
    ToolPathHistory h;
    feed(h, script.samples(c.count));
    ASSERT_EQ(h.size(), c.count);
    EXPECT_EQ(h.raw()[c.spike].leftToolTipX, 700);
    EXPECT_EQ(h.smoothed()[c.spike].leftToolTipX, c.expectX);
    EXPECT_EQ(h.smoothed()[c.spike].leftToolTipY, c.expectY);
    // Only the spike moves.
    for (int i = 0; i < c.count; ++i) {
        if (i == c.spike)
            continue;
        EXPECT_EQ(h.smoothed()[i].leftToolTipX, h.raw()[i].leftToolTipX) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    History, SpikeRemoval,
    ::testing::Values(
        // 39 samples: nothing is smoothed yet.
        SpikeCase{"below_window", 39, 20, -1, 700, 20},
        // Neighbours at 19 (157, 219) and 21 (163, 221): rounded midpoint.
        SpikeCase{"midpoint", 40, 20, -1, 160, 220},
        // 21 missing: the later neighbour is 22 (166, 222); 161.5 + 0.5 and 220.5 + 0.5.
        SpikeCase{"later_neighbour_two_on", 40, 20, 21, 162, 221},
        // Index 1 is never the middle of a pass (the window starts at index 0).
        SpikeCase{"too_old", 45, 1, -1, 700, 20},
        // A new spike needs three samples after it before a pass reaches it.
        SpikeCase{"newest_not_yet", 63, 60, -1, 700, 20},
        SpikeCase{"newest_reached", 64, 60, -1, 280, 260}),
    [](const ::testing::TestParamInfo<SpikeCase>& i) { return std::string(i.param.name); });

TEST(History, WidthIsAveragedOverSixSamplesOfThePresentTool) {
    // Widths alternate 8 and 12; the right tool is present only on even frames.
    RecordScript script;
    script.left(0, 45, 100, 200, 8.0f).on(0, 45, [](FrameRecord& r, int f) {
        r.tools.pixelWidthLeft = f % 2 ? 12.0f : 8.0f;
        if (f % 2 == 0) {
            r.tools.rightToolTipX = 500;
            r.tools.rightToolTipY = 200;
            r.tools.pixelWidthRight = 6.0f + f;
        }
    });
    ToolPathHistory h;
    feed(h, script.samples(45));
    // Passes at n = 40..45 average raw n-40..n-35 into smoothed n-38.
    for (int i = 2; i <= 7; ++i) {
        EXPECT_FLOAT_EQ(h.smoothed()[i].pixelWidthLeft, 10.0f) << i;
        // Even frames i-2, i, i+2 (or i-1, i+1, i+3): mean of 6 + f over them.
        const int firstEven = (i - 2) % 2 == 0 ? i - 2 : i - 1;
        EXPECT_FLOAT_EQ(h.smoothed()[i].pixelWidthRight, 6.0f + firstEven + 2.0f) << i;
    }
    EXPECT_FLOAT_EQ(h.smoothed()[1].pixelWidthLeft, 12.0f);
    EXPECT_FLOAT_EQ(h.smoothed()[8].pixelWidthLeft, 8.0f);
    EXPECT_FLOAT_EQ(h.raw()[3].pixelWidthLeft, 12.0f);
}

// ---- path lengths and speeds ----

TEST(History, NothingIsMeasuredBeforeAnEndTimeIsSet) {
    ToolPathHistory h;
    feed(h, RecordScript()
                .left(0, 100, 100, 200, 10.0f, 3)
                .right(0, 100, 400, 200, 10.0f, 0, 2)
                .samples(100));
    float left = -1, right = -1, maximum = -1;
    h.pathLengths(left, right);
    EXPECT_EQ(left, 0.0f);
    EXPECT_EQ(right, 0.0f);
    EXPECT_EQ(h.speed(0, maximum), 0.0f);
    EXPECT_EQ(maximum, 0.0f);
}

struct PathCase {
    const char* name;
    int endFrame;  // endTime = time of this frame
    float left;
    float right;
};

class PathLengths : public ::testing::TestWithParam<PathCase> {};

TEST_P(PathLengths, StepsUpToTheEndTimeInMillimetres) {
    const PathCase& c = GetParam();
    ToolPathHistory h;
    // Right: 2 px a frame down at width 20 px, 0.5 mm a frame.
    feed(h, RecordScript()
                .left(0, 100, 100, 200, 10.0f, 3)
                .right(0, 100, 400, 200, 20.0f, 0, 2)
                .samples(100));
    h.setEndTime(frameTime(c.endFrame));
    float left, right;
    h.pathLengths(left, right);
    EXPECT_NEAR(left, c.left, 1e-3);
    EXPECT_NEAR(right, c.right, 1e-3);
}

INSTANTIATE_TEST_SUITE_P(History, PathLengths,
                         ::testing::Values(PathCase{"whole_run", 99, 99 * kStepMm, 99 * 0.5f},
                                           PathCase{"cut_at_frame_50", 50, 50 * kStepMm, 50 * 0.5f},
                                           PathCase{"first_frame_only", 0, 0.0f, 0.0f}),
                         [](const ::testing::TestParamInfo<PathCase>& i) {
                             return std::string(i.param.name);
                         });

TEST(History, PathJoinsAcrossAGapButSpeedDropsTheGap) {
    // Left: 60 frames from x = 100, gone for 20 s, back 30 px further on.
    ToolPathHistory h;
    feed(h, RecordScript()
                .left(0, 60, 100, 200, 10.0f, 3)
                .left(660, 720, 100 + 3 * 59 + 30, 200, 10.0f, 3)
                .samples(720));
    h.setEndTime(100.0f);
    float left, right, maximum;
    h.pathLengths(left, right);
    EXPECT_NEAR(left, 59 * kStepMm + 15.0f + 59 * kStepMm, 1e-3);
    EXPECT_EQ(right, 0.0f);
    EXPECT_NEAR(h.speed(0, maximum), kSpeed, 1e-3);
    // Neither 2 s stretch exists on its own once the gap splits them: 59
    // steps are 1.97 s.
    EXPECT_EQ(maximum, 0.0f);
}

TEST(History, StepsWithoutAWidthAreSkipped) {
    // Width 0 on frames 0..9: those steps have no scale; the step 9->10
    // joins widths 0 and 10 (mean 5): 3 px are 3 mm.
    ToolPathHistory h;
    feed(
        h,
        RecordScript().left(0, 10, 100, 200, 0.0f, 3).left(10, 30, 130, 200, 10.0f, 3).samples(30));
    h.setEndTime(10.0f);
    float left, right, maximum;
    h.pathLengths(left, right);
    EXPECT_NEAR(left, 3.0f + 19 * kStepMm, 1e-3);
    EXPECT_NEAR(h.speed(0, maximum), (3.0f + 19 * kStepMm) / (20.0f / 30.0f), 1e-2);
    EXPECT_TRUE(std::isfinite(left));
}

TEST(History, SpeedMaximumIsTheFastestStretchOfTwoToThreeSeconds) {
    // 6 s at 1 px a frame (15 mm/s), then 4 s at 4 px a frame (60 mm/s).
    ToolPathHistory h;
    feed(h, RecordScript()
                .left(0, 180, 100, 200, 10.0f, 1)
                .left(180, 300, 280, 200, 10.0f, 4)
                .samples(300));
    h.setEndTime(100.0f);
    float maximum;
    const float mean = h.speed(0, maximum);
    // Index 0 is never used: steps 1..179 slow, 179->180 one pixel, 119 fast.
    EXPECT_NEAR(mean, (178 * 0.5f + 0.5f + 119 * 2.0f) / (298.0f / 30.0f), 1e-2);
    EXPECT_NEAR(maximum, 60.0f, 1e-2);
    float unused = 7.0f;
    EXPECT_EQ(h.speed(2, unused), 0.0f);
    EXPECT_EQ(unused, 0.0f);
}

TEST(History, NoSpeedMaximumBeforeThreeSeconds) {
    ToolPathHistory h;
    feed(h, RecordScript().left(0, 89, 100, 200, 10.0f, 3).samples(89));
    h.setEndTime(10.0f);
    float maximum = -1;
    EXPECT_NEAR(h.speed(0, maximum), kSpeed, 1e-3);
    EXPECT_EQ(maximum, 0.0f);
}

// ---- hand usage ----

struct UsageCase {
    const char* name;
    RecordScript script;
    int frames;
    float endTime;
    float timeLimit;
    float pathShare;
    float timeShare;
};

class Usage : public ::testing::TestWithParam<UsageCase> {};

TEST_P(Usage, ShareOfTheLeftHandBySegments) {
    const UsageCase& c = GetParam();
    ToolPathHistory h;
    feed(h, c.script.samples(c.frames));
    h.setEndTime(c.endTime);
    float timeShare = -1.0f;
    const float share = h.usage(2.0f, c.timeLimit, timeShare);
    EXPECT_NEAR(share, c.pathShare, 1e-4);
    EXPECT_NEAR(timeShare, c.timeShare, 1e-4);
}

INSTANTIATE_TEST_SUITE_P(
    History, Usage,
    ::testing::Values(
        UsageCase{"left_alone", RecordScript().left(0, 100, 100, 200, 10.0f, 3), 200, -100.0f,
                  1000.0f, 1.0f, 1.0f},
        // Segment 1 (2.97 s): left 133.5 mm beats right; segment 2 (3.97 s):
        // right 119 mm beats left.
        UsageCase{"two_segments",
                  RecordScript()
                      .left(0, 90, 100, 200, 10.0f, 3)
                      .right(0, 90, 500, 200, 10.0f, 1)
                      .left(180, 300, 100, 300, 10.0f, 1)
                      .right(180, 300, 500, 300, 10.0f, 2),
                  400, -100.0f, 1000.0f, 133.5f / (133.5f + 119.0f),
                  (89.0f / 30.0f) / (89.0f / 30.0f + 119.0f / 30.0f)},
        // A segment still open when the walk ends counts for nothing.
        UsageCase{"open_segment", RecordScript().left(0, 100, 100, 200, 10.0f, 3), 100, -100.0f,
                  1000.0f, 0.0f, 0.0f},
        // The time limit closes the first segment at frame 31 (t > 1.0) and
        // ends the walk before the right hand's segment.
        UsageCase{
            "time_limit",
            RecordScript().left(0, 90, 100, 200, 10.0f, 3).right(180, 300, 500, 300, 10.0f, 3), 400,
            -100.0f, 1.0f, 1.0f, 1.0f},
        // endTime does the same.
        UsageCase{
            "end_time",
            RecordScript().left(0, 90, 100, 200, 10.0f, 3).right(180, 300, 500, 300, 10.0f, 3), 400,
            1.0f, 1000.0f, 1.0f, 1.0f},
        // The left shaft has no width: its steps have no length (they used to
        // make the share NaN), so the right hand did the work.
        UsageCase{"no_width_left",
                  RecordScript().left(0, 100, 100, 200, 0.0f, 3).right(0, 100, 500, 200, 10.0f, 1),
                  200, -100.0f, 1000.0f, 0.0f, 0.0f}),
    [](const ::testing::TestParamInfo<UsageCase>& i) { return std::string(i.param.name); });

// ---- idle test and sightings ----

struct IdleCase {
    const char* name;
    int frames;
    int toolFrames;  // tool on frames 0 .. toolFrames-1
    int lateTool;    // one more tool frame, -1 for none
    float fps;       // below 30 the last 300 samples span more than 10 s
    bool idle;
};

class ToolsIdle : public ::testing::TestWithParam<IdleCase> {};

TEST_P(ToolsIdle, NoInstrumentInTheLastTenSeconds) {
    const IdleCase& c = GetParam();
    RecordScript script;
    script.left(0, c.toolFrames, 100, 200, 10.0f, 3);
    if (c.lateTool >= 0)
        script.left(c.lateTool, c.lateTool + 1, 300, 200, 10.0f);
    const float fps = c.fps;
    script.on(0, c.frames, [fps](FrameRecord& r, int f) { r.tools.elementTime = f / fps; });
    ToolPathHistory h;
    feed(h, script.samples(c.frames));
    EXPECT_EQ(h.toolsIdle(), c.idle);
}

INSTANTIATE_TEST_SUITE_P(
    History, ToolsIdle,
    ::testing::Values(IdleCase{"too_few_samples", 299, 10, -1, 30.0f, false},
                      IdleCase{"idle", 310, 10, -1, 30.0f, true},
                      IdleCase{"too_few_tool_frames", 310, 9, -1, 30.0f, false},
                      IdleCase{"tool_within_ten_seconds", 310, 10, 305, 30.0f, false},
                      // At 20 fps a tool 13 s before the newest sample is one
                      // of the last 300 but too old to count.
                      IdleCase{"tool_older_than_ten_seconds", 310, 10, 50, 20.0f, true},
                      IdleCase{"tool_at_nine_seconds", 310, 10, 130, 20.0f, false}),
    [](const ::testing::TestParamInfo<IdleCase>& i) { return std::string(i.param.name); });

TEST(History, LastSeenTimeNeverLooksAtTheFirstSample) {
    ToolPathHistory h;
    EXPECT_EQ(h.lastSeenTime(), 0.0f);
    feed(h, RecordScript().left(0, 1, 100, 200, 10.0f).samples(20));
    EXPECT_EQ(h.lastSeenTime(), 0.0f);
    ToolPathHistory h2;
    feed(h2, RecordScript().right(0, 51, 100, 200, 10.0f).samples(100));
    EXPECT_FLOAT_EQ(h2.lastSeenTime(), frameTime(50));
    EXPECT_EQ(h2.toolFrames(), 10);
}

struct GapCase {
    int index;
    int leftX, leftY;
    int rightX, rightY;
};

class InterpolateGap : public ::testing::TestWithParam<GapCase> {};

TEST_P(InterpolateGap, TipOrPointBetweenTheSightings) {
    const GapCase& c = GetParam();
    // Left: frames 0..9 at x = 100 + 10 k, gone 10..19, at (400, 300) from 20.
    // Right: frames 0..4 only.
    ToolPathHistory h;
    feed(h, RecordScript()
                .left(0, 10, 100, 200, 10.0f, 10)
                .left(20, 30, 400, 300, 10.0f)
                .right(0, 5, 600, 100, 10.0f)
                .samples(30));
    cv::Point left(7, 7), right(7, 7);
    h.interpolateGap(c.index, left, right);
    EXPECT_EQ(left.x, c.leftX);
    if (c.leftX != -1) {
        EXPECT_EQ(left.y, c.leftY);
    }
    EXPECT_EQ(right.x, c.rightX);
    if (c.rightX != -1) {
        EXPECT_EQ(right.y, c.rightY);
    }
}

INSTANTIATE_TEST_SUITE_P(
    History, InterpolateGap,
    ::testing::Values(
        GapCase{3, 130, 200, 600, 100},
        // p = 9 (190, 200), q = 20 (400, 300): 210 * 7 / 12 = 122.5, 100 * 7 / 12 = 58.3.
        GapCase{15, 312, 258, -1, 0}, GapCase{10, 190 + 210 * 2 / 12, 200 + 100 * 2 / 12, -1, 0},
        // Outside the history: no point, nothing read.
        GapCase{-1, -1, 0, -1, 0}, GapCase{30, -1, 0, -1, 0}, GapCase{1000, -1, 0, -1, 0}),
    [](const ::testing::TestParamInfo<GapCase>& i) {
        return "index_" + std::to_string(i.param.index < 0 ? 0 : i.param.index) +
               (i.param.index < 0 ? "_negative" : "");
    });

TEST(History, InterpolateGapAcrossTheWholeIntRange) {
    // From the lowest to the highest coordinate the difference does not fit
    // an int; the point still lies 7/12 of the way along.
    ToolPathHistory h;
    feed(h, RecordScript()
                .on(0, 10,
                    [](FrameRecord& r, int) {
                        r.tools.leftToolTipX = INT_MIN + 1;
                        r.tools.leftToolTipY = INT_MAX;
                    })
                .on(20, 30,
                    [](FrameRecord& r, int) {
                        r.tools.leftToolTipX = INT_MAX;
                        r.tools.leftToolTipY = INT_MIN;
                    })
                .samples(30));
    cv::Point left, right;
    h.interpolateGap(15, left, right);
    const double span = 4294967296.0;
    EXPECT_NEAR(left.x, INT_MIN + span * 7 / 12, 1024.0);
    EXPECT_NEAR(left.y, INT_MAX - span * 7 / 12, 1024.0);
    EXPECT_EQ(right.x, -1);
}

TEST(History, InterpolateGapLooksBackFortySamplesAtMost) {
    ToolPathHistory h;
    feed(h, RecordScript().left(0, 5, 100, 200, 10.0f).left(60, 70, 400, 200, 10.0f).samples(70));
    cv::Point left, right;
    h.interpolateGap(30, left, right);  // sighting at 4 is inside 40 back
    EXPECT_EQ(left.x, static_cast<int>(300.0f * 27 / 57) + 100);
    h.interpolateGap(50, left, right);  // more than 40 back
    EXPECT_EQ(left.x, -1);
    EXPECT_EQ(right.x, -1);
}

TEST(History, LastKnownTakesTheNewestSightingWithinTheSpan) {
    // Left seen until frame 30, right until frame 45; now = frame 45.
    ToolPathHistory h;
    cv::Point tip, up;
    float width = 0;
    EXPECT_FALSE(h.lastKnownLeft(tip, up, width, 1.0f, 1.0f));
    feed(h,
         RecordScript().left(0, 31, 100, 200, 11.0f, 2).right(0, 46, 600, 200, 9.0f).samples(46));
    const float now = frameTime(45);
    ASSERT_TRUE(h.lastKnownLeft(tip, up, width, 1.0f, now));
    EXPECT_EQ(tip, cv::Point(160, 200));
    EXPECT_EQ(up, cv::Point(160, 260));
    EXPECT_FLOAT_EQ(width, 11.0f);
    EXPECT_FALSE(h.lastKnownLeft(tip, up, width, 0.4f, now));
    ASSERT_TRUE(h.lastKnownRight(tip, up, width, 0.0f, now));
    EXPECT_EQ(tip, cv::Point(600, 200));
    EXPECT_FLOAT_EQ(width, 9.0f);
}

TEST(History, DistanceToToolAxesPerInstrumentPresent) {
    // Each scripted shaft runs straight up from its tip (second point 60 px
    // above it), so the distance from its axis is the horizontal offset.
    ToolPathHistory h;
    feed(h, RecordScript().left(0, 10, 100, 200, 10.0f).right(0, 5, 600, 100, 10.0f).samples(10));
    float left = 0.0f, right = 0.0f;
    h.distanceToToolAxes(2, left, right, 130.0f, 0.0f);
    EXPECT_NEAR(left, 30.0f, 1e-3f);
    EXPECT_NEAR(right, 470.0f, 1e-3f);
    h.distanceToToolAxes(7, left, right, 70.0f, 500.0f);  // the right one is gone
    EXPECT_NEAR(left, 30.0f, 1e-3f);
    EXPECT_EQ(right, -1.0f);
    for (int outside : {-1, 10, 1000}) {
        h.distanceToToolAxes(outside, left, right, 70.0f, 500.0f);
        EXPECT_EQ(left, -1.0f);
        EXPECT_EQ(right, -1.0f);
    }
}
