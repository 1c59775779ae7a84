// Finding the peg board's pegs among the dark upright blobs of a frame: the
// point that stands for a blob, the thinning of the point cloud, and the
// match of the points to the model pegs.
#pragma once

#include <opencv2/core.hpp>

#include <utility>
#include <vector>

namespace vc {

// Inverse binary threshold of an 8-bit image into `dst`: the upper half of
// the rows (rows / 2 of them) at `upper`, the others at `lower`, so that
// with an odd height the middle row and the last row are thresholded too.
void thresholdRowHalves(const cv::Mat& src, int upper, int lower, cv::Mat& dst);

// Where a peg blob's top is: the middle of the upper short side of the
// contour's minimum-area rectangle.
cv::Point blobPoint(const std::vector<cv::Point>& contour);

// Drops the topmost and the bottommost point when it lies in the leftmost
// column (within 3.5% of the frame width of the smallest x): the top and
// bottom model pegs stand in the middle of their side, never in that column.
void dropLeftColumnExtremes(std::vector<cv::Point>& points, int frameWidth);

// Keeps, in order, only the points with another point less than 8.5% of the
// frame width away in x: every peg shares its column with another.
void dropLonePoints(std::vector<cv::Point>& points, int frameWidth);

// Assigns the model pegs to the points: the point nearest the top-left of
// `bounds` is peg 0, the topmost and bottommost are pegs 8 and 9, the others
// are placed by their position relative to pegs 0 and 9. `assignment` gets
// the model peg of every point, -1 where none fits. False (no match) unless at
// least 5 points are assigned; an empty list never matches.
bool matchPegModel(const std::vector<cv::Point>& points, const cv::Rect& bounds,
                   std::vector<int>& assignment);

// The homography from the model pegs to image points by RANSAC (reprojection
// threshold 5 px), from pairs (model peg, point). False, with `homography`
// unchanged, for fewer than four pairs (which the library cannot take) or
// when no homography fits.
bool fitPegHomography(const std::vector<std::pair<int, cv::Point>>& pairs, cv::Matx33d& homography);

}  // namespace vc
