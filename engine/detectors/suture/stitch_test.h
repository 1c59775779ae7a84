// Whether a segment of a stroke mask is a thin, continuous stroke, and the
// small segment operations the stitch test of the intracorporeal detector
// builds on. Masks are binary (white = stroke); nothing here changes them.
#pragma once

#include "detectors/suture/line_segment.h"

#include <opencv2/core.hpp>

namespace vc {

// The band of 10 px on each side of a segment, upright, first end at the left.
cv::Mat warpThinBandAroundSegment(const cv::Mat& image, const LineSegment& s);

// Share of the band's columns covered near its centre row (rows mid - 3 ..
// mid + 2), gaps shorter than 6 columns bridged; 0 for a band without width.
float centreLineCoverage(const cv::Mat& band);

// A long piece that does not lie along the mask's border and whose band holds
// one thin continuous stroke.
bool isLongThreadSegment(const cv::Mat& mask, const LineSegment& s);

// Two pieces on about one line joined into one segment from the first's start
// to the second's end; false when they are not collinear.
bool joinCollinearPair(const LineSegment& a, const LineSegment& b, LineSegment& joined);

// Whether one of the pieces, stretched from its far end to the lines' crossing,
// passes through the box.
bool pairArmCrossesBox(const LineSegment& a, const LineSegment& b, const cv::Rect& box);

// Whether both pieces, each stretched to the lines' crossing, are thin strokes
// covering most of their length.
bool pairArmsAreThreads(const cv::Mat& mask, const LineSegment& a, const LineSegment& b);

// Whether the two pieces lie on one line joined by a thin stroke.
bool segmentsConnectOnLine(const cv::Mat& mask, const LineSegment& a, const LineSegment& b);

// The end nearer to p (the first on a tie) moved to p; the line is kept.
LineSegment replaceNearerEnd(LineSegment s, cv::Point2f p);

// Puts the pair in order of first ends (x, then y).
void orderSegmentPair(LineSegment& a, LineSegment& b);

}  // namespace vc
