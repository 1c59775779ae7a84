/*
 * Counts, for one peg, the quarter-size rows that show its dark shaft, an object of either colour,
 * or bare board. scanPegOccupancy takes the full-size top and axis down to quarter size, walks the
 * dark mask over the peg height and then scans a wider band around the lower part of the peg.
 * QuarterScan answers the pixel questions, and QuarterAxis gives the column by which each row is
 * placed. Nothing here decides between the counts.
 */
#include "detectors/peg/peg_occupancy.h"

#include "detectors/peg/peg_axis_lines.h"
#include "vision/checked_int.h"

#include <cstdlib>

namespace vc {

namespace {

// Keeps a reference to the images, so it must not outlive them. Columns outside read as unset, but
// rows are not checked: the caller has to bound y first.
class QuarterScan {
public:
    QuarterScan(const PegScanImages& images) : im_(images), w_(images.darkMask.cols) {}

    bool dark(int x, int y) const { return inside(x) && im_.darkMask.at<uchar>(y, x) == 255; }
    bool inMask(const cv::Mat& mask, int x, int y) const {
        return inside(x) && mask.at<uchar>(y, x) == 255;
    }
    bool anyColour(int x, int y) const {
        return inMask(im_.maskA, x, y) || inMask(im_.maskB, x, y);
    }
    // Coloured pixels are ruled out, so a bright object does not pass for the board.
    bool brighter(int x, int y, int grey) const {
        return inside(x) && im_.quarterGray.at<uchar>(y, x) > grey && !anyColour(x, y);
    }

private:
    bool inside(int x) const { return x >= 0 && x < w_; }

    const PegScanImages& im_;
    int w_;
};

// The peg's axis at quarter size, through its top and its foot.
class QuarterAxis {
public:
    // The end points are rounded at full size, divided by 4, and the line is rebuilt through them.
    // With t (80, 100) and b (84, 145), k_ is 4/45 and b_ about 71.1, so row 120 gives 81.8 and
    // column 82.
    QuarterAxis(const LineEquation& axis, cv::Point top, int pegHeight) {
        const cv::Point t(truncToInt(lineXAtY(axis, static_cast<float>(top.y)) + 0.5) / 4,
                          top.y / 4);
        const cv::Point b(
            truncToInt(lineXAtY(axis, static_cast<float>(top.y + pegHeight)) + 0.5) / 4,
            (top.y + pegHeight) / 4);
        // An upright peg hardly changes in x, so its slope is taken per row; the steep branch thus
        // never divides by zero.
        steep_ = std::abs(t.y - b.y) > std::abs(t.x - b.x);
        if (steep_) {
            k_ = static_cast<float>(b.x - t.x) / static_cast<float>(b.y - t.y);
            b_ = static_cast<float>(t.x) - k_ * static_cast<float>(t.y);
        } else {
            k_ = static_cast<float>(b.y - t.y) / static_cast<float>(b.x - t.x);
            b_ = static_cast<float>(t.y) - k_ * static_cast<float>(t.x);
        }
    }

