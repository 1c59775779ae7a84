/*
 * Finds where a shaft between two fitted edge lines ends, by warping it into a strip whose columns
 * run along the shaft and stopping at the first column that looks unlike it. buildProfileStrip
 * tests the edges, derives the centre line and takes the corners at the rows stripRowRange allows.
 * findTipByProfile then measures each strip column and converts the stopping column back into a
 * point on that centre line. No state is kept between calls, and a strip that cannot be built ends
 * the search with kNoTip.
 */
#include "tracking/tip_profile_search.h"

#include "vision/checked_int.h"
#include "vision/band_warps.h"

#include <opencv2/imgproc.hpp>

#include <cmath>
#include <vector>

namespace vc {

namespace {

constexpr float kMinSlope = 0.001f;
constexpr float kMinNearSection = 15.0f;
constexpr uchar kEdgeStep = 8;
constexpr float kBright = 128.0f;
constexpr float kGreyish = 96.0f;

// Kind 1 is y = k * x + b and kind 2 is x = k * y + b, so slope 0 gives a level line here and an
// upright one below.
LineEquation rowLine(float row) { return {1, 0.0f, row}; }
LineEquation columnLine(float col) { return {2, 0.0f, col}; }

bool crossRow(const LineEquation& line, float row, float& x) {
    float y = row;
    return intersectLines(line, rowLine(row), x, y) == kLinesIntersect;
}

bool crossColumn(const LineEquation& line, float col, float& y) {
    float x = col;
    return intersectLines(line, columnLine(col), x, y) == kLinesIntersect;
}

struct RowCrossings {
    float x1Entry, x2Entry, x1Half, x2Half;
};

bool crossingsAtEntryAndHalf(const LineEquation& line1, const LineEquation& line2, float half,
                             RowCrossings& c) {
    return crossRow(line1, 0.0f, c.x1Entry) && crossRow(line2, 0.0f, c.x2Entry) &&
           crossRow(line1, half, c.x1Half) && crossRow(line2, half, c.x2Half);
}

bool inside(cv::Point p, const cv::Mat& image) {
    return p.x >= 0 && p.x < image.cols && p.y >= 0 && p.y < image.rows;
}

float length(cv::Point a, cv::Point b) { return static_cast<float>(cv::norm(b - a)); }

// The cross section of the strip at `row`: where the perpendicular to the
// centre line through its point at that row meets the two edges.
bool crossSection(const LineEquation& centre, float row, const LineEquation& line1,
                  const LineEquation& line2, cv::Point& onLine1, cv::Point& onLine2,
                  float& centreX) {
    centreX = lineXAtRow(centre, row);
    const LineEquation across = perpendicularThroughPoint(centre, centreX, row);
    return crossingRounded(across, line1, onLine1) && crossingRounded(across, line2, onLine2);
}

}  // namespace

// A kind 1 line is divided by its slope, so callers must not pass a level one.
float lineXAtRow(const LineEquation& line, float row) {
    return line.kind == 2 ? line.k * row + line.b : (row - line.b) / line.k;
}

// On failure `out` keeps its old value, so callers have to test the result before using the point.
bool crossingRounded(const LineEquation& a, const LineEquation& b, cv::Point& out) {
    float x = 0.0f, y = 0.0f;
    if (intersectLines(a, b, x, y) != kLinesIntersect)
        return false;
    out = {roundToInt(x), roundToInt(y)};
    return true;
}

// Splits the distance by Pythagoras. The slope enters only squared, so the direction comes from
// elsewhere: rows always grow, and columns grow for side 0 and shrink otherwise. With kind 1, k =
// 0.75 and distance 100, dx = sqrt(10000 / 1.5625) = 80 and dy = 60.
cv::Point2f pointFromEntry(const LineEquation& line, cv::Point2f start, float distance, int side) {
    const float c2 = distance * distance;
    const float k2 = line.k * line.k + 1.0f;
    float dx, dy;
    if (line.kind == 2) {
        dy = std::sqrt(c2 / k2);
        // The clamp keeps rounding from handing a tiny negative number to the root, which would
        // give NaN.
        dx = std::sqrt(std::max(c2 - dy * dy, 0.0f));
    } else {
        dx = std::sqrt(c2 / k2);
        dy = std::sqrt(std::max(c2 - dx * dx, 0.0f));
    }
    return {side == 0 ? start.x + dx : start.x - dx, start.y + dy};
}

cv::Point stepFromEntry(const LineEquation& line, cv::Point2f start, float distance, int side,
                        bool round) {
    const cv::Point2f p = pointFromEntry(line, start, distance, side);
    if (round)
        return {roundToInt(p.x), roundToInt(p.y)};
    return {truncToInt(p.x), truncToInt(p.y)};
}

namespace {

// Both centre-line tests: the shaft must narrow from the entry edge to half
// height (the loose form allows 20 % widening but bounds the crossings).
bool centreLine(const LineEquation& line1, const LineEquation& line2, const cv::Mat& image,
                bool loose, float& midEntry, float& midHalf) {
    if (std::fabs(line1.k) < kMinSlope || std::fabs(line2.k) < kMinSlope)
        return false;
    // Two near-horizontal edges leaning opposite ways are not one shaft.
    if (!loose && line1.kind == 1 && line2.kind == 1 && line1.k * line2.k < 0.0f &&
        std::fabs(line1.k) < 1.0f && std::fabs(line2.k) < 1.0f)
        return false;
    RowCrossings c;
    if (!crossingsAtEntryAndHalf(line1, line2, image.rows * 0.5f, c))
        return false;
    // The gaps are compared as whole pixels, so equal gaps fail the strict test. An entry gap of
    // 50 with 55 at half height passes only the loose form, since 55 < 60.
    const int gapEntry = std::abs(roundToInt(c.x2Entry - c.x1Entry));
    const int gapHalf = std::abs(roundToInt(c.x2Half - c.x1Half));
    if (loose ? !(gapHalf < 1.2f * gapEntry) : !(gapHalf < gapEntry))
        return false;
    if (loose) {
        const float w = static_cast<float>(image.cols);
        // Crossings may lie up to two image widths outside either side: with 640 columns, from
        // -1280 to 1920.
        for (float x : {c.x1Entry, c.x2Entry, c.x1Half, c.x2Half})
            if (x > 3.0f * w || x < -2.0f * w)
                return false;
    }
    midEntry = (c.x1Entry + c.x2Entry) / 2.0f;
    midHalf = (c.x1Half + c.x2Half) / 2.0f;
    return true;
}

}  // namespace

bool centreLineByRows(const LineEquation& line1, const LineEquation& line2, const cv::Mat& image,
                      float& midEntry, float& midHalf) {
    return centreLine(line1, line2, image, false, midEntry, midHalf);
}

bool centreLineByRowsLoose(const LineEquation& line1, const LineEquation& line2,
                           const cv::Mat& image, float& midEntry, float& midHalf) {
    return centreLine(line1, line2, image, true, midEntry, midHalf);
}

// Begins with the rows from 5 % to 95 % of the height and then moves only the start. `centre` may
// also be a guide edge, as the edge-guided search passes one.
void stripRowRange(const LineEquation& line1, const LineEquation& line2, const LineEquation& centre,
                   int side, const cv::Mat& image, int margin, int& startRow, int& endRow) {
    const float w = static_cast<float>(image.cols);
    const float h = static_cast<float>(image.rows);
    startRow = truncToInt(0.05 * h);
    endRow = truncToInt(0.95 * h);
    float x1Entry = 0.0f, x2Entry = 0.0f;
    // The results need no test here: both callers have already passed a centre-line test, which
    // fails without these crossings.
    crossRow(line1, 0.0f, x1Entry);
    crossRow(line2, 0.0f, x2Entry);

    // A shaft entering through the side border: start the strip where both
    // edges are inside, and for a flat shaft no further in than 0.1 W.
    const bool centreUsable = centre.kind == 1 && std::fabs(centre.k) > kMinSlope;
    const bool throughSide = side == 0 ? x1Entry - margin < 0.0f : x2Entry + margin > w - 1.0f;
    if (!throughSide)
        return;
    const float col = side == 0 ? static_cast<float>(margin) : w - 1.0f - margin;
    float y1 = 0.0f, y2 = 0.0f;
    if (crossColumn(line1, col, y1) && crossColumn(line2, col, y2)) {
        // The larger row is the one where the second edge has come inside as well; one row is
        // added so that the start lies past the crossing.
        const float larger = std::max(y1, y2);
        if (larger > startRow)
            startRow = truncToInt(larger + 1.0f);
    }
    if (startRow < 1 || !centreUsable)
        return;
    // On a flat shaft both edges may be inside only far along it, which would cut off much of its
    // length. With w = 640, side 0, k = 0.5, b = 10 and startRow 120, x is 220, beyond 192; the
    // row for x = 64 is 43, so the strip starts there.
    const float xAtStart = (startRow - centre.b) / centre.k;
    const float near = side == 0 ? 0.1f * w : 0.9f * w;
    const bool tooFar = side == 0 ? xAtStart > 0.3f * w : 0.7f * w > xAtStart;
    if (!tooFar)
        return;
    const int pulled = truncToInt(near * centre.k + centre.b + 1.0f);
    const float xPulled = (pulled - centre.b) / centre.k;
    // A whole row can be many columns on a flat centre line (50 at k = 0.02), so the pulled row is
    // checked again and dropped if it lands too near the border.
    if (side == 0 ? xPulled > 0.05f * w : 0.95f * w > xPulled)
        startRow = pulled;
}

bool buildProfileStrip(const LineEquation& line1, const LineEquation& line2, int side,
                       const cv::Mat& image, StripQuad& quad, int& startRow, int& endRow,
                       float& startX, LineEquation& centre) {
    float midEntry = 0.0f, midHalf = 0.0f;
    if (!centreLineByRows(line1, line2, image, midEntry, midHalf))
        return false;
    const float half = image.rows * 0.5f;
    // The two points lie on different rows, so the centre line is never level and its x can be
    // computed at each row.
    centre = lineThroughPoints(midEntry, 0.0f, midHalf, half);
    stripRowRange(line1, line2, centre, side, image, 0, startRow, endRow);
    if (startRow > 0.9f * image.rows)
        return false;

    if (!crossSection(centre, static_cast<float>(startRow), line1, line2, quad.q0, quad.q1, startX))
        return false;

    // Ends the strip a row before the first edge leaves through the opposite border. If that comes
    // before the start row, the test further down refuses the strip.
    const float farCol = side == 0 ? image.cols - 1.0f : 0.0f;
    float y1 = 0.0f, y2 = 0.0f;
    if (crossColumn(line1, farCol, y1) && crossColumn(line2, farCol, y2)) {
        const float smaller = std::min(y1, y2);
        if (endRow > smaller)
            endRow = truncToInt(smaller - 1.0f);
    }
    float mx = 0.0f, my = 0.0f;
    // Edges that meet within the strip cost it its far fifth: rows 24 to 456 become 24 to 369.
    if (intersectLines(line1, line2, mx, my) == kLinesIntersect && my > startRow && my < endRow)
        endRow = startRow + truncToInt(0.8 * (endRow - startRow));
    if (endRow < startRow)
        return false;

    float endX = 0.0f;
    if (!crossSection(centre, static_cast<float>(endRow), line1, line2, quad.q2, quad.q3, endX))
        return false;
    // Edges that meet just beyond the far end leave it without width, and the
    // strip would be refused for it: end it where the shaft still has one,
    // as for edges that meet inside.
    if (quad.q2 == quad.q3) {
        endRow = startRow + truncToInt(0.8 * (endRow - startRow));
        return crossSection(centre, static_cast<float>(endRow), line1, line2, quad.q2, quad.q3,
                            endX);
    }
    return true;
}

cv::Point findTipByProfile(const LineEquation& line1, const LineEquation& line2, cv::Point& upPoint,
                           int bottomEntry, int side, const cv::Mat& gray) {
    StripQuad quad;
    int startRow = 0, endRow = 0;
    float startX = 0.0f;
    LineEquation centre;
    // A near-horizontal first edge would call for a strip cut by columns; such
    // flat shafts are not searched.
    if (!buildProfileStrip(line1, line2, side, gray, quad, startRow, endRow, startX, centre))
        return kNoTip;
    const cv::Point2f start(startX, static_cast<float>(startRow));

    const float nearSection = length(quad.q0, quad.q1);
    const float farSection = length(quad.q2, quad.q3);
    // The corners are tested before the flip, which is equivalent because it maps the image's rows
    // onto themselves. The near section must also be at least as long as the far one, as the
    // column heights below assume a taper.
    if (!inside(quad.q0, gray) || !inside(quad.q1, gray) || !inside(quad.q2, gray) ||
        !inside(quad.q3, gray) || quad.q0 == quad.q1 || quad.q2 == quad.q3 ||
        nearSection < kMinNearSection || nearSection < farSection)
        return kNoTip;

    // Only this copy is flipped; `quad` stays in entry-edge rows.
    StripQuad image = quad;
    if (bottomEntry == 1)
        for (cv::Point* p : {&image.q0, &image.q1, &image.q2, &image.q3})
            p->y = gray.rows - 1 - p->y;
    const cv::Mat strip = warpQuadToImage(gray, image.q0, image.q1, image.q2, image.q3);
    if (strip.empty())
        return kNoTip;
    const int w = strip.cols;
    const int h = strip.rows;

    cv::Mat edges;
    // The kernel is three columns wide and one row high, so it responds to brightness changes
    // along the shaft and not to its long edges.
    cv::morphologyEx(strip, edges, cv::MORPH_GRADIENT,
                     cv::getStructuringElement(cv::MORPH_RECT, cv::Size(3, 1)));
    cv::threshold(edges, edges, kEdgeStep, 255, cv::THRESH_BINARY);

    // Columns too thin to measure keep these values, which meet none of the stop conditions.
    std::vector<float> mean(w, -1.0f);
    std::vector<float> edge(w, 0.0f);
    for (int i = 0; i < w; ++i) {
        // The usable height falls linearly from h to the far section: with h = 60, farSection = 40
        // and w = 200, column 100 gets 50. Three rows are left out at either end, so rows 3 to 46
        // are read, which is the hi - 6 = 44 used as divisor.
        const int hi = truncToInt(h - i * (h - farSection) / w);
        if (hi <= 9)
            continue;
        float sum = 0.0f;
        int count = 0;
        for (int y = 3; y <= hi - 4 && y < h; ++y) {
            sum += strip.at<uchar>(y, i);
            if (edges.at<uchar>(y, i) == 255)
                ++count;
        }
        mean[i] = sum / (hi - 6);
        edge[i] = static_cast<float>(count) / (hi - 6);
    }

    // The first tenth is skipped, so the tip is never placed closer to the start than that.
    const int from = truncToInt(0.1 * w);
    int c = from;
    for (; c < w; ++c) {
        // Stops on dense edges alone, on two bright columns in a row, or on a greyish column with
        // some edges. One bright column with few edges, such as a narrow glint, does not end the
        // shaft.
        if (edge[c] > 0.6f || (mean[c] > kBright && c >= 1 && mean[c - 1] > kBright) ||
            (mean[c] > kGreyish && edge[c] > 0.2f))
            break;
    }
    // Written before the failure return, so the caller gets the strip's start even when no tip is
    // found.
    upPoint = {roundToInt(start.x), roundToInt(start.y)};
    if (c >= w)
        return kNoTip;
    // The three-column gradient marks the last dark column before the jaws
    // or the background already; the shaft ends one column on.
    const bool atEdge = edge[c] > 0.6f || (mean[c] > kGreyish && edge[c] > 0.2f);
    // A stop on brightness alone uses c unchanged, as it is already the second bright column. The
    // column serves as the distance along the centre line from the strip's start.
    return stepFromEntry(centre, start, static_cast<float>(atEdge ? c + 1 : c), side, false);
}

}  // namespace vc
