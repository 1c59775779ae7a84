/*
 * Exercises filters that measure runs of equal or similar pixels along rows and columns of 8-bit
 * masks and then erase, fill or trim by run length. Most tests build a tiny row from a list of
 * numbers, transpose it where a column is needed, run one filter in place and compare the values
 * read back. The thin-line filter is instead compared with a plain pixel-by-pixel walk over random
 * masks. Lengths on both sides of each limit matter most here, along with runs that touch the
 * border.
 */
#include "vision/run_length_filters.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <random>

namespace {

cv::Mat row(std::vector<int> values) {
    cv::Mat m(1, static_cast<int>(values.size()), CV_8UC1);
    for (size_t i = 0; i < values.size(); ++i)
        m.at<unsigned char>(0, static_cast<int>(i)) = static_cast<unsigned char>(values[i]);
    return m;
}

// The single index works for a matrix of one row or of one column, so column tests can read their
// result without transposing it back.
std::vector<int> values(const cv::Mat& m) {
    std::vector<int> v;
    for (int i = 0; i < static_cast<int>(m.total()); ++i)
        v.push_back(m.at<unsigned char>(i));
    return v;
}

const int W = 255;

}  // namespace

// A run is opened by 255 alone but goes on through any nonzero value, so 255 and four greys count
// as 5. Both filters split at the same n: the long one erases runs of n or more, the short one
// erases runs below n.
TEST(RunFilters, RowRunsOfWhite) {
    struct Case {
        std::vector<int> in;
        int n;
        bool eraseLong;
        std::vector<int> want;
        const char* what;
    } cases[] = {
        {{W, W, W, W, W, 0, W, W, W, W, 0},
         5,
         true,
         {0, 0, 0, 0, 0, 0, W, W, W, W, 0},
         "long: n erased, n-1 kept"},
        {{0, 0, W, W, W, W, W},
         5,
         true,
         {0, 0, 0, 0, 0, 0, 0},
         "a run open at the row end is measured there"},
        {{W, 128, 128, 128, 128, 0}, 5, true, {0, 0, 0, 0, 0, 0}, "grey extends a white run"},
        {{128, 128, 128, 128, 128, W},
         5,
         true,
         {128, 128, 128, 128, 128, W},
         "grey never opens one"},
        {{W, W, W, W, 0, W, W, W, W, W},
         5,
         false,
         {0, 0, 0, 0, 0, W, W, W, W, W},
         "short: n-1 erased, n kept"},
        {{0, W, 0, 128, W}, 2, false, {0, 0, 0, 128, 0}, "short runs of 1"},
    };
    for (const auto& c : cases) {
        cv::Mat m = row(c.in);
        if (c.eraseLong)
            vc::eraseLongRowRuns(m, c.n);
        else
            vc::eraseShortRowRuns(m, c.n);
        EXPECT_EQ(values(m), c.want) << c.what;
    }
}

// Thin lines by walking every row and every column: runs of 255 longer than
// the limit go, a run that ends at the border included.
cv::Mat thinLinesByWalking(const cv::Mat& in, int limit) {
    // Both passes measure the untouched input and write only to the copy. If the column pass read
    // the copy, an erased row would cut columns apart: with limit 10, a column of 20 crossed at
    // row 10 would look like pieces of 10 and 9 and wrongly stay.
    cv::Mat out = in.clone();
    for (int y = 0; y < in.rows; ++y) {
        // The loop takes one step past the last column, where nothing counts as set, so a run that
        // is open at the border is closed by the same branch as the others. A start of -1 means
        // that no run is open.
        for (int x = 0, start = -1; x <= in.cols; ++x) {
            // The bounds test must come first, as it prevents a read at x == in.cols.
            const bool set = x < in.cols && in.at<uchar>(y, x) == 255;
            if (set && start < 0)
                start = x;
            if (!set && start >= 0) {
                // x is the first position after the run. With start 2 and x 7 the length is 5,
                // which limit 5 keeps and limit 4 clears.
                if (x - start > limit)
                    out.row(y).colRange(start, x).setTo(0);
                start = -1;
            }
        }
    }
    for (int x = 0; x < in.cols; ++x) {
        for (int y = 0, start = -1; y <= in.rows; ++y) {
            const bool set = y < in.rows && in.at<uchar>(y, x) == 255;
            if (set && start < 0)
                start = y;
            if (!set && start >= 0) {
                if (y - start > limit)
                    out.col(x).rowRange(start, y).setTo(0);
                start = -1;
            }
        }
    }
    return out;
}

