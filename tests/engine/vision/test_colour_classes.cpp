/*
 * Pins the rules that sort pixels into numbered colour classes, the masks built from them, and the
 * tests that follow a line through a mask or a contour. The pixel table fixes the rule at its
 * limits. The mask tests then take the pixel rule as their reference, first on the table's colours
 * and later on every possible one, so a wrong rule shows in the table and a wrong mask shows
 * against the rule. The line tests draw small masks by hand.
 */
#include "vision/colour_classes.h"
#include "vision/mask_line_tests.h"

#include <gtest/gtest.h>

namespace {

struct PixelCase {
    int cls;
    unsigned char b, g, r;
    bool in;
    const char* what;
};

// Comparisons are strict, and precision decides the ties. 1.05 * 60 comes out just under 63 in
// float, so 63 passes, but is exactly 63 in double; 1.4 * 45 rounds to 63 in float, so 63 fails,
// but falls just short of it in double. Changing the type of a factor therefore flips a case. In
// class 6 either condition is enough.
const PixelCase kPixelCases[] = {
    {2, 10, 250, 101, true, "class 2 does not test green"},
    {4, 10, 250, 101, false, "class 4 does"},
    {2, 72, 0, 101, true, "class 2: R just above 1.4 B"},
    {2, 73, 0, 101, false, "class 2: R below 1.4 B"},
    {2, 0, 0, 100, false, "class 2: R not above 100"},
    {1, 40, 50, 40, false, "class 1: G not above 50"},
    {1, 40, 51, 40, true, "class 1: G above 50"},
    {1, 60, 63, 0, true, "class 1: 63 > 1.05 * 60 in single precision"},
    {1, 0, 115, 100, true, "class 1: 115 > 1.15 * 100 in double precision"},
    {1, 0, 114, 100, false, "class 1: G below 1.15 R"},
    {3, 26, 26, 50, false, "class 3: R not above 50"},
    {3, 26, 26, 51, true, "class 3: 51 > 1.9 * 26"},
    {3, 27, 26, 51, false, "class 3: 51 < 1.9 * 27"},
    {4, 40, 40, 200, true, "red pad"},
    {4, 40, 40, 100, false, "class 4: R not above 100"},
    {5, 40, 40, 100, true, "class 5 takes darker red"},
    {5, 45, 0, 63, false, "class 5: 63 > 1.4 * 45 fails in single precision"},
    {5, 0, 45, 63, false, "class 5: the same on green"},
    {5, 40, 40, 50, false, "class 5: R not above 50"},
    {6, 0, 50, 110, false, "class 6: R not above 110, G not below 50"},
    {6, 0, 50, 111, true, "class 6: R above 110"},
    {6, 0, 49, 0, true, "class 6: G below 50"},
    {6, 20, 90, 40, false, "thread colour"},
    {7, 83, 83, 100, false, "class 7: R not above 100"},
    {7, 84, 84, 101, true, "class 7: 101 > 1.2 * 84"},
    {7, 85, 84, 101, false, "class 7: 101 < 1.2 * 85"},
    {0, 0, 0, 255, false, "class 0 matches nothing"},
    {8, 0, 0, 255, false, "class 8 matches nothing"},
};

}  // namespace

TEST(ColourClasses, PixelBoundaries) {
    for (const PixelCase& c : kPixelCases)
        EXPECT_EQ(vc::pixelInColourClass(c.cls, c.b, c.g, c.r), c.in) << c.what;
}

TEST(ColourClasses, MasksAndInverseMasksOverAnImage) {
    // One row holding every case's pixel; each mask must agree pixel by pixel.
    const int n = static_cast<int>(std::size(kPixelCases));
    cv::Mat colour(2, n, CV_8UC3);
    for (int i = 0; i < n; ++i) {
        const PixelCase& c = kPixelCases[i];
        colour.at<cv::Vec3b>(0, i) = {c.b, c.g, c.r};
        colour.at<cv::Vec3b>(1, i) = {c.b, c.g, c.r};
    }
    for (const PixelCase& c : kPixelCases) {
        // The filler 7 is neither 0 nor 255, so a pixel that a call skips cannot pass as an
        // answer.
        cv::Mat mask(colour.size(), CV_8UC1, cv::Scalar(7));
        cv::Mat inv(colour.size(), CV_8UC1, cv::Scalar(7));
        ASSERT_TRUE(vc::makeColorMask(colour, mask, c.cls));
        // The class number comes first in the Mat variants and last in the others.
        ASSERT_TRUE(vc::makeColorMaskInvMat(c.cls, colour, inv));
        for (int i = 0; i < n; ++i) {
            const PixelCase& p = kPixelCases[i];
            // Each mask runs over all the cases, whatever class they were written for, so the
            // expected value comes from the pixel rule and not from the table.
            const bool in = vc::pixelInColourClass(c.cls, p.b, p.g, p.r);
            for (int y = 0; y < 2; ++y) {
                EXPECT_EQ(mask.at<unsigned char>(y, i), in ? 255 : 0) << c.cls << " " << p.what;
                EXPECT_EQ(inv.at<unsigned char>(y, i), in ? 0 : 255) << c.cls << " " << p.what;
            }
        }
    }
}

