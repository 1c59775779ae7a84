/*
 * Finds the peg board in a frame, then reads from its geometry what each peg carries. processFrame
 * runs findBoard before updatePegs, because the second reads the dark mask, homography, peg height
 * and axis lines that the first leaves in members. That geometry outlives the frame: a frame whose
 * blobs give no match is read with the stored one, and once the board is locked it is no longer
 * replaced. Until then the thresholds adapt from call to call, steered by whether the last match
 * failed.
 */
#include "detectors/peg/detect_peg_transfer.h"

#include "detectors/peg/held_object_search.h"
#include "detectors/peg/peg_board_match.h"
#include "detectors/peg/peg_occupancy.h"
#include "vision/checked_int.h"
#include "vision/frame_context.h"
#include "vision/run_length_filters.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace vc {

namespace {

constexpr int kMaxBlobPoints = 100;
constexpr int kMinBlobPoints = 6;
constexpr int kMaxBlobPointsForMatch = 19;
constexpr int kMinMatchPoints = 5;

// Reorders the range's min/max pairs into OpenCV's lower and upper bounds; both ends count as
// inside.
void inRange(const cv::Mat& hsv, const HsvRange& r, cv::Mat& mask) {
    cv::inRange(hsv, cv::Scalar(r.hMin, r.sMin, r.vMin), cv::Scalar(r.hMax, r.sMax, r.vMax), mask);
}

// Unlike cv::Rect::contains, this accepts the right and bottom edges: x = 10 with width 5 takes 10
// to 15.
bool insideInclusive(const cv::Rect& r, cv::Point p) {
    return p.x >= r.x && p.x <= r.x + r.width && p.y >= r.y && p.y <= r.y + r.height;
}

// Left and right edges of the board near vertical, top and bottom near
// horizontal.
bool cornersPlausible(const std::array<cv::Point, 4>& c, int w, int h) {
    // Corners run clockwise from the model's top left, so 0 and 3 share one side edge and 1 and 2
    // the other. In a 640x480 frame the ends of a side edge must differ by less than 128 px in x,
    // those of the top or bottom edge by less than 33.6 px in y.
    return static_cast<float>(std::abs(c[0].x - c[3].x)) < 0.2f * static_cast<float>(w) &&
           static_cast<float>(std::abs(c[1].x - c[2].x)) < 0.2f * static_cast<float>(w) &&
           static_cast<float>(std::abs(c[0].y - c[1].y)) < 0.07f * static_cast<float>(h) &&
           static_cast<float>(std::abs(c[2].y - c[3].y)) < 0.07f * static_cast<float>(h);
}

std::array<cv::Point, 4> projectCorners(const cv::Matx33d& h) {
    std::array<cv::Point, 4> c;
    for (size_t i = 0; i < c.size(); ++i)
        c[i] = projectModelPoint(h, kBoardModelCorners[i]);
    return c;
}

int xOfLineAtTop(const LineEquation& line, cv::Point top) {
    return truncToInt(lineXAtY(line, static_cast<float>(top.y)) + 0.5);
}

}  // namespace

DetectPegTransfer::DetectPegTransfer(FrameContext* context) : DetectTask(context) {
    // boardCornersSet compares corner 0 with this mark, so it must be in place before the first
    // frame.
    const cv::Point unsetCorner(kUnsetRect, kUnsetRect);
    boardCorners.fill(unsetCorner);
    baseCorners.fill(unsetCorner);
    pegLines.fill(noPegLine());
    lastGoodPegLines.fill(noPegLine());
    pegBases.fill(cv::Point(-1, -1));
    pegsWithColourB.fill(-1);
    pegsWithColourA.fill(-1);
    pegsSeenEmpty.fill(-1);
}

DetectPegTransfer::~DetectPegTransfer() = default;

void DetectPegTransfer::processFrame() {
    // Cleared before the early return below, so a result of the previous frame is never reported
    // for an empty one.
    heldObjectFound = false;
    boardFound = false;
    const FrameContext& c = *frameContext;
    if (c.frame.empty() || c.gray.empty() || c.quarterGray.empty()) {
        // Nothing to look at: no peg is seen in either state.
        pegsWithColourB.fill(-1);
        pegsWithColourA.fill(-1);
        pegsSeenEmpty.fill(-1);
        return;
    }
    darkMask.create(c.quarterGray.size(), CV_8UC1);
    findBoard();
    updatePegs();
}

