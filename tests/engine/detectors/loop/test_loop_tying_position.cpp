// Where the loop was tied: the distance between the middle bar's waist mark
// and the tightened loop, measured on drawn frames, and the frames on which
// there is nothing to measure.
#include "loop_rig.h"

#include "detectors/loop/loop_bars.h"
#include "detectors/loop/loop_tying_position.h"
#include "vision/colour_classes.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using scenes::LoopColours;
using scenes::LoopTarget;

struct HeightCase {
    const char* name;
    double aboveWaistMm;
};

void PrintTo(const HeightCase& c, std::ostream* os) { *os << c.name; }

class LoopHeight : public ::testing::TestWithParam<HeightCase> {};

// The detector's whole way to the measurement: calibrated on the target,
// the loop tied, the thread cut, the scissors seen, 150 still frames.
TEST_P(LoopHeight, MeasuredWithinOneMillimetre) {
    const HeightCase& c = GetParam();
    const LoopFrames f(c.aboveWaistMm);
    LoopRig rig;
    calibrated(rig, f.target);
    rig.feed(f.target);
    rig.lengthenRun();
    rig.feedMany(f.tied, 3);
    rig.feed(f.cutThread);
    ASSERT_TRUE(rig.detector.threadCut);
    rig.setKinds(vc::kToolKindDark, vc::kToolKindUnknown);
    rig.feed(f.cutThread, cv::Point(250, 405));
    rig.feedMany(f.cutThread, 150);
    ASSERT_TRUE(rig.detector.loopPlaced);
    EXPECT_NEAR(rig.detector.placement, std::fabs(c.aboveWaistMm), 1.0);
}

INSTANTIATE_TEST_SUITE_P(
    , LoopHeight,
    ::testing::Values(HeightCase{"at_the_waist", 0.0}, HeightCase{"1mm_above", 1.0},
                      HeightCase{"2mm_above", 2.0}, HeightCase{"3mm_above", 3.0},
                      HeightCase{"6mm_above", 6.0}, HeightCase{"10mm_above", 10.0},
                      HeightCase{"1mm_below", -1.0}, HeightCase{"2mm_below", -2.0},
                      HeightCase{"3mm_below", -3.0}, HeightCase{"6mm_below", -6.0}),
    NamedCase());

// What the detector hands over: the box of the eroded target blob and the
// waist's calibrated height share.
const cv::Rect kMeasuredBox(308, 111, 238, 248);
const float kWaistRatio = 66.0f / 252.0f;

cv::Mat field() {
    return cv::Mat(scenes::kFrameHeight, scenes::kFrameWidth, CV_8UC3, LoopColours::background());
}

struct Masks {
    explicit Masks(const cv::Mat& frame) {
        cv::cvtColor(frame, gray, cv::COLOR_BGR2GRAY);
        red = cv::Mat(frame.size(), CV_8UC1);
        vc::makeColorMaskMat(4, frame, red);
    }
    cv::Mat red, gray;
};

// The left and the middle bar grown together near the body, least where
// they are furthest apart: one wide blob beside the right bar. It is cut at
// its deepest column, and the middle bar is then measured along its box.
TEST(LoopTyingPosition, WideBlobSplitAtItsValley) {
    const double aboveMm = -3.0;
    LoopTarget t;
    t.middleShift = scenes::LoopScene::kTiedShift;
    cv::Mat frame = field();
    scenes::drawLoopTarget(frame, t);
    const int gapFrom = t.barX[0] + t.barWidth, gapTo = t.middleLeft() - 1;
    cv::rectangle(frame, cv::Point(gapFrom, t.barTop()), cv::Point(gapTo, t.barTop() + 60),
                  LoopColours::target(), cv::FILLED);
    const int middle = (gapFrom + gapTo) / 2;
    cv::rectangle(frame, cv::Point(middle - 10, t.barTop()),
                  cv::Point(middle + 10, t.barTop() + 40), LoopColours::background(), cv::FILLED);
    scenes::drawLoopBand(frame, t, t.waistCentre() - aboveMm / t.mmPerPixel());

    const Masks m(frame);
    float mm = -5.f;
    ASSERT_TRUE(vc::measureLoopTyingPosition(m.red, m.gray, kMeasuredBox, kWaistRatio, mm));
    EXPECT_NEAR(mm, std::fabs(aboveMm), 1.0);
}

