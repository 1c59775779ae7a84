/*
 * Turns the lower part of a target's mask into three bar rectangles and measures the outer two.
 * findLegs sends the mask through flippedBarBand and closedBarBand, keeps contours of a bar's
 * proportions and sorts three of them by x. measureLegHeight then returns to the unflipped mask
 * with a taller window around each outer bar. Nothing is stored here between calls; the caller's
 * legs carry earlier values over.
 */
#include "detectors/loop/loop_bars.h"

#include "vision/checked_int.h"
#include "vision/contours.h"
#include "vision/geometry.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

namespace vc {

namespace {

cv::Mat closeWithBarElement(const cv::Mat& image) {
    const cv::Mat element = cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(8, 8));
    cv::Mat closed;
    cv::morphologyEx(image, closed, cv::MORPH_CLOSE, element, cv::Point(4, 4), 1);
    return closed;
}

void drawBlackFrame(cv::Mat& image) {
    cv::rectangle(image, cv::Rect(0, 0, image.cols, image.rows), cv::Scalar(0), 1);
}

void blackenLastRows(cv::Mat& image, int rows) {
    rows = std::min(rows, image.rows);
    if (rows > 0)
        image.rowRange(image.rows - rows, image.rows).setTo(0);
}

bool isBar(const cv::Rect& b, const cv::Mat& band) {
    // The division by 3 is an integer one: in a band 100 wide and 50 high, a bar is 11 to 32 wide
    // and at least 21 high.
    return b.height > 0.4 * band.rows && b.width < band.cols / 3 && b.width > 0.1 * band.cols;
}

bool leftOf(const cv::Rect& a, const cv::Rect& b) { return a.x < b.x; }

}  // namespace

int innerOfThree(const std::vector<cv::Rect>& boxes) {
    if (boxes.size() != 3)
        return -1;
    const auto first = boxes.begin();
    const int left = static_cast<int>(std::min_element(first, boxes.end(), leftOf) - first);
    const int right = static_cast<int>(std::max_element(first, boxes.end(), leftOf) - first);
    // The indices 0, 1 and 2 add up to 3, so with left 2 and right 0 the remaining box is 1. Both
    // searches return the first of equal boxes, so left equals right just when all three share one
    // x.
    return left == right ? -1 : 3 - left - right;
}

cv::Mat flippedBarBand(const cv::Mat& mask, const cv::Rect& target) {
    const cv::Rect band(target.x, target.y + truncToInt(0.4 * target.height), target.width,
                        truncToInt(0.6 * target.height));
    const cv::Rect inside = clipRect(band, mask.size());
    if (inside.empty())
        return cv::Mat();
    cv::Mat flipped;
    cv::flip(mask(inside), flipped, 0);
    return flipped;
}

cv::Mat closedBarBand(const cv::Mat& flippedBand, const cv::Rect& target) {
    if (flippedBand.empty())
        return cv::Mat();
    cv::Mat closed = closeWithBarElement(flippedBand);
    drawBlackFrame(closed);
    // The flip put the target's body into the last rows; for a target 100 high, 55 - 40 = 15 rows
    // go black, which cuts the bars off from it.
    blackenLastRows(closed, truncToInt(0.55 * target.height) - truncToInt(0.4 * target.height));
    return closed;
}

bool findLegs(const cv::Mat& mask, const cv::Rect& target, LoopLegs& legs) {
    const cv::Mat band = closedBarBand(flippedBarBand(mask, target), target);
    std::vector<cv::Rect> bars;
    for (const auto& contour : findOuterContours(band)) {
        const cv::Rect b = cv::boundingRect(contour);
        if (isBar(b, band))
            bars.push_back(b);
        // A fourth candidate is not looked at: the first three in contour order count as the bars.
        if (bars.size() == 3)
            break;
    }
    if (bars.size() == 3) {
        const int inner = innerOfThree(bars);
        legs[0] = *std::min_element(bars.begin(), bars.end(), leftOf);
        legs[2] = *std::max_element(bars.begin(), bars.end(), leftOf);
        // Bars of one column leave no bar between the outer two.
        legs[1] = inner >= 0 ? bars[inner] : unsetLoopRect();
    }
    for (int i : {0, 2}) {
        const int height = measureLegHeight(legs[i], mask, target);
        if (height > 0)
            legs[i].height = height;
    }
    return true;
}

int measureLegHeight(const cv::Rect& bar, const cv::Mat& mask, const cv::Rect& target) {
    if (bar.x < 0)
        return -1;
    const int d = truncToInt(0.05 * bar.width);
    const cv::Rect window(target.x + bar.x - d, target.y + truncToInt(0.05 * target.height),
                          bar.width + 2 * d, truncToInt(0.95 * target.height));
    const cv::Rect inside = clipRect(window, mask.size());
    if (inside.empty())
        return -1;
    cv::Mat flipped;
    cv::flip(mask(inside), flipped, 0);
    cv::Mat closed = closeWithBarElement(flipped);
    drawBlackFrame(closed);
    blackenLastRows(closed, 1);
    // The share is taken of the clipped window, so a bar partly outside the image is judged by its
    // visible part.
    const double minArea = 0.3 * inside.area();
    int tallest = -1;
    for (const auto& contour : findOuterContours(closed)) {
        if (std::fabs(cv::contourArea(contour)) < minArea)
            continue;
        tallest = std::max(tallest, cv::boundingRect(contour).height);
    }
    return tallest;
}

}  // namespace vc
