/*
 * Checks that cut-outs straightened from an image have the right size, orientation and content,
 * and that a band is judged empty or not at the right limits. The warp tests paint marker rows or
 * columns into a synthetic source, warp it and read whole output rows back, so a flip, a shift or
 * swapped axes change the result. The last test warps nothing and draws its bands by hand.
 */
#include "vision/band_warps.h"

#include <gtest/gtest.h>

namespace {

// Black, with row `white` at 255 and row `grey` at 128.
cv::Mat twoRows(cv::Size size, int white, int grey) {
    // A braced cv::Size is width then height, so {60, 40} has the same shape as cv::Mat(40, 60),
    // which takes rows first.
    cv::Mat m(size, CV_8UC1, cv::Scalar(0));
    m.row(white).setTo(255);
    m.row(grey).setTo(128);
    return m;
}

// A minimum of 255 proves a whole row white, which one sample could not; with rowMax it pins a row
// to a single value.
int rowMin(const cv::Mat& m, int y) {
    double lo = 0;
    cv::minMaxLoc(m.row(y), &lo);
    return static_cast<int>(lo);
}

int rowMax(const cv::Mat& m, int y) {
    double lo = 0, hi = 0;
    cv::minMaxLoc(m.row(y), &lo, &hi);
    return static_cast<int>(hi);
}

}  // namespace

TEST(BandWarps, QuadToImageOrientation) {
    // First row along p0 -> p2, first column along p0 -> p1.
    const cv::Mat src = twoRows({60, 40}, 20, 29);
    // Width is the distance from p0 to p2 (40 - 10 = 30) and height from p0 to p1 (29 - 20 = 9).
    // The end rows land on the corners themselves: output row 0 shows source row 20, and output
    // row 8 shows source row 29.
    const cv::Mat out = vc::warpQuadToImage(src, {10, 20}, {10, 29}, {40, 20}, {40, 29});
    ASSERT_EQ(out.size(), cv::Size(30, 9));
    EXPECT_EQ(out.type(), CV_8UC1);
    EXPECT_EQ(rowMin(out, 0), 255);
    EXPECT_EQ(rowMin(out, 8), 128);
    EXPECT_EQ(rowMax(out, 8), 128);

    // Turned a quarter: the first row runs down source column 20.
    cv::Mat col(40, 60, CV_8UC1, cv::Scalar(0));
    col.col(20).setTo(255);
    const cv::Mat turned = vc::warpQuadToImage(col, {20, 10}, {10, 10}, {20, 30}, {10, 30});
    ASSERT_EQ(turned.size(), cv::Size(20, 10));
    EXPECT_EQ(rowMin(turned, 0), 255);
    EXPECT_EQ(rowMax(turned, 9), 0);

    // Outside the source is 0.
    const cv::Mat white(40, 60, CV_8UC1, cv::Scalar(255));
    // The source ends at column 59. Output column 2 falls near source column 52, and output column
    // 25 well past the edge.
    const cv::Mat off = vc::warpQuadToImage(white, {50, 0}, {50, 9}, {80, 0}, {80, 9});
    EXPECT_EQ(off.at<unsigned char>(5, 2), 255);
    EXPECT_EQ(off.at<unsigned char>(5, 25), 0);
}

