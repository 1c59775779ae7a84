#pragma once

#include <opencv2/core.hpp>

#include <vector>

namespace vc {

// Profiles across a quadrilateral P0..P3 of an 8-bit single-channel image.
// The first side runs P0 -> P2, the second P1 -> P3. Stepping along the first
// side (along x when P0 -> P2 is closer to horizontal, else along y), one
// cross line per step is drawn from the first side to the second, and its
// pixels are summed into one profile entry. A cross line stops at its first
// point outside the image.
//
// The profile has n entries, n = the first side's extent along its stepping
// axis plus one; callers compute n the same way. An image of another type
// gives n zero entries.
constexpr int kProfileCount = 0;  // count the non-zero pixels
constexpr int kProfileSum = 1;    // sum the grey values

std::vector<int> sampleQuadProfile(const cv::Mat& image, int mode, cv::Point p0, cv::Point p1,
                                   cv::Point p2, cv::Point p3);

// The same walk; each entry is the mean grey value of its cross line (0 when
// the line has no sample inside the image).
std::vector<float> sampleQuadMeanProfile(const cv::Mat& image, cv::Point p0, cv::Point p1,
                                         cv::Point p2, cv::Point p3);

// Index of the largest of entries 0..lastIndex (the lowest index on ties);
// 0 when lastIndex < 1.
int argMaxInt(const std::vector<int>& p, int lastIndex);

// Mean of the entries between two indices (either order, both included).
float meanInRange(const std::vector<int>& p, int i, int j);

// Mean of the first n entries (not finite for n = 0).
float meanInt(const std::vector<int>& p, int n);

// Correlation coefficient of the first n entries of two profiles (not finite
// when either is constant).
float pearsonCorrelation(const std::vector<int>& a, const std::vector<int>& b, int n);

// Scans the first scanLength entries for a stretch that starts after a value
// above t1 with the first value below t2 and ends at the next value above t3.
// False, with start and length 0, when scanLength > length - 1. Otherwise true
// only when the stretch starts at index 1 or later and has a length of at
// least 1; start and length are written either way (start -1 when the scan
// saw a value above t1 but none below t2 after it).
bool findProfileSegment(const std::vector<int>& p, int length, int scanLength, float t1, float t2,
                        float t3, int& start, int& segmentLength);

// Index of the lowest valley between from and to (excluded) that the profile
// rises out of by more than minRise on both climbs; -1 when there is none.
int findDeepestValley(const std::vector<int>& p, int from, int to, int minRise);

}  // namespace vc
