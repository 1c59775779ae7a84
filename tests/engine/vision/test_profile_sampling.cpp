/*
 * Checks the sampling of a quadrilateral into a one-dimensional profile and the statistics
 * computed on such profiles. The four points are P0, P1, P2 and P3: the sampler steps from P0 to
 * P2 and, for each step, runs a cross line toward the side from P1 to P3, adding one entry. The
 * statistics tests take plain number lists, so they do not depend on the sampler. Shared themes
 * are how ties, clipped ranges and inputs without a result are handled.
 */
#include "vision/profile_sampling.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Each pixel holds its column number.
cv::Mat columnRamp(int w, int h) {
    // Widths up to 256 keep the column number within a byte.
    cv::Mat m(h, w, CV_8UC1);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            m.at<unsigned char>(y, x) = static_cast<unsigned char>(x);
    return m;
}

}  // namespace

TEST(ProfileSampling, RowsOfAnUprightRectangle) {
    // P0 = (x, y), P1 = (x + w - 1, y), P2 = (x, y + h - 1): h entries, one per row.
    cv::Mat m(30, 40, CV_8UC1, cv::Scalar(0));
    m(cv::Rect(5, 5, 10, 4)).setTo(255);
    const auto count =
        vc::sampleQuadProfile(m, vc::kProfileCount, {2, 4}, {21, 4}, {2, 9}, {21, 9});
    // The white block covers rows 5 to 8 and the profile rows 4 to 9, so one empty row shows at
    // either end and an offset by one row would be noticed.
    EXPECT_EQ(count, (std::vector<int>{0, 10, 10, 10, 10, 0}));

    const auto sum = vc::sampleQuadProfile(columnRamp(40, 30), vc::kProfileSum, {2, 4}, {21, 4},
                                           {2, 9}, {21, 9});
    // The 20 columns from 2 to 21 sum to 20 * (2 + 21) / 2 = 230, and the mean below is 230 / 20 =
    // 11.5.
    EXPECT_EQ(sum, std::vector<int>(6, 230));  // 2 + 3 + ... + 21
    const auto mean =
        vc::sampleQuadMeanProfile(columnRamp(40, 30), {2, 4}, {21, 4}, {2, 9}, {21, 9});
    ASSERT_EQ(mean.size(), 6u);
    for (float v : mean)
        EXPECT_FLOAT_EQ(v, 11.5f);
}

TEST(ProfileSampling, CrossLinesStopAtTheBorder) {
    const cv::Mat white(30, 40, CV_8UC1, cv::Scalar(255));
    // Rows from x = 30 to x = 45: only x = 30..39 lie inside.
    EXPECT_EQ(
        vc::sampleQuadProfile(white, vc::kProfileCount, {30, 10}, {45, 10}, {30, 14}, {45, 14}),
        std::vector<int>(5, 10));
    // Cross lines that start outside stay 0, even where they would enter later.
    EXPECT_EQ(vc::sampleQuadProfile(white, vc::kProfileCount, {-5, 10}, {5, 10}, {-5, 12}, {5, 12}),
              std::vector<int>(3, 0));
    // Rows below the image: the last two entries start outside.
    EXPECT_EQ(vc::sampleQuadProfile(white, vc::kProfileCount, {0, 27}, {3, 27}, {0, 31}, {3, 31}),
              (std::vector<int>{4, 4, 4, 0, 0}));
    // A second side far outside: each row counts up to the border.
    EXPECT_EQ(vc::sampleQuadProfile(white, vc::kProfileCount, {0, 0}, {1000000000, 0}, {0, 2},
                                    {1000000000, 2}),
              std::vector<int>(3, 40));
    // No pixel is sampled on these cross lines, so the mean has to be set to 0 instead of dividing
    // zero by zero.
    const auto mean = vc::sampleQuadMeanProfile(white, {-5, 10}, {5, 10}, {-5, 12}, {5, 12});
    EXPECT_EQ(mean, std::vector<float>(3, 0.f));
}

