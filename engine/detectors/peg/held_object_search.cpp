/*
 * Narrows colour blobs down to one rectangle by testing their size, their place and their distance
 * from the instruments. The entry function derives two motion masks from the colour masks and
 * hands the four images in turn to one search routine, which takes contours from each and puts
 * them through the tests. Masks and blobs are in quarter-size pixels while board, lost objects and
 * instruments arrive full size, so each test must bring both to one scale. No state is kept
 * between calls.
 */
#include "detectors/peg/held_object_search.h"

#include "vision/checked_int.h"
#include "vision/geometry.h"
#include "vision/rotated_box.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

namespace vc {

namespace {

float distance(cv::Point2f a, cv::Point2f b) { return std::hypot(a.x - b.x, a.y - b.y); }

cv::Point centreOf(const cv::Rect& r) { return {r.x + r.width / 2, r.y + r.height / 2}; }

// The first two passes see objects lying still; those over the board are on
// pegs and are not sought here.
bool overBoard(const cv::Rect& r, const cv::Rect& board) {
    // Sideways the blob must lie wholly inside the board, but vertically it need only touch a band
    // from 10% below the board's top to 20% below its bottom. With a board at x = 400, 800 wide,
    // the blob must lie strictly between 100 and 300.
    return r.x > board.x / 4 && r.x + r.width < (board.x + board.width) / 4 &&
           static_cast<float>(r.y + r.height) >
               0.25f * (static_cast<float>(board.y) + 0.1f * static_cast<float>(board.height)) &&
           static_cast<float>(r.y) <
               0.25f * (static_cast<float>(board.y) + 1.2f * static_cast<float>(board.height));
}

// The overlap is measured against the recorded rectangle, not the blob: a record of 40 x 30 needs
// more than 20 x 15 covered. Both sides must pass, so a long thin overlap does not count.
bool overFall(const cv::Rect& r, const std::vector<cv::Rect>& falls) {
    const cv::Rect full(r.x * 4, r.y * 4, r.width * 4, r.height * 4);
    for (const cv::Rect& f : falls) {
        const cv::Rect overlap = full & f;
        if (overlap.width > f.width / 2 && overlap.height > f.height / 2)
            return true;
    }
    return false;
}

// The blob lies beyond the tip along the shaft, close to the shaft line.
bool atJaws(const cv::Rect& r, const HeldObjectTool& tool, cv::Size work) {
    if (tool.tip.x < 0)
        return false;
    const cv::Point2f s(static_cast<float>(truncToInt(tool.up.x * 0.25)),
                        static_cast<float>(truncToInt(tool.up.y * 0.25)));
    const cv::Point2f t(static_cast<float>(truncToInt(tool.tip.x * 0.25)),
                        static_cast<float>(truncToInt(tool.tip.y * 0.25)));
    const cv::Point2f c = centreOf(r);
    const LineEquation shaft = lineThroughPoints(s.x, s.y, t.x, t.y);
    const int fromShaft = truncToInt(pointLineDistance(shaft, c.x, c.y));
    const int fromUp = truncToInt(distance(s, c));
    const int upToTip = truncToInt(distance(s, t));
    const int fromTip = truncToInt(distance(t, c));
    // In a 480 x 270 mask the blob's centre may be at most 14 px off the shaft line and 89 px from
    // the tip. The 0.8 lets the centre fall somewhat short of the tip.
    return static_cast<float>(fromShaft) <= 0.03f * static_cast<float>(work.width) &&
           static_cast<float>(fromUp) >= 0.8f * static_cast<float>(upToTip) &&
           static_cast<float>(fromTip) <= 0.33f * static_cast<float>(work.height);
}

bool objectSized(const cv::Rect& r, const cv::Rect& board) {
    const float w = 0.25f * static_cast<float>(board.width);
    const float h = 0.25f * static_cast<float>(board.height);
    const float rw = static_cast<float>(r.width), rh = static_cast<float>(r.height);
    // For a board of 800 x 400 this accepts blobs of about 16 to 80 by 30 to 70 quarter-size
    // pixels.
    return 0.08f * w <= rw && rw <= 0.4f * w && 0.3f * h <= rh && rh <= 0.7f * h;
}

bool searchImage(const cv::Mat& image, bool moving, const HeldObjectSearch& search,
                 cv::Rect& candidate) {
    cv::Mat work;
    // Growing each blob by a pixel all round closes small gaps, so an object broken up by the mask
    // is more likely to give one contour.
    cv::dilate(image, work, cv::Mat::ones(3, 3, CV_8U));
    // The older contour scanner ignored the image's outer frame.
    cv::rectangle(work, cv::Rect(0, 0, work.cols, work.rows), cv::Scalar(0), 1);
    std::vector<std::vector<cv::Point>> contours;
    cv::findContours(work, contours, cv::RETR_LIST, cv::CHAIN_APPROX_NONE);

    const float minSide = 0.05f * 0.25f * static_cast<float>(search.boardRect.width);
    bool found = false;
    for (const auto& contour : contours) {
        // The rotated box is tested first because a thin slanted streak has a large upright
        // rectangle and would pass on that alone.
        const cv::RotatedRect box = minAreaRectLegacy(contour);
        if (box.size.width < minSide || box.size.height < minSide)
            continue;
        const cv::Rect r = cv::boundingRect(contour);
        if (overFall(r, search.fallRects))
            continue;
        if (!moving && overBoard(r, search.boardRect))
            continue;
        if (moving && !atJaws(r, search.tools[0], work.size()) &&
            !atJaws(r, search.tools[1], work.size()))
            continue;
        if (!objectSized(r, search.boardRect))
            continue;
        // The first contour to pass all tests is the result; later ones never replace it.
        if (!found) {
            candidate = r;
            found = true;
            continue;
        }
        // A second piece of the same object is passed over; anything farther
        // away ends the scan with the first.
        const cv::Point a = centreOf(candidate), b = centreOf(r);
        const float reachX = 1.5f * static_cast<float>(std::max(candidate.width, r.width));
        const float reachY = 1.5f * static_cast<float>(std::max(candidate.height, r.height));
        if (static_cast<float>(std::abs(a.x - b.x)) <= reachX &&
            static_cast<float>(std::abs(a.y - b.y)) <= reachY)
            continue;
        break;
    }
    return found;
}

}  // namespace

bool findHeldObjectRect(const HeldObjectSearch& search, cv::Rect& found) {
    // Without a motion image the still passes are skipped too. maskB must have the same size as
    // the other two, or bitwise_and throws.
    if (search.motionDiff.empty() || search.motionDiff.size() != search.maskA.size())
        return false;
    cv::Mat movingA, movingB;
    cv::bitwise_and(search.maskA, search.motionDiff, movingA);
    cv::bitwise_and(search.maskB, search.motionDiff, movingB);
    // The order sets the priority: a still object wins over a moving one, and colour A over colour
    // B within each kind.
    const std::array<std::pair<const cv::Mat*, bool>, 4> passes = {
        {{&search.maskA, false}, {&search.maskB, false}, {&movingA, true}, {&movingB, true}}};
    for (const auto& [image, moving] : passes) {
        cv::Rect r;
        if (searchImage(*image, moving, search, r)) {
            found = cv::Rect(r.x * 4, r.y * 4, r.width * 4, r.height * 4);
            return true;
        }
    }
    return false;
}

}  // namespace vc
