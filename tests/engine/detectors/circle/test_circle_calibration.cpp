// Calibration of the two cutting detectors on drawn napkins.
#include "circle_rig.h"

#include <gtest/gtest.h>

#include <ostream>
#include <opencv2/imgproc.hpp>

#include <functional>

namespace {

using scenes::drawMarkedCircle;

struct RingCase {
    const char* name;
    int frameHeight;
    cv::Point centre;
    int radius;
    int expectedCount;  // after 5 frames
};

void PrintTo(const RingCase& c, std::ostream* os) { *os << c.name; }

class OneCircleQualifies : public ::testing::TestWithParam<RingCase> {};

// The hole of a 3 px ring of radius r is about 2r - 5 px wide, its outer edge
// 2r + 7 px; the frame is 854 px wide, so 10% is 85.4 px and 40% 341.6 px.
TEST_P(OneCircleQualifies, CountAfterFiveFrames) {
    const RingCase& c = GetParam();
    CircleRig rig(2);
    cv::Mat frame = napkinFrame(c.frameHeight);
    drawMarkedCircle(frame, c.centre, c.radius);
    for (int i = 0; i < 5; ++i)
        rig.feed(frame, false);
    EXPECT_EQ(rig.detector->calibrationCount, c.expectedCount) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Rings, OneCircleQualifies,
    ::testing::Values(
        RingCase{"reference", 480, {427, 200}, 80, 5},
        // Hole box 155 x 155 at y 256: start zone rows 434..479, the last one inside.
        RingCase{"start zone ends on the last row", 480, {427, 333}, 80, 5},
        // One row lower both the hole's and the outer edge's start zones pass the bottom.
        RingCase{"start zone past the bottom edge", 480, {427, 334}, 80, 0},
        RingCase{"outer edge 87 px wide", 480, {427, 200}, 40, 5},
        RingCase{"outer edge 83 px wide", 480, {427, 200}, 38, 0},
        RingCase{"hole 339 px wide", 1000, {427, 300}, 172, 5},
        RingCase{"hole 347 px wide", 1000, {427, 300}, 176, 0},
        RingCase{"centre 84 px off the middle", 480, {511, 200}, 80, 5},
        RingCase{"centre 86 px off the middle", 480, {513, 200}, 80, 0}),
    NamedCase());

TEST(DetectCircleCalibration, TwentySteadyFramesCalibrateOnTheTwentieth) {
    CircleRig rig(2);
    cv::Mat frame = napkinFrame();
    drawMarkedCircle(frame, {427, 200}, 80);
    for (int i = 0; i < 19; ++i) {
        rig.feed(frame, false);
        // The ring gives two round contours (hole and outer edge): one detection per frame.
        EXPECT_EQ(rig.detector->calibrationCount, i + 1);
        EXPECT_FALSE(rig.detector->calibrated);
    }
    rig.feed(frame, false);
    EXPECT_EQ(rig.detector->calibrationCount, 20);
    EXPECT_TRUE(rig.detector->calibrated);
    // The contour finder lists the hole before the outer edge.
    EXPECT_EQ(rig.detector->calibrationRects[0], cv::Rect(350, 123, 155, 155));
    EXPECT_EQ(rig.detector->targetRect(), cv::Rect(350, 123, 155, 155));
    EXPECT_EQ(vc::DetectAllCircle::startZone(rig.detector->targetRect()),
              cv::Rect(350, 301, 155, 46));

    // The reference image is the calibration edge image with the target, grown
    // by 5%, blacked out.
    const cv::Mat& edges = rig.detector->calibrationEdges;
    const cv::Mat& ref = rig.detector->referenceImage;
    ASSERT_EQ(edges.size(), frame.size());
    ASSERT_EQ(ref.size(), frame.size());
    EXPECT_EQ(edges.at<uchar>(200, 345), 255);  // on the ring's edge
    EXPECT_EQ(edges.at<uchar>(200, 250), 0);
    EXPECT_EQ(cv::countNonZero(ref(cv::Rect(343, 116, 169, 169))), 0);
    EXPECT_EQ(cv::countNonZero(ref), 0);  // nothing but the ring had an edge
    EXPECT_GT(cv::countNonZero(edges), 2000);
}

TEST(DetectCircleCalibration, UnsteadyDetectionsStartAgain) {
    CircleRig rig(2);
    cv::Mat here = napkinFrame();
    drawMarkedCircle(here, {427, 200}, 80);
    cv::Mat moved = napkinFrame();
    drawMarkedCircle(moved, {445, 200}, 80);  // 18 px: above 2% of 854
    for (int i = 0; i < 10; ++i)
        rig.feed(here, false);
    for (int i = 0; i < 10; ++i)
        rig.feed(moved, false);
    EXPECT_EQ(rig.detector->calibrationCount, 0);
    EXPECT_FALSE(rig.detector->calibrated);
    for (int i = 0; i < 20; ++i)
        rig.feed(moved, false);
    EXPECT_TRUE(rig.detector->calibrated);
    EXPECT_EQ(rig.detector->targetRect(), cv::Rect(368, 123, 155, 155));

    // 17 px is within the tolerance.
    CircleRig near(2);
    cv::Mat slightly = napkinFrame();
    drawMarkedCircle(slightly, {444, 200}, 80);
    for (int i = 0; i < 10; ++i)
        near.feed(here, false);
    for (int i = 0; i < 10; ++i)
        near.feed(slightly, false);
    EXPECT_TRUE(near.detector->calibrated);
}

using Painter = std::function<void(cv::Mat&)>;

struct TwoCircleCase {
    const char* name;
    Painter paint;
    int expectedCount;
};

void PrintTo(const TwoCircleCase& c, std::ostream* os) { *os << c.name; }

void twoRings(cv::Mat& f) {
    drawMarkedCircle(f, {370, 130}, 55);
    drawMarkedCircle(f, {480, 330}, 55);
}

class TwoCircleQualifies : public ::testing::TestWithParam<TwoCircleCase> {};

TEST_P(TwoCircleQualifies, CountAfterFiveFrames) {
    const TwoCircleCase& c = GetParam();
    CircleRig rig(6);
    cv::Mat frame = napkinFrame();
    c.paint(frame);
    for (int i = 0; i < 5; ++i)
        rig.feed(frame, false);
    EXPECT_EQ(rig.detector->calibrationCount, c.expectedCount) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Napkins, TwoCircleQualifies,
    ::testing::Values(
        TwoCircleCase{"two rings, four round contours", twoRings, 5},
        TwoCircleCase{"one ring, two round contours",
                      [](cv::Mat& f) {
                          drawMarkedCircle(f, {427, 200}, 80);
                      },
                      0},
        // A dark disc is one more round contour: five cancel the frame.
        TwoCircleCase{"two rings and a disc, five round contours",
                      [](cv::Mat& f) {
                          twoRings(f);
                          cv::circle(f, {500, 130}, 45, scenes::CircleColours::ink(), cv::FILLED);
                      },
                      0},
        TwoCircleCase{"two rings and a small dot",
                      [](cv::Mat& f) {
                          twoRings(f);
                          cv::circle(f, {500, 130}, 10, scenes::CircleColours::ink(), cv::FILLED);
                      },
                      5},
        // Side by side: the start zone of the second narrowest contour decides.
        TwoCircleCase{"side by side, start zone inside",
                      [](cv::Mat& f) {
                          drawMarkedCircle(f, {360, 370}, 55);
                          drawMarkedCircle(f, {494, 370}, 55);
                      },
                      5},
        TwoCircleCase{"side by side, start zone past the bottom edge",
                      [](cv::Mat& f) {
                          drawMarkedCircle(f, {360, 390}, 55);
                          drawMarkedCircle(f, {494, 390}, 55);
                      },
                      0}),
    NamedCase());

TEST(DetectTwoCircleCalibration, SecondContourIsTheCuttingRectFourthTheWatchedOne) {
    CircleRig rig(6);
    cv::Mat frame = napkinFrame();
    twoRings(frame);
    for (int i = 0; i < 20; ++i)
        rig.feed(frame, false);
    ASSERT_TRUE(rig.detector->calibrated);
    auto* two = static_cast<vc::DetectTwoCircle*>(rig.detector.get());
    // Finder order: lower hole, lower outer edge, upper hole, upper outer edge.
    EXPECT_EQ(two->calibrationRects[0], cv::Rect(422, 272, 117, 117));
    EXPECT_EQ(two->secondRects[0], cv::Rect(312, 72, 117, 117));
    EXPECT_EQ(two->targetRect(), cv::Rect(312, 72, 117, 117));
    EXPECT_EQ(two->secondRects[19], cv::Rect(312, 72, 117, 117));
    // Only the watched circle is blacked out of the reference image.
    EXPECT_EQ(cv::countNonZero(two->referenceImage(cv::Rect(307, 67, 127, 127))), 0);
    EXPECT_GT(cv::countNonZero(two->referenceImage(cv::Rect(417, 267, 127, 127))), 1000);
}

}  // namespace
