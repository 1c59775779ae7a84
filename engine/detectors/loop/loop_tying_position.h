// Where the ligating loop was tied on the middle bar of the target: the
// distance between the bar's waist (its narrowest red part) and the end of the
// tied loop (a valley of the dark profile along the bar), in millimetres, the
// target's height in the frame standing for 86 mm.
#pragma once

#include <opencv2/core.hpp>

#include <array>
#include <vector>

namespace vc {

constexpr float kLoopTargetHeightMm = 86.0f;

// `redMask` is the target's colour mask, `gray` the grey frame, `target` the
// target's box and `waistRatio` the calibrated height of the waist above the
// target's bottom, as a share of the target's height. False, with
// `distanceMm` untouched, when the three bars cannot be found. A loop whose
// end cannot be found is measured from end index -1.
bool measureLoopTyingPosition(const cv::Mat& redMask, const cv::Mat& gray, const cv::Rect& target,
                              float waistRatio, float& distanceMm);

// The end of the tied loop along a bar of the flipped grey band: the deepest
// valley of the band's dark-pixel profile (pixels at or below `level`)
// beyond its first dense stretch; -1 when there is none.
struct TyingEnd {
    int end = -1;
    std::vector<int> profile;  // dark pixels per step along the bar
};

// Along the rows of a rectangle of the band.
TyingEnd GetLineTyingEnd(const cv::Mat& band, int level, const cv::Rect& bar);
// Along a quadrilateral whose first side runs along the bar, P0 -> P2.
TyingEnd GetLineTyingEnd(const cv::Mat& band, int level, const std::array<cv::Point, 4>& quad);

}  // namespace vc
