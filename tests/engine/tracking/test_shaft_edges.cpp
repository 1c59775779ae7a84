#include "tracking/shaft_edges.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace vc;

namespace {

struct FitCase {
    const char* name;
    bool walkAlongX;
    std::vector<cv::Point> edge;
    int kind;
    float k, b;
};

std::vector<cv::Point> straightEdge(bool alongX, float k, float b, int n,
                                    std::vector<int> outliers = {}) {
    std::vector<cv::Point> e;
    for (int i = 0; i < n; ++i) {
        const int v = static_cast<int>(std::lround(k * i + b));
        e.push_back(alongX ? cv::Point(i, v) : cv::Point(v, i));
    }
    for (int i : outliers)
        e[i] += alongX ? cv::Point(0, 12) : cv::Point(12, 0);
    return e;
}

// A flat edge walked up the rows, x = 843 - 5.3 * (y - 100), whose last
// rows scan past the tip corner onto the steep tip face at the corner's x.
std::vector<cv::Point> edgeIntoTipFace() {
    std::vector<cv::Point> e;
    for (int i = 0; i < 48; ++i)
        e.emplace_back(static_cast<int>(std::lround(843.0 - 5.3 * i)), 100 + i);
    for (int i = 48; i < 53; ++i)
        e.emplace_back(e[47].x - 1, 100 + i);
    return e;
}

class FitEdgeLine : public ::testing::TestWithParam<FitCase> {};

}  // namespace

// An edge that was never traced has no line (the polygon step refuses an
// empty list); a traced edge gives its line despite a few stray points and
// despite the tip face met past its end.
TEST_P(FitEdgeLine, LineOfTheTracedEdge) {
    const FitCase& c = GetParam();
    const int n = c.edge.empty() ? 10 : static_cast<int>(c.edge.size());
    const cv::Point a(0, 0);
    const cv::Point b = c.walkAlongX ? cv::Point(n - 1, 0) : cv::Point(0, n - 1);
    const LineEquation line = fitEdgeLine(c.walkAlongX, c.edge, a, b);
    EXPECT_EQ(line.kind, c.kind);
    if (c.kind != 0) {
        EXPECT_NEAR(line.k, c.k, 0.01);
        EXPECT_NEAR(line.b, c.b, 0.5);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Edges, FitEdgeLine,
    ::testing::Values(
        FitCase{"noEntries", false, {}, 0, 0, 0},
        FitCase{"nothingTraced", false, std::vector<cv::Point>(10, {-1, -1}), 0, 0, 0},
        FitCase{"onePoint", true, {{5, 5}, {-1, 7}, {7, -1}}, 0, 0, 0},
        FitCase{"alongX", true, straightEdge(true, 0.5f, 3.f, 60, {10, 40}), 1, 0.5f, 3.f},
        FitCase{"alongY", false, straightEdge(false, 0.2f, 100.f, 80, {5}), 2, 0.2f, 100.f},
        FitCase{"endsOnTheTipFace", false, edgeIntoTipFace(), 1, -1.f / 5.3f,
                100.f + 843.f / 5.3f}),
    [](const auto& info) { return std::string(info.param.name); });

// A dark vertical band in a light mask, walked up its middle: the edges are
// the first light pixels on either side; rows whose middle is already light
// (past the band's end) have none.
TEST(TraceStripEdges, FindsTheBandsEdgesAndNothingPastItsEnd) {
    cv::Mat mask(100, 200, CV_8U, cv::Scalar(255));
    mask(cv::Rect(100, 0, 30, 60)).setTo(0);  // rows 0..59 in image rows
    std::vector<cv::Point> e1, e2;
    // bottomEntry = 1: entry rows 40..99 are image rows 59..0.
    traceStripEdges(mask, e1, e2, 0, 1, {115, 30}, {115, 70}, 60, false);
    ASSERT_EQ(e1.size(), 41u);
    for (int i = 0; i <= 40; ++i) {
        const int y = 30 + i;
        if (y < 40) {
            EXPECT_EQ(e1[i], cv::Point(-1, -1)) << y;
            EXPECT_EQ(e2[i], cv::Point(-1, -1)) << y;
        } else {
            EXPECT_EQ(e1[i], cv::Point(99, y));
            EXPECT_EQ(e2[i], cv::Point(130, y));
        }
    }
}

TEST(ClassifySegmentBrightness, BrightShaftIsTheKnotPusher) {
    const struct {
        int grey;
        cv::Point a, b;
        int kind;
    } cases[] = {{140, {10, 5}, {40, 50}, 3},
                 {81, {10, 5}, {40, 50}, 3},
                 {80, {10, 5}, {40, 50}, 2},
                 {40, {10, 5}, {40, 50}, 2},
                 {140, {40, 50}, {10, 5}, 2}};
    for (const auto& c : cases) {
        const cv::Mat gray(60, 60, CV_8U, cv::Scalar(c.grey));
        EXPECT_EQ(classifySegmentBrightness(gray, 1, c.a, c.b), c.kind) << c.grey;
    }
}
