/*
 * Feeds small synthetic frames to vc::FrameContext and checks the images, masks, motion history
 * and tip statistics it leaves in its public fields. Control enters through update(), which
 * derives the grey and quarter-size images and compares the quarter image with the previous one
 * once eight frames are in. The mask calls work on the frame of the latest update(), with
 * updateRedMask() run before the edge and inverse masks. The tip tests skip update() and fill the
 * path vectors directly. History builds up inside a context, so each test makes its own.
 */
#include "vision/frame_context.h"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

namespace {

// 64 x 48 frames: the quarter-size images are 16 x 12.
cv::Mat greyFrame(int level) { return cv::Mat(48, 64, CV_8UC3, cv::Scalar::all(level)); }

// A white bar 16 pixels wide (4 at quarter size) on grey, its left edge at x.
cv::Mat barFrame(int x) {
    cv::Mat f = greyFrame(100);
    cv::rectangle(f, cv::Rect(x, 0, 16, 48), cv::Scalar::all(255), cv::FILLED);
    return f;
}

}  // namespace

TEST(FrameContext, ImagesOfTheFrame) {
    vc::FrameContext ctx;
    // The left half is red and the right half grey, so the probes at columns 63 and 12 below both
    // read the grey side.
    cv::Mat f = greyFrame(100);
    f(cv::Rect(0, 0, 32, 48)).setTo(cv::Scalar(40, 40, 200));
    ctx.update(f);
    EXPECT_EQ(ctx.frame.size(), cv::Size(64, 48));
    EXPECT_EQ(ctx.gray.type(), CV_8UC1);
    EXPECT_EQ(ctx.gray.at<unsigned char>(0, 63), 100);
    EXPECT_EQ(ctx.quarterColour.size(), cv::Size(16, 12));
    EXPECT_EQ(ctx.quarterGray.size(), cv::Size(16, 12));
    EXPECT_EQ(ctx.quarterGray.at<unsigned char>(5, 12), 100);
    // Odd sizes truncate.
    ctx.update(cv::Mat(50, 67, CV_8UC3, cv::Scalar::all(10)));
    // 67 / 4 = 16.75 and 50 / 4 = 12.5 both drop their fraction, so the quarter images keep the
    // size they had for 64 x 48.
    EXPECT_EQ(ctx.quarterGray.size(), cv::Size(16, 12));
    // A grey capture is taken as colour.
    ctx.update(cv::Mat(48, 64, CV_8UC1, cv::Scalar(77)));
    EXPECT_EQ(ctx.frame.type(), CV_8UC3);
    EXPECT_EQ(ctx.gray.at<unsigned char>(10, 10), 77);
}

TEST(FrameContext, NoMotionStepOnTheFirstEightFrames) {
    vc::FrameContext ctx;
    for (int i = 0; i < 8; ++i) {
        // The last index is 7, which is odd, so the eighth frame has level 250. The check on the
        // ninth frame relies on that.
        ctx.update(greyFrame(i % 2 ? 250 : 0));  // every frame changes completely
        EXPECT_FALSE(ctx.motionBits.back()) << "frame " << i + 1;
        EXPECT_EQ(ctx.countBrightPixels(0, 0, 64, 48), 0);
    }
    EXPECT_TRUE(ctx.motionRatios.empty());
    EXPECT_TRUE(ctx.motionHistoryReady());
    // The ninth frame is compared with the eighth (250), not with any older one.
    ctx.update(greyFrame(250));
    EXPECT_FALSE(ctx.motionBits.back());
    ASSERT_EQ(ctx.motionRatios.size(), 1u);
    EXPECT_FLOAT_EQ(ctx.motionRatios[0], 0.f);
    ctx.update(greyFrame(0));
    EXPECT_TRUE(ctx.motionBits.back());
    EXPECT_FLOAT_EQ(ctx.motionRatios.back(), 1.f);
    // motionBits gains an entry on each update, warm-up included, while motionRatios starts with
    // the ninth frame. Ten updates therefore leave ten bits but two ratios.
    EXPECT_EQ(ctx.motionBits.size(), 10u);
}

TEST(FrameContext, MovingBarSetsMotionBits) {
    // A quarter image has 16 x 12 = 192 pixels, the divisor of each ratio. A move by 16 uncovers 4
    // x 12 = 48 of them and covers 48 others, giving 96. The motion bit needs more changed pixels
    // than the image width, 16.
    struct Step {
        int barX;
        bool moved;
        float ratio;
        const char* what;
    } steps[] = {
        {16, false, 0.f, "still"},
        // The bar leaves 4 quarter columns and covers 4 more: 96 pixels > 16.
        {32, true, 96.f / 192.f, "moved by its width"},
        {32, false, 0.f, "still again"},
        // Moved by 4: one quarter column left, one covered: 24 pixels > 16.
        {36, true, 24.f / 192.f, "moved by a quarter pixel column"},
    };
    vc::FrameContext ctx;
    for (int i = 0; i < 8; ++i)
        ctx.update(barFrame(16));
    // The order of the steps matters, because each frame is compared with the one before it: 32
    // counts as moved the first time and as still when repeated.
    for (const Step& s : steps) {
        ctx.update(barFrame(s.barX));
        EXPECT_EQ(ctx.motionBits.back(), s.moved) << s.what;
        EXPECT_NEAR(ctx.motionRatios.back(), s.ratio, 1e-6) << s.what;
    }
}

