#pragma once

// The tip search of the ordinary tasks: the shaft between its two straight
// edges is cut out of the grey image as an upright strip and walked from the
// entry end until the dark, smooth shaft turns bright or busy with edges. Also
// the strip geometry the edge-guided searches share. All geometry is in rows
// counted from the entry edge; only the strip corners are turned into image
// rows for the warp (bottomEntry = 1).

#include "vision/geometry.h"

#include <opencv2/core.hpp>

namespace vc {

// A failed tip search.
const cv::Point kNoTip(-100, -100);

// Corners of a strip along a shaft: q0, q1 the near cross section (on line 1
// and line 2, or along the guide edge), q2, q3 the far one.
struct StripQuad {
    cv::Point q0, q1, q2, q3;
};

// The tip on line 1 / line 2's shaft, in entry-edge rows, or kNoTip. The start
// of the strip's centre line is written to upPoint when the strip was cut.
cv::Point findTipByProfile(const LineEquation& line1, const LineEquation& line2, cv::Point& upPoint,
                           int bottomEntry, int side, const cv::Mat& gray);

bool buildProfileStrip(const LineEquation& line1, const LineEquation& line2, int side,
                       const cv::Mat& image, StripQuad& quad, int& startRow, int& endRow,
                       float& startX, LineEquation& centre);

// Mid x of the two edges at row 0 and at half height. Fails unless the shaft
// narrows from the entry edge to half height, and for edges leaning apart.
bool centreLineByRows(const LineEquation& line1, const LineEquation& line2, const cv::Mat& image,
                      float& midEntry, float& midHalf);
// The same with looser tests, for the edge-guided searches.
bool centreLineByRowsLoose(const LineEquation& line1, const LineEquation& line2,
                           const cv::Mat& image, float& midEntry, float& midHalf);

// Start and end row of a strip along `centre`, kept clear of the side border
// the shaft enters through by `margin` columns.
void stripRowRange(const LineEquation& line1, const LineEquation& line2, const LineEquation& centre,
                   int side, const cv::Mat& image, int margin, int& startRow, int& endRow);

// Shared by the tip searches: the x of a line at a row and its crossing with
// the perpendicular through a point, rounded.
float lineXAtRow(const LineEquation& line, float row);
bool crossingRounded(const LineEquation& a, const LineEquation& b, cv::Point& out);
// The point `distance` along `line` from `start`, away from the entry edge,
// towards the image's middle (right for the left side, left for the right);
// truncated, or rounded where the point must stay on the line.
cv::Point stepFromEntry(const LineEquation& line, cv::Point2f start, float distance, int side,
                        bool round);
// The same point unrounded.
cv::Point2f pointFromEntry(const LineEquation& line, cv::Point2f start, float distance, int side);

}  // namespace vc