cv::Point DetectPegTransfer::pegPosition(int i) const {
    if (i < 0 || i >= kPegCount)
        return {-1, -1};
    // Before the first detection the homography is all zeros, which maps the peg to infinity and
    // so also yields (-1, -1).
    return projectModelPoint(homography, kPegModel[static_cast<size_t>(i)]);
}

PegPoints DetectPegTransfer::pegTops() const {
    PegPoints tops;
    for (int i = 0; i < kPegCount; ++i)
        tops[static_cast<size_t>(i)] = pegPosition(i);
    return tops;
}

void DetectPegTransfer::adaptThresholds() {
    ++localisationCalls;
    if (boardCount >= kBoardLockFrames)
        return;
    // The flag still holds the outcome of the previous call. Every sixth failure in a row raises
    // the lower half's threshold by 20: 64, 84 and so on to 204; the next step, 224, exceeds 220
    // and restarts it at the upper threshold.
    if (matchFailed) {
        if (++failedFrames > 5) {
            lowerThreshold += 20;
            failedFrames = 0;
            if (lowerThreshold > 220)
                lowerThreshold = upperThreshold;
        }
    } else {
        failedFrames = 0;
    }
    // Steps at calls 30, 60, 90 and 120 take the upper threshold from 64 to 104, where it stops.
    if (localisationCalls % 30 == 0 && upperThreshold < 100)
        upperThreshold += 10;
}

void DetectPegTransfer::darkImage(bool bothColours, cv::Mat& dark) {
    const FrameContext& c = *frameContext;
    // Raising object-coloured pixels to 255 before the inverse threshold
    // clears exactly the dark pixels of either colour; only those need
    // their colour, which spares converting the whole frame.
    thresholdRowHalves(c.gray, upperThreshold, lowerThreshold, dark);
    darkPixels_.clear();
    cv::findNonZero(dark, darkPixels_);
    // cvtColor rejects an empty image, so a frame without dark pixels must leave here.
    if (darkPixels_.empty())
        return;
    darkColours_.create(1, static_cast<int>(darkPixels_.size()), CV_8UC3);
    for (size_t i = 0; i < darkPixels_.size(); ++i)
        darkColours_.at<cv::Vec3b>(0, static_cast<int>(i)) = c.frame.at<cv::Vec3b>(darkPixels_[i]);
    cv::cvtColor(darkColours_, darkHsv_, cv::COLOR_BGR2HSV);
    cv::Mat inA, inB;
    inRange(darkHsv_, hsvRangeA, inA);
    if (bothColours)
        inRange(darkHsv_, hsvRangeB, inB);
    for (size_t i = 0; i < darkPixels_.size(); ++i) {
        const int j = static_cast<int>(i);
        if (inA.at<uchar>(0, j) || (bothColours && inB.at<uchar>(0, j)))
            dark.at<uchar>(darkPixels_[i]) = 0;
    }
}

std::vector<cv::Point> DetectPegTransfer::pegBlobPoints(cv::Mat& blobs) const {
    const float w = static_cast<float>(blobs.cols), h = static_cast<float>(blobs.rows);
    // The older contour scanner ignored the image's outer frame.
    cv::rectangle(blobs, cv::Rect(0, 0, blobs.cols, blobs.rows), cv::Scalar(0), 1);
    std::vector<std::vector<cv::Point>> contours;
    cv::findContours(blobs, contours, cv::RETR_LIST, cv::CHAIN_APPROX_NONE);
    std::vector<cv::Point> points;
    for (const auto& contour : contours) {
        const cv::Rect r = cv::boundingRect(contour);
        const float rw = static_cast<float>(r.width), rh = static_cast<float>(r.height);
        // Keeps upright, peg-sized blobs: in a 640x480 frame at most 64 px wide, 20 to 144 px high
        // and no wider than high.
        if (!(rw <= rh && rw <= 0.1f * w && rh <= 0.3f * h && rh >= 0.04f * h))
            continue;
        const cv::Point p = blobPoint(contour);
        if (!insideInclusive(searchArea, p))
            continue;
        points.push_back(p);
        // The cap only bounds the work, as findBoard turns down far smaller numbers of points.
        if (points.size() >= static_cast<size_t>(kMaxBlobPoints))
            break;
    }
    return points;
}