TEST(RunFilters, KeepThinLinesDropsEveryLongRowAndColumnRun) {
    // The fixed seed repeats the same generator sequence on each run, so a failing size, density
    // and limit can be reproduced.
    std::mt19937 random(23);
    for (const cv::Size size : {cv::Size(1, 1), cv::Size(17, 3), cv::Size(3, 29), cv::Size(64, 48),
                                cv::Size(213, 120), cv::Size(40, 300)}) {
        for (int density : {10, 50, 90}) {
            cv::Mat mask(size, CV_8UC1);
            for (int y = 0; y < mask.rows; ++y)
                for (int x = 0; x < mask.cols; ++x)
                    mask.at<uchar>(y, x) =
                        std::uniform_int_distribution<int>(0, 99)(random) < density ? 255 : 0;
            // Lines and blocks, some at the border, over the noise.
            cv::line(mask, {0, size.height / 2}, {size.width - 1, size.height / 3}, 255, 1);
            cv::rectangle(mask, cv::Rect(size.width / 3, 0, size.width / 4 + 1, size.height / 2),
                          255, cv::FILLED);
            cv::circle(mask, {size.width / 2, size.height / 2}, size.height / 3, 0, 2);
            // A column set from top to bottom; past 254 the column runs take
            // another way.
            mask.col(size.width * 2 / 3).setTo(255);
            // Limit 0 must clear every white pixel. Limits 254 and 260 can only be exceeded in the
            // 300-row mask, by its full-height column, since no other side is longer than 213.
            for (int limit : {0, 1, 2, 5, 9, 10, 40, 254, 260}) {
                cv::Mat thin;
                vc::ThinLinesScratch scratch;
                vc::keepThinLines(mask, thin, limit, scratch);
                const cv::Mat walked = thinLinesByWalking(mask, limit);
                EXPECT_EQ(cv::countNonZero(thin != walked), 0)
                    << size << " density " << density << " limit " << limit;
            }
        }
    }
}

// Gaps of up to five are filled, and one at the row's start or end needs no white on its outer
// side. In the grey case the gap counts as 1 + 1 + 4 = 6 and stays; were grey to end it, the parts
// of 1 and 4 would both be filled.
TEST(RunFilters, FillShortRowGaps) {
    struct Case {
        std::vector<int> in, want;
        const char* what;
    } cases[] = {
        {{W, 0, 0, 0, 0, 0, W}, {W, W, W, W, W, W, W}, "five filled"},
        {{W, 0, 0, 0, 0, 0, 0, W}, {W, 0, 0, 0, 0, 0, 0, W}, "six stay"},
        {{0, 0, 0, W, 0, 0}, {W, W, W, W, W, W}, "gaps at both ends"},
        {{W, 0, 128, 0, 0, 0, 0, W}, {W, 0, 128, 0, 0, 0, 0, W}, "grey extends a gap"},
        {{W, 128, W}, {W, 128, W}, "grey never opens one"},
    };
    for (const auto& c : cases) {
        cv::Mat m = row(c.in);
        vc::fillShortRowGaps(m);
        EXPECT_EQ(values(m), c.want) << c.what;
    }
}

TEST(RunFilters, ReplaceShortColumnRuns) {
    struct Case {
        std::vector<int> in;
        // Runs opened by a and shorter than n are overwritten with b. Only b or the column end
        // closes a run, so in the last case 255 and 128 form one run of 2, below 3, and both
        // become 0.
        int n, a, b;
        std::vector<int> want;
        const char* what;
    } cases[] = {
        {{W, W, W, 0, 0, 0}, 6, 0, W, {W, W, W, W, W, W}, "three 0 at the bottom filled"},
        {{W, 0, 0, 0, 0, 0, 0}, 6, 0, W, {W, 0, 0, 0, 0, 0, 0}, "six 0 stay"},
        {{W, 0, 0, 0, 0, 0, W}, 6, 0, W, {W, W, W, W, W, W, W}, "five 0 filled"},
        {{W, W, 0, W, W, W, 0}, 3, W, 0, {0, 0, 0, W, W, W, 0}, "white runs: 2 erased, 3 kept"},
        {{W, 128, 0, 0}, 3, W, 0, {0, 0, 0, 0}, "other values stay inside the run"},
    };
    for (const auto& c : cases) {
        cv::Mat m = row(c.in).t();
        vc::replaceShortColumnRuns(m, c.n, static_cast<unsigned char>(c.a),
                                   static_cast<unsigned char>(c.b));
        EXPECT_EQ(values(m), c.want) << c.what;
    }
}

