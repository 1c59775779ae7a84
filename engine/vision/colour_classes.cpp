#include "vision/colour_classes.h"

namespace vc {

namespace {

// Products are formed in the precision the classes were tuned with: some in
// single, some in double. It matters at a few channel values (e.g. G = 63,
// B = 60 for 1.05).
inline bool aboveF(unsigned char a, float factor, unsigned char b) {
    return static_cast<float>(a) > factor * static_cast<float>(b);
}

inline bool aboveD(unsigned char a, double factor, unsigned char b) {
    return static_cast<double>(a) > factor * static_cast<double>(b);
}

bool fillMask(const cv::Mat& colour, cv::Mat& mask, int colourClass, bool inverted) {
    if (colour.type() != CV_8UC3 || mask.type() != CV_8UC1 || mask.size() != colour.size())
        return false;
    const unsigned char in = inverted ? 0 : 255;
    const unsigned char out = inverted ? 255 : 0;
    for (int y = 0; y < colour.rows; ++y) {
        const unsigned char* p = colour.ptr<unsigned char>(y);
        unsigned char* m = mask.ptr<unsigned char>(y);
        for (int x = 0; x < colour.cols; ++x, p += 3)
            m[x] = pixelInColourClass(colourClass, p[0], p[1], p[2]) ? in : out;
    }
    return true;
}

}  // namespace

bool pixelInColourClass(int colourClass, unsigned char b, unsigned char g, unsigned char r) {
    switch (colourClass) {
    case 1: return aboveF(g, 1.05f, b) && aboveD(g, 1.15, r) && g > 50;
    case 2: return aboveF(r, 1.4f, b) && r > 100;
    case 3: return aboveF(r, 1.9f, b) && aboveF(r, 1.9f, g) && r > 50;
    case 4: return aboveF(r, 1.4f, b) && aboveF(r, 1.4f, g) && r > 100;
    case 5: return aboveF(r, 1.4f, b) && aboveF(r, 1.4f, g) && r > 50;
    case 6: return r > 110 || g < 50;
    case 7: return aboveD(r, 1.2, g) && aboveF(r, 1.2f, b) && r > 100;
    default: return false;
    }
}

bool makeColorMask(const cv::Mat& colour, cv::Mat& mask, int colourClass) {
    return fillMask(colour, mask, colourClass, false);
}

bool makeColorMaskInv(const cv::Mat& colour, cv::Mat& mask, int colourClass) {
    return fillMask(colour, mask, colourClass, true);
}

bool makeColorMaskMat(int colourClass, const cv::Mat& colour, cv::Mat mask) {
    return fillMask(colour, mask, colourClass, false);
}

bool makeColorMaskInvMat(int colourClass, const cv::Mat& colour, cv::Mat mask) {
    return fillMask(colour, mask, colourClass, true);
}

}  // namespace vc
