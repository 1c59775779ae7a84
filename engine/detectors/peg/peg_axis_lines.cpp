/*
 * Describes each peg by a line in the image, mostly as x = k y + b, and maps between model pegs
 * and image points. A scan of the rows under a peg's top yields run centres, which are filtered
 * and then fitted. Pegs without a usable scan borrow a slope from another peg, and a vote within a
 * side replaces slopes that disagree. Lines and tops are parallel arrays in peg order, and the
 * borrowing and voting steps change the lines in place.
 */
#include "detectors/peg/peg_axis_lines.h"

#include "detectors/peg/peg_board_match.h"
#include "vision/checked_int.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace vc {

namespace {

// Relative slope difference; an upright peg has k = 0 exactly, which would
// otherwise divide by zero.
float slopeDifference(float k, float reference) {
    // The measure is not symmetric, since the second slope sets the scale: 0.02 against a
    // reference of 0.05 gives 0.6, but 0.05 against 0.02 gives 1.5.
    return std::fabs(k - reference) / std::max(std::fabs(reference), 0.001f);
}

// Kind and slope stay, and only b is solved again. For kind 2 with k = 0.1 and a top at (300,
// 200), b becomes 300 - 20 = 280.
LineEquation throughTop(const LineEquation& model, cv::Point top) {
    LineEquation l = model;
    l.b = l.kind == 1 ? static_cast<float>(top.y) - l.k * static_cast<float>(top.x)
                      : static_cast<float>(top.x) - l.k * static_cast<float>(top.y);
    return l;
}

// Pixels outside the image count as unset, which lets the row scan run over the border without
// checks of its own.
bool set(const cv::Mat& image, int x, int y) {
    return x >= 0 && y >= 0 && x < image.cols && y < image.rows && image.at<uchar>(y, x) != 0;
}

// The run of peg pixels in one row of the scan window, searched from the side
// that faces the middle of the image. Either end may be missing (-1).
void findRowRun(const cv::Mat& image, int y, int px, int half, int& left, int& right) {
    // Only the first run met is reported, and it ends at the first gap. A run one pixel wide sets
    // just one end, so the caller cannot use that row.
    left = right = -1;
    if (px > image.cols / 2) {
        for (int x = px - half; x < px + half; ++x) {
            if (left < 0) {
                if (set(image, x, y))
                    left = x;
            } else if (set(image, x, y)) {
                right = x;
            } else {
                break;
            }
        }
    } else {
        for (int x = px + half; x >= px - half; --x) {
            if (right < 0) {
                if (set(image, x, y))
                    right = x;
            } else if (set(image, x, y)) {
                left = x;
            } else {
                break;
            }
        }
    }
}

}  // namespace

float lineXAtY(const LineEquation& line, float y) {
    return line.kind == 2 ? line.k * y + line.b : (y - line.b) / line.k;
}

void filterAxisPoints(std::vector<cv::Point>& points) {
    int valid = 0;
    for (const cv::Point& p : points)
        valid += p.x >= 0 ? 1 : 0;
    if (valid < 2)
        return;
    float mean = 0.0f;
    for (const cv::Point& p : points)
        if (p.x >= 0)
            mean += static_cast<float>(p.x) / static_cast<float>(valid);
    float squares = 0.0f;
    for (const cv::Point& p : points)
        if (p.x >= 0)
            squares += (static_cast<float>(p.x) - mean) * (static_cast<float>(p.x) - mean);
    // One square pixel is taken off the spread, and a scan scattering less than that skips the
    // outlier test. A mean square of 5 leaves 4, so points more than 12 px from the mean go.
    const float variance = squares / static_cast<float>(valid) - 1.0f;
    if (variance >= 0.0f) {
        const float limit = 6.0f * std::sqrt(variance);
        for (cv::Point& p : points)
            if (p.x >= 0 && std::fabs(static_cast<float>(p.x) - mean) > limit)
                p.x = -1;
    }

    auto offset = [&](size_t i) { return std::fabs(static_cast<float>(points[i].x) - mean); };
    int last = -1;
    for (size_t i = 1; i < points.size(); ++i) {
        if (points[i].x < 0)
            continue;
        // A rejected point does not become `last`, so the next one is compared with the last point
        // kept. With a mean of 100, a step from 101 to 110 drops the 110, while a step from 108 to
        // 101 drops the 108 and all before it.
        if (last < 0 || std::abs(points[i].x - points[static_cast<size_t>(last)].x) <= 5) {
            last = static_cast<int>(i);
        } else if (offset(static_cast<size_t>(last)) < offset(i)) {
            points[i].x = -1;
        } else {
            for (size_t j = 0; j <= static_cast<size_t>(last); ++j)
                points[j].x = -1;
            last = static_cast<int>(i);
        }
    }
}