// An unknown class is not an error: the calls succeed and treat every pixel as outside. The colour
// used here does belong to class 4, so the black mask is due to the class number.
TEST(ColourClasses, OutOfRangeClassGivesBlackMaskAndWhiteInverse) {
    const cv::Mat colour(4, 5, CV_8UC3, cv::Scalar(40, 40, 200));
    for (int cls : {0, 8, -1}) {
        cv::Mat mask(colour.size(), CV_8UC1, cv::Scalar(9)), inv = mask.clone();
        ASSERT_TRUE(vc::makeColorMaskMat(cls, colour, mask));
        ASSERT_TRUE(vc::makeColorMaskInv(colour, inv, cls));
        EXPECT_EQ(cv::countNonZero(mask), 0);
        EXPECT_EQ(cv::countNonZero(inv == 255), 20);
    }
}

TEST(ColourClasses, MatWrapperWritesIntoTheCallersPixels) {
    const cv::Mat colour(3, 3, CV_8UC3, cv::Scalar(40, 40, 200));
    cv::Mat big(6, 6, CV_8UC1, cv::Scalar(0));
    // The view shares its pixels with big. Had the wrapper allocated a new mask, big would stay
    // black; 9 set pixels mean that the 3 x 3 view was filled and nothing around it.
    cv::Mat view = big(cv::Rect(2, 2, 3, 3));
    ASSERT_TRUE(vc::makeColorMaskMat(5, colour, view));
    EXPECT_EQ(cv::countNonZero(big), 9);
    EXPECT_EQ(big.at<unsigned char>(2, 2), 255);
    EXPECT_EQ(big.at<unsigned char>(1, 1), 0);
}

// The caller must supply an 8-bit single-channel mask of the image's size, since the calls do not
// create or resize one. The colour image must have three channels.
TEST(ColourClasses, RejectsMasksOfTheWrongSizeOrType) {
    const cv::Mat colour(4, 5, CV_8UC3, cv::Scalar(40, 40, 200));
    cv::Mat small(3, 5, CV_8UC1, cv::Scalar(7));
    cv::Mat wide(4, 5, CV_16UC1, cv::Scalar(7));
    cv::Mat empty;
    EXPECT_FALSE(vc::makeColorMask(colour, small, 5));
    EXPECT_FALSE(vc::makeColorMask(colour, wide, 5));
    EXPECT_FALSE(vc::makeColorMask(colour, empty, 5));
    EXPECT_FALSE(vc::makeColorMaskMat(5, cv::Mat(4, 5, CV_8UC1), cv::Mat(4, 5, CV_8UC1)));
    EXPECT_EQ(small.at<unsigned char>(0, 0), 7);  // left untouched
    EXPECT_TRUE(empty.empty());
}

namespace {

// A white horizontal band of rows 9..11 with black columns punched into it.
cv::Mat bandWithGaps(int gaps) {
    // Gaps are one column wide at x = 2, 5, 8 and so on, cut through all three rows because the
    // walk also reads the rows beside the line. The 200 columns have room for 66 gaps.
    cv::Mat m(50, 200, CV_8UC1, cv::Scalar(0));
    m.rowRange(9, 12).setTo(255);
    for (int i = 0; i < gaps; ++i)
        m(cv::Rect(2 + 3 * i, 9, 1, 3)).setTo(0);
    return m;
}

}  // namespace

TEST(MaskLineTests, GapsAllowedPerStepCount) {
    const vc::LineEquation row10{1, 0.f, 10.f};
    struct Case {
        int gaps, x2;
        bool ok;
    } cases[] = {
        {5, 100, true},                 // 100 steps allow (int)(5 + 0.5) = 5 gaps
        {6, 100, false},                // the 6th fails
        {1, 10, true},                  // 10 steps allow (int)(0.5 + 0.5) = 1
        {2, 10, false},  {0, 0, true},  // no steps
    };
    for (const auto& c : cases)
        EXPECT_EQ(vc::isLineContinuous(bandWithGaps(c.gaps), row10, 0, 10, c.x2, 10, 0), c.ok)
            << c.gaps << " gaps over " << c.x2;
    // Walking from the border end back to the inner end counts the same steps.
    EXPECT_TRUE(vc::isLineContinuous(bandWithGaps(5), row10, 100, 10, 0, 10, 0));
}

