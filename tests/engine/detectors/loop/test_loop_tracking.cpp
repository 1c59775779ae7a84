// The ligating-loop detector's per-frame following on drawn frames with the
// instruments fed by hand: when it starts, the mark votes and the scissors
// that clear them, the loop flag, the cut, the scissors seen after it and the
// still wait before the tie is measured.
#include "loop_rig.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using vc::DetectEndoLoop;
using vc::kToolKindDark;
using vc::kToolKindKnotPusher;
using vc::kToolKindUnknown;

const LoopFrames& frames() {
    static const LoopFrames f;
    return f;
}

// Calibrated on the target, the first calibrated frame taken as the mark's
// picture, and the run long enough to be followed.
void following(LoopRig& rig) {
    calibrated(rig, frames().target);
    rig.feed(frames().target);
    rig.lengthenRun();
}

int trueVotes(const DetectEndoLoop& d) {
    return static_cast<int>(std::count(d.markVotes.begin(), d.markVotes.end(), true));
}

TEST(LoopTracking, IdleBeforeSixHundredPathEntries) {
    LoopRig rig;
    calibrated(rig, frames().target);
    rig.feed(frames().target);
    const auto regions = rig.detector.searchRegions;
    for (int i = 0; i < 30; ++i)
        rig.feed(frames().cutThread);
    const DetectEndoLoop& d = rig.detector;
    EXPECT_TRUE(d.markVotes.empty());
    EXPECT_EQ(d.loopFlag, DetectEndoLoop::kFlagUnset);
    EXPECT_FALSE(d.threadCut);
    EXPECT_EQ(d.searchRegions, regions);

    rig.lengthenRun();
    rig.feed(frames().cutThread);
    EXPECT_EQ(d.markVotes.size(), 1u);
    EXPECT_EQ(trueVotes(d), 1);
    EXPECT_TRUE(d.threadCut);
}

// Scissors near the target: whatever changed meanwhile was their work, not
// the loop's. For 30 frames after their last tip no vote is taken.
TEST(LoopTracking, ScissorsClearTheMarkVotes) {
    LoopRig rig;
    following(rig);
    for (int i = 0; i < 5; ++i)
        rig.feed(frames().tied);
    const DetectEndoLoop& d = rig.detector;
    EXPECT_EQ(trueVotes(d), 5);

    rig.setKinds(kToolKindDark, kToolKindKnotPusher);
    rig.feed(frames().tied, cv::Point(250, 405));
    EXPECT_TRUE(d.markVotes.empty());
    for (int i = 0; i < 29; ++i)
        rig.feed(frames().tied);
    EXPECT_TRUE(d.markVotes.empty());
    rig.feed(frames().tied);
    EXPECT_EQ(trueVotes(d), 1);
    EXPECT_FALSE(d.threadCut);  // the thread still runs up, out of every region
}

// A moving frame is not looked at: no vote, no cut, however the frame looks.
TEST(LoopTracking, MovingFramesAreNotFollowed) {
    LoopRig rig;
    following(rig);
    for (int i = 0; i < 5; ++i)
        rig.feed(frames().cutThread, kNoTip, kNoTip, true);
    EXPECT_TRUE(rig.detector.markVotes.empty());
    EXPECT_FALSE(rig.detector.threadCut);
    rig.feed(frames().cutThread);
    EXPECT_TRUE(rig.detector.threadCut);
}

// The knot pusher at the target: the trainee is still tying, so for ten
// frames after its tip was there nothing is judged, the flag included.
TEST(LoopTracking, KnotPusherAtTheTargetHoldsTheTests) {
    LoopRig rig;
    following(rig);
    rig.setKinds(kToolKindKnotPusher, kToolKindUnknown);
    rig.feed(frames().cutThread, cv::Point(430, 300));
    for (int i = 0; i < 9; ++i) {
        rig.feed(frames().cutThread);
        ASSERT_FALSE(rig.detector.threadCut) << "frame " << i;
    }
    EXPECT_EQ(rig.detector.loopFlag, DetectEndoLoop::kFlagUnset);
    EXPECT_EQ(trueVotes(rig.detector), 10);
    rig.feed(frames().cutThread);
    EXPECT_TRUE(rig.detector.threadCut);
    EXPECT_EQ(rig.detector.loopFlag, DetectEndoLoop::kFlagPusherNear);
}

struct FlagCase {
    const char* name;
    int leftKind, rightKind;
    cv::Point left, right;  // tips 40 frames before the flag's frame
    bool targetMoved;       // the flag's frame differs from the one before
    int flag;
};

void PrintTo(const FlagCase& c, std::ostream* os) { *os << c.name; }

class LoopFlag : public ::testing::TestWithParam<FlagCase> {};

TEST_P(LoopFlag, CodeOfTheFrame) {
    const FlagCase& c = GetParam();
    LoopRig rig;
    following(rig);
    rig.setKinds(c.leftKind, c.rightKind);
    rig.feed(frames().target, c.left, c.right);
    for (int i = 0; i < 40; ++i)
        rig.feed(frames().target);
    rig.feed(c.targetMoved ? frames().tied : frames().target);
    EXPECT_EQ(rig.detector.loopFlag, c.flag);
}

