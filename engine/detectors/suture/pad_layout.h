// Where the strip, the slit and the target line lie on a suture pad, found
// once per calibration on the red mask of the calibration frame.
#pragma once

#include "vision/geometry.h"

#include <opencv2/core.hpp>

#include <array>

namespace vc {

// Kind of a slit line that was not found.
constexpr int kNoSlitLine = 100;

struct PadLayout {
    cv::Rect slitRect;   // relative to the pad box
    int slitColumn = 0;  // relative to the pad box: the slit's column with the fewest red pixels
    LineEquation slitLine{kNoSlitLine, 0.f, 0.f};  // the slit's boundary, flipped
    cv::Rect stripRect;                            // frame coordinates
    std::array<cv::Point, 2> targetLine{};         // frame coordinates: across the slit
};

// Locates the strip and the slit inside the pad box on a binary red mask of
// the whole frame, and the target line across the slit, whose row follows the
// grey frame's depth profile below the slit's top.
PadLayout locatePadLayout(const cv::Mat& redMask, const cv::Rect& padBox, const cv::Mat& grey);

// Lines fitted to the pad's left and right red edges (the first run of five
// red pixels from each side, within a quarter of the width, in the rows
// between a tenth from the top and a tenth from the bottom). A side with no
// edge points gets a line of neither kind. Always true.
bool fitPadEdgeLines(const cv::Mat& pad, LineEquation& left, LineEquation& right);

// Draws both edge lines white, 3 px thick, between 15% from the top and 15%
// from the bottom; a line of neither kind is not drawn.
void drawPadEdgeLines(cv::Mat& pad, const LineEquation& left, const LineEquation& right);

// The line's point at a row, moved along the line onto the image's left or
// right column when it lies beyond it.
cv::Point linePointAtRow(int width, int height, const LineEquation& line, int row);

}  // namespace vc