bool fitPegAxis(const cv::Mat& image, int n, cv::Point top, LineEquation& line) {
    if (image.type() != CV_8UC1 || n < 2)
        return false;
    const float h = static_cast<float>(image.rows);
    // The scan reaches 7% of the image height to either side of the top's column: 76 px for 1080
    // rows.
    const int half = truncToInt(0.07 * image.rows + 0.5);
    std::vector<cv::Point> points;
    int empty = 0;
    for (int y = top.y; y <= top.y + n - 2; ++y) {
        int left, right;
        findRowRun(image, y, top.x, half, left, right);
        const int w = right - left;
        // For 1080 rows, w must lie between 11 and 75. A row that fails still adds an entry with x
        // = -1, so that the index in `points` stays equal to y - top.y.
        if (left >= 0 && right >= 0 && static_cast<float>(w) > 0.01f * h && w >= 1 &&
            static_cast<float>(w) < 0.07f * h)
            points.emplace_back(left + w / 2, y);
        else
            points.emplace_back(-1, y);
        if (left < 0 && right < 0)
            ++empty;
        // Two rows without the peg past the first fifth: the peg ends here
        // (or an object hides the rest of it).
        if (empty >= 2 && static_cast<float>(y - top.y - 1) > 0.2f * static_cast<float>(n)) {
            // This cuts the current row and the one before it: 40 rows below the top there are 41
            // entries, and 39 remain.
            points.resize(static_cast<size_t>(y - top.y - 1));
            break;
        }
        if (empty > 2)
            empty = 0;
    }
    filterAxisPoints(points);

    std::vector<cv::Point> kept;
    for (const cv::Point& p : points)
        if (p.x >= 0)
            kept.push_back(p);
    for (size_t i = kept.size(); i-- > 1;) {
        if (static_cast<float>(std::abs(kept[i].x - kept[i - 1].x)) > 0.3f * h) {
            kept.erase(kept.begin(), kept.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
    }
    const float most = 0.6f * static_cast<float>(n);
    // The points run downwards, so the cap keeps those nearest the top. Together with the minimum
    // of eight below, it means that n under 14 can never give a line: 13 rows allow only 7 points.
    if (static_cast<float>(kept.size()) > most)
        kept.resize(static_cast<size_t>(truncToInt(most)));
    if (kept.size() <= 7)
        return false;
    const LineEquation fit = fitLineToContour(kept, 2);
    // Written as a negated range so that a NaN slope is rejected as well. `line` is assigned only
    // after this test, so a failed fit leaves the caller's value alone.
    if (!(fit.k >= -1.1f && fit.k <= 1.1f) || !std::isfinite(fit.b))
        return false;
    line = fit;
    return true;
}

void fillMissingPegLines(PegLines& lines, const PegPoints& tops, bool mirrored) {
    const PegNeighbourTable& table = mirrored ? kPegNeighboursMirrored : kPegNeighboursDirect;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (hasLine(lines[i]))
            continue;
        // Lines filled earlier in this loop already count as present, so a borrowed slope can pass
        // on from peg to peg. A peg with no lined neighbour in its row stays without a line.
        for (int j : table[i]) {
            if (hasLine(lines[static_cast<size_t>(j)])) {
                lines[i] = throughTop(lines[static_cast<size_t>(j)], tops[i]);
                break;
            }
        }
    }
}

void harmonisePegLines(int side, PegLines& lines, const PegPoints& tops) {
    const size_t first = side == 1 ? 0 : kPegsPerSide;
    const size_t end = first + kPegsPerSide;
    int reference = -1, best = 0;
    for (size_t i = first; i < end; ++i) {
        if (!hasLine(lines[i]))
            continue;
        // A line also agrees with itself, so the four needed below are the reference and three
        // others. On a tie the lower peg number stays the reference.
        int agreement = 0;
        for (size_t j = first; j < end; ++j)
            if (hasLine(lines[j]) && lines[j].kind == lines[i].kind &&
                slopeDifference(lines[j].k, lines[i].k) < 0.7f)
                ++agreement;
        if (reference < 0 || agreement > best) {
            reference = static_cast<int>(i);
            best = agreement;
        }
    }
    if (reference < 0 || best < 4)
        return;
    const LineEquation r = lines[static_cast<size_t>(reference)];
    for (size_t j = first; j < end; ++j) {
        // The limit is wider than the one for the vote. Around a reference slope of 0.10, lines
        // between 0.03 and 0.17 vote for it, but only those outside about -0.03 to 0.23 are
        // replaced.
        if (!hasLine(lines[j]) || lines[j].kind != r.kind ||
            slopeDifference(lines[j].k, r.k) > 1.3f)
            lines[j] = throughTop(r, tops[j]);
    }
}

bool fitBaseHomography(const PegPoints& bases, cv::Matx33d& homography) {
    std::vector<std::pair<int, cv::Point>> pairs;
    // The peg number travels with each foot, so gaps in the list do not shift the pairing with the
    // model.
    for (size_t i = 0; i < bases.size(); ++i)
        if (bases[i].x >= 0)
            pairs.emplace_back(static_cast<int>(i), bases[i]);
    return fitPegHomography(pairs, homography);
}

cv::Point projectModelPoint(const cv::Matx33d& homography, cv::Point2f model) {
    const cv::Vec3d p = homography * cv::Vec3d(model.x, model.y, 1.0);
    // An all-zero homography, as before the first detection, also ends here because its third
    // coordinate is 0.
    if (p[2] == 0.0 || !std::isfinite(p[0] / p[2]) || !std::isfinite(p[1] / p[2]))
        return {-1, -1};
    return {roundToInt(p[0] / p[2]), roundToInt(p[1] / p[2])};
}

}  // namespace vc
