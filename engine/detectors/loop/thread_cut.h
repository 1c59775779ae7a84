// Whether the ligating loop's thread has been cut: after the cut, a short,
// thin, dark piece of thread pointing at the target is left in one of the
// four search regions around it.
#pragma once

#include <opencv2/core.hpp>

namespace vc {

// The search regions around the target, in the order the cut test tries them.
enum LoopRegion { kLeftStrip = 0, kRightStrip = 1, kBandBelow = 2, kBandAbove = 3 };
constexpr int kLoopRegionCount = 4;

// The central part of the target that a cut piece must point at: the box
// shrunk by 35% of its width at each side and 20% of its height at the top
// and the bottom.
cv::Rect centralTargetPart(const cv::Rect& targetBox);

// Result of one pass over a region.
struct ThreadPieceSearch {
    bool single = false;    // exactly one thin contour, and it was accepted
    bool accepted = false;  // a thin contour passed every test of a cut piece
    cv::Rect piece;         // the accepted contour's bounding box, in the region
};

// `dark` is the grey frame with its dark pixels (grey <= 130) set; `region` is
// search region k in the frame, cut to the frame here.
bool isThreadCutInRegion(const cv::Mat& dark, const cv::Rect& region, int k,
                         const cv::Rect& targetBox);

// One pass over the region image `s` (black frame drawn), whose top-left
// corner lies at `origin` in the frame.
ThreadPieceSearch findThreadPiece(const cv::Mat& s, int k, cv::Point origin,
                                  const cv::Rect& central);

// The second pass, on the region narrowed to the piece's columns (right
// strip) or rows (the bands); the left strip needs none. Changes `s`.
bool confirmThreadPiece(int k, const cv::Rect& piece, cv::Mat& s, cv::Point origin,
                        const cv::Rect& central);

// Whether the piece's long axis, extended, crosses the central part.
bool pieceAimsAtTarget(const cv::RotatedRect& box, cv::Point origin, const cv::Rect& central);

// Whether the 30-pixel band along the piece holds mostly thin columns: fewer
// than `limit` of its inner columns have more than 6 set pixels. A band
// without inner columns holds nothing thick: true.
bool isPieceBandThin(const cv::RotatedRect& box, const cv::Mat& image, float limit);

}  // namespace vc