// Below the target by 39 px, within 30 % of its width: near. Far: the
// frame's lower left corner.
const cv::Point kNear(430, 400);
const cv::Point kFar(60, 460);
const int kDark = kToolKindDark, kPusher = kToolKindKnotPusher, kNone = kToolKindUnknown;

INSTANTIATE_TEST_SUITE_P(
    , LoopFlag,
    ::testing::Values(FlagCase{"scissors_whatever_the_pusher_does", kDark, kPusher, kFar, kNear,
                               true, DetectEndoLoop::kFlagScissors},
                      FlagCase{"pusher_near", kPusher, kNone, kNear, kNoTip, false,
                               DetectEndoLoop::kFlagPusherNear},
                      FlagCase{"right_pusher_near", kNone, kPusher, kNoTip, kNear, false,
                               DetectEndoLoop::kFlagPusherNear},
                      FlagCase{"pusher_far_target_moved", kPusher, kNone, kFar, kNoTip, true,
                               DetectEndoLoop::kFlagPusherFarMoved},
                      FlagCase{"pusher_far_target_still", kPusher, kNone, kFar, kNoTip, false,
                               DetectEndoLoop::kFlagIdle},
                      // The left pusher is looked at first, and then the right one is not.
                      FlagCase{"left_pusher_far_right_pusher_near", kPusher, kPusher, kFar, kNear,
                               true, DetectEndoLoop::kFlagPusherFarMoved},
                      FlagCase{"no_pusher_target_moved", kNone, kNone, kNoTip, kNoTip, true,
                               DetectEndoLoop::kFlagMoved},
                      FlagCase{"no_pusher_target_still", kNone, kNone, kNoTip, kNoTip, false,
                               DetectEndoLoop::kFlagIdle}),
    NamedCase());

// From the cut on: scissors seen once more, then the measurement after 150
// frames without any tip or motion.
struct WaitCase {
    const char* name;
    int resetAt;   // frame of the wait with a tip or motion; -1: none
    bool motion;   // the reset is motion, not a tip
    int placedAt;  // frames after the scissors' frame
};

void PrintTo(const WaitCase& c, std::ostream* os) { *os << c.name; }

class StillWait : public ::testing::TestWithParam<WaitCase> {};

void cutAndScissorsSeen(LoopRig& rig) {
    following(rig);
    rig.feed(frames().cutThread);
    ASSERT_TRUE(rig.detector.threadCut);
    // Both kinds unknown after the cut: nothing tells the scissors yet.
    rig.setKinds(kToolKindUnknown, kToolKindUnknown);
    rig.feed(frames().cutThread, cv::Point(250, 405));
    ASSERT_FALSE(rig.detector.afterCut);
    rig.setKinds(kToolKindDark, kToolKindUnknown);
    rig.feed(frames().cutThread);
    ASSERT_FALSE(rig.detector.afterCut) << "the scissors' tip must be the newest entry";
    rig.feed(frames().cutThread, cv::Point(250, 405));
    ASSERT_TRUE(rig.detector.afterCut);
}

TEST_P(StillWait, MeasuresAfterOneHundredFiftyStillFrames) {
    const WaitCase& c = GetParam();
    LoopRig rig;
    cutAndScissorsSeen(rig);
    const DetectEndoLoop& d = rig.detector;
    int placedAt = -1;
    for (int i = 1; i <= 400 && placedAt < 0; ++i) {
        const bool reset = i == c.resetAt;
        rig.feed(frames().cutThread, kNoTip, reset && !c.motion ? cv::Point(600, 420) : kNoTip,
                 reset && c.motion);
        if (d.loopPlaced)
            placedAt = i;
        else
            ASSERT_FLOAT_EQ(d.placement, -1.0f) << "unmeasured placement, frame " << i;
    }
    EXPECT_EQ(placedAt, c.placedAt);
    EXPECT_NEAR(d.placement, 0.0, 1.0);
}

INSTANTIATE_TEST_SUITE_P(, StillWait,
                         ::testing::Values(WaitCase{"undisturbed", -1, false, 150},
                                           WaitCase{"one_tip_restarts_it", 100, false, 250},
                                           WaitCase{"one_moving_frame_restarts_it", 100, true,
                                                    250}),
                         NamedCase());

// A frame in which the bars cannot be told apart is no measurement: the
// next still frame tries again.
TEST(LoopTracking, MeasurementRetriedUntilTheBarsShow) {
    LoopRig rig;
    cutAndScissorsSeen(rig);
    for (int i = 0; i < 149; ++i)
        rig.feed(frames().cutThread);
    cv::Mat covered = frames().cutThread.clone();
    cv::rectangle(covered, cv::Point(300, 230), cv::Point(560, 359),
                  scenes::LoopColours::background(), cv::FILLED);
    rig.feed(covered);
    rig.feed(covered);
    EXPECT_FALSE(rig.detector.loopPlaced);
    EXPECT_FLOAT_EQ(rig.detector.placement, -1.0f);
    rig.feed(frames().cutThread);
    EXPECT_TRUE(rig.detector.loopPlaced);
    // Final: nothing changes it afterwards.
    const float placement = rig.detector.placement;
    rig.feed(covered, cv::Point(250, 405));
    EXPECT_TRUE(rig.detector.loopPlaced);
    EXPECT_EQ(rig.detector.placement, placement);
}

}  // namespace
