#include "vision/run_length_filters.h"

#include "vision/checked_int.h"

#include <opencv2/core/hal/intrin.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <array>

namespace vc {

namespace {

// Row runs: a run opens at a pixel equal to `opener`, continues while
// `continues(pixel)` holds and closes at the first pixel where it does not or
// at the row's end; `replace(length)` says whether the run becomes `fill`.
template <typename Continues, typename Replace>
void filterRowRuns(cv::Mat& image, unsigned char opener, Continues continues, Replace replace,
                   unsigned char fill) {
    if (image.type() != CV_8UC1)
        return;
    for (int y = 0; y < image.rows; ++y) {
        unsigned char* p = image.ptr<unsigned char>(y);
        int x = 0;
        while (x < image.cols) {
            if (p[x] != opener) {
                ++x;
                continue;
            }
            const int start = x++;
            while (x < image.cols && continues(p[x]))
                ++x;
            if (replace(x - start))
                std::fill(p + start, p + x, fill);
        }
    }
}

}  // namespace

void eraseLongRowRuns(cv::Mat& image, int n) {
    filterRowRuns(
        image, 255, [](unsigned char v) { return v != 0; }, [n](int len) { return len >= n; }, 0);
}

void eraseShortRowRuns(cv::Mat& image, int n) {
    filterRowRuns(
        image, 255, [](unsigned char v) { return v != 0; }, [n](int len) { return len < n; }, 0);
}

namespace {

// Marks (255) in `out` every pixel of a 0/255 mask that lies in a column run
// of 255 at least n (1..255) pixels long. Two passes down and up the rows:
// the first counts each run's length so far, capped at n, the second hands
// a run's length back to all its pixels. Row by row, so it runs in vectors.
void markLongColumnRuns(const cv::Mat& mask, cv::Mat& out, int n, cv::Mat& lengths) {
    const int w = mask.cols;
    const int h = mask.rows;
    out.create(mask.size(), CV_8UC1);
    lengths.create(mask.size(), CV_8UC1);
    const uchar cap = static_cast<uchar>(n);
    for (int y = 0; y < h; ++y) {
        const uchar* m = mask.ptr<uchar>(y);
        const uchar* above = y > 0 ? lengths.ptr<uchar>(y - 1) : nullptr;
        uchar* length = lengths.ptr<uchar>(y);
        int x = 0;
#if CV_SIMD
        const cv::v_uint8 one = cv::vx_setall_u8(1), vcap = cv::vx_setall_u8(cap);
        for (; x <= w - cv::v_uint8::nlanes; x += cv::v_uint8::nlanes) {
            const cv::v_uint8 before = above ? cv::vx_load(above + x) : cv::vx_setzero_u8();
            cv::v_store(length + x, cv::v_min(before + one, vcap) & cv::vx_load(m + x));
        }
#endif
        for (; x < w; ++x) {
            const int before = above ? above[x] : 0;
            length[x] = m[x] ? static_cast<uchar>(std::min(before + 1, n)) : 0;
        }
    }
    for (int y = h - 1; y >= 0; --y) {
        const uchar* below = y + 1 < h ? lengths.ptr<uchar>(y + 1) : nullptr;
        uchar* length = lengths.ptr<uchar>(y);
        uchar* o = out.ptr<uchar>(y);
        int x = 0;
#if CV_SIMD
        const cv::v_uint8 vcap = cv::vx_setall_u8(cap), zero = cv::vx_setzero_u8();
        for (; below && x <= w - cv::v_uint8::nlanes; x += cv::v_uint8::nlanes) {
            // Where the run goes on below, its length is the one found there.
            const cv::v_uint8 own = cv::vx_load(length + x);
            const cv::v_uint8 next = cv::vx_load(below + x);
            const cv::v_uint8 total = cv::v_select((own != zero) & (next != zero), next, own);
            cv::v_store(length + x, total);
            cv::v_store(o + x, total == vcap);
        }
#endif
        for (; x < w; ++x) {
            if (below && length[x] && below[x])
                length[x] = below[x];
            o[x] = length[x] == cap ? 255 : 0;
        }
    }
}

}  // namespace

void keepThinLines(const cv::Mat& mask, cv::Mat& out, int limit, ThinLinesScratch& scratch) {
    CV_Assert(mask.type() == CV_8UC1);
    if (limit < 1) {
        out.create(mask.size(), CV_8UC1);
        out.setTo(0);
        return;
    }
    const int n = limit + 1;
    // Along the rows: a pixel lies in a run longer than `limit` exactly when
    // a window of limit + 1 set pixels covers it, an erosion by that window
    // followed by a dilation by its mirror image. Outside the image counts as
    // unset, so a run that meets the border is measured inside.
    const int anchor = n / 2;
    const cv::Mat row(1, n, CV_8UC1, cv::Scalar(1));
    cv::erode(mask, scratch.work, row, cv::Point(anchor, 0), 1, cv::BORDER_CONSTANT, cv::Scalar(0));
    cv::dilate(scratch.work, scratch.longRows, row, cv::Point(n - 1 - anchor, 0), 1,
               cv::BORDER_CONSTANT, cv::Scalar(0));
    if (n <= 255) {
        markLongColumnRuns(mask, scratch.longColumns, n, scratch.work);
    } else {
        const cv::Mat column(n, 1, CV_8UC1, cv::Scalar(1));
        cv::erode(mask, scratch.work, column, cv::Point(0, anchor), 1, cv::BORDER_CONSTANT,
                  cv::Scalar(0));
        cv::dilate(scratch.work, scratch.longColumns, column, cv::Point(0, n - 1 - anchor), 1,
                   cv::BORDER_CONSTANT, cv::Scalar(0));
    }
    cv::bitwise_or(scratch.longRows, scratch.longColumns, scratch.work);
    cv::subtract(mask, scratch.work, out);
}

void fillShortRowGaps(cv::Mat& image) {
    filterRowRuns(
        image, 0, [](unsigned char v) { return v != 255; }, [](int len) { return len < 6; }, 255);
}

void replaceShortColumnRuns(cv::Mat& image, int n, unsigned char a, unsigned char b) {
    if (image.type() != CV_8UC1)
        return;
    auto fillRun = [&](int x, int from, int to) {
        if (to - from < n)
            for (int y = from; y < to; ++y)
                image.at<unsigned char>(y, x) = b;
    };
    for (int x = 0; x < image.cols; ++x) {
        int start = -1;
        for (int y = 0; y < image.rows; ++y) {
            const unsigned char v = image.at<unsigned char>(y, x);
            if (start < 0) {
                if (v == a)
                    start = y;
            } else if (v == b) {
                fillRun(x, start, y);
                start = -1;
            }
        }
        if (start >= 0)
            fillRun(x, start, image.rows);
    }
}

cv::Point walkLineToMaskEnd(const cv::Mat& maskA, const cv::Mat& maskB, cv::Point upper,
                            cv::Point lower) {
    if (maskA.type() != CV_8UC1 || maskB.type() != CV_8UC1 || lower.y <= upper.y)
        return lower;
    const cv::Rect inside =
        cv::Rect(0, 0, maskA.cols, maskA.rows) & cv::Rect(0, 0, maskB.cols, maskB.rows);
    const float span = static_cast<float>(lower.y - upper.y);
    bool metWhite = false, haveCandidate = false;
    cv::Point candidate;
    for (int y = lower.y - 1; y > upper.y; --y) {
        const float q =
            static_cast<float>(lower.y - y) * static_cast<float>(upper.x - lower.x) / span;
        const cv::Point p(lower.x + truncToInt(static_cast<double>(q) + 0.5), y);
        if (!inside.contains(p))
            continue;
        const unsigned char a = maskA.at<unsigned char>(p), b = maskB.at<unsigned char>(p);
        if (a == 255 || b == 255) {
            metWhite = true;
            haveCandidate = false;
        } else if (a == 0 && b == 0 && !haveCandidate) {
            candidate = p;
            haveCandidate = true;
        }
    }
    return (metWhite && haveCandidate) ? candidate : lower;
}

int longestColumnRun(const cv::Mat& image, int yFrom, int yTo, int x) {
    if (image.type() != CV_8UC1 || x < 0 || x >= image.cols)
        return 0;
    const int end = std::min(yTo, image.rows);
    int longest = 0, start = -1;
    for (int y = std::max(yFrom, 0); y < end; ++y) {
        if (image.at<unsigned char>(y, x) != 0) {
            if (start < 0)
                start = y;
        } else if (start >= 0) {
            longest = std::max(longest, y - start);
            start = -1;
        }
    }
    if (start >= 0)
        longest = std::max(longest, end - start);
    return longest;
}

void trimBoxAtNarrowing(const cv::Mat& image, cv::Rect& box) {
    constexpr int kWindow = 20, kOld = 4;
    std::array<int, kWindow> window{};
    for (int i = 0; i < box.width; ++i) {
        const int column = box.x + i;
        const int h = longestColumnRun(image, box.y, box.y + box.height, column);
        if (i < kWindow) {
            window[i] = h;
            continue;
        }
        std::rotate(window.begin(), window.begin() + 1, window.end());
        window[kWindow - 1] = h;
        const float reference =
            static_cast<float>(window[0] + window[1] + window[2] + window[3]) * 0.4f * 0.25f;
        int low = 0;
        for (int k = kOld; k < kWindow; ++k)
            if (window[k] > 0 && static_cast<float>(window[k]) < reference)
                ++low;
        if (low > 8) {
            box.width = column - 4 - box.x;
            return;
        }
    }
}

}  // namespace vc