// A loop band exactly as wide as the bar, on a bar without a waist mark or
// any squeeze: the dark profile along the bar has no valley, so the loop has
// no end to be found. It is measured from end index -1: the waist is the
// highest band row without red (the band's top row, no refinement, as the
// thread covers it), and the distance is |-1 - waist| in target heights.
TEST(LoopTyingPosition, NoTieEndMeasuresFromEndMinusOne) {
    LoopTarget t;
    t.waistInset = 0;
    cv::Mat frame = field();
    scenes::drawLoopTarget(frame, t);
    const int loopTop = 290;
    cv::rectangle(frame, cv::Point(t.middleLeft(), loopTop), cv::Point(t.middleRight(), 293),
                  LoopColours::ink(), cv::FILLED);
    const Masks m(frame);
    float mm = -5.f;
    ASSERT_TRUE(vc::measureLoopTyingPosition(m.red, m.gray, kMeasuredBox, kWaistRatio, mm));
    // The bar band runs from 0.4 of the box's height for 0.6 of it: frame
    // rows 210 to 357, flipped, so band row 0 is frame row 357. The bar
    // starts above the black frame of the closed band, on band row 1, and the
    // waist index counts from there.
    const int bandBottom = kMeasuredBox.y + static_cast<int>(0.4 * kMeasuredBox.height) +
                           static_cast<int>(0.6 * kMeasuredBox.height) - 1;
    const int waist = bandBottom - loopTop - 1;
    EXPECT_EQ(waist, 66);
    const float expected =
        std::fabs(-1.0f - static_cast<float>(waist)) * 86.0f / kMeasuredBox.height;
    EXPECT_FLOAT_EQ(mm, expected);

    // With only two bars there is no middle one: nothing is written.
    mm = -5.f;
    cv::rectangle(frame, cv::Point(t.barX[2], t.barTop()), cv::Point(t.barX[2] + 29, t.barBottom),
                  LoopColours::background(), cv::FILLED);
    EXPECT_FALSE(
        vc::measureLoopTyingPosition(Masks(frame).red, m.gray, kMeasuredBox, kWaistRatio, mm));
    EXPECT_EQ(mm, -5.f);
}

// The bar search in band coordinates, and what it keeps when it does not
// find all three.
TEST(LoopBars, LegsAndTheirHeights) {
    LoopTarget t;
    cv::Mat frame = field();
    scenes::drawLoopTarget(frame, t);
    const cv::Rect box(t.body.x, t.top() - 1, t.body.width - 1, t.height() + 2);
    vc::LoopLegs legs{vc::unsetLoopRect(), vc::unsetLoopRect(), vc::unsetLoopRect()};
    ASSERT_TRUE(vc::findLegs(Masks(frame).red, box, legs));
    // The closing's even-sized element moves what it closes by a pixel.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(legs[i].x, t.barX[i] - box.x + 1) << "bar " << i;
    // The outer bars' heights run from their free ends to the body's top.
    const int fullHeight = t.barBottom - (box.y + static_cast<int>(0.05 * box.height)) - 1;
    EXPECT_EQ(legs[0].height, fullHeight);
    EXPECT_EQ(legs[2].height, fullHeight);

    // The right bar cut short: two bars are no result, the old ones stay,
    // but the outer heights are measured again.
    const int cut = 60;
    cv::rectangle(frame, cv::Point(t.barX[2], t.barBottom - cut + 1),
                  cv::Point(t.barX[2] + t.barWidth - 1, t.barBottom), LoopColours::background(),
                  cv::FILLED);
    cv::rectangle(frame, cv::Point(t.barX[1], t.barTop()),
                  cv::Point(t.barX[1] + t.barWidth - 1, t.barBottom), LoopColours::background(),
                  cv::FILLED);
    const vc::LoopLegs before = legs;
    vc::findLegs(Masks(frame).red, box, legs);
    EXPECT_EQ(legs[1], before[1]);
    EXPECT_EQ(legs[0], before[0]);
    EXPECT_EQ(legs[2].x, before[2].x);
    EXPECT_EQ(legs[2].height, fullHeight - cut);
}

}  // namespace