TEST(FrameContext, SmallOrFaintChangesDoNotCountAsMotion) {
    vc::FrameContext ctx;
    for (int i = 0; i < 8; ++i)
        ctx.update(greyFrame(100));
    // A change of 10 grey levels everywhere reaches motionMask but not motionDiff.
    ctx.update(greyFrame(110));
    EXPECT_FALSE(ctx.motionBits.back());
    EXPECT_EQ(cv::countNonZero(ctx.motionMask), 192);
    EXPECT_EQ(cv::countNonZero(ctx.motionDiff), 0);
    // 16 strongly changed quarter pixels (one row) are not more than the width.
    cv::Mat f = greyFrame(110);
    // These four rows shrink to one quarter-size row that jumps by 140 levels, while the rest
    // stays at 110. The count then equals the limit of 16 exactly, which pins the comparison as
    // strict.
    f.rowRange(0, 4).setTo(cv::Scalar::all(250));
    ctx.update(f);
    EXPECT_EQ(cv::countNonZero(ctx.motionDiff), 16);
    EXPECT_FALSE(ctx.motionBits.back());
}

TEST(FrameContext, KeepsTheLastTwentyMotionRatios) {
    vc::FrameContext ctx;
    for (int i = 0; i < 8; ++i)
        ctx.update(barFrame(0));
    // The warm-up ends with the bar at 0 and the first frame here puts it at 16, so all 30 updates
    // move it by its full width. That yields 30 equal ratios, of which 20 may remain.
    for (int i = 0; i < 30; ++i)
        ctx.update(barFrame(i % 2 ? 0 : 16));
    ASSERT_EQ(ctx.motionRatios.size(), 20u);
    for (float r : ctx.motionRatios)
        EXPECT_FLOAT_EQ(r, 96.f / 192.f);
}

