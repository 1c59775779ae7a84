// The axis of each peg as a straight line in the image: fitted from the dark
// image below the peg's projected top, completed from the neighbours of the
// same side where it was not seen, made to agree within a side, and the feet
// of the pegs with the board outline at the level of its surface.
#pragma once

#include "detectors/peg/peg_board_model.h"
#include "vision/geometry.h"

#include <opencv2/core.hpp>

#include <array>
#include <vector>

namespace vc {

// A peg without an axis line.
constexpr int kNoLine = -1;
inline LineEquation noPegLine() { return {kNoLine, -1.0f, -1.0f}; }
inline bool hasLine(const LineEquation& l) { return l.kind != kNoLine; }

using PegLines = std::array<LineEquation, kPegCount>;
using PegPoints = std::array<cv::Point, kPegCount>;

// The line's x at row y: k y + b for kind 2, (y - b) / k otherwise (not
// finite for a flat kind-1 line).
float lineXAtY(const LineEquation& line, float y);

// Marks with x = -1 the points of an axis scan that stray from the others:
// far outliers first, then jumps of more than 5 px between neighbours, where
// the point further from the mean goes (with everything before it when that
// is the earlier one).
void filterAxisPoints(std::vector<cv::Point>& points);

// Fits the axis of the peg whose top is `top` from the rows below it in the
// 8-bit dark image (peg pixels non-zero), `n` rows at most. False when too
// few rows show a peg-wide run or the axis leans more than about 48 degrees.
bool fitPegAxis(const cv::Mat& image, int n, cv::Point top, LineEquation& line);

// A peg without a line takes the kind and slope of the first neighbour of
// its table row that has one, through its own top. `mirrored`: the board was
// matched in the mirrored pass.
void fillMissingPegLines(PegLines& lines, const PegPoints& tops, bool mirrored);

// With four or more lines of a side agreeing in slope, the pegs of that side
// whose line is missing or disagrees take the agreed slope through their top.
// side: 1 (pegs 0 to 5) or 2 (pegs 6 to 11).
void harmonisePegLines(int side, PegLines& lines, const PegPoints& tops);

// The homography from the model pegs to the feet of the pegs that have one
// (x >= 0). False, with `homography` unchanged, when fewer than four feet
// exist or no homography fits them.
bool fitBaseHomography(const PegPoints& bases, cv::Matx33d& homography);

// A model point through a homography, each coordinate rounded; (-1, -1) when
// the point maps to infinity.
cv::Point projectModelPoint(const cv::Matx33d& homography, cv::Point2f model);

}  // namespace vc
