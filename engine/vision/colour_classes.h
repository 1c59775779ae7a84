#pragma once

#include "vision/geometry.h"

#include <opencv2/core.hpp>

#include <vector>

namespace vc {

// Seven fixed colour classes on 8-bit BGR pixels (the exercise objects, the
// red pad and target, the thread). Class numbers outside 1..7 match nothing.
//  1  G > 1.05 B, G > 1.15 R, G > 50           green objects
//  2  R > 1.4 B, R > 100
//  3  R > 1.9 B, R > 1.9 G, R > 50
//  4  R > 1.4 B, R > 1.4 G, R > 100             red target
//  5  R > 1.4 B, R > 1.4 G, R > 50              red mask
//  6  R > 110 or G < 50
//  7  R > 1.2 G, R > 1.2 B, R > 100
bool pixelInColourClass(int colourClass, unsigned char b, unsigned char g, unsigned char r);

// Write 255 where the pixel belongs to the class and 0 elsewhere (the Inv form
// the other way round). The mask must already be 8-bit single-channel of the
// colour image's size and the image 8-bit three-channel: otherwise nothing is
// written and the result is false.
bool makeColorMask(const cv::Mat& colour, cv::Mat& mask, int colourClass);
bool makeColorMaskInv(const cv::Mat& colour, cv::Mat& mask, int colourClass);

// The same with the class first; the mask is taken by value and shares its
// pixels with the caller's, so the caller's matrix receives the result.
bool makeColorMaskMat(int colourClass, const cv::Mat& colour, cv::Mat mask);
bool makeColorMaskInvMat(int colourClass, const cv::Mat& colour, cv::Mat mask);

}  // namespace vc
