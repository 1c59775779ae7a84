#pragma once

// The suture tasks find their instruments as long, thin holes of the frame
// context's edge mask rather than by dark rays: each hole's rotated box is
// tested as a left or a right instrument (reaching the image border at its
// outer end, slanted, far end inside), and the tip is refined on the box's
// far part.

#include <opencv2/core.hpp>

namespace vc {

// An instrument as a segment: border end a (middle of the box's short side at
// the border) and tip end b (middle of the opposite short side).
struct SutureSegment {
    cv::Point a;
    cv::Point b;
};

// Whether the box is a left (right) instrument in a frame of the given size.
bool leftToolFromBox(const cv::RotatedRect& box, cv::Size frame, SutureSegment& segment);
bool rightToolFromBox(const cv::RotatedRect& box, cv::Size frame, SutureSegment& segment);

// Looks for the instrument's own blob in the far fifth of the box and moves
// the tip across the far short side to it. Returns the blob's width, or -1
// (tip unchanged) when there is none.
int refineSutureTip(const cv::RotatedRect& box, bool leftSide, cv::Point& tip, const cv::Mat& mask);

}  // namespace vc
