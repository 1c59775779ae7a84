#pragma once

#include <opencv2/core.hpp>

namespace vc {

// In-place cleaning of 8-bit single-channel masks (0 and 255) by the lengths
// of pixel runs. Images of another type are left unchanged.
//
// A white row run opens at a 255 pixel, continues over every non-zero pixel
// and closes at the next 0 pixel or the row's end.
void eraseLongRowRuns(cv::Mat& image, int n);   // runs of length >= n become 0
void eraseShortRowRuns(cv::Mat& image, int n);  // runs of length < n become 0

// Images keepThinLines works in; a caller that keeps them from frame to frame
// saves their allocation.
struct ThinLinesScratch {
    cv::Mat longRows, longColumns, work;
};

// `out` = the pixels of a 0/255 mask that lie in no row run and no column run
// of 255 longer than `limit` (a run that meets the image border is measured
// inside the image): the thin lines of the mask without its large areas.
void keepThinLines(const cv::Mat& mask, cv::Mat& out, int limit, ThinLinesScratch& scratch);

// A black row gap opens at a 0 pixel, continues over every pixel below 255 and
// closes at the next 255 pixel or the row's end; gaps shorter than 6 become
// 255, also at the row's ends.
void fillShortRowGaps(cv::Mat& image);

// Per column, top to bottom: a run opens at the first pixel equal to a and
// closes at the next pixel equal to b (or the column's end); a run shorter
// than n becomes b. a = 255, b = 0 erases short white runs; a = 0, b = 255
// fills short gaps.
void replaceShortColumnRuns(cv::Mat& image, int n, unsigned char a, unsigned char b);

// Walks up the segment from the lower point to the upper one (its row
// excluded) through two masks and returns the first point where both are 0
// above the last stretch where either is 255; the lower point when the walk
// meets no white, finds no empty point above it, or the lower point is not
// below the upper one. Points outside either mask are passed over.
cv::Point walkLineToMaskEnd(const cv::Mat& maskA, const cv::Mat& maskB, cv::Point upper,
                            cv::Point lower);

// Length of the longest run of non-zero pixels of column x in rows
// yFrom .. yTo - 1 (within the image).
int longestColumnRun(const cv::Mat& image, int yFrom, int yTo, int x);

// Ends the box 4 columns before the first column (from the 21st on) where more
// than 8 of the 16 newest column heights are positive but below 0.4 times the
// mean of the 4 oldest in a window of 20: where the object narrows.
void trimBoxAtNarrowing(const cv::Mat& image, cv::Rect& box);

}  // namespace vc
