// Cutting a binary stroke mask into short straight pieces and chaining the
// collinear ones back into long lines. Strokes are white (non-zero); the
// caller's mask is never changed. A point list holds segments as consecutive
// pairs of ends.
#pragma once

#include "detectors/suture/line_segment.h"

#include <opencv2/core.hpp>

#include <vector>

namespace vc {

// Cuts the mask with a grid of black lines every 18 px and returns the centre
// line of every blob whose rotated box is thinner than maxWidth and longer
// than 9.9 px, as pairs of ends.
std::vector<cv::Point2f> splitMaskIntoSegments(const cv::Mat& mask, float maxWidth);

// Chains pieces of about one slope whose ends lie within 8 px into segments
// longer than 2% of the mask width, sorted by length (longest last). Takes the
// point list over.
std::vector<LineSegment> mergeCollinearSegments(std::vector<cv::Point2f> points,
                                                const cv::Mat& mask);

// Cuts the mask with black rows every 20 px and keeps the slanted pieces below
// the top third: those leaning one way left of 60% of the width, those leaning
// the other way right of 40%. Returns their ends as pairs and appends one
// ThreadSegment per piece to `threads`.
std::vector<cv::Point2f> findSlantedSegments(const cv::Mat& mask,
                                             std::vector<ThreadSegment>& threads);

// The thread line among slanted pieces: each piece in turn seeds a group that
// every piece of about its angle (within 15 degrees) near its running line
// (within 25 px) joins, moving the line halfway to it. The first group of a
// seed and at least five joined pieces whose line passes closer than
// `maxDistance` to `target` is the thread line; its angle goes to `angle`.
bool findThreadGroup(const std::vector<ThreadSegment>& pieces, cv::Point2f target,
                     float maxDistance, float& angle);

}  // namespace vc