void DetectPegTransfer::findBoard() {
    const FrameContext& c = *frameContext;
    const int W = c.gray.cols, H = c.gray.rows;
    adaptThresholds();
    // Set once, from the size of the first frame that gets here; 640x480 gives x 64, y 52, width
    // 512, height 336.
    if (searchArea.x == kUnsetRect)
        searchArea = cv::Rect(truncToInt(0.1 * W), truncToInt(0.11 * H), truncToInt(0.8 * W),
                              truncToInt(0.7 * H));

    darkImage(true, blobs_);
    cv::Mat& blobs = blobs_;
    // Made before any of the returns below, because updatePegs needs this frame's mask even when
    // no board is found in it.
    cv::threshold(c.quarterGray, darkMask, upperThreshold, 255, cv::THRESH_BINARY_INV);
    eraseLongRowRuns(blobs, truncToInt(0.2 * blobs.rows));

    std::vector<cv::Point> points = pegBlobPoints(blobs);
    const int n = static_cast<int>(points.size());
    // Leaves matchFailed as it was, so such a frame counts for the thresholds like the match
    // before it.
    if (n < kMinBlobPoints || n > kMaxBlobPointsForMatch)
        return;
    // From the smallest to the largest x and y, both included.
    const cv::Rect bounds = cv::boundingRect(points);
    // `bounds` was taken before these two filters, so the match still gets the extent of all the
    // blobs.
    dropLeftColumnExtremes(points, c.frame.cols);
    dropLonePoints(points, c.frame.cols);
    // Too few points left to place five model pegs: the match fails.
    if (points.size() < static_cast<size_t>(kMinMatchPoints)) {
        matchFailed = true;
        return;
    }

    matchFailed = false;
    for (int pass = 0; pass < 2 && !boardFound; ++pass)
        if (locateBoard(points, bounds, pass))
            break;
}

bool DetectPegTransfer::locateBoard(const std::vector<cv::Point>& points, const cv::Rect& bounds,
                                    int pass) {
    const FrameContext& c = *frameContext;
    const int W = c.gray.cols, H = c.gray.rows;
    std::vector<cv::Point> seen = points;
    // The second pass matches the points flipped left to right: with W = 640, x = 100 becomes 540.
    if (pass == 1)
        for (cv::Point& p : seen)
            p.x = W - p.x;
    std::vector<int> assignment;
    // The flag tells whether the last match failed: a board matched the
    // other way round is as good a match as one matched directly.
    matchFailed = !matchPegModel(seen, bounds, assignment);
    if (matchFailed)
        return false;
    // The pairs take the unflipped points, so after the second pass the homography itself contains
    // the reflection and still maps the model into the real image.
    std::vector<std::pair<int, cv::Point>> pairs;
    for (size_t i = 0; i < points.size(); ++i)
        if (assignment[i] >= 0)
            pairs.emplace_back(assignment[i], points[i]);
    cv::Matx33d h;
    if (!fitPegHomography(pairs, h))
        return false;
    const std::array<cv::Point, 4> corners = projectCorners(h);
    if (!cornersPlausible(corners, W, H))
        return false;

    boardFound = true;
    // A locked board still reports whether this frame matched, but corners, homography, peg height
    // and lines stay untouched.
    if (boardLocked())
        return true;
    ++boardCount;
    boardCorners = corners;
    // Must be stored before the next two calls: pegTops projects through it, and fitPegLines needs
    // the peg height computed from the corners.
    homography = h;
    computeBoardGeometry();
    if (fitPegLines(pegTops(), pass == 1) < 4) {
        // The earlier geometry is already overwritten, so the detection is withdrawn by unsetting
        // the corners; updatePegs then skips the pegs. Homography and peg height keep the rejected
        // values and must not be used without checking boardCornersSet.
        boardFound = false;
        boardCorners[0].x = kUnsetRect;
        boardCorners[1].x = kUnsetRect;
        --boardCount;
        return false;
    }
    return true;
}

