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

// The class tests, one per class number.
template <int N>
bool inClass(unsigned char b, unsigned char g, unsigned char r);
template <>
bool inClass<1>(unsigned char b, unsigned char g, unsigned char r) {
    return aboveF(g, 1.05f, b) && aboveD(g, 1.15, r) && g > 50;
}
template <>
bool inClass<2>(unsigned char b, unsigned char, unsigned char r) {
    return aboveF(r, 1.4f, b) && r > 100;
}
template <>
bool inClass<3>(unsigned char b, unsigned char g, unsigned char r) {
    return aboveF(r, 1.9f, b) && aboveF(r, 1.9f, g) && r > 50;
}
template <>
bool inClass<4>(unsigned char b, unsigned char g, unsigned char r) {
    return aboveF(r, 1.4f, b) && aboveF(r, 1.4f, g) && r > 100;
}
template <>
bool inClass<5>(unsigned char b, unsigned char g, unsigned char r) {
    return aboveF(r, 1.4f, b) && aboveF(r, 1.4f, g) && r > 50;
}
template <>
bool inClass<6>(unsigned char, unsigned char g, unsigned char r) {
    return r > 110 || g < 50;
}
template <>
bool inClass<7>(unsigned char b, unsigned char g, unsigned char r) {
    return aboveD(r, 1.2, g) && aboveF(r, 1.2f, b) && r > 100;
}

// A ratio test a > f * c on whole channel values holds exactly when
// a > floor(f * c), the product formed in the test's own precision. For the
// single-precision 1.4f and 1.9f that floor is the exact rational product's
// for every byte c, so those tests are 5a > 7c and 10a > 19c in integers,
// which vectorise: the suture tasks make these masks from every frame, some
// twice. The factors of classes 1 and 7 do not round that way; they look
// their thresholds up in tables.
struct IntegerRatio {
    int num;  // a * num > c * den
    int den;
};
constexpr IntegerRatio kRatio14{5, 7};
constexpr IntegerRatio kRatio19{10, 19};

// Walks the rows: with kVector, `block` writes 16 mask bytes from 16 pixels
// with the library's portable vector types; `pixel` tells the rest of a row
// (all of it without kVector) one by one.
template <bool kVector, class Block, class Pixel>
void fillRows(const cv::Mat& colour, cv::Mat& mask, unsigned char in, unsigned char out,
              Block block, Pixel pixel) {
    const int flip = in ^ out;
    for (int y = 0; y < colour.rows; ++y) {
        const unsigned char* px = colour.ptr<unsigned char>(y);
        unsigned char* m = mask.ptr<unsigned char>(y);
        int x = 0;
#if CV_SIMD128
        if constexpr (kVector) {
            const cv::v_uint8x16 vin = cv::v_setall_u8(in), vout = cv::v_setall_u8(out);
            for (; x + 16 <= colour.cols; x += 16) {
                cv::v_uint8x16 b, g, r;
                cv::v_load_deinterleave(px + 3 * x, b, g, r);
                cv::v_store(m + x, cv::v_select(block(b, g, r), vin, vout));
            }
        }
#endif
        (void)block;
        for (; x < colour.cols; ++x) {
            const int inside = pixel(px[3 * x], px[3 * x + 1], px[3 * x + 2]);
            m[x] = static_cast<unsigned char>(out ^ (flip & -inside));
        }
    }
}

