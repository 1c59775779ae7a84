// The three narrow red bars in the lower part of the ligating-loop target.
// The bar band is the lower 60% of the target, flipped upside down so that
// row 0 holds the bars' free ends; bar rectangles are given in that band.
#pragma once

#include "detectors/detect_task.h"

#include <opencv2/core.hpp>

#include <array>
#include <vector>

namespace vc {

// A rectangle of the loop detector that holds no finding yet.
inline cv::Rect unsetLoopRect() { return {kUnsetIndex, kUnsetIndex, kUnsetIndex, kUnsetIndex}; }

// Left, middle and right bar.
using LoopLegs = std::array<cv::Rect, 3>;

// The flipped band of `mask` under `target` (rows from trunc(0.4 h), trunc(0.6
// h) of them), clipped to the image; empty when nothing of it is inside.
cv::Mat flippedBarBand(const cv::Mat& mask, const cv::Rect& target);

// The band closed with the 8 x 8 elliptical element, given a black frame and
// with its last trunc(0.55 h) - trunc(0.4 h) rows (the target's body) black.
cv::Mat closedBarBand(const cv::Mat& flippedBand, const cv::Rect& target);

// Of three boxes, the index of the one that is neither the leftmost nor the
// rightmost; -1 when one box is both.
int innerOfThree(const std::vector<cv::Rect>& boxes);

// The bars' search: with exactly three bars found, `legs` becomes left,
// middle and right (x = -1 for a middle that no bar fills); with any other
// number they keep their values. Either way the left and the right bar's
// heights are then measured anew where that gives a height. Always true.
bool findLegs(const cv::Mat& mask, const cv::Rect& target, LoopLegs& legs);

// Height of a bar from its free end to the top of the target's body: the
// tallest outer blob of the closed column window around the bar that fills
// at least 30% of it; -1 when the bar is unset or no blob does.
int measureLegHeight(const cv::Rect& bar, const cv::Mat& mask, const cv::Rect& target);

}  // namespace vc
