#include "vision/run_length_filters.h"

#include "vision/checked_int.h"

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