TEST(MaskLineTests, ReadsThreePixelsAcrossAndFlipsRows) {
    cv::Mat m(50, 200, CV_8UC1, cv::Scalar(0));
    m.row(11).setTo(255);  // one row below the line is enough
    EXPECT_TRUE(vc::isLineContinuous(m, {1, 0.f, 10.f}, 0, 10, 100, 10, 0));
    // A line at row 13 reads rows 12 to 14 and so misses the white row 11.
    EXPECT_FALSE(vc::isLineContinuous(m, {1, 0.f, 13.f}, 0, 13, 100, 13, 0));
    // Rows counted from the bottom: row 10 from the bottom is image row 39.
    cv::Mat bottom(50, 200, CV_8UC1, cv::Scalar(0));
    bottom.row(39).setTo(255);
    EXPECT_TRUE(vc::isLineContinuous(bottom, {1, 0.f, 10.f}, 0, 10, 100, 10, 1));
    EXPECT_FALSE(vc::isLineContinuous(bottom, {1, 0.f, 10.f}, 0, 10, 100, 10, 0));
    // Kind 2 steps along y and reads the neighbouring columns.
    cv::Mat col(50, 200, CV_8UC1, cv::Scalar(0));
    col.col(21).setTo(255);
    EXPECT_TRUE(vc::isLineContinuous(col, {2, 0.f, 20.f}, 20, 0, 20, 40, 0));
    EXPECT_FALSE(vc::isLineContinuous(col, {2, 0.f, 23.f}, 23, 0, 23, 40, 0));
    // A sloped line: y = 0.5x + 2, drawn exactly as the walk rounds it.
    cv::Mat slope(50, 200, CV_8UC1, cv::Scalar(0));
    // The end column is not part of the walk, so x stops at 79, where the row is (int)(39.5 + 2.5)
    // = 42.
    for (int x = 0; x < 80; ++x)
        slope.at<unsigned char>(static_cast<int>(x * 0.5f + 2.f + 0.5), x) = 255;
    EXPECT_TRUE(vc::isLineContinuous(slope, {1, 0.5f, 2.f}, 0, 2, 80, 42, 0));
}

TEST(MaskLineTests, LeavingTheMaskFailsAtOnce) {
    const cv::Mat white(50, 200, CV_8UC1, cv::Scalar(255));
    // With the end left out, 150 to 200 reads up to column 199, the last one.
    EXPECT_TRUE(vc::isLineContinuous(white, {1, 0.f, 10.f}, 150, 10, 200, 10, 0));
    // This walk reaches column 200, outside the mask. Its 51 steps would forgive 3 gaps by the
    // usual count, yet one step outside is enough to fail.
    EXPECT_FALSE(vc::isLineContinuous(white, {1, 0.f, 10.f}, 150, 10, 201, 10, 0));
    EXPECT_FALSE(vc::isLineContinuous(white, {1, 1.f, 10.f}, 0, 10, 60, 70, 0));
    // Rows round by adding 0.5 and truncating: -1 lands on row 0, -2 on row -1.
    EXPECT_TRUE(vc::isLineContinuous(white, {1, 0.f, -1.f}, 0, -1, 10, -1, 0));
    EXPECT_FALSE(vc::isLineContinuous(white, {1, 0.f, -2.f}, 0, -2, 10, -2, 0));
    // Ends far outside (saturated conversions) fail at the first step.
    EXPECT_FALSE(vc::isLineContinuous(white, {1, 0.f, 10.f}, -1000000000, 10, 1000000000, 10, 0));
    // Not a line, or not a mask.
    EXPECT_FALSE(vc::isLineContinuous(white, {0, 0.f, 10.f}, 0, 10, 20, 10, 0));
    EXPECT_FALSE(vc::isLineContinuous(cv::Mat(50, 200, CV_8UC3, cv::Scalar::all(255)),
                                      {1, 0.f, 10.f}, 0, 10, 20, 10, 0));
}

