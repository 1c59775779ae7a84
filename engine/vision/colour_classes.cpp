#include "vision/colour_classes.h"

#include <opencv2/core/hal/intrin.hpp>

#include <algorithm>
#include <cmath>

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

// The rules of classes 1-5 and 7: one channel above a factor times each of
// one or two others, and above a minimum. For whole channel values,
// a > f * b holds exactly when a > floor(f * b), so each product becomes a
// table of 256 whole thresholds, formed in the rule's own precision.
struct RatioRule {
    int main;           // channel index in BGR order
    int first, second;  // compared channels; second -1: none
    double firstFactor, secondFactor;
    bool firstDouble, secondDouble;
    int minimum;
};

void fillThresholds(double factor, bool inDouble, unsigned char* t) {
    for (int v = 0; v < 256; ++v) {
        const double product =
            inDouble ? factor * static_cast<double>(v)
                     : static_cast<double>(static_cast<float>(factor) * static_cast<float>(v));
        t[v] = static_cast<unsigned char>(std::min(255.0, std::floor(product)));
    }
}

#if CV_SIMD128
struct WholeRatio {
    int numerator = 0, denominator = 0;
};

// The single-precision factors whose products compare exactly as whole
// ratios: for every pair of channel values a and b, a > 1.4f b holds exactly
// when 5a > 7b, and likewise for 1.9f as 19/10 and 1.2f as 6/5 (the colour
// tests check every colour). 1.05f has no such ratio.
WholeRatio wholeRatioOf(double factor, bool inDouble) {
    if (inDouble)
        return {};
    const float f = static_cast<float>(factor);
    if (f == 1.4f)
        return {7, 5};
    if (f == 1.9f)
        return {19, 10};
    if (f == 1.2f)
        return {6, 5};
    return {};
}

// Sixteen pixels at a time, for rules made of whole ratios alone. Returns the
// number of pixels done (0 for any other rule); the caller does the rest.
int fillRatioRowSimd(const unsigned char* p, unsigned char* m, int width, const RatioRule& rule,
                     unsigned char in) {
    using namespace cv;
    const WholeRatio r1 = wholeRatioOf(rule.firstFactor, rule.firstDouble);
    const bool two = rule.second >= 0;
    const WholeRatio r2 = two ? wholeRatioOf(rule.secondFactor, rule.secondDouble) : r1;
    if (r1.numerator == 0 || r2.numerator == 0)
        return 0;
    const v_uint16x8 p1 = v_setall_u16(static_cast<ushort>(r1.numerator));
    const v_uint16x8 q1 = v_setall_u16(static_cast<ushort>(r1.denominator));
    const v_uint16x8 p2 = v_setall_u16(static_cast<ushort>(r2.numerator));
    const v_uint16x8 q2 = v_setall_u16(static_cast<ushort>(r2.denominator));
    const v_uint8x16 minimum = v_setall_u8(static_cast<uchar>(rule.minimum));
    const int secondChannel = two ? rule.second : rule.first;
    int x = 0;
    for (; x + 16 <= width; x += 16, p += 48) {
        v_uint8x16 ch[3];
        v_load_deinterleave(p, ch[0], ch[1], ch[2]);
        v_uint16x8 a[2], b[2], c[2];
        v_expand(ch[rule.main], a[0], a[1]);
        v_expand(ch[rule.first], b[0], b[1]);
        v_expand(ch[secondChannel], c[0], c[1]);
        v_uint16x8 hit[2];
        for (int k = 0; k < 2; ++k) {
            hit[k] = v_mul_wrap(q1, a[k]) > v_mul_wrap(p1, b[k]);
            if (two)
                hit[k] = hit[k] & (v_mul_wrap(q2, a[k]) > v_mul_wrap(p2, c[k]));
        }
        v_uint8x16 result = v_pack_b(hit[0], hit[1]) & (ch[rule.main] > minimum);
        if (in == 0)
            result = ~result;
        v_store(m + x, result);
    }
    return x;
}
#endif

