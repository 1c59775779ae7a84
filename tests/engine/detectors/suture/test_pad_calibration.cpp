// The suture detectors' pad calibration, the pad-shift tracking, the strip
// check and the shifted overlap, on drawn pads and masks.
#include "suture_rig.h"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

namespace {

using scenes::SuturePad;

cv::Mat padFrame(const SuturePad& pad, scenes::PadStyle style = {}) {
    return scenes::padScene(pad, style).render();
}

cv::Mat emptyFrame() {
    return cv::Mat(scenes::kFrameHeight, scenes::kFrameWidth, CV_8UC3,
                   scenes::SutureColours::background());
}

TEST(FindPadBox, QuarterSizeThresholdServesRowsAndColumns) {
    // 854 x 480 gives a 214 x 120 quarter image and a threshold of 9 quarter
    // pixels. A red block 40 px wide holds 10 per quarter row, one 36 px wide 9.
    cv::Mat mask(480, 854, CV_8UC1, cv::Scalar(0));
    mask(cv::Rect(200, 100, 40, 200)).setTo(255);
    EXPECT_EQ(vc::findPadBox(mask), cv::Rect(200, 100, 36, 196));
    mask.setTo(0);
    mask(cv::Rect(200, 100, 36, 200)).setTo(255);
    const cv::Rect narrow = vc::findPadBox(mask);
    EXPECT_EQ(narrow.height, -1);
    EXPECT_EQ(narrow.y, -1);
    EXPECT_GT(narrow.width, 0);
    EXPECT_EQ(vc::findPadBox(cv::Mat(480, 854, CV_8UC1, cv::Scalar(0))), cv::Rect(-1, -1, -1, -1));
}

TEST(PadCalibration, FramesWithoutAPadAddNoBox) {
    IntraRig rig;
    const cv::Mat pad = padFrame(SuturePad());
    for (int i = 0; i < 5; ++i)
        rig.feed(pad);
    rig.feed(emptyFrame());
    EXPECT_EQ(rig.detector->padBoxCount, 5);
    // Two tall red lines: red columns, but no row with enough red. The box
    // has a width and no height, and is no pad.
    cv::Mat lines = emptyFrame();
    cv::rectangle(lines, cv::Rect(300, 100, 16, 300), scenes::SutureColours::pad(), cv::FILLED);
    cv::rectangle(lines, cv::Rect(500, 100, 16, 300), scenes::SutureColours::pad(), cv::FILLED);
    rig.feed(lines);
    EXPECT_EQ(rig.detector->padBoxCount, 5);
    for (int i = 0; i < 15; ++i)
        rig.feed(pad);
    EXPECT_TRUE(rig.detector->calibrated);
}

struct JumpCase {
    const char* name;
    int shift;        // px the pad moves between frames 9 and 10
    bool calibrated;  // on frame 19
};

class PadBoxAgreement : public ::testing::TestWithParam<JumpCase> {};

// The centres of neighbouring boxes must lie within 2% of the frame width,
// 17.08 px; boxes sit on multiples of 4 px.
TEST_P(PadBoxAgreement, NeighboursMustAgree) {
    const JumpCase& c = GetParam();
    IntraRig rig;
    const cv::Mat before = padFrame(SuturePad());
    const cv::Mat after = padFrame(SuturePad::reference(1.0, {c.shift, 0}));
    for (int i = 0; i < 10; ++i)
        rig.feed(before);
    for (int i = 0; i < 10; ++i)
        rig.feed(after);
    EXPECT_EQ(rig.detector->calibrated, c.calibrated);
    if (!c.calibrated) {
        EXPECT_EQ(rig.detector->padBoxCount, 0);
        // Gathering starts again from an empty list.
        for (int i = 0; i < 19; ++i)
            rig.feed(after);
        EXPECT_FALSE(rig.detector->calibrated);
        rig.feed(after);
        EXPECT_TRUE(rig.detector->calibrated);
    }
}

INSTANTIATE_TEST_SUITE_P(Jumps, PadBoxAgreement,
                         ::testing::Values(JumpCase{"16 px apart agree", 16, true},
                                           JumpCase{"20 px apart reset", 20, false},
                                           JumpCase{"20 px down reset", -20, false}),
                         caseName);

TEST(PadCalibration, SlitOfTheWrongShapeRestarts) {
    // 0.25 of the pad's width is wider than the fifth a slit may take.
    SuturePad wide;
    wide.slit = cv::Rect(390, 190, 75, 120);
    IntraRig rig;
    const cv::Mat frame = padFrame(wide);
    for (int i = 0; i < 20; ++i)
        rig.feed(frame);
    EXPECT_FALSE(rig.detector->calibrated);
    EXPECT_EQ(rig.detector->padBoxCount, 0);
    EXPECT_EQ(rig.detector->slitRect.width, 75);
}

TEST(PadCalibration, CompletionKeepsTheCalibrationFrame) {
    IntraRig rig;
    const cv::Mat frame = padFrame(SuturePad());
    for (int i = 0; i < 12; ++i)
        rig.feed(emptyFrame());
    ASSERT_FALSE(rig.context.motionRatios.empty());
    rig.calibrate(frame);
    ASSERT_TRUE(rig.detector->calibrated);
    EXPECT_EQ(rig.frames, 32);
    EXPECT_TRUE(rig.context.motionRatios.empty());
    EXPECT_FALSE(rig.context.calibrationEdgeMask.empty());
    EXPECT_EQ(cv::countNonZero(rig.context.background != rig.context.gray), 0);
    EXPECT_EQ(rig.detector->referencePadBox, rig.detector->padBoxes[0]);
}

// Pad moves seen by the every-10th-frame check. The reference box is
// (276, 140, 300, 196), so the tolerance is 15 px.
struct ShiftCase {
    const char* name;
    cv::Point move;      // of the drawn pad
    int widthChange;     // of the drawn pad
    int referenceNudge;  // px added to every box's x before the check
    bool followed;
};

class PadShift : public ::testing::TestWithParam<ShiftCase> {};

TEST_P(PadShift, FollowsAMovedPadOfTheSameSize) {
    const ShiftCase& c = GetParam();
    IntraRig rig;
    rig.calibrate(padFrame(SuturePad()));
    ASSERT_TRUE(rig.detector->calibrated);
    vc::DetectIntracorporealSuture& d = *rig.detector;
    for (cv::Rect& b : d.padBoxes)
        b.x += c.referenceNudge;
    const cv::Rect before = d.padBoxes[0];
    const cv::Rect strip = d.stripRect;
    const auto target = d.targetLine;
    const cv::Rect slit = d.slitRect;

    SuturePad moved = SuturePad::reference(1.0, c.move);
    moved.pad.width += c.widthChange;
    const cv::Mat frame = padFrame(moved);
    // Frames 1 to 9 after calibration only count.
    for (int i = 0; i < 9; ++i)
        rig.feed(frame);
    EXPECT_EQ(d.padBoxes[0], before);
    rig.feed(frame);
    const cv::Point shift = d.padBoxes[0].tl() - before.tl();
    if (!c.followed) {
        EXPECT_EQ(shift, cv::Point(0, 0));
        return;
    }
    EXPECT_NE(shift, cv::Point(0, 0));
    for (const cv::Rect& b : d.padBoxes)
        EXPECT_EQ(b.tl(), d.padBoxes[0].tl());
    EXPECT_EQ(d.stripRect.tl(), strip.tl() + shift);
    EXPECT_EQ(d.targetLine[0], target[0] + shift);
    EXPECT_EQ(d.targetLine[1], target[1] + shift);
    EXPECT_EQ(d.slitRect, slit);
    EXPECT_EQ(d.workRoi.tl().x, d.padBoxes[19].x + slit.x - static_cast<int>(0.7 * slit.width));
}

INSTANTIATE_TEST_SUITE_P(
    Moves, PadShift,
    ::testing::Values(ShiftCase{"16 px right followed", {16, 0}, 0, 0, true},
                      ShiftCase{"16 px down followed", {0, 16}, 0, 0, true},
                      ShiftCase{"12 px right ignored", {12, 0}, 0, 0, false},
                      // 12 px drawn against a reference 3 px further left: exactly 15.
                      ShiftCase{"exactly the tolerance ignored", {12, 0}, 0, -3, false},
                      ShiftCase{"one past the tolerance followed", {12, 0}, 0, -4, true},
                      ShiftCase{"wider by 24 px ignored", {40, 0}, 24, 0, false},
                      ShiftCase{"wider by 16 px followed", {40, 0}, 16, 0, true}),
    caseName);

TEST(StripCheck, StripLostOnlyWithoutRecentInstruments) {
    IntraRig rig;
    const SuturePad pad;
    rig.calibrate(padFrame(pad));
    scenes::PadStyle covered;
    covered.hidden = true;
    const cv::Mat hidden = padFrame(pad, covered);
    rig.feed(padFrame(pad));
    EXPECT_TRUE(rig.detector->stripVisible);
    // An instrument seen in the previous frame may cover the pad.
    rig.feed(hidden, RigTool{{200, 300}, {20, 330}});
    rig.feed(hidden);
    EXPECT_TRUE(rig.detector->stripVisible);
    // A second after the instrument's frame the strip check looks again.
    for (int i = 0; i < 29; ++i)
        rig.feed(hidden);
    EXPECT_TRUE(rig.detector->stripVisible);
    rig.feed(hidden);
    rig.feed(hidden);
    EXPECT_FALSE(rig.detector->stripVisible);
    rig.feed(padFrame(pad));
    EXPECT_TRUE(rig.detector->stripVisible);
}

TEST(StripCheck, StripOutsideTheMaskIsClipped) {
    IntraRig rig;
    rig.calibrate(padFrame(SuturePad()));
    vc::DetectIntracorporealSuture& d = *rig.detector;
    d.stripRect = cv::Rect(700, 400, 400, 200);
    d.slitRect = cv::Rect(500, 300, 30, 300);
    EXPECT_NO_THROW(d.isStripVisible());
    d.stripRect = cv::Rect(-500, -300, 100, 50);
    EXPECT_NO_THROW(d.isStripVisible());
}

struct OverlapCase {
    cv::Point reference;
    cv::Point now;
    cv::Rect source, destination, pad;
};

TEST(ShiftedOverlap, SourceAndDestinationOfAMovedPad) {
    const OverlapCase cases[] = {
        // The pad moved 10 right and 4 up since calibration.
        {{100, 50}, {110, 46}, {0, 4, 843, 475}, {10, 0, 843, 475}, {100, 46, 300, 200}},
        // 6 left and 8 down.
        {{100, 50}, {94, 58}, {6, 0, 847, 471}, {0, 8, 847, 471}, {94, 50, 300, 200}},
        // Not moved: everything but the last row and column.
        {{100, 50}, {100, 50}, {0, 0, 853, 479}, {0, 0, 853, 479}, {100, 50, 300, 200}},
    };
    for (const OverlapCase& c : cases) {
        IntraRig rig;
        vc::DetectIntracorporealSuture& d = *rig.detector;
        d.referencePadBox = cv::Rect(c.reference, cv::Size(300, 200));
        d.padBoxes[0] = cv::Rect(c.now, cv::Size(310, 190));
        cv::Rect src, dst, pad;
        d.computeShiftedOverlap(cv::Size(854, 480), src, dst, pad);
        EXPECT_EQ(src, c.source) << c.now;
        EXPECT_EQ(dst, c.destination) << c.now;
        EXPECT_EQ(pad, c.pad) << c.now;
    }
}

}  // namespace
