/*
 * Prepares images for detection by masking a colour range, sharpening, and cleaning up masks in
 * place. Each function works alone and keeps no state; the ones that need a particular pixel type
 * check it first and otherwise leave the pixels untouched.
 */
#include "vision/image_filters.h"

#include "vision/geometry.h"

#include <opencv2/imgproc.hpp>

namespace vc {

bool makeHsvRangeMask(const cv::Mat& bgr, cv::Mat& dst, int hMin, int hMax, int sMin, int sMax,
                      int vMin, int vMax) {
    if (bgr.type() != CV_8UC3 || dst.type() != CV_8UC1 || dst.size() != bgr.size())
        return false;
    cv::Mat hsv;
    cv::cvtColor(bgr, hsv, cv::COLOR_BGR2HSV);
    // The hue range does not wrap around: hMin above hMax matches nothing, so a colour on both
    // ends of the hue scale needs two masks.
    cv::inRange(hsv, cv::Scalar(hMin, sMin, vMin), cv::Scalar(hMax, sMax, vMax), dst);
    return true;
}

void sharpenImage(const cv::Mat& src, cv::Mat& dst) {
    if (src.empty()) {
        dst.release();
        return;
    }
    cv::Mat kernel(3, 3, CV_32F, cv::Scalar(-0.2375f));
    kernel.at<float>(1, 1) = 2.9f;
    cv::filter2D(src, dst, -1, kernel, cv::Point(-1, -1), 0, cv::BORDER_DEFAULT);
}

void eraseShortColumnRunsInRect(cv::Mat& image, int n, int x, int y, int width, int height) {
    if (image.type() != CV_8UC1)
        return;
    const cv::Rect r = clipRect({x, y, width, height}, image.size());
    for (int c = r.x; c < r.x + r.width; ++c) {
        int start = -1;
        for (int row = r.y; row < r.y + r.height; ++row) {
            // Grey values from 1 to 254 neither start nor end a run, but they count towards its
            // length and are erased with it. With n = 3, white at rows 4 and 5 and black at row 6
            // give length 2, so both rows are cleared.
            const unsigned char px = image.at<unsigned char>(row, c);
            if (start < 0 && px == 255) {
                start = row;
            } else if (start >= 0 && px == 0) {
                if (row - start < n)
                    for (int k = start; k < row; ++k)
                        image.at<unsigned char>(k, c) = 0;
                start = -1;
            }
        }
    }
}

void fillRowEndsWhite(cv::Mat& image) {
    if (image.type() != CV_8UC1)
        return;
    for (int y = 0; y < image.rows; ++y) {
        unsigned char* p = image.ptr<unsigned char>(y);
        for (int x = 0; x < image.cols && p[x] == 0; ++x)
            p[x] = 255;
        // An all-black row is white by now and stops this walk at once.
        for (int x = image.cols - 1; x >= 0 && p[x] == 0; --x)
            p[x] = 255;
    }
}

}  // namespace vc