TEST(ProfileSampling, SlantedSidesIncludeBothEndsOfEachCrossLine) {
    const cv::Mat white(40, 40, CV_8UC1, cv::Scalar(255));
    // First side (0,0) -> (10,5) steps along x: 11 cross lines of 21 pixels each.
    const auto p =
        vc::sampleQuadProfile(white, vc::kProfileCount, {0, 0}, {0, 20}, {10, 5}, {10, 25});
    // The first side spans 10 in x and 5 in y, so the larger span sets the count: 10 + 1 = 11
    // lines. Each runs from y to y + 20, which is 21 pixels with both ends.
    EXPECT_EQ(p, std::vector<int>(11, 21));
    // Stepping backwards along y works the same.
    const auto q =
        vc::sampleQuadProfile(white, vc::kProfileCount, {5, 30}, {15, 30}, {5, 20}, {15, 20});
    EXPECT_EQ(q, std::vector<int>(11, 11));
}

TEST(ProfileSampling, DegenerateQuadrilateralsStayBounded) {
    const cv::Mat white(20, 20, CV_8UC1, cv::Scalar(255));
    // P0 == P2: one cross line.
    EXPECT_EQ(vc::sampleQuadProfile(white, vc::kProfileCount, {5, 5}, {9, 5}, {5, 5}, {9, 5}),
              std::vector<int>{5});
    // Second side perpendicular to the stepping axis (unsolvable form).
    const auto p =
        vc::sampleQuadProfile(white, vc::kProfileCount, {0, 0}, {0, 10}, {10, 2}, {0, 18});
    // The first side steps along x from 0 to 10, but the second keeps x = 0 and so offers no end
    // point for most steps. The number of entries still follows the first side, and the values are
    // checked for bounds alone: the start pixel at least, the image width at most.
    ASSERT_EQ(p.size(), 11u);
    for (int v : p) {
        EXPECT_GE(v, 1);
        EXPECT_LE(v, 20);
    }
    // A colour image gives the entries, all 0.
    EXPECT_EQ(vc::sampleQuadProfile(cv::Mat(20, 20, CV_8UC3, cv::Scalar::all(255)), vc::kProfileSum,
                                    {0, 0}, {5, 0}, {0, 3}, {5, 3}),
              std::vector<int>(4, 0));
}

