// Whether a peg carries an object of colour A, of colour B, or is seen bare:
// row counts along the peg's axis in the quarter-size images.
#pragma once

#include "vision/geometry.h"

#include <opencv2/core.hpp>

namespace vc {

struct PegOccupancyCounts {
    int darkRows = 0;     // rows where the peg's dark axis shows
    int colourARows = 0;  // rows across the peg filled with colour A
    int colourBRows = 0;
    int bareRows = 0;  // rows where the board shows on both sides of the peg
};

// The quarter-size images the scan reads, all of one size: the dark mask,
// the two colour masks and the grey image. A column outside them reads 0
// from every image (no mask set, not bare).
struct PegScanImages {
    const cv::Mat& darkMask;
    const cv::Mat& maskA;
    const cv::Mat& maskB;
    const cv::Mat& quarterGray;
};

// The counts of one peg with its projected top (full size), its axis line
// (full size; a peg without a line scans below its top) and the board's peg
// height. A peg too close to the border, or reaching below the image, gets
// all counts 0.
PegOccupancyCounts scanPegOccupancy(const PegScanImages& images, cv::Point top,
                                    const LineEquation& axis, int pegHeight);

}  // namespace vc