// Red above `floor` and blue and green (C1, C2: 0 or 1) below red by the ratio.
template <int C1, int C2>
void fillRedRatio(const cv::Mat& colour, cv::Mat& mask, unsigned char in, unsigned char out,
                  IntegerRatio q, int floor) {
#if CV_SIMD128
    const cv::v_uint16x8 num = cv::v_setall_u16(static_cast<unsigned short>(q.num));
    const cv::v_uint16x8 den = cv::v_setall_u16(static_cast<unsigned short>(q.den));
    const cv::v_uint8x16 low = cv::v_setall_u8(static_cast<unsigned char>(floor));
    // a * num > c * den on 16-bit lanes (at most 255 * 19), packed back to
    // bytes: all ones where it holds.
    auto above = [num, den](const cv::v_uint8x16& a, const cv::v_uint8x16& c) {
        cv::v_uint16x8 a0, a1, c0, c1;
        cv::v_expand(a, a0, a1);
        cv::v_expand(c, c0, c1);
        return cv::v_pack(cv::v_mul_wrap(a0, num) > cv::v_mul_wrap(c0, den),
                          cv::v_mul_wrap(a1, num) > cv::v_mul_wrap(c1, den));
    };
    auto block = [&](const cv::v_uint8x16& b, const cv::v_uint8x16& g, const cv::v_uint8x16& r) {
        const cv::v_uint8x16 ch[2] = {b, g};
        return (r > low) & above(r, ch[C1]) & above(r, ch[C2]);
    };
#else
    auto block = [](int, int, int) { return 0; };
#endif
    fillRows<true>(colour, mask, in, out, block, [&](int b, int g, int r) {
        const int ch[2] = {b, g};
        return (r > floor) & (r * q.num > ch[C1] * q.den) & (r * q.num > ch[C2] * q.den);
    });
}

// Classes 1 and 7: one channel above a minimum and above a factor times each
// of two others, with a table of 256 whole thresholds per product.
struct RatioRule {
    int main;  // channel index in BGR order
    int first, second;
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

void fillRatioMask(const cv::Mat& colour, cv::Mat& mask, const RatioRule& rule, unsigned char in,
                   unsigned char out) {
    unsigned char first[256], second[256];
    fillThresholds(rule.firstFactor, rule.firstDouble, first);
    fillThresholds(rule.secondFactor, rule.secondDouble, second);
    fillRows<false>(colour, mask, in, out, 0, [&](int b, int g, int r) {
        const int ch[3] = {b, g, r};
        const int a = ch[rule.main];
        return (a > first[ch[rule.first]]) & (a > second[ch[rule.second]]) & (a > rule.minimum);
    });
}

bool fillMask(const cv::Mat& colour, cv::Mat& mask, int colourClass, bool inverted) {
    if (colour.type() != CV_8UC3 || mask.type() != CV_8UC1 || mask.size() != colour.size())
        return false;
    const unsigned char in = inverted ? 0 : 255;
    const unsigned char out = inverted ? 255 : 0;
    switch (colourClass) {
    case 1: fillRatioMask(colour, mask, {1, 0, 2, 1.05, 1.15, false, true, 50}, in, out); break;
    case 2: fillRedRatio<0, 0>(colour, mask, in, out, kRatio14, 100); break;
    case 3: fillRedRatio<0, 1>(colour, mask, in, out, kRatio19, 50); break;
    case 4: fillRedRatio<0, 1>(colour, mask, in, out, kRatio14, 100); break;
    case 5: fillRedRatio<0, 1>(colour, mask, in, out, kRatio14, 50); break;
    case 6: {
#if CV_SIMD128
        const cv::v_uint8x16 r110 = cv::v_setall_u8(110), g50 = cv::v_setall_u8(50);
        auto block = [&](const cv::v_uint8x16&, const cv::v_uint8x16& g, const cv::v_uint8x16& r) {
            return (r > r110) | (g < g50);
        };
#else
        auto block = [](int, int, int) { return 0; };
#endif
        fillRows<true>(colour, mask, in, out, block, inClass<6>);
        break;
    }
    case 7: fillRatioMask(colour, mask, {2, 1, 0, 1.2, 1.2, true, false, 100}, in, out); break;
    default: mask.setTo(out); break;
    }
    return true;
}

}  // namespace

bool pixelInColourClass(int colourClass, unsigned char b, unsigned char g, unsigned char r) {
    switch (colourClass) {
    case 1: return inClass<1>(b, g, r);
    case 2: return inClass<2>(b, g, r);
    case 3: return inClass<3>(b, g, r);
    case 4: return inClass<4>(b, g, r);
    case 5: return inClass<5>(b, g, r);
    case 6: return inClass<6>(b, g, r);
    case 7: return inClass<7>(b, g, r);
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