TEST(BandWarps, DegenerateQuadsGiveEmptyImages) {
    const cv::Mat src(40, 60, CV_8UC1, cv::Scalar(9));
    struct Case {
        cv::Point p0, p1, p2;
        const char* what;
    } cases[] = {
        {{10, 10}, {10, 20}, {10, 10}, "no width"},
        {{10, 10}, {10, 10}, {30, 10}, "no height"},
        {{10, 10}, {10, 11}, {30, 10}, "one row"},
        {{10, 10}, {20, 20}, {30, 30}, "collinear"},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(vc::warpQuadToImage(src, c.p0, c.p1, c.p2, {}).empty()) << c.what;
    // These corners would span a 9 x 9 image, so only the empty source makes the result empty.
    EXPECT_TRUE(vc::warpQuadToImage(cv::Mat(), {0, 0}, {0, 9}, {9, 0}, {}).empty());
}

TEST(BandWarps, HorizontalSegmentBand) {
    // From (10, 50) to (110, 50): 100 long, 30 high, rows 40 to 70 of the source.
    const cv::Mat src = twoRows({200, 100}, 40, 70);
    // The band is lopsided: it starts 10 rows above the segment and ends 20 below it.
    const cv::Mat band = vc::warpBandAroundSegment(src, {10, 50}, {110, 50});
    ASSERT_EQ(band.size(), cv::Size(100, 30));
    EXPECT_EQ(rowMin(band, 0), 255);
    EXPECT_EQ(rowMin(band, 29), 128);
    EXPECT_EQ(rowMax(band, 15), 0);
}

TEST(BandWarps, BoxBandRunsBetweenTheShortSides) {
    // A flat 100 x 20 box centred at (60, 50): the band spans x 10..110, rows 40..70.
    const cv::Mat src = twoRows({200, 100}, 40, 70);
    const cv::Mat band = vc::warpBandAroundBox(src, cv::RotatedRect({60, 50}, {100, 20}, 0));
    ASSERT_EQ(band.size(), cv::Size(100, 30));
    EXPECT_EQ(rowMin(band, 0), 255);
    EXPECT_EQ(rowMin(band, 29), 128);
    // The same box as minAreaRect reports it (angle 90, sides exchanged).
    const cv::Mat again = vc::warpBandAroundBox(src, cv::RotatedRect({60, 50}, {20, 100}, 90));
    EXPECT_EQ(cv::countNonZero(again != band), 0);
}

TEST(BandWarps, VerticalAndSlantedBandsKeepTheirSize) {
    const cv::Mat src(200, 200, CV_8UC1, cv::Scalar(255));
    EXPECT_EQ(vc::warpBandAroundSegment(src, {50, 10}, {50, 110}).size(), cv::Size(100, 30));
    // 60 across and 80 down give a length of 100; the tolerances leave room for rounding on a
    // slant.
    const cv::Mat slanted = vc::warpBandAroundSegment(src, {20, 20}, {80, 100});
    EXPECT_NEAR(slanted.cols, 100, 2);
    EXPECT_NEAR(slanted.rows, 30, 1);
    // The thin band of the stitch test: 10 pixels on each side.
    EXPECT_EQ(vc::warpBandAlongSegment(src, {10, 50}, {110, 50}, 10, 10, 10, 10).size(),
              cv::Size(100, 20));
    // A segment of no length has no band.
    EXPECT_TRUE(vc::warpBandAroundSegment(src, {50, 50}, {50, 50}).empty());
}

// Two conditions must both hold: a run of empty columns stays shorter than the limit, and less
// than 0.35 of the columns are filled. The first and last columns are left out, so a band 22 wide
// has 20 that count.
TEST(BandWarps, IsBandMostlyEmpty) {
    struct Case {
        cv::Mat band;
        int gap;
        bool empty;
        const char* what;
    };
    auto black = [](int w) { return cv::Mat(30, w, CV_8UC1, cv::Scalar(0)); };
    cv::Mat stroke = black(22);
    stroke.rowRange(14, 17).setTo(255);  // 3 white pixels per column
    cv::Mat thick = black(22);
    thick.rowRange(5, 26).setTo(255);
    auto filledColumns = [&](int n) {
        // Copying a cv::Mat shares its pixels, so without the clone the fill would also thicken
        // stroke and spoil its own case.
        cv::Mat m = stroke.clone();
        m(cv::Rect(1, 1, n, 20)).setTo(255);  // n inner columns with 20 white pixels
        return m;
    };
    cv::Mat topOnly = black(22);
    topOnly.row(0).setTo(255);  // row 0 is not counted
    cv::Mat gap = stroke.clone();
    gap(cv::Rect(5, 0, 4, 30)).setTo(0);  // 4 empty columns
    const Case cases[] = {
        {black(12), 11, true, "all black: 10 empty columns below a limit of 11"},
        {black(12), 10, false, "all black: 10 empty columns at a limit of 10"},
        {stroke, 1, true, "a thin continuous stroke"},
        {thick, 50, false, "a thick blob"},
        {filledColumns(6), 50, true, "6 of 20 columns filled: 0.30"},
        {filledColumns(7), 50, false, "7 of 20 columns filled: 0.35 is not below"},
        {topOnly, 20, false, "white only in row 0: 20 empty columns"},
        {gap, 5, true, "a gap of 4 below 5"},
        {gap, 4, false, "a gap of 4 at 4"},
        {black(3), 2, true, "one inner column"},
        {black(2), 100, false, "a 2-pixel band has no inner column"},
        {cv::Mat(), 100, false, "no band"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(vc::isBandMostlyEmpty(c.band, c.gap), c.empty) << c.what;
}
