#include "detectors/suture/pad_layout.h"

#include "vision/checked_int.h"
#include "vision/image_filters.h"
#include "vision/profile_sampling.h"
#include "vision/run_length_filters.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <vector>

namespace vc {

namespace {

constexpr int kMaxBoundaryPoints = 800;

bool usableLine(const LineEquation& l) {
    return (l.kind == 1 || l.kind == 2) && std::isfinite(l.k) && std::isfinite(l.b);
}

// The pad's part of the mask; what lies outside the frame stays black.
cv::Mat padImage(const cv::Mat& mask, const cv::Rect& pad) {
    cv::Mat out(std::max(pad.height, 0), std::max(pad.width, 0), CV_8UC1, cv::Scalar(0));
    const cv::Rect inside = clipRect(pad, mask.size());
    if (!inside.empty())
        mask(inside).copyTo(out(inside - pad.tl()));
    return out;
}

// After this the area outside the pad's side edges and every short gap is
// white: what stays black are the strip, the slit and larger non-red areas.
void cleanPadImage(cv::Mat& pad) {
    LineEquation left, right;
    fitPadEdgeLines(pad, left, right);
    drawPadEdgeLines(pad, left, right);
    fillRowEndsWhite(pad);
    fillShortRowGaps(pad);
    replaceShortColumnRuns(pad, 6, 0, 255);
}

// One pass of the band scans: a count above `enter` arms it, the next count
// below `open` opens the band there, and with the band open a count above
// `close` closes it. Returns the state left (the band's start, or 0 or -1);
// `length` is the band's length, 0 while it never closed.
int scanBand(const std::vector<int>& counts, int from, int to, float enter, float open, float close,
             int& length) {
    int state = 0;
    length = 0;
    for (int i = std::max(from, 0); i < std::min(to, static_cast<int>(counts.size())); ++i) {
        const float v = static_cast<float>(counts[i]);
        if (state == 0 && v > enter)
            state = -1;
        if (state == -1 && v < open)
            state = i;
        if (state > 0 && v > close) {
            length = i - state;
            break;
        }
    }
    return state;
}

// Mean of d[from..to], both included, over the entries that exist; -1 when
// none does.
float windowMean(const std::vector<float>& d, int from, int to, float divisor) {
    from = std::max(from, 0);
    to = std::min(to, static_cast<int>(d.size()) - 1);
    if (to < from)
        return -1.f;
    float sum = 0.f;
    for (int i = from; i <= to; ++i)
        sum += d[i];
    return sum / std::min(divisor, static_cast<float>(to - from + 1));
}

struct SlitRows {
    int top = 0;
    int height = 0;
};

// The slit's rows from the row-count profile: the first threshold triple that
// finds a stretch of rows with a gap between fully red rows.
SlitRows slitRowsFromProfile(const std::vector<int>& rows, int w, int h) {
    static const float kTriples[4][3] = {
        {0.99f, 0.97f, 0.97f}, {0.96f, 0.90f, 0.90f}, {0.80f, 0.80f, 0.90f}, {0.75f, 0.72f, 0.80f}};
    const int scan = truncToInt(h * 0.9);
    for (const auto& t : kTriples) {
        int start = 0, length = 0;
        if (findProfileSegment(rows, h, scan, t[0] * w, t[1] * w, t[2] * w, start, length))
            return {start, length};
    }
    return {};
}

// The slit's top edge, found scanning up from the strip's top row through the
// row-count differences: with two edges (the strip's and the slit's top) the
// top is the first calm row below the upper one.
SlitRows slitTopFromEdges(const std::vector<float>& d, int stripStart, SlitRows slit) {
    if (stripStart < 4)
        return slit;
    int edges = 0, edgeRow = 0;
    for (int i = stripStart; i >= 4 && edges < 2;) {
        if (windowMean(d, i + 1, i + 4, 4.f) >= 5.0f && windowMean(d, i - 3, i, 4.f) <= 5.0f) {
            ++edges;
            edgeRow = i;
            i -= 5;
        } else {
            i -= 1;
        }
    }
    if (edges == 0)
        return slit;
    int top = 1;
    if (edges == 2) {
        top = edgeRow;
        for (int j = edgeRow + 1; j <= stripStart - 4; ++j) {
            const float m = windowMean(d, j, j + 2, 3.f);
            if (m >= 0.f && m < 3.5f) {
                top = j;
                break;
            }
        }
    }
    return {top, slit.top + slit.height - top};
}

struct Span {
    int x = 0;
    int width = 0;
};

Span slitColumns(const std::vector<int>& cols, int w, int h) {
    const int lo = truncToInt(w * 0.03), hi = truncToInt(w * 0.97);
    Span s;
    s.x = scanBand(cols, lo, hi, 0.8f * h, 0.55f * h, 0.55f * h, s.width);
    if (s.width < 5) {
        // The slit's right edge did not show: look for it from the right.
        bool armed = false;
        for (int c = std::min(hi, w - 1); c >= s.x + 6; --c) {
            if (!armed && cols[c] > 0.8f * h)
                armed = true;
            if (armed && cols[c] < 0.55f * h) {
                if (c > 0 && c - s.x > 5)
                    s.width = c - s.x;
                break;
            }
        }
    }
    return s;
}

// The strip's columns relative to the pad; a strip narrower than half the
// pad is taken to span the pad between its margins.
Span stripColumns(const std::vector<int>& cols, int w, int h, int stripHeight) {
    const int lo = truncToInt(w * 0.03), hi = truncToInt(w * 0.97);
    int width = 0;
    const int s = scanBand(cols, lo, hi, 0.8f * h, 0.75f * h, 0.8f * h, width);
    // Without a strip height there is no ratio to test.
    if (stripHeight > 0 && static_cast<float>(width) / static_cast<float>(stripHeight) < 3.0f) {
        bool armed = false;
        for (int c = std::min(hi, w - 1); c >= lo; --c) {
            if (!armed && cols[c] > 0.8f * h)
                armed = true;
            if (armed && cols[c] < 0.7f * h) {
                width = c - s;
                break;
            }
        }
    }
    if (width < truncToInt(0.5 * w))
        return {truncToInt(0.03 * w), w - truncToInt(0.06 * w)};
    return {s, width};
}

// The slit's column with the fewest red pixels; ties keep the rightmost.
int slitColumnOf(const std::vector<int>& cols, const Span& slit) {
    const int last = static_cast<int>(cols.size()) - 1;
    if (last < 0)
        return 0;
    const int from = std::max(slit.x, 0);
    const int to = std::min(slit.x + slit.width - 1, last);
    if (to < from)
        return std::clamp(slit.x - 1, 0, last);
    int best = to;
    for (int c = to - 1; c >= from; --c)
        if (cols[c] < cols[best])
            best = c;
    return best;
}

// The first non-red pixel of the mask in each column just below the slit's
// top, pad-relative.
std::vector<cv::Point> slitBoundaryPoints(const cv::Mat& mask, const cv::Rect& pad,
                                          const Span& slit, const SlitRows& rows, int stripStart) {
    const int yStart = rows.top + truncToInt(0.1 * rows.height);
    int yEnd = rows.top + truncToInt(0.2 * rows.height);
    if (yEnd >= stripStart)
        yEnd = stripStart - 5;
    std::vector<cv::Point> points;
    const int from = slit.x - truncToInt(0.1 * slit.width);
    const int to = slit.x + truncToInt(0.8 * slit.width);
    for (int c = from; c < to && points.size() < kMaxBoundaryPoints; ++c) {
        const int x = pad.x + c;
        if (x < 0 || x >= mask.cols)
            continue;
        for (int r = yStart; r < yEnd; ++r) {
            const int y = pad.y + r;
            if (y < 0 || y >= mask.rows)
                continue;
            if (mask.at<unsigned char>(y, x) == 0) {
                points.emplace_back(c, r);
                break;
            }
        }
    }
    return points;
}

std::array<cv::Point, 2> fallbackTargetLine(const cv::Rect& pad, const Span& slit,
                                            const SlitRows& rows) {
    const int y = pad.y + rows.top + rows.height;
    return {cv::Point(pad.x + slit.x, y), cv::Point(pad.x + slit.x + slit.width, y)};
}

// Moves the target line from the slit's top along the perpendicular into the
// first clear dip of the grey depth profile (or its darkest row in the lower
// part of the search). False when the geometry gives no depth line.
bool placeTargetLine(const PadLayout& layout, const cv::Rect& pad, const Span& slit,
                     const SlitRows& rows, const cv::Mat& grey, std::array<cv::Point, 2>& line) {
    const LineEquation& s = layout.slitLine;
    const int x1 = pad.x + slit.x, x2 = pad.x + slit.x + slit.width;
    int y1 = truncToInt(s.k * slit.x + s.b) + pad.y + rows.top;
    int y2 = truncToInt(s.k * (slit.x + slit.width) + s.b) + pad.y + rows.top;

    const float mx = static_cast<float>(roundToInt((x1 + x2) * 0.5));
    const float my = static_cast<float>(roundToInt((y1 + y2) * 0.5));
    const LineEquation perp = perpendicularThroughPoint(s, mx, my);
    if (perp.kind != 2)
        return false;

    const float yLow = static_cast<float>(pad.y + rows.top + rows.height);
    const float xLow = perp.k * yLow + perp.b;
    const LineEquation depth{s.kind, s.k, yLow - s.k * xLow};
    const LineEquation r1{perp.kind, perp.k, x1 - perp.k * y1};
    const LineEquation r2{perp.kind, perp.k, x2 - perp.k * y2};
    float e1x = 0.f, e1y = 0.f, e2x = 0.f, e2y = 0.f;
    if (intersectLines(depth, r1, e1x, e1y) != kLinesIntersect ||
        intersectLines(depth, r2, e2x, e2y) != kLinesIntersect)
        return false;

    const std::vector<int> profile =
        sampleQuadProfile(grey, kProfileSum, {x1, y1}, {x2, y2}, {roundToInt(e1x), roundToInt(e1y)},
                          {roundToInt(e2x), roundToInt(e2y)});
    const double dx = truncToInt(e1x) - x1, dy = truncToInt(e1y) - y1;
    const double d = std::sqrt(dx * dx + dy * dy);
    const int n = std::min(truncToInt(0.7 * d), static_cast<int>(profile.size()));
    const bool stripBelow = layout.stripRect.y >= y1 && layout.stripRect.y >= y2;
    const int m2 = truncToInt((stripBelow ? 0.2 : 0.0) * d);
    int idx = findDeepestValley(profile, 0, n, 5);
    if (idx == -1) {
        // No dip: the darkest row of the lower part; none at all keeps the line.
        idx = 0;
        for (int i = std::max(m2, 0), best = -1; i < n; ++i)
            if (best < 0 || profile[i] <= profile[best])
                best = idx = i;
    }
    y1 += idx;
    y2 += idx;
    line = {cv::Point(x1, y1), cv::Point(x2, y2)};
    return true;
}

}  // namespace

cv::Point linePointAtRow(int width, int /*height*/, const LineEquation& line, int row) {
    const float r = static_cast<float>(row);
    const float fx = line.kind == 2 ? line.k * r + line.b : (r - line.b) / line.k;
    auto rowAt = [&](float x) {
        return truncToInt(line.kind == 2 ? (x - line.b) / line.k : line.k * x + line.b);
    };
    int x = truncToInt(fx);
    int y = row;
    if (x < 0) {
        x = 0;
        y = rowAt(0.f);
    } else if (x > width - 1) {
        x = width - 1;
        y = rowAt(static_cast<float>(x));
    }
    return {x, y};
}

bool fitPadEdgeLines(const cv::Mat& pad, LineEquation& left, LineEquation& right) {
    const int w = pad.cols, h = pad.rows;
    const int margin = truncToInt(h * 0.1 + 0.5);
    const int s = truncToInt(w * 0.25 + 0.5);
    std::vector<cv::Point> leftPoints, rightPoints;
    for (int y = margin; y < h - margin; ++y) {
        const unsigned char* p = pad.ptr<unsigned char>(y);
        for (int x = 0, run = 0; x < s && x < w; ++x) {
            run = p[x] == 255 ? run + 1 : 0;
            if (run == 5) {
                if (x - 4 > 0)
                    leftPoints.emplace_back(x - 4, y);
                break;
            }
        }
        for (int x = w - 1, run = 0; x >= w - s && x >= 0; --x) {
            run = p[x] == 255 ? run + 1 : 0;
            if (run == 5) {
                rightPoints.emplace_back(x + 4, y);
                break;
            }
        }
    }
    const LineEquation none{0, 0.f, 0.f};
    left = leftPoints.empty() ? none : fitLineToPoints(leftPoints);
    right = rightPoints.empty() ? none : fitLineToPoints(rightPoints);
    return true;
}

void drawPadEdgeLines(cv::Mat& pad, const LineEquation& left, const LineEquation& right) {
    const int r = truncToInt(pad.rows * 0.15 + 0.5);
    for (const LineEquation* line : {&left, &right}) {
        if (!usableLine(*line))
            continue;
        cv::line(pad, linePointAtRow(pad.cols, pad.rows, *line, r),
                 linePointAtRow(pad.cols, pad.rows, *line, pad.rows - r - 1), cv::Scalar(255), 3,
                 cv::LINE_8);
    }
}

PadLayout locatePadLayout(const cv::Mat& redMask, const cv::Rect& padBox, const cv::Mat& grey) {
    PadLayout out;
    const int w = padBox.width, h = padBox.height;
    if (w <= 0 || h <= 0 || redMask.type() != CV_8UC1)
        return out;

    cv::Mat pad = padImage(redMask, padBox);
    cleanPadImage(pad);
    std::vector<int> rows(h), cols(w);
    for (int y = 0; y < h; ++y)
        rows[y] = cv::countNonZero(pad.row(y));
    for (int x = 0; x < w; ++x)
        cols[x] = cv::countNonZero(pad.col(x));
    pad.release();

    const int stripScan = truncToInt(h * 0.9);
    int stripHeight = 0;
    int stripStart = scanBand(rows, 0, stripScan, 0.8f * w, 0.3f * w, 0.5f * w, stripHeight);
    if (stripHeight == 0)
        stripStart = scanBand(rows, 0, stripScan, 0.7f * w, 0.3f * w, 0.5f * w, stripHeight);

    std::vector<float> d(std::max(h - 1, 0), 0.f);
    for (int i = 0; i + 1 < h - 1; ++i)
        d[i] = static_cast<float>(std::abs(rows[i + 1] - rows[i]));
    const SlitRows slitRows = slitTopFromEdges(d, stripStart, slitRowsFromProfile(rows, w, h));

    const Span slit = slitColumns(cols, w, h);
    const Span strip = stripColumns(cols, w, h, stripHeight);
    out.stripRect = {padBox.x + strip.x, padBox.y + stripStart, strip.width, stripHeight};
    out.slitColumn = slitColumnOf(cols, slit);
    out.slitRect = {slit.x, slitRows.top, slit.width, slitRows.height};

    const std::vector<cv::Point> points =
        slitBoundaryPoints(redMask, padBox, slit, slitRows, stripStart);
    out.targetLine = fallbackTargetLine(padBox, slit, slitRows);
    if (points.empty())
        return out;
    const LineEquation fitted = fitLineToPoints(points);
    // Points in a single column fit no line at all.
    if (!usableLine(fitted))
        return out;
    if (fitted.kind != 1) {
        out.slitLine = fitted;
        return out;
    }
    // The line in rows counted from the bottom of the band the slit spans.
    const float wf = static_cast<float>(grey.cols);
    const float ymid = fitted.k * (0.5f * wf) + fitted.b;
    const int rise = truncToInt(wf * fitted.k);
    out.slitLine = flipLineVertically(fitted, truncToInt(ymid + std::abs(rise)));
    placeTargetLine(out, padBox, slit, slitRows, grey, out.targetLine);
    return out;
}

}  // namespace vc
