/*
 * Searches the frames for dark strokes that cross the slit and turns repeated finds into knots.
 * After calibration, trackKnots picks a region around the slit, searches it at falling thresholds,
 * lets the cancellation tests overrule a find, and then counts. The search works on line segments
 * in region coordinates and writes crossingSegment; the cancellation tests read it together with
 * the same region, so they have to come after the search. The stitch history links the frames, and
 * once three knots are counted the remaining movement is measured instead.
 */
#include "detectors/suture/detect_intracorporeal_suture.h"

#include "detectors/suture/stitch_test.h"
#include "detectors/suture/thread_segments.h"
#include "vision/band_warps.h"
#include "vision/checked_int.h"
#include "vision/colour_classes.h"
#include "vision/frame_context.h"
#include "vision/image_filters.h"
#include "vision/profile_sampling.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

namespace vc {

namespace {

float distance(float ax, float ay, float bx, float by) {
    return std::sqrt((ax - bx) * (ax - bx) + (ay - by) * (ay - by));
}

// Kind 1 lines have a slope k; 0.4 is about 22 degrees off level.
bool flat(const LineSegment& s) { return s.line.kind == 1 && std::fabs(s.line.k) < 0.4f; }

bool bothEndsWithin(const LineSegment& s, float lo, float hi) {
    return s.y1 >= lo && s.y1 <= hi && s.y2 >= lo && s.y2 <= hi;
}

bool roundedInBox(float x, float y, const cv::Rect& box) {
    const int px = roundToInt(x), py = roundToInt(y);
    return px >= box.x && px <= box.x + box.width - 1 && py >= box.y &&
           py <= box.y + box.height - 1;
}

// The test line of the crossing tests: a column through the slit box, set
// off from its left side by half the box's height.
LineEquation testColumn(const cv::Rect& box) { return {2, 0.f, box.x + 0.5f * box.height + 0.5f}; }

cv::Point2f relative(cv::Point p, const cv::Rect& r) {
    return {static_cast<float>(p.x - r.x), static_cast<float>(p.y - r.y)};
}

}  // namespace

DetectIntracorporealSuture::DetectIntracorporealSuture(FrameContext* context)
    : DetectCorporealSuture(context) {}

DetectIntracorporealSuture::~DetectIntracorporealSuture() = default;

void DetectIntracorporealSuture::processFrame() {
    if (frameContext->gray.empty() || frameContext->frame.empty())
        return;
    if (!calibrated) {
        calibrate();
        return;
    }
    trackKnots();
}

void DetectIntracorporealSuture::calibrate() {
    const cv::Mat& red = frameContext->redMask;
    if (red.empty() || red.size() != frameContext->gray.size())
        return;
    if (padCalibrationStep(red)) {
        completeCalibration();
        referencePadBox = padBoxes[0];
    }
}

cv::Rect DetectIntracorporealSuture::needleRegion() const {
    const cv::Rect& p0 = padBoxes[0];
    const cv::Rect& s = slitRect;
    const cv::Rect& t = stripRect;
    // For a slit 40 high the region starts 60 columns left of slitColumn and is 120 wide. If that
    // start lies left of the strip, the region takes the strip's whole width instead.
    const int h15 = truncToInt(s.height * 1.5);
    cv::Rect r;
    r.x = p0.x + slitColumn - h15;
    r.width = 2 * h15;
    if (r.x < t.x) {
        r.x = t.x;
        r.width = t.width;
    }
    if (r.x + r.width > t.x + t.width)
        r.width = t.x + t.width - r.x;
    // With a slit 40 high the region runs from 2 rows above the slit to 2 rows short of its lower
    // edge: the tenth added at the top is added to the height too, so the lower end stays put.
    r.y = p0.y + s.y + 2 - truncToInt(s.height * 0.1);
    r.height = s.height - 4 + truncToInt(0.1 * s.height);
    return r;
}

bool DetectIntracorporealSuture::needleRegionUsable(const cv::Rect& r) const {
    const int h = frameHeight();
    // In a frame 480 high the region must be at least 49 wide and 6 high.
    return r.x > 0 && r.y > 0 && r.width > truncToInt(h * 0.1 + 0.5) &&
           r.height > truncToInt(h * 0.01 + 0.5);
}

void DetectIntracorporealSuture::trackKnots() {
    knotEvent = false;
    trackPadShift();
    checkStrip();

    const cv::Rect wanted = needleRegion();
    const bool usable = needleRegionUsable(wanted);
    // The region keeps its corner; only what lies past the frame is cut off.
    const cv::Rect r = clipRect(wanted, frameContext->gray.size());
    if (knotCount < kKnots && usable && !r.empty()) {
        // Moves the history on by one to free entry 0; copying backward keeps the overlapping
        // ranges from overwriting values not yet moved. Frames without a usable region do not move
        // it, so the history counts searched frames and not time.
        std::copy_backward(stitchHistory.begin(), stitchHistory.end() - 1, stitchHistory.end());
        stitchHistory[0] = !isToolTipInSlit() && searchStitch(r);
    }
    if (stitchHistory[0] && stitchCancelled(r))
        stitchHistory[0] = 0;
    countKnots();
    if (knotCount >= kKnots)
        measureMotion();
}

cv::Mat DetectIntracorporealSuture::prepareRegion(const cv::Rect& r, int redClass) const {
    cv::Mat sharp;
    sharpenImage(frameContext->frame(r), sharp);
    cv::Mat red(sharp.size(), CV_8UC1, cv::Scalar(0));
    makeColorMaskMat(redClass, sharp, red);
    cv::Mat image;
    cv::cvtColor(sharp, image, cv::COLOR_BGR2GRAY);
    // The saturating addition pushes red pixels to white, so they cannot pass for dark strokes at
    // the later threshold. The opening then removes bright specks smaller than its 3 by 3 kernel.
    cv::add(red, image, image);
    cv::erode(image, image, cv::Mat());
    cv::dilate(image, image, cv::Mat());
    return image;
}

bool DetectIntracorporealSuture::searchStitch(const cv::Rect& r) {
    const cv::Mat red = prepareRegion(r, 5);
    // Tries the highest threshold first, where the most pixels count as dark, and stops at the
    // first success.
    if (findStitch(red, 100, r) || findStitch(red, 90, r) || findStitch(red, 70, r))
        return true;
    // A darker red thread or light: the stricter red class.
    const cv::Mat target = prepareRegion(r, 4);
    return findStitch(target, 100, r) || findStitch(target, 90, r);
}

bool DetectIntracorporealSuture::stitchCancelled(const cv::Rect& r) const {
    const FrameContext& c = *frameContext;
    // In a frame 480 high this is 52.8 pixels. For a region 120 wide, fewer than 24 bright pixels
    // cancel the find as well.
    const float limitJitter = frameHeight() * 0.11f;
    return crossingMatchesTool(r) || crossingOffEdges(r) || toolsAgainstCrossing(r) == 2 ||
           c.leftTipJitter() > limitJitter || c.rightTipJitter() > limitJitter ||
           // Too little motion in the region: a still picture is no stitching.
           c.countBrightPixels(r.x, r.y, r.width, r.height) < truncToInt(0.2 * r.width + 0.5);
}

void DetectIntracorporealSuture::countKnots() {
    const int recent =
        std::accumulate(stitchHistory.begin(), stitchHistory.begin() + kRecentFrames, 0);
    const int all = std::accumulate(stitchHistory.begin(), stitchHistory.end(), 0);
    if (recent >= kStitchesForKnot && knotArmed && frameTime - lastKnotTime > kKnotSpacing) {
        ++knotCount;
        lastKnotTime = frameTime;
        knotEvent = true;
        knotArmed = false;
    }
    // Arming again takes a history of 40 empty entries, so a stitch that stays in view counts
    // once, even when 5 s have passed.
    if (!knotArmed && all == 0)
        knotArmed = true;
}

void DetectIntracorporealSuture::measureMotion() {
    const cv::Mat& grey = frameContext->gray;
    const cv::Mat& background = frameContext->background;
    if (background.size() != grey.size() || background.type() != grey.type())
        return;
    cv::Rect source, destination, pad;
    computeShiftedOverlap(grey.size(), source, destination, pad);
    // Both rectangles must lie wholly inside the image before they are used to cut it, and a
    // non-empty overlap keeps the ratio below from dividing by 0.
    if (clipRect(source, grey.size()) != source ||
        clipRect(destination, grey.size()) != destination || source.empty())
        return;
    cv::Mat d;
    cv::absdiff(grey(destination), background(source), d);
    const cv::Rect padInD = clipRect(pad, d.size());
    if (!padInD.empty())
        d(padInD).setTo(0);
    cv::threshold(d, d, 25, 255, cv::THRESH_BINARY);
    motionRatio = static_cast<float>(cv::countNonZero(d)) / static_cast<float>(d.total());
    if (motionHistory.size() >= static_cast<size_t>(kMotionValues))
        motionHistory.pop_front();
    motionHistory.push_back(motionRatio);
}

float DetectIntracorporealSuture::updatePlacement() {
    measurePlacement(placementMm, frameContext->gray, workRoi, padBoxes[0]);
    return placementMm;
}

bool DetectIntracorporealSuture::isMotionSteady() const {
    if (motionHistory.empty())
        return true;
    // At most 80 values are kept, so a single burst holds the result at false until it drops out:
    // 79 values of 0.002 and one of 0.02 have a mean of about 0.0022, and 0.02 lies 0.0178 away
    // from it.
    const float mean = std::accumulate(motionHistory.begin(), motionHistory.end(), 0.f) /
                       static_cast<float>(motionHistory.size());
    return std::none_of(motionHistory.begin(), motionHistory.end(),
                        [&](float v) { return std::fabs(v - mean) > 0.01f; });
}

bool DetectIntracorporealSuture::newestTip(const std::vector<cv::Point>& path, cv::Point& tip) {
    if (path.empty() || path.back().x < 0)
        return false;
    tip = path.back();
    return true;
}

bool DetectIntracorporealSuture::isToolTipInSlit() const {
    const cv::Rect& s = slitRect;
    const int x0 = s.x + padBoxes[0].x, y0 = s.y + padBoxes[0].y;
    // A tenth of the slit is left out on each side: of 20 columns, offsets 2 to 17 count as
    // inside.
    const int mx = truncToInt(s.width * 0.1), my = truncToInt(s.height * 0.1);
    auto inside = [&](const std::vector<cv::Point>& path) {
        cv::Point p;
        return newestTip(path, p) && x0 + mx <= p.x && p.x < x0 + s.width - mx && y0 + my <= p.y &&
               p.y < y0 + s.height - my;
    };
    return inside(frameContext->leftTipPath) || inside(frameContext->rightTipPath);
}

cv::Rect DetectIntracorporealSuture::slitBox(const cv::Rect& r) const {
    const int margin = truncToInt(0.1 * r.width);
    // The slit is stored relative to the pad, so the pad's corner is added and the region's corner
    // taken off.
    return {slitRect.x + padBoxes[0].x - r.x - margin, slitRect.y + padBoxes[0].y - r.y,
            slitRect.width + 2 * margin, slitRect.height};
}

bool DetectIntracorporealSuture::findStitch(const cv::Mat& image, int threshold,
                                            const cv::Rect& r) {
    cv::Mat mask;
    // Dark pixels become 255. The dilation closes small gaps within a stroke, and clearing the
    // border keeps strokes from touching the edge of the mask.
    cv::threshold(image, mask, threshold, 255, cv::THRESH_BINARY_INV);
    cv::dilate(mask, mask, cv::Mat());
    cv::rectangle(mask, cv::Rect(0, 0, mask.cols, mask.rows), cv::Scalar(0), 1);

    // Rows of the strip's and the slit's edges, region-relative; an empty
    // overlap counts as top 0.
    const cv::Rect strip = r & stripRect;
    const cv::Rect slit = r & cv::Rect(slitRect.x + padBoxes[0].x, slitRect.y + padBoxes[0].y,
                                       slitRect.width, slitRect.height);
    const float st = static_cast<float>(strip.y - r.y), sh = static_cast<float>(strip.height);
    const float lt = static_cast<float>(slit.y - r.y), lh = static_cast<float>(slit.height);
    // Nearly level lines along the strip's or the slit's own edges are not taken for thread. The
    // band at the strip's lower edge is the widest, reaching 35 rows down.
    auto onEdge = [&](const LineSegment& s) {
        return flat(s) && (bothEndsWithin(s, st - 10, st + 10) ||
                           bothEndsWithin(s, st + sh - 10, st + sh + 35) ||
                           bothEndsWithin(s, lt - 10, lt + 10) ||
                           bothEndsWithin(s, lt + lh - 10, lt + lh + 10));
    };
    // The second piece of a pair meets only this looser filter, so it may lie along an edge of the
    // slit.
    auto onStripEdge = [&](const LineSegment& s) {
        return flat(s) &&
               (bothEndsWithin(s, st - 5, st + 5) || bothEndsWithin(s, st + sh - 5, st + sh + 35));
    };

    const std::vector<LineSegment> segments =
        mergeCollinearSegments(splitMaskIntoSegments(mask, 10.0f), mask);
    const cv::Rect box = slitBox(r);
    const int n = static_cast<int>(segments.size());
    int pairs = 0, first = -1, second = -1;
    std::vector<int> longOnes;
    for (int i = 0; i < n; ++i) {
        const LineSegment& s = segments[i];
        if (onEdge(s))
            continue;
        if (s.length > mask.rows * 0.25f && isLongThreadSegment(mask, s))
            longOnes.push_back(i);
        if (segmentCrossesSlit(mask, s, box, r)) {
            // A piece already counted in the latest pair is not counted again: after the pair 0
            // and 3, piece 3 crossing by itself leaves pairs at 1.
            if (i != first && i != second) {
                ++pairs;
                first = i;
            }
            continue;
        }
        for (int j = i + 1; j < n; ++j) {
            if (onStripEdge(segments[j]))
                continue;
            if (pairCrossesSlit(mask, s, segments[j], box, r)) {
                ++pairs;
                first = i;
                second = j;
            }
        }
    }
    if (pairs != 1)
        return false;
    // A long thread elsewhere in the region that belongs to neither crossing
    // piece means a second stitch the search did not see whole.
    auto related = [&](int p, int q) {
        // second is still -1 when only a single piece crossed, so it must not be used as an index.
        return p >= 0 && (isSameLine(segments[p], segments[q]) ||
                          segmentsConnectOnLine(mask, segments[p], segments[q]));
    };
    for (int q : longOnes)
        if (q != first && q != second && !related(first, q) && !related(second, q))
            return false;
    return true;
}

bool DetectIntracorporealSuture::segmentCrossesSlit(const cv::Mat& mask, const LineSegment& s,
                                                    const cv::Rect& box, const cv::Rect& r) {
    // In a region 120 wide, pieces longer than 60 go straight to the crossing test, those up to 40
    // fail, and those in between need an instrument tip beside them.
    if (s.length <= truncToInt(0.5 * r.width + 0.5)) {
        if (s.length <= truncToInt(0.33 * r.width + 0.5))
            return false;
        // A medium piece counts only beside exactly one instrument tip at the slit.
        const cv::Rect& sl = slitRect;
        const cv::Rect e(sl.x + padBoxes[0].x - truncToInt(0.5 * sl.width),
                         sl.y + padBoxes[0].y - truncToInt(0.1 * sl.height),
                         sl.width + 2 * truncToInt(0.5 * sl.width),
                         sl.height + 2 * truncToInt(0.1 * sl.height));
        cv::Point left, right;
        const bool leftIn =
            newestTip(frameContext->leftTipPath, left) && pointInRect(e, left.x, left.y);
        const bool rightIn =
            newestTip(frameContext->rightTipPath, right) && pointInRect(e, right.x, right.y);
        if (leftIn == rightIn)
            return false;
        const cv::Point2f tip = relative(leftIn ? left : right, r);
        if (!(pointLineDistance(s.line, tip.x, tip.y) < 12.0f))
            return false;
        const float ti = static_cast<float>(truncToInt(tip.x)),
                    tj = static_cast<float>(truncToInt(tip.y));
        const float d1 = distance(static_cast<float>(truncToInt(s.x1)),
                                  static_cast<float>(truncToInt(s.y1)), ti, tj);
        const float d2 = distance(static_cast<float>(truncToInt(s.x2)),
                                  static_cast<float>(truncToInt(s.y2)), ti, tj);
        const float farY = d1 > d2 ? s.y1 : s.y2;
        // The end away from the tip has to reach the region's top 5 rows, or come within 5 rows of
        // the widened box's lower edge or pass it; a piece that ends in between is refused.
        if (!(farY < 5.0f || farY > e.y + e.height - r.y - 5))
            return false;
    }
    float px = 0.f, py = 0.f;
    // This tests the endless line and not the piece itself: for a box at x 48 and 40 high the
    // column stands at 68.5. The band tests that follow check that dark pixels really run along
    // the piece.
    if (intersectLines(s.line, testColumn(box), px, py) != kLinesIntersect ||
        !roundedInBox(px, py, box))
        return false;
    const cv::Mat band = warpThinBandAroundSegment(mask, s);
    if (!isBandMostlyEmpty(band, 6) || !(centreLineCoverage(band) > 0.75f))
        return false;
    crossingSegment = s;
    return true;
}

bool DetectIntracorporealSuture::pairCrossesSlit(const cv::Mat& mask, const LineSegment& s1,
                                                 const LineSegment& s2, const cv::Rect& box,
                                                 const cv::Rect& r) {
    LineSegment a = s1, b = s2;
    orderSegmentPair(a, b);
    const float rw = static_cast<float>(r.width);

    // Two flat pieces on one row, one each side of the slit.
    if (a.line.kind == 1 && b.line.kind == 1 && std::fabs(a.line.k) < 0.03f &&
        std::fabs(b.line.k) < 0.03f && std::fabs(b.line.b - a.line.b) <= 8.0f) {
        const float g = distance(a.x1, a.y1, b.x1, b.y1);
        if (g < 0.2f * rw && a.length + b.length >= 0.5f * rw) {
            float px = 0.f, py = 0.f;
            if (intersectLines(lineThroughPoints(a.x1, a.y1, b.x1, b.y1), testColumn(box), px,
                               py) == kLinesIntersect &&
                roundedInBox(px, py, box))
                return true;
        }
    }

    const float angle = angleBetweenSegments(a, b);
    LineSegment joined;
    // Pieces that join into one line must pass the same tests as a single piece, which also stores
    // the joined segment.
    if (joinCollinearPair(a, b, joined) && segmentCrossesSlit(mask, joined, box, r))
        return true;

    // Two arms meeting at an obtuse angle near the slit: the thread bent
    // where it passes through.
    float px = 0.f, py = 0.f;
    if (intersectLines(a.line, b.line, px, py) != kLinesIntersect)
        return false;
    // Two points are needed. One is for an angle above 2.7 rad, about 155 degrees. The other is
    // for lines that meet in the box with a reach over 0.4 of the region width, or for arms that
    // together exceed 0.6 of it and pass the box test. For a width of 120 these limits are 48 and
    // 72 pixels.
    int c = angle > 2.7f ? 1 : 0;
    if (roundedInBox(px, py, box) &&
        distance(a.x1, a.y1, px, py) + distance(b.x2, b.y2, px, py) > 0.4f * rw)
        ++c;
    if (c == 1 && a.length + b.length > 0.6f * rw && angle > 2.7f && pairArmCrossesBox(a, b, box))
        c = 2;
    if (c != 2)
        return false;

    // e1 is the first end of the piece that starts further left, e2 the second end of the other
    // piece. The pair is refused when e1 lies both right of the box's first fifth and below its
    // top fifth, or when e2 lies both above and left of the box by a fifth of its size.
    const cv::Point2f e1 = b.x1 > a.x1 ? cv::Point2f(a.x1, a.y1) : cv::Point2f(b.x1, b.y1);
    const cv::Point2f e2 = b.x1 > a.x1 ? cv::Point2f(b.x2, b.y2) : cv::Point2f(a.x2, a.y2);
    if (e1.x >= box.x + truncToInt(0.2 * box.width) && e1.y >= box.y + truncToInt(0.2 * box.height))
        return false;
    if (e2.y <= box.y - truncToInt(0.2 * box.height) && e2.x <= box.x - truncToInt(0.2 * box.width))
        return false;
    if (!pairArmsAreThreads(mask, a, b))
        return false;

    // With the left piece first, the gap runs from the end of one to the start of the other; it
    // may be up to 39.6 pixels in a region 120 wide. The stored crossing spans both pieces and the
    // gap.
    if (a.x1 > b.x1)
        std::swap(a, b);
    if (distance(a.x2, a.y2, b.x1, b.y1) > 0.33f * rw)
        return false;
    crossingSegment = makeSegment(a.x1, a.y1, b.x2, b.y2);
    return true;
}

bool DetectIntracorporealSuture::crossingMatchesTool(const cv::Rect& r) const {
    const FrameContext& c = *frameContext;
    if (c.leftToolFound == c.rightToolFound)
        return false;
    const cv::Point2f tip = relative(c.leftToolFound ? c.leftTip : c.rightTip, r);
    const cv::Point2f up = relative(c.leftToolFound ? c.leftUpPoint : c.rightUpPoint, r);
    const LineEquation shaft = lineThroughPoints(tip.x, tip.y, up.x, up.y);
    const LineEquation& crossing = crossingSegment.line;
    // Slope and intercept can be compared only between lines of the same kind. When both are
    // close, the tool's own shaft has been taken for thread.
    return shaft.kind == crossing.kind && std::fabs(shaft.k - crossing.k) < 0.1f &&
           std::fabs(shaft.b - crossing.b) < 27.0f;
}

bool DetectIntracorporealSuture::crossingOffEdges(const cv::Rect& r) const {
    const cv::Mat& edges = frameContext->edgeMaskCopy;
    if (edges.empty())
        return false;
    // The edge mask is in frame coordinates, so the region's corner is added back.
    const cv::Point2f a(crossingSegment.x1 + r.x, crossingSegment.y1 + r.y);
    const cv::Point2f b(crossingSegment.x2 + r.x, crossingSegment.y2 + r.y);
    cv::Mat band = warpBandAroundSegment(edges, a, b);
    const int n = band.cols - 2;
    if (band.empty() || n <= 0)
        return false;
    // Inverted, so that high counts stand for places without edges. When more than 0.7 of the
    // band's length has them, hardly any edge runs along the crossing and the find is cancelled.
    cv::bitwise_not(band, band);
    const int bottom = band.rows - 1;
    const std::vector<int> counts = sampleQuadProfile(band, kProfileCount, {1, bottom}, {1, 1},
                                                      {band.cols - 1, bottom}, {band.cols - 1, 1});
    const int filled = static_cast<int>(
        std::count_if(counts.begin(), counts.begin() + std::min<size_t>(n, counts.size()),
                      [](int v) { return v > 9; }));
    return static_cast<float>(filled) / static_cast<float>(n) > 0.7f;
}

int DetectIntracorporealSuture::toolsAgainstCrossing(const cv::Rect& r) const {
    const FrameContext& c = *frameContext;
    if (!c.leftToolFound && !c.rightToolFound)
        return 0;
    const float d0 = frameHeight() * 0.08f;
    const cv::Point2f left = relative(c.leftTip, r), right = relative(c.rightTip, r);
    if ((c.leftToolFound && pointLineDistance(crossingSegment.line, left.x, left.y) > d0) ||
        (c.rightToolFound && pointLineDistance(crossingSegment.line, right.x, right.y) > d0))
        return 2;
    if (c.leftToolFound && c.rightToolFound) {
        const LineSegment between = makeSegment(left.x, left.y, right.x, right.y);
        // An angle over 0.5 rad, about 29 degrees, between the crossing and the line joining the
        // tips speaks against the stitch; stitchCancelled acts only on a result of 2.
        return angleBetweenSegments(crossingSegment, between) > 0.5f ? 2 : 1;
    }
    return 1;
}

}  // namespace vc
