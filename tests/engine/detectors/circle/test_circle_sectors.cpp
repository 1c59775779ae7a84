// Sector coverage and the bridged precision score of the cutting detectors.
#include "circle_case_names.h"
#include "detectors/circle/detect_all_circle.h"

#include <gtest/gtest.h>

#include <ostream>
#include <opencv2/imgproc.hpp>

#include <numeric>

namespace {

using vc::SectorArray;

// The sum is a count of sectors only because entries are 0 or 1; the int start value keeps the
// addition in int.
int covered(const SectorArray& a) { return std::accumulate(a.begin(), a.end(), 0); }

// An offset in pixels from the image centre (100, 100) and the one sector that must be marked for
// it.
struct PixelCase {
    int dx, dy;
    int sector;
};

class SectorOfPixel : public ::testing::TestWithParam<PixelCase> {};

// y grows downwards, so a quarter turn from "right" is straight down.
TEST_P(SectorOfPixel, MarksTheTwoDegreeSectorOfItsDirection) {
    const PixelCase c = GetParam();
    cv::Mat img(200, 200, CV_8UC1, cv::Scalar(0));
    img.at<uchar>(100 + c.dy, 100 + c.dx) = 255;
    SectorArray s{};
    vc::sectorCoverage(img, 100, 100, 200, 200, s);
    // A total of 1 together with the expected entry being 1 rules out a mark in any other sector.
    EXPECT_EQ(covered(s), 1);
    EXPECT_EQ(s[static_cast<size_t>(c.sector)], 1);
}

// The sector is the clockwise angle halved and truncated: (10, 10) lies at 45 degrees, 22.5 gives
// 22; (50, -1) lies at about 358.9 degrees and gives 179, the last sector. The centre pixel has no
// direction and counts as sector 0.
INSTANTIATE_TEST_SUITE_P(Directions, SectorOfPixel,
                         ::testing::Values(PixelCase{10, 0, 0}, PixelCase{10, 10, 22},
                                           PixelCase{0, 10, 45}, PixelCase{-10, 10, 67},
                                           PixelCase{-10, 0, 90}, PixelCase{-10, -10, 112},
                                           PixelCase{0, -10, 135}, PixelCase{10, -10, 157},
                                           PixelCase{50, -1, 179}, PixelCase{0, 0, 0}));

TEST(SectorCoverage, CountsOnlyInsideTheBoxClippedToTheImage) {
    cv::Mat img(100, 100, CV_8UC1, cv::Scalar(0));
    cv::circle(img, cv::Point(10, 50), 30, cv::Scalar(255), 1);
    SectorArray whole{};
    // The box reaches past the left edge: the part of the ring left of x = 0
    // (directions within about 70 degrees of "left") is not there to count.
    vc::sectorCoverage(img, 10, 50, 80, 80, whole);
    EXPECT_EQ(whole[0], 1);
    EXPECT_EQ(whole[90], 0);
    // Sector 60 points 120 degrees round: 30 * cos 120 = -15, so the ring would be at x = -5,
    // outside the image.
    EXPECT_EQ(whole[60], 0);
    EXPECT_EQ(whole[45], 1);
    SectorArray narrow{};
    // A box 40 px wide sees the ring only where |dx| < 20 lies inside it.
    vc::sectorCoverage(img, 10, 50, 40, 200, narrow);
    // The ring's rightmost point is at x = 40, but this box ends near x = 30; straight down and
    // straight up, at x = 10, stay inside.
    EXPECT_EQ(narrow[0], 0);
    EXPECT_EQ(narrow[90], 0);
    EXPECT_EQ(narrow[45], 1);
    EXPECT_EQ(narrow[135], 1);
    EXPECT_LT(covered(narrow), covered(whole));
}

// Fills the first `total` entries with alternating runs, cutting the last run short at `total`;
// later entries stay 0. At least one run length must be positive or the loop never ends, and
// `total` must not exceed the array's size.
SectorArray pattern(int ones, int zeros, int total, bool startWithZeros = false) {
    SectorArray a{};
    int i = 0;
    bool one = !startWithZeros;
    while (i < total) {
        const int len = one ? ones : zeros;
        for (int k = 0; k < len && i < total; ++k, ++i)
            a[static_cast<size_t>(i)] = one ? 1 : 0;
        one = !one;
    }
    return a;
}

SectorArray allOnes() {
    SectorArray a;
    a.fill(1);
    return a;
}

// The gap does not wrap round, so `from + length` may at most equal the array's size, as with 170
// + 10 = 180.
SectorArray withGap(int from, int length) {
    SectorArray a = allOnes();
    for (int i = from; i < from + length; ++i)
        a[static_cast<size_t>(i)] = 0;
    return a;
}

struct ScoreCase {
    const char* name;
    SectorArray a;
    SectorArray b;
    // The mean of both sides' covered shares after bridging: a kept gap of 15 on one side gives
    // (165/180 + 1) / 2, about 0.958.
    float expected;
};

void PrintTo(const ScoreCase& c, std::ostream* os) { *os << c.name; }

class HalfBridgedScore : public ::testing::TestWithParam<ScoreCase> {};

TEST_P(HalfBridgedScore, Value) {
    const ScoreCase& c = GetParam();
    // One sector on one side shifts the score by 1/360, about 0.0028, so this tolerance still
    // catches a gap misjudged by a single sector.
    EXPECT_NEAR(vc::cutScoreHalfBridged(c.a, c.b), c.expected, 1e-6f) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Arrays, HalfBridgedScore,
    ::testing::Values(ScoreCase{"all covered", allOnes(), allOnes(), 1.0f},
                      // 1, 0, 1, 0 ... 0, 1: every single gap is bridged.
                      ScoreCase{"alternating ending with 1", pattern(1, 1, 180, true),
                                pattern(1, 1, 180, true), 1.0f},
                      // 1, 0, ... 1, 0: the trailing gap is not followed by a covered sector.
                      ScoreCase{"alternating ending with 0", pattern(1, 1, 180), pattern(1, 1, 180),
                                179.0f / 180.0f},
                      ScoreCase{"gap of 14 bridged", withGap(50, 14), allOnes(), 1.0f},
                      ScoreCase{"gap of 15 kept", withGap(50, 15), allOnes(),
                                0.5f * (165.0f / 180.0f + 1.0f)},
                      ScoreCase{"short gap at the start bridged", withGap(0, 10), allOnes(), 1.0f},
                      ScoreCase{"short gap at the end kept", withGap(170, 10), allOnes(),
                                0.5f * (170.0f / 180.0f + 1.0f)},
                      ScoreCase{"nothing covered", SectorArray{}, SectorArray{}, 0.0f},
                      ScoreCase{"one side only", SectorArray{}, allOnes(), 0.5f}),
    NamedCase());

}  // namespace
