/*
 * Runs the HSV mask, the sharpening filter, the column-run eraser and the row-end filler on tiny
 * images whose results can be worked out by hand. The helpers turn number lists into one-column or
 * one-row images and back, so that expectations read as plain lists. The eraser and the filler
 * change their image in place, the sharpener writes to an output image, and the mask function
 * needs a mask already allocated at the size of its input.
 */
#include "vision/image_filters.h"

#include <gtest/gtest.h>

namespace {

// The values must lie in 0 to 255, as the cast to a byte would wrap others.
cv::Mat column(std::initializer_list<int> values) {
    cv::Mat m(static_cast<int>(values.size()), 1, CV_8UC1);
    int i = 0;
    for (int v : values)
        m.at<unsigned char>(i++, 0) = static_cast<unsigned char>(v);
    return m;
}

cv::Mat row(std::initializer_list<int> values) { return column(values).t(); }

// Indexing with one number is valid for an image of a single row or column, so larger images must
// not be passed.
std::vector<int> values(const cv::Mat& m) {
    std::vector<int> v;
    for (int i = 0; i < static_cast<int>(m.total()); ++i)
        v.push_back(m.at<unsigned char>(i));
    return v;
}

}  // namespace

TEST(ImageFilters, HsvRangeMaskIncludesItsLimits) {
    cv::Mat bgr(1, 4, CV_8UC3);
    bgr.at<cv::Vec3b>(0, 0) = {0, 0, 255};      // red: H 0, S 255, V 255
    bgr.at<cv::Vec3b>(0, 1) = {255, 0, 0};      // blue: H 120
    bgr.at<cv::Vec3b>(0, 2) = {128, 128, 128};  // grey: S 0
    bgr.at<cv::Vec3b>(0, 3) = {0, 255, 0};      // green: H 60
    // The fill value 7 is neither 0 nor 255, so a pixel that the call failed to write would show
    // up. Hue in 8-bit images is half the angle, which puts blue, at 240 degrees, at 120.
    cv::Mat mask(1, 4, CV_8UC1, cv::Scalar(7));
    struct Case {
        int h0, h1, s0, s1, v0, v1;
        std::vector<int> want;
    } cases[] = {
        {0, 10, 100, 255, 100, 255, {255, 0, 0, 0}}, {120, 120, 255, 255, 255, 255, {0, 255, 0, 0}},
        {0, 180, 0, 0, 128, 128, {0, 0, 255, 0}},    {0, 180, 0, 255, 0, 255, {255, 255, 255, 255}},
        {61, 119, 0, 255, 0, 255, {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(vc::makeHsvRangeMask(bgr, mask, c.h0, c.h1, c.s0, c.s1, c.v0, c.v1));
        EXPECT_EQ(values(mask), c.want);
    }
    cv::Mat wrong(2, 4, CV_8UC1, cv::Scalar(7));
    EXPECT_FALSE(vc::makeHsvRangeMask(bgr, wrong, 0, 180, 0, 255, 0, 255));
    // A mask of the wrong size is refused before anything is written.
    EXPECT_EQ(wrong.at<unsigned char>(0, 0), 7);
    EXPECT_FALSE(vc::makeHsvRangeMask(cv::Mat(1, 4, CV_8UC1), mask, 0, 180, 0, 255, 0, 255));
}

TEST(ImageFilters, SharpenImage) {
    cv::Mat flat(5, 5, CV_8UC1, cv::Scalar(100)), out;
    vc::sharpenImage(flat, out);
    EXPECT_EQ(cv::countNonZero(out != 100), 0);  // weights sum to 1

    cv::Mat spot = flat.clone();
    // The centre weighs 2.9 and each of the eight neighbours -0.2375, together 2.9 - 1.9 = 1.
    // Raising one pixel by 10 therefore adds 29 to itself and takes 2.375 from each neighbour.
    spot.at<unsigned char>(2, 2) = 110;
    vc::sharpenImage(spot, out);
    EXPECT_EQ(out.at<unsigned char>(2, 2), 129);  // 2.9 * 110 - 8 * 0.2375 * 100
    EXPECT_EQ(out.at<unsigned char>(1, 2), 98);   // 290 - 0.2375 * 810 = 97.6
    EXPECT_EQ(out.at<unsigned char>(0, 0), 100);

    cv::Mat bright = flat.clone();
    bright.at<unsigned char>(2, 2) = 250;
    vc::sharpenImage(bright, out);
    // The sum is 2.9 * 250 - 190 = 535, which must clamp to 255 and not wrap.
    EXPECT_EQ(out.at<unsigned char>(2, 2), 255);  // saturated
    EXPECT_EQ(out.at<unsigned char>(1, 1), 64);   // 290 - 0.2375 * 950 = 64.4
    cv::Mat colour(4, 4, CV_8UC3, cv::Scalar(10, 20, 30));
    vc::sharpenImage(colour, out);
    EXPECT_EQ(out.type(), CV_8UC3);
    EXPECT_EQ(out.at<cv::Vec3b>(1, 1), cv::Vec3b(10, 20, 30));
}

TEST(ImageFilters, EraseShortColumnRunsInRect) {
    // A run starts at 255, ends at 0 and is erased if it is shorter than n. In the third case 255,
    // 128, 255 is one run of 3, below 5, and the 128 inside it is erased too. The final 255 meets
    // no 0 and stays.
    struct Case {
        cv::Mat col;
        int n;
        std::vector<int> want;
        const char* what;
    } cases[] = {
        {column({0, 255, 255, 255, 0, 0}), 4, {0, 0, 0, 0, 0, 0}, "3 below 4: erased"},
        {column({0, 255, 255, 255, 0, 0}), 3, {0, 255, 255, 255, 0, 0}, "3 at 3: kept"},
        {column({255, 128, 255, 0, 255}),
         5,
         {0, 0, 0, 0, 255},
         "other values neither end nor start"},
        {column({0, 0, 255, 255}), 5, {0, 0, 255, 255}, "reaching the last row: kept"},
        {column({128, 0, 128}), 5, {128, 0, 128}, "no run"},
    };
    for (auto& c : cases) {
        vc::eraseShortColumnRunsInRect(c.col, c.n, 0, 0, 1, c.col.rows);
        EXPECT_EQ(values(c.col), c.want) << c.what;
    }
    // Only inside the rectangle, which is clipped to the image.
    cv::Mat m(6, 4, CV_8UC1, cv::Scalar(0));
    m.rowRange(1, 3).setTo(255);
    // The clipped rectangle covers columns 2 and 3 over all six rows, where the runs of 2 are
    // below 3. Columns 0 and 1 keep their 2 x 2 = 4 white pixels.
    vc::eraseShortColumnRunsInRect(m, 3, 2, -5, 10, 20);
    EXPECT_EQ(cv::countNonZero(m.colRange(0, 2)), 4);
    EXPECT_EQ(cv::countNonZero(m.colRange(2, 4)), 0);
    // The rectangle's last row ends the column: a run reaching it stays.
    cv::Mat n(6, 1, CV_8UC1, cv::Scalar(0));
    n.rowRange(2, 4).setTo(255);
    // The rectangle ends after row 3, so the 0 in row 4 that would close the run is not seen.
    vc::eraseShortColumnRunsInRect(n, 5, 0, 0, 1, 4);
    EXPECT_EQ(cv::countNonZero(n), 2);
}

TEST(ImageFilters, FillRowEndsWhite) {
    // Filling goes inward from both ends and stops at the first non-zero pixel, so the 0 between 5
    // and 7 stays. A row without such a pixel turns white throughout.
    cv::Mat m = row({0, 0, 5, 0, 7, 0, 0});
    vc::fillRowEndsWhite(m);
    EXPECT_EQ(values(m), (std::vector<int>{255, 255, 5, 0, 7, 255, 255}));
    cv::Mat black = row({0, 0, 0});
    vc::fillRowEndsWhite(black);
    EXPECT_EQ(values(black), (std::vector<int>{255, 255, 255}));
    cv::Mat full = row({3, 0, 3});
    vc::fillRowEndsWhite(full);
    EXPECT_EQ(values(full), (std::vector<int>{3, 0, 3}));
}