// Derives the tilt from foreshortening. The model board is 1000 by 650, so 0.65 of the mean width
// is the height it would show from straight above, and the ratio of the seen height to that is the
// cosine of the tilt. The pegs show by its sine. Example: mean width 400 gives w65 = 260; a left
// edge 208 high gives r = 0.8, sine 0.6, and a peg height of 0.6 * 260 * 0.4 = 62.4, cut to 62.
void DetectPegTransfer::computeBoardGeometry() {
    const std::array<cv::Point, 4>& c = boardCorners;
    const float w65 =
        static_cast<float>(std::abs(c[3].x - c[2].x) + std::abs(c[1].x - c[0].x)) * 0.5f * 0.65f;
    const float r = static_cast<float>(c[3].y - c[0].y) / w65;
    // Seen from straight above (or with corners that allow no tilt) the pegs
    // have no height in the image; such a detection gets no axis lines.
    if (w65 > 0.0f && r >= -1.0f && r <= 1.0f) {
        const float theta = std::acos(r);
        pegHeight =
            truncToInt(std::cos(static_cast<float>(CV_PI / 2) - theta) * w65 * 25.0f / 62.5f);
    } else {
        pegHeight = 0;
    }
    // The corners lie at peg-top level; moving the box down by the peg height puts it on the
    // board's surface. The -1 undoes the extra pixel boundingRect counts.
    const cv::Rect span = cv::boundingRect(std::vector<cv::Point>(c.begin(), c.end()));
    boardRect = cv::Rect(span.x, span.y + pegHeight, span.width - 1, span.height - 1);
}

int DetectPegTransfer::fitPegLines(const PegPoints& tops, bool mirrored) {
    // Colour B is light enough never to be dark; only colour A is cleared.
    cv::Mat dark;
    darkImage(false, dark);
    cv::dilate(dark, dark, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(3, 3)));
    const float near = 0.045f * static_cast<float>(frameContext->frame.cols);
    PegLines lines;
    int count = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        LineEquation line;
        // With a peg height of 0 no line is fitted, so the count stays 0 and locateBoard rejects
        // the detection. A fitted line must also pass close to its peg's projected top, within
        // 28.8 px at a frame width of 640.
        if (pegHeight >= 1 && fitPegAxis(dark, pegHeight, tops[i], line) &&
            static_cast<float>(std::abs(xOfLineAtTop(line, tops[i]) - tops[i].x)) < near) {
            lines[i] = line;
            ++count;
        } else {
            lines[i] = noPegLine();
        }
    }
    // Returns before any stored line changes, so a rejected detection cannot spoil the remembered
    // ones.
    if (count < 4)
        return count;

    // The order sets the preference for a peg's line: its own, then its last good one, then a
    // neighbour's slope. Stale lines must go before they are borrowed, or a board that moved would
    // get axes from its old place. The returned count covers only the pegs' own lines.
    rememberPegLines(lines);
    forgetStalePegLines(tops);
    for (size_t i = 0; i < lines.size(); ++i)
        if (!hasLine(lines[i]))
            lines[i] = lastGoodPegLines[i];
    fillMissingPegLines(lines, tops, mirrored);
    harmonisePegLines(1, lines, tops);
    harmonisePegLines(2, lines, tops);
    setPegBases(lines, tops);

    cv::Matx33d base;
    // Without a fit for the feet, the peg-top homography is used, and the base corners then equal
    // the board corners.
    baseCorners = projectCorners(fitBaseHomography(pegBases, base) ? base : homography);
    return count;
}

void DetectPegTransfer::rememberPegLines(const PegLines& lines) {
    for (size_t i = 0; i < lines.size(); ++i)
        if (hasLine(lines[i]))
            lastGoodPegLines[i] = lines[i];
}

void DetectPegTransfer::forgetStalePegLines(const PegPoints& tops) {
    const float near = 0.045f * static_cast<float>(frameContext->frame.cols);
    for (size_t i = 0; i < lastGoodPegLines.size(); ++i) {
        const LineEquation& l = lastGoodPegLines[i];
        if (hasLine(l) &&
            !(static_cast<float>(std::abs(xOfLineAtTop(l, tops[i]) - tops[i].x)) < near))
            lastGoodPegLines[i] = noPegLine();
    }
}

