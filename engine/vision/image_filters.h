#pragma once

#include <opencv2/core.hpp>

namespace vc {

// 255 where the BGR pixel's HSV (hue 0..180, saturation and value 0..255)
// lies within all three ranges, limits included, else 0. The destination must
// be 8-bit single-channel of the image's size; false (nothing written) when it
// is not or the image is not 8-bit BGR.
bool makeHsvRangeMask(const cv::Mat& bgr, cv::Mat& dst, int hMin, int hMax, int sMin, int sMax,
                      int vMin, int vMax);

// A mild sharpening: centre weight 2.9, the eight neighbours -0.2375 each
// (sum 1), borders reflected, 8-bit saturated; same size and channels.
void sharpenImage(const cv::Mat& src, cv::Mat& dst);

// In each column of the rectangle (clipped to the image), a run of white that
// starts at a 255 pixel and ends at the next 0 pixel is erased when it is
// shorter than n. A run still open at the rectangle's last row stays.
void eraseShortColumnRunsInRect(cv::Mat& image, int n, int x, int y, int width, int height);

// The black pixels from each end of a row up to its first non-zero pixel turn
// white; an all-black row turns all white.
void fillRowEndsWhite(cv::Mat& image);

}  // namespace vc
