// Thread and needle strokes cut into straight pieces, chained back into
// lines, and the slanted thread pieces of the extracorporeal suture, on drawn
// masks.
#include "detectors/suture/thread_segments.h"
#include "suture_rig.h"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;

cv::Mat blankMask(int w = 854, int h = 480) { return cv::Mat(h, w, CV_8UC1, cv::Scalar(0)); }

// A 3 px stroke of the given length through `centre`, rising to the right at
// `degrees` above the horizontal (above 90: rising to the left).
void drawStroke(cv::Mat& mask, cv::Point2f centre, double degrees, double length = 100.0) {
    const double r = degrees * kPi / 180.0;
    const cv::Point2f d(static_cast<float>(std::cos(r) * length / 2),
                        static_cast<float>(-std::sin(r) * length / 2));
    cv::line(mask, centre - d, centre + d, cv::Scalar(255), 3);
}

TEST(SplitMaskIntoSegments, BarFallsApartAndChainsBackIntoOneLine) {
    // Rows 40..43 lie between the grid rows 36 and 54; the grid columns 36,
    // 54 and 72 cut the bar, whose last 7 px are too short to keep.
    cv::Mat mask = blankMask(200, 200);
    mask(cv::Rect(20, 40, 60, 4)).setTo(255);
    const std::vector<cv::Point2f> pieces = vc::splitMaskIntoSegments(mask, 10.f);
    EXPECT_EQ(pieces.size(), 6u);
    const std::vector<vc::LineSegment> lines = vc::mergeCollinearSegments(pieces, mask);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_FLOAT_EQ(lines[0].x1, 20.f);
    EXPECT_FLOAT_EQ(lines[0].x2, 71.f);
    EXPECT_FLOAT_EQ(lines[0].y1, 41.5f);
    EXPECT_EQ(lines[0].line.kind, 1);
    EXPECT_FLOAT_EQ(lines[0].length, 51.f);
    EXPECT_TRUE(mask.at<uchar>(40, 36) == 255) << "the caller's mask is left alone";
}

TEST(SplitMaskIntoSegments, BoxLengthAndWidthLimits) {
    // A blob's rotated box is one pixel shorter than the blob on each side:
    // 11 px give a box 10 long (over 9.9), 10 px one 9 long; 11 px across
    // give a width of 10, which is not below the limit of 10.
    struct Case {
        cv::Size blob;
        size_t pieces;
    };
    for (const Case& c :
         {Case{{11, 4}, 1}, Case{{10, 4}, 0}, Case{{15, 10}, 1}, Case{{15, 11}, 0}}) {
        cv::Mat mask = blankMask(100, 100);
        mask(cv::Rect(cv::Point(20, 20), c.blob)).setTo(255);
        EXPECT_EQ(vc::splitMaskIntoSegments(mask, 10.f).size(), 2 * c.pieces) << c.blob;
    }
}

struct ChainCase {
    const char* name;
    int maskWidth;
    float pieceLength;
    float gap;
    size_t lines;
    float longest;
};

class ChainGap : public ::testing::TestWithParam<ChainCase> {};