void fillRatioMask(const cv::Mat& colour, cv::Mat& mask, const RatioRule& rule, unsigned char in,
                   unsigned char out) {
    unsigned char first[256], second[256];
    fillThresholds(rule.firstFactor, rule.firstDouble, first);
    if (rule.second >= 0)
        fillThresholds(rule.secondFactor, rule.secondDouble, second);
    else
        std::fill(second, second + 256, static_cast<unsigned char>(0));
    const int secondChannel = rule.second >= 0 ? rule.second : rule.first;
    const unsigned char minimum = static_cast<unsigned char>(rule.minimum);
    for (int y = 0; y < colour.rows; ++y) {
        const unsigned char* p = colour.ptr<unsigned char>(y);
        unsigned char* m = mask.ptr<unsigned char>(y);
        int x = 0;
#if CV_SIMD128
        x = fillRatioRowSimd(p, m, colour.cols, rule, in);
        p += 3 * x;
#endif
        for (; x < colour.cols; ++x, p += 3) {
            const unsigned char a = p[rule.main];
            const bool hit =
                (a > first[p[rule.first]]) & (a > second[p[secondChannel]]) & (a > minimum);
            m[x] = hit ? in : out;
        }
    }
}

inline bool class1(unsigned char b, unsigned char g, unsigned char r) {
    return aboveF(g, 1.05f, b) && aboveD(g, 1.15, r) && g > 50;
}
inline bool class2(unsigned char b, unsigned char, unsigned char r) {
    return aboveF(r, 1.4f, b) && r > 100;
}
inline bool class3(unsigned char b, unsigned char g, unsigned char r) {
    return aboveF(r, 1.9f, b) && aboveF(r, 1.9f, g) && r > 50;
}
inline bool class4(unsigned char b, unsigned char g, unsigned char r) {
    return aboveF(r, 1.4f, b) && aboveF(r, 1.4f, g) && r > 100;
}
inline bool class5(unsigned char b, unsigned char g, unsigned char r) {
    return aboveF(r, 1.4f, b) && aboveF(r, 1.4f, g) && r > 50;
}
inline bool class6(unsigned char, unsigned char g, unsigned char r) { return r > 110 || g < 50; }
inline bool class7(unsigned char b, unsigned char g, unsigned char r) {
    return aboveD(r, 1.2, g) && aboveF(r, 1.2f, b) && r > 100;
}

bool fillMask(const cv::Mat& colour, cv::Mat& mask, int colourClass, bool inverted) {
    if (colour.type() != CV_8UC3 || mask.type() != CV_8UC1 || mask.size() != colour.size())
        return false;
    const unsigned char in = inverted ? 0 : 255;
    const unsigned char out = inverted ? 255 : 0;
    constexpr int B = 0, G = 1, R = 2;
    switch (colourClass) {
    case 1: fillRatioMask(colour, mask, {G, B, R, 1.05, 1.15, false, true, 50}, in, out); break;
    case 2: fillRatioMask(colour, mask, {R, B, -1, 1.4, 0.0, false, false, 100}, in, out); break;
    case 3: fillRatioMask(colour, mask, {R, B, G, 1.9, 1.9, false, false, 50}, in, out); break;
    case 4: fillRatioMask(colour, mask, {R, B, G, 1.4, 1.4, false, false, 100}, in, out); break;
    case 5: fillRatioMask(colour, mask, {R, B, G, 1.4, 1.4, false, false, 50}, in, out); break;
    case 7: fillRatioMask(colour, mask, {R, G, B, 1.2, 1.2, true, false, 100}, in, out); break;
    case 6:
        for (int y = 0; y < colour.rows; ++y) {
            const unsigned char* p = colour.ptr<unsigned char>(y);
            unsigned char* m = mask.ptr<unsigned char>(y);
            int x = 0;
#if CV_SIMD128
            // The extracorporeal suture's thread search makes this mask from
            // most frames.
            const cv::v_uint8x16 r110 = cv::v_setall_u8(110), g50 = cv::v_setall_u8(50);
            for (; x + 16 <= colour.cols; x += 16, p += 48) {
                cv::v_uint8x16 b, g, r;
                cv::v_load_deinterleave(p, b, g, r);
                cv::v_uint8x16 hit = (r > r110) | (g < g50);
                if (in == 0)
                    hit = ~hit;
                cv::v_store(m + x, hit);
            }
#endif
            for (; x < colour.cols; ++x, p += 3)
                m[x] = class6(p[0], p[1], p[2]) ? in : out;
        }
        break;
    default: mask.setTo(out); break;
    }
    return true;
}

}  // namespace

bool pixelInColourClass(int colourClass, unsigned char b, unsigned char g, unsigned char r) {
    switch (colourClass) {
    case 1: return class1(b, g, r);
    case 2: return class2(b, g, r);
    case 3: return class3(b, g, r);
    case 4: return class4(b, g, r);
    case 5: return class5(b, g, r);
    case 6: return class6(b, g, r);
    case 7: return class7(b, g, r);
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