void DetectPegTransfer::setPegBases(const PegLines& lines, const PegPoints& tops) {
    pegLineCount = kPegCount;
    pegLines = lines;
    for (size_t i = 0; i < lines.size(); ++i) {
        // The foot lies one peg height below the top, at the line's x in that row: top row 200 and
        // height 62 give row 262. A foot at x = -1 is left out of the base fit.
        const int y = tops[i].y + pegHeight;
        pegBases[i] =
            hasLine(lines[i])
                ? cv::Point(truncToInt(lineXAtY(lines[i], static_cast<float>(y)) + 0.5), y)
                : cv::Point(-1, -1);
    }
}

void DetectPegTransfer::updatePegs() {
    // Emptied first, so both early returns below report no peg in any state.
    pegsWithColourB.fill(-1);
    pegsWithColourA.fill(-1);
    pegsSeenEmpty.fill(-1);
    const FrameContext& c = *frameContext;
    if (c.quarterColour.empty())
        return;
    cv::Mat quarterHsv, maskA, maskB;
    cv::cvtColor(c.quarterColour, quarterHsv, cv::COLOR_BGR2HSV);
    inRange(quarterHsv, hsvRangeA, maskA);
    inRange(quarterHsv, hsvRangeB, maskB);
    if (!boardCornersSet())
        return;

    const PegScanImages images{darkMask, maskA, maskB, c.quarterGray};
    const float qH = static_cast<float>(pegHeight / 4);
    size_t nB = 0, nA = 0, nEmpty = 0;
    for (int i = 0; i < kPegCount; ++i) {
        const PegOccupancyCounts n =
            scanPegOccupancy(images, pegPosition(i), pegLines[static_cast<size_t>(i)], pegHeight);
        // Guards against colour without a visible peg. A peg height of 62 gives 15 quarter-size
        // rows and a limit of 2.25, so at least 3 dark rows are needed.
        const bool axisSeen = static_cast<float>(n.darkRows) > 0.15f * qH;
        // The colour with more rows wins. A tie, an unseen axis or a full list leads on to the
        // bare test, and a peg that fails this too appears in no list.
        if (n.colourBRows > n.colourARows && nB < pegsWithColourB.size() && axisSeen)
            pegsWithColourB[nB++] = i;
        else if (n.colourBRows < n.colourARows && nA < pegsWithColourA.size() && axisSeen)
            pegsWithColourA[nA++] = i;
        else if (n.bareRows > 0)
            pegsSeenEmpty[nEmpty++] = i;
    }

    // Must precede the held-object search, which copies the tips.
    pullTipsBack(maskA, maskB);
    // With all six objects on pegs there is none left to look for.
    if (nB < pegsWithColourB.size() || nA < pegsWithColourA.size())
        findHeldObject(maskA, maskB);
}

// An object in the jaws continues the instrument beyond the dark shaft: the
// tip is where the object ends, seen from the shaft.
void DetectPegTransfer::pullTipsBack(const cv::Mat& maskA, const cv::Mat& maskB) {
    // Writes to the shared frame context, so later readers of the tips get the moved ones.
    FrameContext& c = *frameContext;
    const std::array<std::pair<cv::Point*, const cv::Point*>, 2> sides = {
        {{&c.leftTip, &c.leftUpPoint}, {&c.rightTip, &c.rightUpPoint}}};
    for (const auto& [tip, up] : sides) {
        if (tip->x < 0)
            continue;
        // The walk runs in quarter-size coordinates, so the new tip lands on multiples of 4: x =
        // 203 becomes 50 and, if the walk ends there, 200.
        const cv::Point end = walkLineToMaskEnd(maskA, maskB, cv::Point(up->x / 4, up->y / 4),
                                                cv::Point(tip->x / 4, tip->y / 4));
        *tip = end * 4;
    }
}

void DetectPegTransfer::findHeldObject(const cv::Mat& maskA, const cv::Mat& maskB) {
    const FrameContext& c = *frameContext;
    // The search holds references to the masks and the fall list, so it must not outlive this
    // call.
    HeldObjectSearch search{maskA, maskB, c.motionDiff, boardRect, fallRects, {}};
    search.tools[0] = {c.leftTip, c.leftUpPoint};
    search.tools[1] = {c.rightTip, c.rightUpPoint};
    cv::Rect found;
    if (findHeldObjectRect(search, found)) {
        // heldObjectRect changes only on success and otherwise keeps an older rectangle; read it
        // only when the flag is set.
        heldObjectFound = true;
        heldObjectRect = found;
    }
}

}  // namespace vc
