/*
 * Decides whether one search region beside the target holds a thin dark piece that points at the
 * target. isThreadCutInRegion works on a framed copy of the region and runs findThreadPiece on it;
 * confirmThreadPiece then blackens what lies around the piece and, except for the left strip,
 * searches again. Contours are in region coordinates, and the region's origin shifts them into the
 * frame where they meet the target's central part.
 */
#include "detectors/loop/thread_cut.h"

#include "vision/band_warps.h"
#include "vision/checked_int.h"
#include "vision/contours.h"
#include "vision/geometry.h"
#include "vision/profile_sampling.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>

namespace vc {

namespace {

bool isSideStrip(int k) { return k == kLeftStrip || k == kRightStrip; }

// Rectangle from two corners, both included, cut to the image.
void fillBlack(cv::Mat& image, int x1, int y1, int x2, int y2) {
    // The rectangle built from two points leaves out its second corner, hence the + 1: columns 0
    // to 9 need a width of 10.
    const cv::Rect r =
        clipRect(cv::Rect(cv::Point(x1, y1), cv::Point(x2 + 1, y2 + 1)), image.size());
    if (!r.empty())
        image(r).setTo(0);
}

// The piece lies at the region's edge that faces the target.
bool touchesTargetSide(int k, const cv::Rect& b, const cv::Mat& s) {
    switch (k) {
    case kLeftStrip: return b.x + b.width >= s.cols - truncToInt(0.1 * s.cols);
    case kRightStrip: return b.x <= truncToInt(0.1 * s.cols);
    default: return b.y <= truncToInt(0.1 * s.rows);
    }
}

}  // namespace

cv::Rect centralTargetPart(const cv::Rect& t) {
    // A target of 100 x 50 gives dx = 35 and dy = 10, which leaves a central part of 30 x 30.
    const int dx = truncToInt(0.35 * t.width);
    const int dy = truncToInt(0.2 * t.height);
    return cv::Rect(t.x + dx, t.y + dy, t.width - 2 * dx, t.height - 2 * dy);
}

bool isThreadCutInRegion(const cv::Mat& dark, const cv::Rect& region, int k,
                         const cv::Rect& targetBox) {
    // The regions follow the target and can reach past the frame.
    const cv::Rect r = clipRect(region, dark.size());
    // The black frame takes one pixel on each side, so anything smaller than 3 x 3 would have no
    // pixel left to search.
    if (r.width < 3 || r.height < 3)
        return false;
    // The frame and the confirming pass paint into the image; without the clone they would change
    // the caller's dark image.
    cv::Mat s = dark(r).clone();
    cv::rectangle(s, cv::Rect(0, 0, s.cols, s.rows), cv::Scalar(0), 1);
    const cv::Rect central = centralTargetPart(targetBox);
    const ThreadPieceSearch first = findThreadPiece(s, k, r.tl(), central);
    if (!first.accepted)
        return false;
    return confirmThreadPiece(k, first.piece, s, r.tl(), central);
}

ThreadPieceSearch findThreadPiece(const cv::Mat& s, int k, cv::Point origin,
                                  const cv::Rect& central) {
    ThreadPieceSearch result;
    // Lengths are measured against the region's shorter side: a strip of 60 x 200 gives minLen 12
    // and halfLen 30.
    const int m = std::min(s.cols, s.rows);
    const int minLen = truncToInt(0.2 * m);
    const int halfLen = truncToInt(0.5 * m);
    const int ym = truncToInt(0.1 * s.rows);
    int counted = 0;
    for (const auto& contour : findOuterContours(s)) {
        const cv::Rect b = cv::boundingRect(contour);
        if (std::max(b.width, b.height) < minLen)
            continue;
        const cv::RotatedRect box = cv::minAreaRect(contour);
        const float shortSide = std::min(box.size.width, box.size.height);
        const float longSide = std::max(box.size.width, box.size.height);
        const int thick = truncToInt(shortSide);
        const int length = truncToInt(longSide);
        // A wide blob across a side strip (an instrument, the target's edge)
        // hides whatever lies there.
        if (isSideStrip(k) && thick >= 10 && b.width > s.cols - 5 && b.y > ym &&
            b.y + b.width < s.rows - ym)
            return ThreadPieceSearch();
        // The first test also keeps the division from a zero length. A box of 4 x 30 (0.13) passes
        // as thin, one of 5 x 30 (0.17) does not.
        if (!(longSide > 0.f) || shortSide / longSide > 0.15f)
            continue;
        // Thin contours count here even if they fail the tests below, so a second one clears
        // `single` without undoing `accepted`.
        ++counted;
        if (!result.accepted && pieceAimsAtTarget(box, origin, central) &&
            isPieceBandThin(box, s, 0.3f) && touchesTargetSide(k, b, s) && thick <= 5 &&
            length >= halfLen) {
            result.accepted = true;
            result.piece = b;
        }
    }
    result.single = counted == 1 && result.accepted;
    return result;
}

bool confirmThreadPiece(int k, const cv::Rect& piece, cv::Mat& s, cv::Point origin,
                        const cv::Rect& central) {
    if (k == kLeftStrip)
        return true;
    if (k == kRightStrip) {
        // Column piece.x goes black too: a piece at x = 4 with width 10 keeps columns 5 to 13.
        fillBlack(s, 0, 0, piece.x, s.rows - 1);
        fillBlack(s, piece.x + piece.width, 0, s.cols - 1, s.rows - 1);
    } else {
        fillBlack(s, 0, 0, s.cols - 1, piece.y);
        fillBlack(s, 0, piece.y + piece.height, s.cols - 1, s.rows - 1);
    }
    // The image keeps its size, so the length limits are those of the first pass.
    return findThreadPiece(s, k, origin, central).single;
}

bool pieceAimsAtTarget(const cv::RotatedRect& box, cv::Point origin, const cv::Rect& central) {
    const std::array<cv::Point, 4> c = rotatedRectCorners(box);
    // The axis runs through the midpoints of two opposite sides, moved by `origin` because
    // `central` is in frame coordinates.
    const cv::Point p((c[0].x + c[1].x) / 2 + origin.x, (c[0].y + c[1].y) / 2 + origin.y);
    const cv::Point q((c[2].x + c[3].x) / 2 + origin.x, (c[2].y + c[3].y) / 2 + origin.y);
    const LineEquation axis = lineThroughPoints(static_cast<float>(p.x), static_cast<float>(p.y),
                                                static_cast<float>(q.x), static_cast<float>(q.y));
    return lineIntersectsRect(axis, central);
}

bool isPieceBandThin(const cv::RotatedRect& box, const cv::Mat& image, float limit) {
    const cv::Mat band = warpBandAroundBox(image, box);
    const int inner = band.cols - 2;
    if (band.empty() || inner < 1)
        return true;
    const int bottom = band.rows - 1;
    const std::vector<int> counts = sampleQuadProfile(band, kProfileCount, {1, bottom}, {1, 1},
                                                      {band.cols - 1, bottom}, {band.cols - 1, 1});
    // The first and last columns are left out. With 38 inner columns and a limit of 0.3, up to 11
    // may be thick (11 / 38 = 0.29).
    int thick = 0;
    for (int i = 0; i < inner && i < static_cast<int>(counts.size()); ++i)
        if (counts[i] > 6)
            ++thick;
    return static_cast<float>(thick) / static_cast<float>(inner) < limit;
}

}  // namespace vc