TEST(FrameContext, CountBrightPixelsClipsToTheFrame) {
    vc::FrameContext ctx;
    for (int i = 0; i < 8; ++i)
        ctx.update(greyFrame(0));
    ctx.update(greyFrame(200));  // every quarter pixel in motionMask
    // The expected counts follow from dividing by 4, adding 0.5, truncating and then clipping to
    // 16 x 12. For x = -16 the start becomes -3 and the width 8, so columns -3 to 4 keep 0 to 4,
    // and 5 x 5 = 25. For (56, 40) the start is (14, 10), which leaves 2 x 2 = 4.
    struct Case {
        int x, y, w, h, count;
        const char* what;
    } cases[] = {
        {0, 0, 64, 48, 192, "whole frame"},
        {8, 8, 16, 16, 16, "inside: (2, 2, 4, 4) at quarter size"},
        {-16, -16, 32, 32, 25, "partly outside, top left: -3.5 truncates to -3"},
        {56, 40, 40, 40, 4, "partly outside, bottom right"},
        {6, 6, 6, 6, 4, "rounded: 1.5 -> 2 for each value"},
        {100, 0, 10, 10, 0, "wholly outside"},
        {10, 10, -8, 8, 0, "negative width"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ctx.countBrightPixels(c.x, c.y, c.w, c.h), c.count) << c.what;
}

TEST(FrameContext, RecentTipStatistics) {
    vc::FrameContext ctx;
    const cv::Point none(-1, -1);
    cv::Point mean;
    ctx.leftTipPath.assign(9, cv::Point(5, 5));
    ctx.meanRecentLeftTip(mean);
    EXPECT_EQ(mean, none) << "nine points are not enough";
    EXPECT_FLOAT_EQ(ctx.leftTipJitter(), -1.f);

    // Ten recent points of which four are missing; an older point is ignored.
    ctx.rightTipPath = {{500, 500}, {10, 10}, none,     {12, 10}, {14, 10}, none,
                        {10, 14},   none,     {12, 14}, none,     {14, 14}};
    ctx.meanRecentRightTip(mean);
    EXPECT_EQ(mean, cv::Point(12, 12));
    std::vector<float> d;
    ctx.recentRightTipDistances(d);
    const float diag = std::sqrt(8.f);
    // The six valid points lie around the mean (12, 12): the corners such as (10, 10) are sqrt(8)
    // away, the two with x = 12 are 2 away. The distances keep the order of the path.
    const std::vector<float> want = {diag, 2.f, diag, diag, 2.f, diag};
    ASSERT_EQ(d.size(), want.size());
    for (size_t i = 0; i < d.size(); ++i)
        EXPECT_NEAR(d[i], want[i], 1e-5);
    // This is the population standard deviation of the six distances: their mean is 2.552285,
    // their variance 0.152509, and its root 0.390524.
    EXPECT_NEAR(ctx.rightTipJitter(), 0.390524f, 1e-5);

    // Means round half up.
    ctx.leftTipPath = {{10, 0}, {11, 3}, none, none, none, none, none, none, none, none};
    // The two valid points average to (10.5, 1.5), which becomes (11, 2).
    ctx.meanRecentLeftTip(mean);
    EXPECT_EQ(mean, cv::Point(11, 2));
    ctx.leftTipPath.assign(10, none);
    ctx.meanRecentLeftTip(mean);
    EXPECT_EQ(mean, none);
    // d still holds the six distances from the right tip, so the call has to clear its output even
    // when it finds no valid point.
    ctx.recentLeftTipDistances(d);
    EXPECT_TRUE(d.empty());
}

TEST(FrameContext, MotionIsAlwaysLowEnoughForKnots) {
    vc::FrameContext ctx;
    EXPECT_TRUE(ctx.isMotionLow());
    // Six moving frames in a row do not change the answer, so a caller cannot use isMotionLow() to
    // detect motion.
    ctx.motionBits.assign(6, true);
    EXPECT_TRUE(ctx.isMotionLow());
}

TEST(FrameContext, RedAndEdgeMasks) {
    // A red 10 x 10 square on a dark background.
    vc::FrameContext ctx;
    cv::Mat f = greyFrame(50);
    f(cv::Rect(20, 20, 10, 10)).setTo(cv::Scalar(40, 40, 200));
    ctx.update(f);
    ctx.updateRedMask();
    EXPECT_EQ(cv::countNonZero(ctx.redMask), 100);
    EXPECT_EQ(ctx.redGrayMask.at<unsigned char>(25, 25), 255);
    // Outside the red area redGrayMask keeps the grey level of the frame, here 50, and inside it
    // holds 255.
    EXPECT_EQ(ctx.redGrayMask.at<unsigned char>(5, 5), 50);

    ctx.updateMaskEdges();
    // The square and a one-pixel ring around it are edge-mask white; the
    // border holds 1, not 255.
    EXPECT_EQ(cv::countNonZero(ctx.edgeMask == 255), 144);
    EXPECT_EQ(ctx.edgeMask.at<unsigned char>(0, 0), 1);
    EXPECT_EQ(ctx.edgeMask.at<unsigned char>(47, 63), 1);
    EXPECT_EQ(ctx.edgeMask.at<unsigned char>(10, 10), 0);
    EXPECT_EQ(cv::countNonZero(ctx.edgeMask != ctx.edgeMaskCopy), 0);

    ctx.updateRedMaskEdges();
    EXPECT_EQ(cv::countNonZero(ctx.calibrationEdgeMask == 255), 144);
    // Unlike edgeMask, the calibration mask has 0 in its corner pixel, so the two are not
    // interchangeable for code that relies on the border value.
    EXPECT_EQ(ctx.calibrationEdgeMask.at<unsigned char>(0, 0), 0);

    const cv::Mat inv = ctx.updateInverseMask();
    EXPECT_EQ(cv::countNonZero(inv), 64 * 48 - 100);
    EXPECT_EQ(inv.at<unsigned char>(25, 25), 0);
}

TEST(FrameContext, MasksAreRewrittenInPlace) {
    // Holders of a mask header see the next frame's mask.
    vc::FrameContext ctx;
    ctx.update(greyFrame(50));
    ctx.updateRedMask();
    // Copying a cv::Mat shares its pixels. If updateRedMask() allocated a new buffer for the
    // second frame, this header would still show the first mask, with 0 red pixels instead of 64.
    const cv::Mat held = ctx.redMask;
    cv::Mat f = greyFrame(50);
    f(cv::Rect(0, 0, 8, 8)).setTo(cv::Scalar(40, 40, 200));
    ctx.update(f);
    ctx.updateRedMask();
    EXPECT_EQ(cv::countNonZero(held), 64);
}

TEST(FrameContext, EmptyFrameAddsAStillBit) {
    vc::FrameContext ctx;
    // An empty frame still appends one bit, which keeps motionBits in step with the number of
    // updates. The mask calls that follow must accept having no image and leave empty results.
    ctx.update(cv::Mat());
    ASSERT_EQ(ctx.motionBits.size(), 1u);
    EXPECT_FALSE(ctx.motionBits[0]);
    ctx.updateRedMask();
    ctx.updateMaskEdges();
    EXPECT_TRUE(ctx.redMask.empty());
    EXPECT_TRUE(ctx.updateInverseMask().empty());
}