    // The axis column at row y, negative where the axis gives none.
    int column(int y) const {
        const float x =
            steep_ ? k_ * static_cast<float>(y) + b_ : (static_cast<float>(y) - b_) / k_;
        return truncToInt(static_cast<double>(x) + 0.5);
    }

private:
    bool steep_;
    float k_, b_;
};

// A row counts when the colour fills more than 30% of the strip (9 pixels of 27) and appears in
// both halves, so an object on one side of the peg only is left out.
int colourRows(const QuarterScan& scan, const cv::Mat& mask, const QuarterAxis& axis, int left,
               int y0, int rows, int scanW, int half, int qH) {
    int counted = 0, first = -1;
    for (int r = 0; r < rows; ++r) {
        const int y = y0 + r;
        const int c = axis.column(y);
        const int start = c < 0 ? left : c - half;
        int n = 0;
        bool leftPart = false, rightPart = false;
        for (int i = 0; i < scanW; ++i) {
            if (!scan.inMask(mask, start + i, y))
                continue;
            ++n;
            (i < half ? leftPart : rightPart) = true;
        }
        if (n > 0 && first < 0)
            first = r;
        if (static_cast<float>(n) > 0.3f * static_cast<float>(scanW) && leftPart && rightPart)
            ++counted;
    }
    // first is the first row with even one coloured pixel. For qH 45 and 31 rows, at least 10 rows
    // must count and the colour must begin within the first 14, or the result is 0.
    if (static_cast<float>(counted) > 0.2f * static_cast<float>(qH) &&
        static_cast<float>(first) < 0.45f * static_cast<float>(rows))
        return counted;
    return 0;
}

}  // namespace

PegOccupancyCounts scanPegOccupancy(const PegScanImages& images, cv::Point top,
                                    const LineEquation& axis, int pegHeight) {
    PegOccupancyCounts counts;
    const int W = images.darkMask.cols, H = images.darkMask.rows;
    const int scanW = truncToInt(0.058 * W);
    const int half = scanW / 2;
    const int qH = pegHeight / 4;
    const int qx = top.x / 4, qy = top.y / 4;
    // QuarterScan does not check rows, so they are bounded here for the dark scan.
    if (!(qx - 4 >= 0 && qy >= 0 && qx + 4 <= W && qy + qH <= H))
        return counts;

    const QuarterScan scan(images);
    const QuarterAxis quarterAxis(axis, top, pegHeight);
    for (int y = qy; y < qy + qH; ++y) {
        int c = quarterAxis.column(y);
        if (c < 0)
            c = qx;
        for (int x = c - 4; x < c + 4; ++x) {
            if (scan.dark(x, y)) {
                ++counts.darkRows;
                break;
            }
        }
    }

    const int left = qx - half;
    // The band runs past the foot: for qH 45 it starts 20 rows down and has 31 rows, the last 6
    // beyond the peg's height.
    const int y0 = qy + truncToInt(0.45 * qH);
    const int rows = truncToInt(0.7 * qH);
    // When the band does not fit, darkRows is kept and the other counts stay 0.
    if (!(left >= 0 && y0 >= 0 && left + scanW <= W && y0 + rows <= H))
        return counts;
    counts.colourARows =
        colourRows(scan, images.maskA, quarterAxis, left, y0, rows, scanW, half, qH);
    counts.colourBRows =
        colourRows(scan, images.maskB, quarterAxis, left, y0, rows, scanW, half, qH);

    // A row is bare when most of the strip shows the board, on both sides of
    // the peg.
    int bare = 0;
    for (int r = 0; r < rows; ++r) {
        const int y = y0 + r;
        const int c = quarterAxis.column(y);
        const int start = c < 0 ? left : c - 4;
        int n = 0;
        bool below = false, above = false;
        for (int i = 0; i < scanW; ++i) {
            if (!scan.brighter(start + i, y, 128))
                continue;
            ++n;
            below = below || i < half;
            above = above || i > half;
        }
        if (static_cast<float>(n) > 0.5f * static_cast<float>(scanW) && below && above)
            ++bare;
    }
    if (static_cast<float>(bare) > 0.3f * static_cast<float>(qH)) {
        counts.bareRows = bare;
        return counts;
    }

    // A darker board: a lower grey limit, with object colour counted against
    // the row.
    for (int r = 0; r < rows; ++r) {
        const int y = y0 + r;
        int start = left;
        if (hasLine(axis)) {
            const int x = truncToInt(lineXAtY(axis, static_cast<float>(top.y + 4 * r)) + 0.5) / 4;
            if (x >= 0)
                start = x - 4;
        }
        int score = 0;
        bool below = false, above = false;
        for (int i = 0; i < scanW; ++i) {
            if (scan.brighter(start + i, y, 100)) {
                ++score;
                below = below || i < half;
                above = above || i > half;
            }
            if (scan.anyColour(left + i, y))
                --score;
        }
        if (static_cast<float>(score) > 0.5f * static_cast<float>(scanW) && below && above)
            ++bare;
    }
    counts.bareRows = static_cast<float>(bare) > 0.4f * static_cast<float>(qH) ? bare : 0;
    return counts;
}

}  // namespace vc