// The expected result is the empty point just above the object on the line between the two ends;
// where there is none, the lower end comes back unchanged.
TEST(RunFilters, WalkLineToMaskEnd) {
    cv::Mat a(60, 40, CV_8UC1, cv::Scalar(0)), b = a.clone();
    a(cv::Rect(10, 20, 1, 11)).setTo(255);  // an object on the peg, rows 20..30
    EXPECT_EQ(vc::walkLineToMaskEnd(a, b, {10, 5}, {10, 50}), cv::Point(10, 19));
    // The second mask counts the same.
    EXPECT_EQ(vc::walkLineToMaskEnd(b, a, {10, 5}, {10, 50}), cv::Point(10, 19));
    // White up to the upper end: no empty point above it.
    EXPECT_EQ(vc::walkLineToMaskEnd(a, b, {10, 25}, {10, 50}), cv::Point(10, 50));
    // Nothing met, or the lower point not below the upper one.
    EXPECT_EQ(vc::walkLineToMaskEnd(b, b, {10, 5}, {10, 50}), cv::Point(10, 50));
    EXPECT_EQ(vc::walkLineToMaskEnd(a, b, {10, 50}, {10, 50}), cv::Point(10, 50));
    // A slanted walk: row 29 lies at x = 10 + (int)(21 * 20 / 40 + 0.5) = 21.
    cv::Mat rows(60, 40, CV_8UC1, cv::Scalar(0));
    // The band spans the full width, so the slant decides only the x of the result, not the row
    // where white is met.
    rows.rowRange(30, 36).setTo(255);
    EXPECT_EQ(vc::walkLineToMaskEnd(rows, b, {30, 10}, {10, 50}), cv::Point(21, 29));
    // Points outside the masks are passed over.
    EXPECT_EQ(vc::walkLineToMaskEnd(a, b, {10, -20}, {10, 80}), cv::Point(10, 19));
}

TEST(RunFilters, LongestColumnRun) {
    const cv::Mat c = row({1, 1, 0, 1, 1, 1, 0, 1}).t();
    struct Case {
        // The range includes from, excludes to and is clipped to the column. Rows 3 to 5 hold a
        // run of 3, but {3, 5} sees only two of them; {-5, 2} sees rows 0 and 1.
        int from, to, want;
    } cases[] = {
        {0, 8, 3}, {0, 100, 3}, {3, 5, 2}, {6, 8, 1}, {7, 100, 1}, {2, 3, 0}, {-5, 2, 2},
    };
    for (const auto& k : cases)
        EXPECT_EQ(vc::longestColumnRun(c, k.from, k.to, 0), k.want) << k.from << ".." << k.to;
    // The matrix has just column 0, so asking for column 1 yields 0.
    EXPECT_EQ(vc::longestColumnRun(c, 0, 8, 1), 0);
    EXPECT_EQ(vc::longestColumnRun(row({0, 1, 1}).t(), 0, 100, 0), 2);
}

TEST(RunFilters, TrimBoxAtNarrowing) {
    // 30 rows tall for 50 columns, then 5 rows tall.
    cv::Mat m(40, 100, CV_8UC1, cv::Scalar(0));
    m(cv::Rect(0, 5, 50, 30)).setTo(255);
    m(cv::Rect(50, 5, 50, 5)).setTo(255);
    struct Case {
        cv::Rect box;
        // Columns 50 to 58 are the nine narrow ones, and the right edge then lands at 54. A box
        // starting at x = 10 gets width 44, because 10 + 44 = 54 as well.
        int width;
        const char* what;
    } cases[] = {
        {{0, 0, 100, 40}, 54, "9 narrow columns first at column 58"},
        {{10, 0, 90, 40}, 44, "the same column, measured from the box"},
        {{0, 0, 58, 40}, 58, "only 8 narrow columns inside the box"},
        {{30, 0, 20, 40}, 20, "20 columns never change"},
        {{0, 0, 50, 40}, 50, "never narrows"},
        {{60, 0, 40, 40}, 40, "narrow from the start"},
    };
    for (const auto& c : cases) {
        cv::Rect box = c.box;
        vc::trimBoxAtNarrowing(m, box);
        EXPECT_EQ(box.width, c.width) << c.what;
        // Trimming moves the right edge only.
        EXPECT_EQ(box.x, c.box.x);
    }
}

TEST(RunFilters, EmptyAndForeignImagesAreLeftAlone) {
    cv::Mat empty;
    vc::eraseLongRowRuns(empty, 1);
    vc::eraseShortRowRuns(empty, 1);
    vc::fillShortRowGaps(empty);
    vc::replaceShortColumnRuns(empty, 6, 0, 255);
    EXPECT_TRUE(empty.empty());
    cv::Mat colour(3, 3, CV_8UC3, cv::Scalar::all(0));
    vc::fillShortRowGaps(colour);
    // countNonZero accepts a single channel, hence the reshape. The image is all zero, so any
    // filled gap would show up as a nonzero byte.
    EXPECT_EQ(cv::countNonZero(colour.reshape(1)), 0);
    cv::Rect box(0, 0, 50, 3);
    vc::trimBoxAtNarrowing(empty, box);
    EXPECT_EQ(box.width, 50);
}
