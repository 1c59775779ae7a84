// The intracorporeal suture's knot counting, the tests that cancel a seen
// stitch, the motion after the third knot and the placement, on drawn frames.
#include "suture_rig.h"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include <numeric>

namespace {

using scenes::SuturePad;

// Frames of one stitch: a thread across the slit that moves between two rows
// of one cell of the cutting grid, so that the region shows motion.
struct StitchFrames {
    StitchFrames() {
        for (int i = 0; i < 2; ++i) {
            scenes::Scene s = scenes::padScene(pad);
            const int row = i ? 246 : 240;
            s.add(std::make_unique<scenes::ThreadLayer>(
                std::vector<cv::Point>{{340, row}, {500, row}}, 3));
            stitch[i] = s.render();
        }
        bare = scenes::padScene(pad).render();
        scenes::Scene k = scenes::padScene(pad);
        k.add(std::make_unique<scenes::KnotLayer>(scenes::Knot{}));
        knot = k.render();
    }
    SuturePad pad;
    cv::Mat stitch[2];
    cv::Mat bare;
    cv::Mat knot;
};

const StitchFrames& stitchFrames() {
    static const StitchFrames f;
    return f;
}

struct KnotRig : IntraRig {
    KnotRig() {
        calibrate(stitchFrames().bare);
        EXPECT_TRUE(detector->calibrated);
    }
    // Feeds n frames; returns the number of frames with a knot event.
    int stitches(int n, std::optional<RigTool> left = std::nullopt,
                 std::optional<RigTool> right = std::nullopt) {
        int events = 0;
        for (int i = 0; i < n; ++i) {
            feed(stitchFrames().stitch[alternate_ % 2], left, right);
            events += detector->knotEvent;
            ++alternate_;
        }
        return events;
    }
    int bare(int n) {
        int events = 0;
        for (int i = 0; i < n; ++i) {
            feed(stitchFrames().bare);
            events += detector->knotEvent;
        }
        return events;
    }
    int alternate_ = 0;
};

int recentStitches(const vc::DetectIntracorporealSuture& d) {
    return std::accumulate(d.stitchHistory.begin(), d.stitchHistory.begin() + 20, 0);
}

TEST(IntracorporealKnots, FiveStitchFramesCountAKnotInOneFrame) {
    KnotRig rig;
    int recentBefore = 0;
    while (rig.frames < 60 && !rig.detector->knotEvent) {
        recentBefore = recentStitches(*rig.detector);
        rig.stitches(1);
    }
    ASSERT_TRUE(rig.detector->knotEvent);
    EXPECT_EQ(recentBefore, 4);
    EXPECT_EQ(recentStitches(*rig.detector), 5);
    EXPECT_EQ(rig.detector->knotCount, 1);
    EXPECT_FALSE(rig.detector->knotArmed);
    rig.stitches(1);
    EXPECT_FALSE(rig.detector->knotEvent);
}

TEST(IntracorporealKnots, NextKnotOnlyMoreThanFiveSecondsLater) {
    KnotRig rig;
    ASSERT_EQ(rig.stitches(6), 1);
    const float knotTime = rig.detector->lastKnotTime;
    // Re-armed by 40 frames without a stitch.
    rig.bare(40);
    ASSERT_TRUE(rig.detector->knotArmed);
    // The next stitch is seen in six frames by 4.9 s after the knot (the
    // detector sees the previous frame's time): enough for a knot, too early.
    rig.seconds = knotTime + 4.9f - 4.0f / 30.0f;
    ASSERT_EQ(rig.stitches(6), 0);
    ASSERT_GE(recentStitches(*rig.detector), 5);
    // Still among the last 20, the stitches count once 5.0 s have passed.
    for (int i = 0; i < 10 && rig.detector->knotCount < 2; ++i) {
        const float seen = rig.seconds - 1.0f / 30.0f;
        rig.stitches(1);
        if (rig.detector->knotCount < 2) {
            EXPECT_LE(seen - knotTime, 5.0f + 1e-4f);
        }
    }
    EXPECT_EQ(rig.detector->knotCount, 2);
    EXPECT_GT(rig.detector->lastKnotTime - knotTime, 5.0f);
    EXPECT_LT(rig.detector->lastKnotTime - knotTime, 5.0f + 1.5f / 30);
}

TEST(IntracorporealKnots, RearmedOnlyAfterFortyFramesWithoutAStitch) {
    KnotRig rig;
    ASSERT_EQ(rig.stitches(6), 1);
    // A stitch seen in every frame never counts a second knot.
    EXPECT_EQ(rig.stitches(170), 0);
    EXPECT_EQ(rig.bare(39), 0);
    EXPECT_FALSE(rig.detector->knotArmed);
    EXPECT_EQ(rig.stitches(10), 0);
    EXPECT_EQ(rig.bare(40), 0);
    EXPECT_TRUE(rig.detector->knotArmed);
    EXPECT_EQ(rig.stitches(6), 1);
    EXPECT_EQ(rig.detector->knotCount, 2);
}

TEST(IntracorporealKnots, AtMostThreeKnotsThenTheSearchStops) {
    KnotRig rig;
    for (int k = 0; k < 3; ++k) {
        rig.seconds += 6.0f;
        EXPECT_EQ(rig.stitches(6), 1) << k;
        rig.bare(40);
    }
    EXPECT_EQ(rig.detector->knotCount, 3);
    const auto history = rig.detector->stitchHistory;
    rig.seconds += 6.0f;
    EXPECT_EQ(rig.stitches(30), 0);
    EXPECT_EQ(rig.detector->knotCount, 3);
    EXPECT_EQ(rig.detector->stitchHistory, history);
}

struct CancelCase {
    const char* name;
    std::optional<RigTool> left;
    std::optional<RigTool> right;
    bool counts;
};

class StitchWithInstruments : public ::testing::TestWithParam<CancelCase> {};

// The stitch runs along rows 240 and 246 from x 340 to 500.
TEST_P(StitchWithInstruments, CountsOnlyWhenTheInstrumentsAgree) {
    const CancelCase& c = GetParam();
    KnotRig rig;
    rig.stitches(1);
    EXPECT_EQ(rig.stitches(8, c.left, c.right) > 0, c.counts);
}

INSTANTIATE_TEST_SUITE_P(
    Instruments, StitchWithInstruments,
    ::testing::Values(
        CancelCase{"no instrument", std::nullopt, std::nullopt, true},
        CancelCase{"tip on the thread, shaft across it", RigTool{{380, 243}, {300, 330}},
                   std::nullopt, true},
        CancelCase{"the one shaft along the thread", RigTool{{380, 243}, {300, 243}}, std::nullopt,
                   false},
        CancelCase{"tip far from the thread", RigTool{{380, 300}, {300, 380}}, std::nullopt, false},
        CancelCase{"tip in the slit", RigTool{{426, 250}, {300, 330}}, std::nullopt, false},
        CancelCase{"both tips on the thread", RigTool{{360, 243}, {250, 330}},
                   RigTool{{480, 243}, {600, 330}}, true},
        CancelCase{"both tips near, across the thread", RigTool{{420, 215}, {250, 330}},
                   RigTool{{440, 275}, {600, 330}}, false}),
    caseName);

TEST(IntracorporealKnots, JitteringTipsAndStillPicturesCancel) {
    // A tip on the thread's line that jumps 400 px every fourth frame: its
    // distances from the mean of the last ten spread by 73 px or more, more
    // than a tenth of the frame height.
    KnotRig rig;
    auto tool = [](int i) {
        const cv::Point tip(i % 4 ? 300 : 700, 243);
        return RigTool{tip, tip + cv::Point(-100, 60)};
    };
    for (int i = 0; i < 10; ++i)
        rig.feed(stitchFrames().bare, tool(i));
    int events = 0;
    for (int i = 10; i < 30; ++i)
        events += rig.stitches(1, tool(i));
    EXPECT_EQ(events, 0);
    EXPECT_GT(rig.context.leftTipJitter(), 480 * 0.11f);

    // The same thread in every frame: nothing moves in the region.
    KnotRig still;
    for (int i = 0; i < 12; ++i) {
        still.feed(stitchFrames().stitch[0]);
        EXPECT_FALSE(still.detector->knotEvent);
    }
}

TEST(IntracorporealKnots, NoCrossingYetReadsAZeroSegment) {
    KnotRig rig;
    const vc::DetectIntracorporealSuture& d = *rig.detector;
    EXPECT_EQ(d.crossingSegment.length, 0.f);
    EXPECT_EQ(d.crossingSegment.line.kind, 1);
    const cv::Rect r = d.needleRegion();
    EXPECT_FALSE(d.crossingOffEdges(r));
    EXPECT_EQ(d.toolsAgainstCrossing(r), 0);
    EXPECT_FALSE(d.crossingMatchesTool(r));
}

TEST(IntracorporealKnots, CrossingAlongDarkEdgesIsOffTheRedEdges) {
    KnotRig rig;
    vc::DetectIntracorporealSuture& d = *rig.detector;
    const cv::Rect r = d.needleRegion();
    d.crossingSegment = vc::makeSegment(40, 60, 200, 60);
    rig.context.edgeMaskCopy = cv::Mat(480, 854, CV_8UC1, cv::Scalar(255));
    EXPECT_FALSE(d.crossingOffEdges(r));
    // A broad dark hole of the edge mask along the crossing.
    rig.context.edgeMaskCopy(cv::Rect(r.x + 30, r.y + 45, 180, 30)).setTo(0);
    EXPECT_TRUE(d.crossingOffEdges(r));
    rig.context.edgeMaskCopy.release();
    EXPECT_FALSE(d.crossingOffEdges(r));
}

TEST(IntracorporealMotion, SteadyWithinOneHundredthOfTheMean) {
    KnotRig rig;
    vc::DetectIntracorporealSuture& d = *rig.detector;
    EXPECT_TRUE(d.isMotionSteady());
    d.motionHistory = {0.100f, 0.105f, 0.112f};
    EXPECT_TRUE(d.isMotionSteady());
    d.motionHistory = {0.10f, 0.13f};
    EXPECT_FALSE(d.isMotionSteady());
}

TEST(IntracorporealMotion, MeasuredFromTheThirdKnotOnOutsideThePad) {
    KnotRig rig;
    vc::DetectIntracorporealSuture& d = *rig.detector;
    d.knotCount = 3;
    rig.bare(3);
    ASSERT_EQ(d.motionHistory.size(), 3u);
    EXPECT_FLOAT_EQ(d.motionRatio, 0.f);
    // Something dark beside the pad: its share of the frame.
    cv::Mat moved = stitchFrames().bare.clone();
    cv::rectangle(moved, cv::Rect(20, 20, 100, 50), scenes::SutureColours::ink(), cv::FILLED);
    rig.feed(moved);
    EXPECT_NEAR(d.motionRatio, 5000.0 / (853 * 479), 1e-4);
    // Changes on the pad do not count.
    rig.feed(stitchFrames().knot);
    EXPECT_FLOAT_EQ(d.motionRatio, 0.f);
    for (int i = 0; i < 90; ++i)
        rig.feed(stitchFrames().bare);
    EXPECT_EQ(d.motionHistory.size(), 80u);
}

TEST(IntracorporealPlacement, KnotAgainstTheTargetLine) {
    KnotRig rig;
    rig.feed(stitchFrames().knot);
    vc::DetectIntracorporealSuture& d = *rig.detector;
    const float mm = d.updatePlacement();
    EXPECT_EQ(mm, d.placementMm);
    EXPECT_NEAR(mm, stitchFrames().pad.placementMm(scenes::Knot{}.centre), 1.0);
}

}  // namespace
