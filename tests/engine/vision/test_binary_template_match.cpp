#include "vision/binary_template_match.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <random>

namespace {

cv::Mat ring(cv::Size size) {
    cv::Mat t(size, CV_8UC1, cv::Scalar(0));
    cv::ellipse(t, {size.width / 2, size.height / 2}, {size.width / 2 - 4, size.height / 2 - 4},
                0.0, 0.0, 360.0, cv::Scalar(255), 4);
    return t;
}

struct Library {
    double best;
    cv::Point at;
    cv::Mat scores;
};

Library libraryMatch(const cv::Mat& image, const cv::Mat& templ) {
    Library l;
    cv::matchTemplate(image, templ, l.scores, cv::TM_CCORR_NORMED);
    cv::minMaxLoc(l.scores, nullptr, &l.best, nullptr, &l.at);
    return l;
}

// Against the library's own match over the whole image: the same best score,
// a window the library scores as best, and the library's window wherever its
// best is clear of the runner-up.
void expectLikeTheLibrary(vc::BinaryTemplateMatch& match, const cv::Mat& image,
                          const std::string& what) {
    SCOPED_TRACE(what);
    cv::Point at(-7, -7);
    const double best = match.best(image, &at);
    const Library l = libraryMatch(image, match.templ());
    EXPECT_NEAR(best, l.best, 1e-5);
    if (l.best <= 0.0)
        return;
    ASSERT_TRUE(cv::Rect(0, 0, l.scores.cols, l.scores.rows).contains(at)) << at;
    EXPECT_NEAR(l.scores.at<float>(at), l.best, 1e-5);
    cv::Mat others = l.scores.clone();
    others.at<float>(l.at) = 0.0f;
    double second = 0.0;
    cv::minMaxLoc(others, nullptr, &second);
    if (l.best - second > 1e-4) {
        EXPECT_EQ(at, l.at);
    }
}

TEST(BinaryTemplateMatch, ScoresAsTheLibraryDoes) {
    std::mt19937 random(6);
    auto any = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    for (const cv::Size templSize : {cv::Size(40, 40), cv::Size(61, 37), cv::Size(155, 155)}) {
        vc::BinaryTemplateMatch match(ring(templSize));
        for (int round = 0; round < 12; ++round) {
            cv::Mat image(480, 854, CV_8UC1, cv::Scalar(0));
            // A piece like the ring somewhere, parts of it off the image now
            // and then, and scattered dark specks and strokes.
            const cv::Point centre(any(-20, 874), any(-20, 500));
            cv::ellipse(image, centre, {templSize.width / 2 - 3, templSize.height / 2 - 5},
                        any(0, 90), 0.0, any(200, 360), cv::Scalar(255), any(2, 5));
            for (int k = any(0, 200); k > 0; --k)
                image.at<uchar>(any(0, 479), any(0, 853)) = 255;
            for (int k = any(0, 4); k > 0; --k)
                cv::line(image, {any(0, 853), any(0, 479)}, {any(0, 853), any(0, 479)},
                         cv::Scalar(255), any(1, 3));
            // Every other round a large dark area as well: so many set pixels
            // that they are correlated through the spectrum, not one by one.
            if (round % 2 == 1)
                cv::rectangle(image, cv::Rect(any(0, 600), any(0, 300), 250, 170), cv::Scalar(255),
                              cv::FILLED);
            expectLikeTheLibrary(match, image, "round " + std::to_string(round));
        }
    }
}

TEST(BinaryTemplateMatch, EdgeCases) {
    vc::BinaryTemplateMatch match(ring({40, 30}));
    cv::Point at(-7, -7);
    EXPECT_EQ(match.best(cv::Mat(100, 100, CV_8UC1, cv::Scalar(0)), &at), 0.0);
    EXPECT_EQ(at, cv::Point(0, 0));
    // A template that does not fit.
    cv::Mat small(20, 100, CV_8UC1, cv::Scalar(255));
    EXPECT_EQ(match.best(small, &at), 0.0);
    // An image exactly the template's size, and one all set.
    expectLikeTheLibrary(match, ring({40, 30}), "same size");
    expectLikeTheLibrary(match, cv::Mat(90, 120, CV_8UC1, cv::Scalar(255)), "all set");
    // Set pixels in the corners only.
    cv::Mat corners(200, 300, CV_8UC1, cv::Scalar(0));
    corners.at<uchar>(0, 0) = corners.at<uchar>(199, 299) = 255;
    expectLikeTheLibrary(match, corners, "corners");
    // Images of other sizes reuse the kept spectrum or make a new one.
    for (const cv::Size s : {cv::Size(300, 200), cv::Size(301, 199), cv::Size(300, 200)}) {
        cv::Mat image(s, CV_8UC1, cv::Scalar(0));
        cv::ellipse(image, {150, 100}, {17, 12}, 0, 0, 360, cv::Scalar(255), 4);
        expectLikeTheLibrary(match, image, "size " + std::to_string(s.width));
    }
}

}  // namespace
