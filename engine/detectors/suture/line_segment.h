// The needle and thread strokes of the suture detectors as straight pieces:
// a segment between two ends with its line, and a slanted thread piece
// described by its centre, line and orientation.
#pragma once

#include "vision/geometry.h"

namespace vc {

struct LineSegment {
    float x1 = 0.f;
    float y1 = 0.f;
    float x2 = 0.f;
    float y2 = 0.f;
    LineEquation line;  // through the two ends
    float length = 0.f;
};

struct ThreadSegment {
    float cx = 0.f;  // centre of the piece's rotated box
    float cy = 0.f;
    LineEquation line;  // through the piece's two ends
    float angle = 0.f;  // orientation in degrees, 0 to 180
};

// The segment between two ends with its line and length.
LineSegment makeSegment(float x1, float y1, float x2, float y2);

// Whether B lies on A's line (same form, slope within 0.05, offset within 6)
// and does not reach more than 3 px beyond A's first end on either side.
bool isSameLine(const LineSegment& a, const LineSegment& b);

// Angle in radians between the two segments, each taken from the lines'
// crossing to its farther end; 0 for parallel lines or a degenerate pair.
float angleBetweenSegments(const LineSegment& a, const LineSegment& b);

// By first end (x, then y), ascending.
bool lessByStartPoint(const LineSegment& a, const LineSegment& b);
// By length, ascending: the longest comes last.
bool lessByLength(const LineSegment& a, const LineSegment& b);

}  // namespace vc
