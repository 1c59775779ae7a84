// The search for an exercise object that is not on a peg: lying beside the
// board, or moving in the jaws of an instrument.
#pragma once

#include <opencv2/core.hpp>

#include <array>
#include <vector>

namespace vc {

// An instrument as the search sees it, full size; tip.x < 0 when absent.
struct HeldObjectTool {
    cv::Point tip{-1, -1};
    cv::Point up{-1, -1};
};

struct HeldObjectSearch {
    const cv::Mat& maskA;  // quarter-size colour masks of the frame
    const cv::Mat& maskB;
    const cv::Mat& motionDiff;               // quarter size; empty early in a run
    cv::Rect boardRect;                      // full size, the board at its surface
    const std::vector<cv::Rect>& fallRects;  // full size: objects recorded as lost
    std::array<HeldObjectTool, 2> tools;     // left, right
};

// Searches the still colour masks off the board, then the moving ones at the
// instruments' jaws, and stops at the first that yields an object of the
// expected size. True with the object's rectangle (full size) when found.
bool findHeldObjectRect(const HeldObjectSearch& search, cv::Rect& found);

}  // namespace vc