// Pieces chain when the next one starts less than 8 px (whole pixels) after
// the previous one ends; a chain is kept only when longer than 2% of the
// mask width.
TEST_P(ChainGap, JoinsBelowEightPixels) {
    const ChainCase& c = GetParam();
    const float a0 = 10.f, a1 = a0 + c.pieceLength, b0 = a1 + c.gap, b1 = b0 + c.pieceLength;
    // Given out of order and one piece reversed: the merge orders them.
    const std::vector<cv::Point2f> points{{b1, 50.f}, {b0, 50.f}, {a0, 50.f}, {a1, 50.f}};
    const std::vector<vc::LineSegment> lines =
        vc::mergeCollinearSegments(points, blankMask(c.maskWidth, 100));
    ASSERT_EQ(lines.size(), c.lines);
    if (c.lines > 0) {
        EXPECT_FLOAT_EQ(lines.back().length, c.longest);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Gaps, ChainGap,
    ::testing::Values(ChainCase{"gap of 7 joins", 100, 30.f, 7.f, 1, 67.f},
                      ChainCase{"gap of 7.9 joins", 100, 30.f, 7.9f, 1, 67.f},
                      ChainCase{"gap of 8 splits", 100, 30.f, 8.f, 2, 30.f},
                      ChainCase{"gap of 9 splits", 100, 30.f, 9.f, 2, 30.f},
                      // 2% of 854 is 17: two 15 px pieces count only together.
                      ChainCase{"short pieces joined are kept", 854, 15.f, 7.f, 1, 37.f},
                      ChainCase{"short pieces apart are dropped", 854, 15.f, 9.f, 0, 0.f}),
    caseName);

TEST(MergeCollinearSegments, SlopesApartStayApartAndTheLongestComesLast) {
    // A flat and a steep stroke meeting at a corner, and a short flat one.
    const std::vector<cv::Point2f> points{{100, 100}, {160, 100}, {160, 100},
                                          {160, 10},  {300, 50},  {330, 50}};
    const std::vector<vc::LineSegment> lines = vc::mergeCollinearSegments(points, blankMask());
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_FLOAT_EQ(lines[0].length, 30.f);
    EXPECT_FLOAT_EQ(lines[1].length, 60.f);
    EXPECT_FLOAT_EQ(lines[2].length, 90.f);
    EXPECT_EQ(lines[2].line.kind, 2);
    EXPECT_FLOAT_EQ(lines[2].y1, 10.f) << "ends ordered: on equal x the smaller y first";
}

TEST(LineSegmentComparisons, SameLineAndAngles) {
    const vc::LineSegment a = vc::makeSegment(10, 20, 110, 40);
    EXPECT_TRUE(vc::isSameLine(a, a));
    EXPECT_TRUE(vc::isSameLine(a, vc::makeSegment(7, 19.4f, 107, 39.4f)));
    EXPECT_FALSE(vc::isSameLine(a, vc::makeSegment(6, 19.2f, 106, 39.2f)));
    EXPECT_FALSE(vc::isSameLine(a, vc::makeSegment(10, 30, 110, 50))) << "offset 10 apart";

    const vc::LineSegment flat = vc::makeSegment(0, 0, 50, 0);
    const vc::LineSegment up = vc::makeSegment(50, 0, 50, -40);
    EXPECT_NEAR(vc::angleBetweenSegments(flat, up), kPi / 2, 1e-5);
    EXPECT_FLOAT_EQ(vc::angleBetweenSegments(flat, vc::makeSegment(0, 10, 50, 10)), 0.f);
    // Two arms leaving the crossing in opposite directions: a straight line.
    EXPECT_NEAR(
        vc::angleBetweenSegments(vc::makeSegment(0, 0, 40, 20), vc::makeSegment(60, 30, 100, 50)),
        0.f, 1e-3);
    EXPECT_NEAR(
        vc::angleBetweenSegments(vc::makeSegment(0, 0, 40, 20), vc::makeSegment(100, 50, 140, 70)),
        0.f, 1e-3);
    EXPECT_NEAR(
        vc::angleBetweenSegments(vc::makeSegment(0, 0, 40, 0), vc::makeSegment(60, 0, 100, 40)),
        kPi * 3 / 4, 1e-3);
}

struct SlantCase {
    const char* name;
    cv::Point2f centre;
    double degrees;
    bool kept;
};

class SlantedPieces : public ::testing::TestWithParam<SlantCase> {};

// Pieces leaning right (10 to 75 degrees) left of 60% of the width, pieces
// leaning left (100 to 165) right of 40%, none in the top third.
TEST_P(SlantedPieces, KeptInsideTheirWindows) {
    const SlantCase& c = GetParam();
    cv::Mat mask = blankMask();
    drawStroke(mask, c.centre, c.degrees);
    std::vector<vc::ThreadSegment> threads;
    const std::vector<cv::Point2f> ends = vc::findSlantedSegments(mask, threads);
    EXPECT_EQ(ends.size(), 2 * threads.size());
    if (!c.kept) {
        EXPECT_TRUE(threads.empty());
        return;
    }
    ASSERT_GE(threads.size(), 4u);
    for (const vc::ThreadSegment& t : threads) {
        EXPECT_NEAR(t.angle, c.degrees, 1.0);
        EXPECT_NEAR(t.cy, c.centre.y, 50.0);
        EXPECT_EQ(t.line.kind, c.degrees > 45 && c.degrees < 135 ? 2 : 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Orientations, SlantedPieces,
                         ::testing::Values(SlantCase{"30 at 35 percent", {300, 300}, 30, true},
                                           SlantCase{"60 at 35 percent", {300, 300}, 60, true},
                                           SlantCase{"30 at 55 percent", {470, 300}, 30, true},
                                           SlantCase{"30 at 70 percent", {600, 300}, 30, false},
                                           SlantCase{"150 at 70 percent", {600, 300}, 150, true},
                                           SlantCase{"120 at 45 percent", {385, 300}, 120, true},
                                           SlantCase{"150 at 35 percent", {300, 300}, 150, false},
                                           SlantCase{"80 anywhere", {300, 300}, 80, false},
                                           SlantCase{"95 anywhere", {600, 300}, 95, false},
                                           SlantCase{"7 is too flat", {300, 300}, 7, false},
                                           SlantCase{"30 in the top third", {300, 100}, 30, false}),
                         caseName);

TEST(ThreadSegments, EmptyAndWrongMasksGiveNothing) {
    std::vector<vc::ThreadSegment> threads;
    EXPECT_TRUE(vc::findSlantedSegments(blankMask(), threads).empty());
    EXPECT_TRUE(vc::findSlantedSegments(cv::Mat(), threads).empty());
    EXPECT_TRUE(threads.empty());
    EXPECT_TRUE(vc::splitMaskIntoSegments(cv::Mat(10, 10, CV_32F, cv::Scalar(1)), 10.f).empty());
    EXPECT_TRUE(vc::mergeCollinearSegments({}, blankMask()).empty());
}

}  // namespace
