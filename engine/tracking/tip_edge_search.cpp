#include "tracking/tip_edge_search.h"

#include "vision/band_warps.h"
#include "vision/checked_int.h"
#include "vision/run_length_filters.h"
#include "tracking/tip_profile_search.h"

#include <opencv2/imgproc.hpp>

#include <cmath>
#include <vector>

namespace vc {

namespace {

constexpr uchar kScissorsGrey = 64;
constexpr uchar kSobelLow = 16;
constexpr uchar kSobelHigh = 159;
constexpr int kErosions = 2;

// A strip along the guide edge: its corners in image rows, where it starts
// along the guide edge and the guide edge itself (entry-edge rows).
struct GuideStrip {
    StripQuad quad;
    cv::Point2f start;
    LineEquation guide;
};

// A point of `across` moved `shift` columns from its crossing with `edge`.
bool shiftedCrossing(const LineEquation& across, const LineEquation& edge, int shift,
                     cv::Point& out) {
    float x = 0.0f, y = 0.0f;
    if (intersectLines(across, edge, x, y) != kLinesIntersect)
        return false;
    if (shift != 0) {
        x += static_cast<float>(shift);
        y = across.kind == 1 ? across.k * x + across.b : (x - across.b) / across.k;
    }
    out = {roundToInt(x), roundToInt(y)};
    return true;
}

LineEquation parallelThrough(const LineEquation& line, cv::Point p) {
    const float x = static_cast<float>(p.x);
    const float y = static_cast<float>(p.y);
    return {line.kind, line.k, line.kind == 1 ? y - line.k * x : x - line.k * y};
}

// The far cross section at `row`, on the two strip sides g1 and g2.
bool farSection(const LineEquation& guide, const LineEquation& g1, const LineEquation& g2, int row,
                cv::Point& c1, cv::Point& c2) {
    const float r = static_cast<float>(row);
    const LineEquation across = perpendicularThroughPoint(guide, lineXAtRow(guide, r), r);
    return crossingRounded(across, g1, c1) && crossingRounded(across, g2, c2);
}

// The near cross section of the strip at `row`: the perpendicular to the
// guide edge through its point there, from `margin` columns outside line 1 to
// `margin` columns outside line 2.
struct NearSection {
    float px = 0.0f;
    cv::Point a, b;
};

bool nearSection(const LineEquation& guide, const LineEquation& line1, const LineEquation& line2,
                 int row, int margin, NearSection& out) {
    const float r = static_cast<float>(row);
    out.px = lineXAtRow(guide, r);
    const LineEquation across = perpendicularThroughPoint(guide, out.px, r);
    if (across.kind == 2 && std::fabs(across.k) < 0.3f)
        margin = truncToInt(margin * 2.5f * std::fabs(across.k) + 0.5f);
    return shiftedCrossing(across, line1, -margin, out.a) &&
           shiftedCrossing(across, line2, margin, out.b);
}

bool buildGuideStrip(const LineEquation& line1, const LineEquation& line2, int side,
                     int bottomEntry, const cv::Mat& image, GuideStrip& strip) {
    const int w = image.cols;
    const int h = image.rows;
    float midEntry = 0.0f, midHalf = 0.0f;
    if (!centreLineByRowsLoose(line1, line2, image, midEntry, midHalf))
        return false;
    const LineEquation& guide = side == 0 ? line2 : line1;
    const int margin = truncToInt(0.01 * w);
    int startRow = 0, endRow = 0;
    stripRowRange(line1, line2, guide, side, image, margin, startRow, endRow);
    if (startRow > 0.9f * h)
        return false;

    NearSection near;
    if (!nearSection(guide, line1, line2, startRow, margin, near))
        return false;
    // A flat, wide shaft entering through the side border leaves that border
    // with its far edge rows above its guide edge, so the row where both edges
    // are inside lies near the tip along the guide edge, and the strip would
    // hold too little of the scissors to be taken for them. The strip starts
    // as near the border as its near cross section stays inside the image.
    auto insideColumns = [&](const NearSection& n) {
        return n.a.x >= 0 && n.b.x >= 0 && n.a.x <= w - 1 && n.b.x <= w - 1;
    };
    const int lowest = truncToInt(0.05 * h);
    NearSection lower;
    while (startRow > lowest && nearSection(guide, line1, line2, startRow - 1, margin, lower) &&
           insideColumns(lower)) {
        --startRow;
        near = lower;
    }
    const float r = static_cast<float>(startRow);
    const float px = near.px;
    const cv::Point a = near.a, b = near.b;
    if (cv::norm(b - a) < 2.0)
        return false;
    const LineEquation g1 = parallelThrough(guide, a);
    const LineEquation g2 = parallelThrough(guide, b);

    const float farCol = side == 0 ? w - 1.0f : 0.0f;
    float y1 = 0.0f, y2 = 0.0f;
    float x1 = farCol, x2 = farCol;
    const LineEquation column{2, 0.0f, farCol};
    if (intersectLines(g1, column, x1, y1) == kLinesIntersect &&
        intersectLines(g2, column, x2, y2) == kLinesIntersect) {
        const float smaller = std::min(y1, y2);
        if (endRow > smaller)
            endRow = truncToInt(smaller - 1.0f);
    }
    // A guide edge that leaves the image through the far border before the
    // start row would turn the strip round: it would run back towards the
    // entry edge while the tip is measured away from it.
    if (endRow < startRow)
        return false;

    auto toImage = [&](cv::Point p) { return bottomEntry == 1 ? cv::Point(p.x, h - 1 - p.y) : p; };
    cv::Point c1, c2;
    if (!farSection(guide, g1, g2, endRow, c1, c2))
        return false;
    for (cv::Point p : {a, b, c1, c2}) {
        const cv::Point q = toImage(p);
        if (q.x < -8 * w || q.x > 8 * w - 1 || q.y < -7 * h || q.y > 7 * h - 1)
            return false;
    }

    strip.quad = side == 0 ? StripQuad{toImage(b), toImage(a), toImage(c2), toImage(c1)}
                           : StripQuad{toImage(a), toImage(b), toImage(c1), toImage(c2)};
    strip.start = {px, r};
    strip.guide = guide;
    return true;
}

// The strip's pixels that come from inside the image: a strip may reach past
// the border, where the warp fills in black, which must not count as
// instrument.
cv::Mat insideOfImage(const cv::Mat& image, const StripQuad& q) {
    const cv::Mat all(image.size(), CV_8U, cv::Scalar(255));
    cv::Mat inside = warpQuadToImage(all, q.q0, q.q1, q.q2, q.q3);
    cv::threshold(inside, inside, 254, 255, cv::THRESH_BINARY);
    return inside;
}

void blackFrame(cv::Mat& image) {
    cv::rectangle(image, cv::Rect(0, 0, image.cols, image.rows), cv::Scalar(0), 1);
}

// The first top-level contour that starts at the strip's near end (column 1,
// inside the black frame), wider than 12 % of the strip and starting below
// the given share of its height.
bool nearEndBlob(const cv::Mat& mask, float minTopShare, std::vector<cv::Point>& blob,
                 cv::Rect& box) {
    cv::Mat work = mask.clone();
    std::vector<std::vector<cv::Point>> contours;
    std::vector<cv::Vec4i> hierarchy;
    cv::findContours(work, contours, hierarchy, cv::RETR_TREE, cv::CHAIN_APPROX_NONE);
    for (int i = contours.empty() ? -1 : 0; i >= 0; i = hierarchy[i][0]) {
        const cv::Rect r = cv::boundingRect(contours[i]);
        if (r.x == 1 && r.width > 0.12f * mask.cols && r.y > minTopShare * mask.rows) {
            blob = contours[i];
            box = r;
            return true;
        }
    }
    return false;
}

// Index of the corner with the largest x, the lower-numbered on ties,
// skipping `except`.
int rightmostCorner(const cv::Point2f (&corners)[4], int except) {
    int best = -1;
    for (int i = 0; i < 4; ++i)
        if (i != except && (best < 0 || corners[i].x > corners[best].x))
            best = i;
    return best;
}

// The tip column of a blob and the blob's width, then the tip itself: the
// point where the guide edge meets the tip face, `c` pixels along the guide
// edge from the strip's start. The second point is the strip's start on the
// guide edge. Both stay on the guide edge, not on the shaft's axis: what
// reads these tips (the cut along the circle, the loop's tying position)
// measures from that edge's corner of the tip face.
cv::Point tipFromBlob(const std::vector<cv::Point>& blob, int trimmedEnd, bool pullBack,
                      int endShift, const GuideStrip& strip, int stripWidth, int side,
                      cv::Point& upPoint, float& width) {
    const cv::RotatedRect box = cv::minAreaRect(blob);
    cv::Point2f corners[4];
    box.points(corners);
    const int iMax = rightmostCorner(corners, -1);
    const float d = corners[iMax].x - static_cast<float>(trimmedEnd);
    if (pullBack && d > 0.0f)
        for (cv::Point2f& p : corners)
            if (p.x > trimmedEnd)
                p.x -= d;
    const int i2 = rightmostCorner(corners, iMax);
    const int c = truncToInt((corners[iMax].x + corners[i2].x) * 0.5f);
    width = std::min(box.size.width, box.size.height) - 1.0f;
    if (c >= stripWidth || c < truncToInt(0.1 * stripWidth))
        return kNoTip;
    // The face lies half a pixel beyond the centre of the blob's last column.
    // The warp squeezes the strip's length |q0 q2| into its columns 0 to
    // w - 1, a pixel or two short over a long strip: back to image pixels.
    const float columns = (corners[iMax].x + corners[i2].x) * 0.5f + 0.5f + endShift;
    const float stretch =
        stripWidth > 1
            ? static_cast<float>(cv::norm(strip.quad.q2 - strip.quad.q0)) / (stripWidth - 1)
            : 1.0f;
    const float end = columns * stretch;
    upPoint = {truncToInt(strip.start.x + 0.5f), truncToInt(strip.start.y)};
    // Rounded, not truncated: truncating would push the tip off the shaft,
    // below the guide edge, and the width from the edge lines would grow.
    return stepFromEntry(strip.guide, strip.start, end, side, true);
}

}  // namespace

cv::Point findTipByThreshold(const LineEquation& line1, const LineEquation& line2,
                             cv::Point& upPoint, float& width, int bottomEntry, int side,
                             const cv::Mat& gray) {
    width = -1.0f;
    GuideStrip strip;
    if (!buildGuideStrip(line1, line2, side, bottomEntry, gray, strip))
        return kNoTip;
    cv::Mat mask =
        warpQuadToImage(gray, strip.quad.q0, strip.quad.q1, strip.quad.q2, strip.quad.q3);
    if (mask.empty())
        return kNoTip;
    const int h = mask.rows;

    cv::threshold(mask, mask, kScissorsGrey, 255, cv::THRESH_BINARY_INV);
    mask &= insideOfImage(gray, strip.quad);
    cv::erode(mask, mask, cv::Mat(), cv::Point(-1, -1), kErosions);
    blackFrame(mask);
    replaceShortColumnRuns(mask, truncToInt(0.1 * h), 255, 0);
    eraseShortRowRuns(mask, truncToInt(0.08 * h));

    std::vector<cv::Point> blob;
    cv::Rect box;
    if (!nearEndBlob(mask, 0.05f, blob, box))
        return kNoTip;
    trimBoxAtNarrowing(mask, box);
    // The two erosions took two columns off the blob's end: the scissors
    // reach that much further.
    return tipFromBlob(blob, box.x + box.width, true, kErosions, strip, mask.cols, side, upPoint,
                       width);
}

cv::Point findTipBySobel(const LineEquation& line1, const LineEquation& line2, cv::Point& upPoint,
                         float& width, int bottomEntry, int side, const cv::Mat& workMask) {
    width = -1.0f;
    GuideStrip strip;
    if (!buildGuideStrip(line1, line2, side, bottomEntry, workMask, strip))
        return kNoTip;
    const cv::Mat band =
        warpQuadToImage(workMask, strip.quad.q0, strip.quad.q1, strip.quad.q2, strip.quad.q3);
    if (band.empty())
        return kNoTip;

    cv::Mat mask;
    cv::Sobel(band, mask, CV_8U, 0, 1, 3);
    cv::inRange(mask, cv::Scalar(kSobelLow), cv::Scalar(kSobelHigh), mask);
    // The step from the image to the black fill outside is no outline.
    cv::Mat inside = insideOfImage(workMask, strip.quad);
    cv::erode(inside, inside, cv::Mat());
    mask &= inside;
    blackFrame(mask);

    std::vector<cv::Point> blob;
    cv::Rect box;
    if (!nearEndBlob(mask, 0.1f, blob, box))
        return kNoTip;
    return tipFromBlob(blob, 0, false, 0, strip, mask.cols, side, upPoint, width);
}

}  // namespace vc