TEST(ProfileStatistics, ArgMaxAndMeans) {
    // The search includes index last and is cut to the profile length, so 10 on four values finds
    // index 3. Equal maxima give the first index. An empty profile gives 0, which is not a valid
    // index there, so callers must check for that themselves.
    struct Case {
        std::vector<int> p;
        int last, index;
    } cases[] = {
        {{2, 7, 7}, 2, 1}, {{9, 1}, 0, 0}, {{1, 5, 3, 8}, 2, 1}, {{1, 5, 3, 8}, 10, 3}, {{}, 3, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(vc::argMaxInt(c.p, c.last), c.index);

    const std::vector<int> p = {1, 2, 3, 4, 5};
    // Limits given in reverse are swapped, so this averages indices 1 to 3: (2 + 3 + 4) / 3 = 3. A
    // range past the end, such as 4 to 9, averages what exists.
    EXPECT_FLOAT_EQ(vc::meanInRange(p, 3, 1), 3.f);
    EXPECT_FLOAT_EQ(vc::meanInRange(p, 0, 0), 1.f);
    EXPECT_FLOAT_EQ(vc::meanInRange(p, 4, 9), 5.f);
    EXPECT_NEAR(vc::meanInt({1, 2, 4}, 3), 2.33333f, 1e-5);
    EXPECT_FLOAT_EQ(vc::meanInt(p, 2), 1.5f);
    // A count of zero divides zero by zero, and the caller has to detect the non-finite result.
    EXPECT_FALSE(std::isfinite(vc::meanInt(p, 0)));
}

TEST(ProfileStatistics, PearsonCorrelation) {
    const std::vector<int> a = {1, 2, 3, 4};
    EXPECT_NEAR(vc::pearsonCorrelation(a, {2, 4, 6, 8}, 4), 1.f, 1e-6);
    EXPECT_NEAR(vc::pearsonCorrelation(a, {8, 6, 4, 2}, 4), -1.f, 1e-6);
    // The deviations are -1.5, -0.5, 0.5, 1.5 and -1.5, 0.5, -0.5, 1.5. Their products sum to 4
    // and both squared sums are 5, so the result is 4 / 5 = 0.8.
    EXPECT_NEAR(vc::pearsonCorrelation(a, {1, 3, 2, 4}, 4), 0.8f, 1e-6);
    // The count of 3 keeps the 100 out of the sums.
    EXPECT_NEAR(vc::pearsonCorrelation(a, {1, 3, 2, 100}, 3), 0.5f, 1e-6);
    // A constant series has no variance, so the quotient is not finite and must not be compared
    // with a threshold unchecked.
    EXPECT_FALSE(std::isfinite(vc::pearsonCorrelation(a, {5, 5, 5, 5}, 4)));
}

TEST(ProfileStatistics, FindProfileSegment) {
    // The search waits for a value above t1, then for one below t2, which sets start, then for one
    // above t3, which ends the segment. In the first case 50 at index 1 arms it, 10 at index 2
    // starts it and 60 at index 5 ends it: length 5 - 2 = 3. On failure start may be 0, -1 or a
    // real index, so it means something only together with a true result.
    struct Case {
        std::vector<int> p;
        int scan;
        float t1, t2, t3;
        bool found;
        int start, length;
        const char* what;
    } cases[] = {
        {{0, 50, 10, 10, 10, 60, 0, 0}, 7, 40, 20, 40, true, 2, 3, "rise, dip, rise"},
        {{0, 50, 10, 10, 10, 60, 0, 0}, 8, 40, 20, 40, false, 0, 0, "scan longer than length - 1"},
        {{0, 50, 10, 10, 10, 10, 10, 10}, 7, 40, 20, 40, false, 2, 0, "no end"},
        {{10, 50, 10, 60, 0, 0}, 5, 5, 20, 40, true, 2, 1, "a start at index 0 waits again"},
        {{0, 50, 10, 0, 0, 0}, 5, 40, 20, 5, false, 2, 0, "one value starts and ends"},
        {{0, 10, 10, 10, 0, 0}, 5, 40, 20, 40, false, 0, 0, "never above t1"},
        {{0, 50, 50, 50, 50, 0}, 4, 40, 20, 40, false, -1, 0, "never below t2 after t1"},
        {{0, 50, 10, 60}, 3, 40, 20, 40, false, 2, 0, "the end lies past the scan"},
    };
    for (const auto& c : cases) {
        // Both outputs start at 99 to show that they are written even when nothing is found.
        int start = 99, length = 99;
        EXPECT_EQ(vc::findProfileSegment(c.p, static_cast<int>(c.p.size()), c.scan, c.t1, c.t2,
                                         c.t3, start, length),
                  c.found)
            << c.what;
        EXPECT_EQ(start, c.start) << c.what;
        EXPECT_EQ(length, c.length) << c.what;
    }
}

TEST(ProfileStatistics, FindDeepestValley) {
    // A valley counts once the profile climbs again by more than rise above its minimum. In 5, 3,
    // 4 the climb is 1, which is not above 1, while 5, 3, 5 climbs by 2. In 5, 3, 6, 2 the final 2
    // is deeper but has no climb after it, so index 1 wins. A result of -1 means no valley and
    // must be tested before it is used as an index.
    struct Case {
        std::vector<int> p;
        int from, to, rise, index;
        const char* what;
    } cases[] = {
        {{1, 2, 3, 4}, 0, 4, 0, -1, "strictly rising"},
        {{5, 3, 4}, 0, 3, 0, 1, "one valley"},
        {{5, 3, 4}, 0, 3, 1, -1, "rise not above the minimum"},
        {{5, 3, 5}, 0, 3, 1, 1, "rise above the minimum"},
        {{9, 2, 9, 1, 9}, 0, 5, 0, 3, "the deeper of two"},
        {{9, 2, 9, 2, 9}, 0, 5, 0, 1, "equal valleys keep the first"},
        {{5, 3, 6, 2}, 0, 4, 0, 1, "a drop at the very end never counts"},
        {{5, 4, 3, 2, 1}, 0, 5, 0, -1, "falling to the end"},
        {{9, 2, 9, 1, 9}, 0, 3, 0, 1, "range ends before the deeper valley"},
        {{9, 2, 9, 1, 9}, 2, 5, 0, 3, "range starts after the first valley"},
        {{9, 2, 9}, 2, 2, 0, -1, "empty range"},
        {{9, 2, 9}, 0, 50, 0, 1, "range end beyond the profile"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(vc::findDeepestValley(c.p, c.from, c.to, c.rise), c.index) << c.what;
}
