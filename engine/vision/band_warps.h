#pragma once

#include <opencv2/core.hpp>

namespace vc {

// The quadrilateral p0, p1, p2 (p3 takes no part) warped upright: the image is
// |p0 p2| wide and |p0 p1| high (each truncated), its first row runs along
// p0 -> p2 and its first column along p0 -> p1; bilinear, 0 outside the source.
// Of the source's type. Empty when either side is shorter than 2 pixels or the
// three points are collinear: callers treat an empty image as failure.
cv::Mat warpQuadToImage(const cv::Mat& image, cv::Point p0, cv::Point p1, cv::Point p2,
                        cv::Point p3);

// A band along the centre line A -> B, returned upright with A at the left.
// At A it reaches aSmallerX pixels to the side of smaller x (smaller y when the
// cross direction is vertical) and aLargerX to the other; at B likewise.
cv::Mat warpBandAlongSegment(const cv::Mat& image, cv::Point2f a, cv::Point2f b, float aSmallerX,
                             float aLargerX, float bSmallerX, float bLargerX);

// The 30-pixel band of the detectors: 10 pixels to one side of the centre
// line, 20 to the other at A (10 at B).
cv::Mat warpBandAroundSegment(const cv::Mat& image, cv::Point2f a, cv::Point2f b);

// The same band along a rotated box, between the midpoints of its short sides.
cv::Mat warpBandAroundBox(const cv::Mat& image, const cv::RotatedRect& box);

// Whether a binary band holds at most a thin, continuous stroke: under 35% of
// its inner columns (1 .. width - 2) hold more than 9 white pixels between row
// 1 and the bottom row, and the longest run of columns without any is below
// gapLimit. A band without inner columns, or not 8-bit single-channel, holds
// no stroke: false.
bool isBandMostlyEmpty(const cv::Mat& band, int gapLimit);

}  // namespace vc