// The upper end is the contour point on the line with the smallest y, the lower end the one with
// the largest. On a sloped kind 1 line the column is worked out from the row: for y = 2x, row 7
// gives 3.5, which rounds to 4, so (4, 7) counts. A flat line gives no column, so it has no ends
// even where contour points lie on it.
TEST(MaskLineTests, FindContourEndsOnLine) {
    struct Case {
        vc::LineEquation line;
        std::vector<cv::Point> contour;
        cv::Point upper, lower;
        const char* what;
    } cases[] = {
        {{2, 0.f, 5.f}, {{5, 10}, {6, 3}, {5, 2}, {5, 20}, {4, 30}}, {5, 2}, {5, 20}, "vertical"},
        {{1, 2.f, 0.f}, {{3, 6}, {3, 7}, {4, 7}, {9, 1}}, {3, 6}, {4, 7}, "y = 2x"},
        {{2, 0.f, 50.f}, {{5, 10}, {6, 3}}, {-1, -1}, {-1, -1}, "no point on the line"},
        {{1, 0.f, 10.f}, {{5, 10}, {6, 10}}, {-1, -1}, {-1, -1}, "flat kind 1: no column"},
        {{2, 0.f, 5.f}, {}, {-1, -1}, {-1, -1}, "empty contour"},
    };
    for (const auto& c : cases) {
        // Starting at (9, 9) shows that both outputs are overwritten, with (-1, -1) when there is
        // no end.
        cv::Point up(9, 9), low(9, 9);
        vc::findContourEndsOnLine(c.contour, c.line, up, low);
        EXPECT_EQ(up, c.upper) << c.what;
        EXPECT_EQ(low, c.lower) << c.what;
    }
}

// The masks are filled by tables of thresholds, or sixteen pixels at a time
// by whole ratios, in place of the per-pixel products: they must agree with
// the pixel rule on every colour.
TEST(ColourClasses, MasksAgreeWithThePixelRuleOnEveryColour) {
    // Each image holds one value of R, with B as the row and G as the column, so 256 images cover
    // all the colours.
    cv::Mat colour(256, 256, CV_8UC3);
    // The masks are reused without clearing, so each call has to write every pixel; leftovers from
    // the previous class would be counted as wrong.
    cv::Mat mask(256, 256, CV_8UC1), inverse(256, 256, CV_8UC1);
    for (int r = 0; r < 256; ++r) {
        for (int b = 0; b < 256; ++b)
            for (int g = 0; g < 256; ++g)
                colour.at<cv::Vec3b>(b, g) = {static_cast<unsigned char>(b),
                                              static_cast<unsigned char>(g),
                                              static_cast<unsigned char>(r)};
        for (int cls = 0; cls <= 8; ++cls) {
            ASSERT_TRUE(vc::makeColorMask(colour, mask, cls));
            ASSERT_TRUE(vc::makeColorMaskInv(colour, inverse, cls));
            int wrong = 0;
            for (int b = 0; b < 256; ++b)
                for (int g = 0; g < 256; ++g) {
                    const bool in = vc::pixelInColourClass(cls, static_cast<unsigned char>(b),
                                                           static_cast<unsigned char>(g),
                                                           static_cast<unsigned char>(r));
                    wrong += (mask.at<unsigned char>(b, g) == 255) != in;
                    wrong += (inverse.at<unsigned char>(b, g) == 0) != in;
                }
            ASSERT_EQ(wrong, 0) << "class " << cls << ", R = " << r;
        }
    }
}

// Rows of an odd width, apart in memory: their last pixels are filled one by
// one after the sixteen-pixel steps, and must agree with the whole image.
TEST(ColourClasses, OddWidthRegionsAgreeWithTheWholeImage) {
    cv::Mat colour(256, 256, CV_8UC3);
    for (int b = 0; b < 256; ++b)
        for (int g = 0; g < 256; ++g)
            colour.at<cv::Vec3b>(b, g) = {static_cast<unsigned char>(b),
                                          static_cast<unsigned char>(g),
                                          static_cast<unsigned char>((b * 7 + g * 3) & 255)};
    // 241 is 15 * 16 + 1, which leaves one pixel at the end of each row.
    const cv::Rect odd(3, 5, 241, 100);
    cv::Mat whole(colour.size(), CV_8UC1), part(odd.size(), CV_8UC1);
    for (int cls = 1; cls <= 7; ++cls) {
        ASSERT_TRUE(vc::makeColorMask(colour, whole, cls));
        ASSERT_TRUE(vc::makeColorMaskInv(colour(odd), part, cls));
        // One mask is inverse and the other direct, so they must differ at every pixel, and any
        // equal pixel is a mismatch.
        EXPECT_EQ(cv::countNonZero(part == whole(odd)), 0) << "class " << cls;
    }
}
