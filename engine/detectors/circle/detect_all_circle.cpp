/*
 * Follows a circle-cutting exercise frame by frame: it calibrates, checks that the circle's lines
 * are still in place, gathers evidence of cutting and then looks for the cut-out piece lying
 * elsewhere. processFrame drives this. Once calibrated, it makes two line images per frame;
 * isCircleGone votes on one, and trackCut feeds the other to updateCutActivity until enough
 * activity is counted, then turns to searchPiece. Derived detectors supply measureCut and, through
 * their own targetRect and calibrateStep, the circle, calibrationRects and calibrationEdges that
 * the later steps rely on.
 */
#include "detectors/circle/detect_all_circle.h"

#include "vision/frame_context.h"
#include "vision/geometry.h"
#include "vision/run_length_filters.h"
#include "vision/binary_template_match.h"
#include "scoring/tool_path_history.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

namespace vc {

namespace {

constexpr double kPi = 3.14159265358979323846;

cv::Rect clipped(const cv::Rect& r, const cv::Mat& image) {
    return r & cv::Rect(0, 0, image.cols, image.rows);
}

void fillClipped(cv::Mat& image, const cv::Rect& r) {
    const cv::Rect c = clipped(r, image);
    if (!c.empty())
        image(c).setTo(0);
}

// Rectangle given by two corners, both included.
void fillCorners(cv::Mat& image, int x1, int y1, int x2, int y2) {
    if (x2 < x1 || y2 < y1)
        return;
    fillClipped(image, cv::Rect(x1, y1, x2 - x1 + 1, y2 - y1 + 1));
}

cv::Rect grown(const cv::Rect& r, int dx, int dy) {
    return cv::Rect(r.x - dx, r.y - dy, r.width + 2 * dx, r.height + 2 * dy);
}

bool pathHasToolRecently(const std::vector<cv::Point>& path, size_t frames) {
    // A path shorter than the window is scanned whole. An entry counts as a sighting when both
    // coordinates are positive.
    const size_t from = path.size() > frames ? path.size() - frames : 0;
    for (size_t i = from; i < path.size(); ++i)
        if (path[i].x > 0 && path[i].y > 0)
            return true;
    return false;
}

int bridgedCount(const SectorArray& a) {
    int s = 0;
    int gap = 0;
    for (int32_t v : a) {
        if (v == 1) {
            // A gap is added only when a covered sector ends it, so 1,0,0,1 counts as 4, a gap of
            // 15 or more adds nothing, and zeros at the end of the array are left out.
            s += 1 + (gap < 15 ? gap : 0);
            gap = 0;
        } else {
            ++gap;
        }
    }
    return s;
}

}  // namespace

void sectorCoverage(const cv::Mat& binary, int cx, int cy, int w, int h, SectorArray& sectors) {
    const int x0 = std::max(0, cx - w / 2);
    const int x1 = std::min(binary.cols, cx + w / 2);
    const int y0 = std::max(0, cy - h / 2);
    const int y1 = std::min(binary.rows, cy + h / 2);
    for (int y = y0; y < y1; ++y) {
        const uchar* row = binary.ptr<uchar>(y);
        for (int x = x0; x < x1; ++x) {
            if (row[x] != 255)
                continue;
            const double dx = x - cx;
            const double dy = y - cy;
            double angle = 0.0;
            // The four cases split the plane so that the divisor is not zero in any of them.
            // Angles grow from the positive x axis towards positive y, which is clockwise on
            // screen. The centre pixel fits no case and keeps angle 0.
            if (dx > 0 && dy >= 0)
                angle = std::atan(dy / dx);
            else if (dx <= 0 && dy > 0)
                angle = std::atan(-dx / dy) + kPi / 2;
            else if (dx < 0 && dy <= 0)
                angle = std::atan(dy / dx) + kPi;
            else if (dx >= 0 && dy < 0)
                angle = std::atan(-dx / dy) + 3 * kPi / 2;
            // 180 sectors span the full turn: dx = dy = 10 gives 45 degrees, 22.5 and so sector
            // 22. The clamp keeps a rounded-up full turn inside the array.
            const int index = static_cast<int>(angle * 180.0 / (2 * kPi));
            sectors[static_cast<size_t>(std::clamp(index, 0, 179))] = 1;
        }
    }
}

float cutScoreHalfBridged(const SectorArray& a, const SectorArray& b) {
    // Each array weighs half: 180 bridged sectors in one and 90 in the other give 0.75.
    const float score = 0.5f * (bridgedCount(a) / 180.0f + bridgedCount(b) / 180.0f);
    return std::min(1.0f, score);
}

DetectAllCircle::DetectAllCircle(FrameContext* context) : DetectTask(context) {
    pieceHistory.fill(cv::Point(kUnsetIndex, kUnsetIndex));
}

DetectAllCircle::~DetectAllCircle() = default;

// An empty target covers no sectors, so isCircleGone would report it gone in each frame; a
// detector that gets through calibration needs its own override.
cv::Rect DetectAllCircle::targetRect() const { return cv::Rect(0, 0, 0, 0); }

// Nothing in this class advances calibrationCount. The override has to, or processFrame stays in
// its calibration branch.
void DetectAllCircle::calibrateStep() {}

void DetectAllCircle::calibrate() {
    if (calibrationCount >= kCalibrationFrames)
        calibrated = true;
}

cv::Rect DetectAllCircle::startZone(const cv::Rect& r) {
    // For a circle at y 100 with height 200, the zone starts 30 rows below it, at 330, and is 60
    // rows high, so startZoneFits needs a frame of at least 390 rows.
    const int top = r.y + r.height + static_cast<int>(0.15 * r.height);
    const int height = static_cast<int>(0.15 * r.height * 2.0);
    return cv::Rect(r.x, top, r.width, height);
}

bool DetectAllCircle::startZoneFits(const cv::Rect& r, int frameHeight) {
    const cv::Rect zone = startZone(r);
    return zone.y + zone.height <= frameHeight;
}

bool DetectAllCircle::isRoundContour(const std::vector<cv::Point>& contour, int frameWidth,
                                     cv::Rect* box) {
    const cv::Rect r = cv::boundingRect(contour);
    const float area = static_cast<float>(std::fabs(cv::contourArea(contour)));
    const float w = static_cast<float>(frameWidth);
    if (box != nullptr)
        *box = r;
    // The area must exceed 62.5% of the bounding box; a full disc fills about 78%. In a
    // 640-pixel-wide frame the width must lie between 64 and 256 and the centre less than 64
    // pixels from the middle column. The vertical position is not tested, and the box is handed
    // out even when the answer is false.
    return 1.6f * area > static_cast<float>(r.width) * r.height && 0.1f * w < r.width &&
           r.width < 0.4f * w && std::abs(r.x + r.width / 2 - frameWidth / 2) < 0.1f * w &&
           std::abs(r.width - r.height) < 0.3f * r.width;
}

int DetectAllCircle::frameWidth() const { return frameContext->gray.cols; }

int DetectAllCircle::frameHeight() const { return frameContext->gray.rows; }

std::vector<std::vector<cv::Point>> DetectAllCircle::findDarkContours(int threshold, int dilations,
                                                                      int erosions) const {
    cv::Mat binary;
    // Inverted, so pixels at or below the threshold become the 255 foreground. Dilating before
    // eroding closes small breaks in dark outlines.
    cv::threshold(frameContext->gray, binary, threshold, 255, cv::THRESH_BINARY_INV);
    for (int i = 0; i < dilations; ++i)
        cv::dilate(binary, binary, cv::Mat());
    for (int i = 0; i < erosions; ++i)
        cv::erode(binary, binary, cv::Mat());
    // The old contour scanner treated the outer pixel frame as background.
    cv::rectangle(binary, cv::Rect(0, 0, binary.cols, binary.rows), cv::Scalar(0), 1);
    std::vector<std::vector<cv::Point>> contours;
    cv::findContours(binary, contours, cv::RETR_LIST, cv::CHAIN_APPROX_NONE);
    return contours;
}

void DetectAllCircle::buildCalibrationEdges(int dilations) {
    cv::Mat gradient;
    cv::morphologyEx(frameContext->gray, gradient, cv::MORPH_GRADIENT,
                     cv::getStructuringElement(cv::MORPH_RECT, cv::Size(3, 3)));
    // Grey steps above 32 count as edges. Each dilation widens them by a pixel, so later
    // subtractions also absorb lines that have shifted slightly.
    cv::threshold(gradient, calibrationEdges, 32, 255, cv::THRESH_BINARY);
    for (int i = 0; i < dilations; ++i)
        cv::dilate(calibrationEdges, calibrationEdges, cv::Mat());
}

bool DetectAllCircle::detectionsSteady(
    const std::array<cv::Rect, kCalibrationFrames>& rects) const {
    return rectCentresSteady(std::vector<cv::Rect>(rects.begin(), rects.end()),
                             0.02f * frameWidth());
}

void DetectAllCircle::processFrame() {
    if (frameContext->gray.empty())
        return;
    if (calibrationCount < kCalibrationFrames)
        calibrateStep();
    // Runs once, in the frame that completes the count and before calibrate() lets tracking begin.
    // targetRect and calibrationEdges must be final by then, since the reference is not rebuilt.
    if (calibrationCount == kCalibrationFrames && referenceImage.empty())
        buildReferenceImage();
    if (!calibrated) {
        calibrate();
        return;
    }
    // A frame of another size than the calibration frame cannot be compared.
    if (frameContext->gray.size() != calibrationEdges.size())
        return;

    updateLineImages();
    const bool gone = isCircleGone(remainingLines);
    goneVotes.push_back(gone ? 1 : 0);
    if (goneVotes.size() > static_cast<size_t>(kVoteFrames))
        goneVotes.pop_front();
    // Needs a full window of 40 votes with at least 28 for gone, the current frame's among them.
    // Short of that, a frame voting gone still goes on to trackCut.
    if (gone && goneVotes.size() == static_cast<size_t>(kVoteFrames) &&
        std::count(goneVotes.begin(), goneVotes.end(), 1) >= kGoneVotesForLoose) {
        napkinLoose = true;
        return;
    }
    if (!napkinLoose)
        trackCut();
}

void DetectAllCircle::buildReferenceImage() {
    if (calibrationEdges.empty())
        return;
    const cv::Rect r = targetRect();
    referenceImage = calibrationEdges.clone();
    fillClipped(referenceImage,
                grown(r, static_cast<int>(0.05 * r.width), static_cast<int>(0.05 * r.height)));
}

void DetectAllCircle::updateLineImages() {
    const cv::Mat& grey = frameContext->gray;
    cv::threshold(grey, darkMask_, 80, 255, cv::THRESH_BINARY_INV);
    keepThinLines(darkMask_, thinLines_, static_cast<int>(0.02 * grey.rows), thinScratch_);
    // Subtraction saturates at 0, so line pixels lying on a calibration edge vanish. The circle's
    // own lines drop out here but stay in remainingLines, because the reference is black around
    // the target; that is what isCircleGone looks for.
    cv::subtract(thinLines_, calibrationEdges, differenceImage);
    cv::subtract(thinLines_, referenceImage, remainingLines);
}

bool DetectAllCircle::isCircleGone(const cv::Mat& lines) const {
    const cv::Rect r = targetRect();
    SectorArray sectors{};
    sectorCoverage(lines, r.x + r.width / 2, r.y + r.height / 2, static_cast<int>(1.2 * r.width),
                   static_cast<int>(0.9 * r.height), sectors);
    // Fewer than 21 sectors means that lines are seen in less than 42 of the 360 degrees around
    // the centre.
    return std::count(sectors.begin(), sectors.end(), 1) < 21;
}

void DetectAllCircle::trackCut() {
    if (frameContext->leftTipPath.size() < 850)
        return;
    const cv::Rect t = calibrationRects[0];
    // Once the counter reaches its goal it is no longer updated, so later idle frames cannot take
    // the cut back.
    if (cutActivity < kCutActivityDone) {
        updateCutActivity(t);
        if (cutActivity < kCutActivityDone)
            return;
    }
    cutDone = 1;
    // Reset in each frame from here on. While tools are about it stays at -100; otherwise
    // searchPiece replaces it.
    precision = -100.0f;
    if (toolsSeenRecently())
        return;
    searchPiece(t);
}

void DetectAllCircle::updateCutActivity(const cv::Rect& t) {
    if (history == nullptr)
        return;
    cv::Point leftTipPoint;
    cv::Point rightTipPoint;
    cv::Point up;
    float width = 0.0f;
    const bool left = history->lastKnownLeft(leftTipPoint, up, width, 0.9f, frameTime);
    const bool right = history->lastKnownRight(rightTipPoint, up, width, 0.9f, frameTime);
    // With neither tip known the counter keeps its value; such a frame is not counted as idle.
    if (!left && !right)
        return;

    const int d15 = static_cast<int>(0.15 * t.width);
    const int d25 = static_cast<int>(0.25 * t.width);
    const cv::Rect r15 = grown(t, d15, d15);
    const cv::Rect r25 = grown(t, d25, d25);
    // A reference, so the fills below also change the public differenceImage for whoever reads it
    // after this frame.
    cv::Mat& diff = differenceImage;
    // The circle itself and everything below it are cut edges of the circle,
    // not the approach cut from the napkin's border.
    fillCorners(diff, r25.x, r25.y, r25.x + r25.width, r25.y + static_cast<int>(1.4 * r25.height));
    fillCorners(diff, 0, r15.y + static_cast<int>(1.25 * r15.height), diff.cols - 1, diff.rows - 1);

    const int m = static_cast<int>(0.02 * diff.rows + 0.5);
    const float reach = 1.4f * t.width;
    const cv::Point2f leftTip(leftTipPoint);
    const cv::Point2f rightTip(rightTipPoint);
    std::vector<cv::Point> points;
    double sumX = 0.0;
    double sumY = 0.0;
    for (int y = m; y < diff.rows - m; ++y) {
        const uchar* row = diff.ptr<uchar>(y);
        for (int x = m; x < diff.cols - m; ++x) {
            if (row[x] != 255)
                continue;
            const cv::Point2f p(static_cast<float>(x), static_cast<float>(y));
            const bool nearLeft = left && cv::norm(p - leftTip) < reach;
            // A pixel within reach of both tips is collected once, so it does not weigh double in
            // the mean.
            const bool nearRight = !nearLeft && right && cv::norm(p - rightTip) < reach;
            if (nearLeft || nearRight) {
                points.emplace_back(x, y);
                sumX += x;
                sumY += y;
            }
        }
    }

    // Without collected points there is no mean: the frame counts as idle.
    int n = 0;
    float mx = 0.0f;
    float my = 0.0f;
    float ax = 0.0f;
    float ay = 0.0f;
    if (!points.empty()) {
        mx = static_cast<float>(sumX / points.size());
        my = static_cast<float>(sumY / points.size());
        const int gx = static_cast<int>(marginFactor * t.width);
        const int gy = static_cast<int>(0.2 * t.height);
        const bool onCircle =
            t.x - gx < mx && mx < t.x + t.width + gx && t.y - gy < my && my < t.y + t.height + gy;
        // A mean on the circle itself leaves n at 0, which the test below treats as an idle frame.
        if (!onCircle) {
            double devX = 0.0;
            double devY = 0.0;
            for (const cv::Point& p : points) {
                const float ex = std::fabs(p.x - mx);
                const float ey = std::fabs(p.y - my);
                // Points more than half the enlarged circle away from the mean are left out, so
                // stray lines do not inflate the spread.
                if (ex < 0.5f * r15.width && ey < 0.5f * r15.height) {
                    ++n;
                    devX += ex;
                    devY += ey;
                }
            }
            if (n > 0) {
                ax = static_cast<float>(devX / n);
                ay = static_cast<float>(devY / n);
            }
        }
    }

    // The mean must lie outside a box twice the size of r15. For a circle at x 300 and 200 wide,
    // r15 starts at 270 and is 260 wide, so x from 140 to 660 counts as near.
    const bool nearCircle = r15.x - 0.5f * r15.width <= mx && mx <= r15.x + 1.5f * r15.width &&
                            r15.y - 0.5f * r15.height <= my && my <= r15.y + 1.5f * r15.height;
    // With a 200x200 circle, activity needs more than 100 points and a mean deviation between 20
    // and 80 in x and between 16 and 80 in y. Such a frame adds 4, an idle one takes 1 away, and
    // one with enough points but another spread changes nothing. From 0, seven active frames reach
    // 28.
    if (n <= 0.5f * t.width || nearCircle) {
        if (cutActivity > 0)
            --cutActivity;
    } else if (0.1f * t.width < ax && ax < 0.4f * t.width && 0.08f * t.height < ay &&
               ay < 0.4f * t.height) {
        cutActivity += 4;
    }
}

bool DetectAllCircle::toolsSeenRecently() const {
    return pathHasToolRecently(frameContext->leftTipPath, 30) ||
           pathHasToolRecently(frameContext->rightTipPath, 30);
}

void DetectAllCircle::searchPiece(const cv::Rect& t) {
    const cv::Rect r = targetRect();
    const int d15 = static_cast<int>(0.15 * t.width);
    const int spanW = r.width + 2 * d15;
    const int spanH = r.height + 2 * d15;
    // For a 200x200 target at (300, 100) with t equally wide, the span is 260, which gives a
    // bottom limit of 356, a left limit of 205 and a right limit of 595.
    const int bottomLimit = (r.y - d15) + static_cast<int>(1.1 * spanH);
    const int leftLimit = (r.x - d15) - static_cast<int>(0.25 * spanW);
    const int rightLimit = (r.x - d15) + static_cast<int>(1.25 * spanW);

    cv::Point centre(-1, -1);
    CutMeasurement measurement;
    const int status = locatePiece(r, t, bottomLimit, leftLimit, rightLimit, &centre, &measurement);

    // Shifts the history by one and drops the oldest entry. Copying from the back keeps the
    // overlapping ranges from overwriting entries not yet moved.
    std::copy_backward(pieceHistory.begin(), pieceHistory.end() - 1, pieceHistory.end());
    pieceHistory[0] = status == 0 ? centre : cv::Point(-1, -1);
    precision = -1.0f;
    if (status != 0)
        return;

    int near = 0;
    int far = 0;
    for (int i = 1; i < kPieceHistory; ++i) {
        const cv::Point& p = pieceHistory[static_cast<size_t>(i)];
        if (p == cv::Point(-1, -1))
            continue;
        if (cv::norm(p - centre) < 0.2 * t.width)
            ++near;
        else
            ++far;
    }
    // The piece must lie still: at least ten earlier positions within 20% of the circle's width of
    // the current one, and none farther off. Frames without a find are skipped and do not break
    // the run.
    if (far == 0 && near + 1 > 10) {
        cutDone = 1;
        precision = measurement.precision;
    }
}

int DetectAllCircle::locatePiece(const cv::Rect& r, const cv::Rect& t, int bottomLimit,
                                 int leftLimit, int rightLimit, cv::Point* centre,
                                 CutMeasurement* measurement) {
    const cv::Mat& grey = frameContext->gray;
    cv::Mat& binary = pieceMask_;
    cv::threshold(grey, binary, 52, 255, cv::THRESH_BINARY_INV);
    const int lastX = binary.cols - 1;
    const int lastY = binary.rows - 1;
    // Blanks the lower left and lower right corners and everything above the target, so dark areas
    // there cannot match the ring.
    fillCorners(binary, 0, bottomLimit, leftLimit, lastY);
    fillCorners(binary, rightLimit, bottomLimit, lastX, lastY);
    fillCorners(binary, 0, 0, lastX, r.y - 5);
    // Both images must have the same size, which processFrame has checked before tracking.
    cv::subtract(binary, calibrationEdges, binary);
    if (!matchRingTemplate(binary, t, centre))
        return -1;
    *measurement = measureCut(grey, r, *centre);
    return 0;
}

bool DetectAllCircle::matchRingTemplate(cv::Mat& binary, const cv::Rect& t, cv::Point* centre) {
    const int d = static_cast<int>(0.15 * t.width);
    // Blacks out the circle's original place with a 15% margin, so the hole or the printed line is
    // not taken for the piece.
    fillClipped(binary, grown(t, d, d));
    // The axes are 4 pixels short of the half size, which keeps the 4-pixel stroke inside the
    // template.
    const cv::Size axes(t.width / 2 - 4, t.height / 2 - 4);
    if (axes.width <= 0 || axes.height <= 0 || t.width > binary.cols || t.height > binary.rows)
        return false;
    // The ring depends on T alone, which calibration fixes: it and its
    // spectrum are made once.
    if (!ringMatch_ || ringMatch_->templ().size() != t.size()) {
        cv::Mat ring(t.height, t.width, CV_8UC1, cv::Scalar(0));
        cv::ellipse(ring, cv::Point(t.width / 2, t.height / 2), axes, 0.0, 0.0, 360.0,
                    cv::Scalar(255), 4);
        ringMatch_ = std::make_unique<BinaryTemplateMatch>(ring);
    }
    cv::Point at;
    const double best = ringMatch_->best(binary, &at);
    // Written as a negated comparison so that a NaN score is rejected too. The match position is
    // the template's top left corner, hence the half size added below: (400, 250) with a 200x200
    // ring gives the centre (500, 350).
    if (!(best >= 0.05))
        return false;
    *centre = at + cv::Point(t.width / 2, t.height / 2);
    return true;
}

}  // namespace vc
