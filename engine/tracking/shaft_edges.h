#pragma once

// The edge steps of the instrument tip search: tracing the two long edges of a
// shaft in a mask, fitting a straight line to each traced edge, and telling a
// bright shaft (the knot pusher) from a dark one. Points are in rows counted
// from the instruments' entry edge; bottomEntry = 1 reads row y of an image as
// row height - 1 - y.

#include "vision/geometry.h"

#include <opencv2/core.hpp>

#include <vector>

namespace vc {

// Walks from a to b (rows or, with walkAlongX, columns) over a mask in which
// the shaft is 0 and the background 255, and at each step looks outwards for
// the first background pixel on either side, at most `reach` pixels away.
// e1 and e2 get one entry per step; a coordinate of -1 marks no edge found.
// mode != 0 (the ligating loop) scans a shaft flatter than 45 degrees along
// rows instead of across them.
void traceStripEdges(const cv::Mat& mask, std::vector<cv::Point>& e1, std::vector<cv::Point>& e2,
                     int mode, int bottomEntry, cv::Point a, cv::Point b, int reach,
                     bool walkAlongX);

// The straight line of the polygon side (Douglas-Peucker, 5 px) that most
// traced points lie within 2 px of. kind 0 when there is no such side, also
// for an edge with no traced points at all. A run at either end of the trace
// that stops advancing along the edge (the scans met the tip face past its
// corner) is left out.
LineEquation fitEdgeLine(bool walkAlongX, const std::vector<cv::Point>& edge, cv::Point a,
                         cv::Point b);

// 3 when the mean grey along the segment a-b is above 80 (knot pusher), else 2.
int classifySegmentBrightness(const cv::Mat& gray, int bottomEntry, cv::Point a, cv::Point b);

}  // namespace vc
