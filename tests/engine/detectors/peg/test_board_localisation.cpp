// Finding the peg board: the model match on drawn boards of many placements,
// the lock after 20 detections, the thresholds that adapt while the board is
// not found, and the frames that must fail without harm.
#include "peg_layouts.h"
#include "peg_rig.h"

#include "detectors/peg/peg_board_match.h"

#include <opencv2/imgproc.hpp>

#include <cstdlib>

namespace {

int distance(cv::Point a, cv::Point b) {
    return std::max(std::abs(a.x - b.x), std::abs(a.y - b.y));
}

cv::Mat blankFrame() { return scenes::Scene().render(); }

// Dark upright blobs at the given tops, 12 x 40 px, on the background.
cv::Mat blobFrame(const std::vector<cv::Point>& tops) {
    cv::Mat f = blankFrame();
    for (const cv::Point& t : tops)
        cv::rectangle(f, cv::Point(t.x - 6, t.y), cv::Point(t.x + 5, t.y + 39),
                      scenes::PegColours::peg(), cv::FILLED);
    return f;
}

// The pegs' dark pixels below row y lightened to `grey`.
cv::Mat lightenPegsBelow(cv::Mat f, int y, int grey) {
    for (int r = y; r < f.rows; ++r)
        for (int x = 0; x < f.cols; ++x) {
            cv::Vec3b& p = f.at<cv::Vec3b>(r, x);
            if (p[0] < 64 && p[1] < 64 && p[2] < 64)
                p = cv::Vec3b(static_cast<uchar>(grey), static_cast<uchar>(grey),
                              static_cast<uchar>(grey));
        }
    return f;
}

class BoardLocalisation : public ::testing::TestWithParam<BoardCase> {};

TEST_P(BoardLocalisation, MatchesAllTwelvePegsAndLocksOnTheTwentiethFrame) {
    const BoardCase& c = GetParam();
    scenes::PegScene scene = c.scene;
    const scenes::PegBoard truth(scene.layout);
    PegRig rig;
    int lockFrame = -1;
    for (int i = 0; i < 22; ++i) {
        scene.noiseSeed = static_cast<std::uint64_t>(i + 1);
        rig.feed(scene.render());
        EXPECT_TRUE(rig.detector.boardFound) << "frame " << i;
        if (lockFrame < 0 && rig.detector.boardLocked())
            lockFrame = i;
    }
    const vc::DetectPegTransfer& d = rig.detector;
    EXPECT_EQ(lockFrame, 19);
    EXPECT_EQ(d.boardCount, 20);

    // Whole-pixel peg tops fit exactly; elsewhere the rounding of the drawing
    // and of the blob corners moves the fit by a pixel or two.
    const int tolerance = std::string(c.name) == "Checked" ? 1 : 2;
    for (int i = 0; i < 4; ++i)
        EXPECT_LE(distance(d.boardCorners[static_cast<size_t>(i)],
                           truth.corners()[static_cast<size_t>(i)]),
                  tolerance)
            << "corner " << i;
    for (int i = 0; i < scenes::kBoardPegs; ++i)
        EXPECT_LE(distance(d.pegPosition(i), truth.pegTop(i)), tolerance) << "peg " << i;

    // A trapezoid's own corners give the detector another height than the
    // one drawn; the other boards give back the drawn one.
    const bool drawnHeight = scene.layout.keystone == 0.0;
    if (drawnHeight) {
        EXPECT_NEAR(d.pegHeight, truth.pegHeight(), 2.0);
    }
    EXPECT_EQ(d.pegLineCount, 12);
    for (int i = 0; i < scenes::kBoardPegs; ++i) {
        EXPECT_EQ(d.pegLines[static_cast<size_t>(i)].kind, 2) << "peg " << i;
        if (!drawnHeight)
            continue;
        const cv::Point2f base = truth.pegBase(i);
        EXPECT_NEAR(d.pegBases[static_cast<size_t>(i)].x, base.x, 4.0) << "peg " << i;
        EXPECT_NEAR(d.pegBases[static_cast<size_t>(i)].y, base.y, 4.0) << "peg " << i;
    }
    // The board's surface lies one peg height below the peg tops.
    EXPECT_EQ(d.boardRect.y, std::min({d.boardCorners[0].y, d.boardCorners[1].y,
                                       d.boardCorners[2].y, d.boardCorners[3].y}) +
                                 d.pegHeight);
    EXPECT_GT(d.boardRect.width, 0);
    EXPECT_GT(d.boardRect.height, 0);
}

INSTANTIATE_TEST_SUITE_P(DrawnBoards, BoardLocalisation, ::testing::ValuesIn(boardCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BoardLocalisation, MirroredBoardPutsModelSideOneOnTheRight) {
    scenes::PegScene scene;
    scene.layout.mirrored = true;
    PegRig rig;
    rig.feedMany(scene.render(), 20);
    ASSERT_TRUE(rig.detector.boardLocked());
    for (int i = 0; i < 6; ++i)
        EXPECT_GT(rig.detector.pegPosition(i).x, rig.detector.pegPosition(i + 6).x) << i;
    // Model corner 0 lies at the top right.
    EXPECT_GT(rig.detector.boardCorners[0].x, rig.detector.boardCorners[1].x);
}

TEST(BoardLocalisation, LockedGeometryIgnoresLaterDetections) {
    scenes::PegScene scene;
    PegRig rig;
    rig.feedMany(scene.render(), 20);
    ASSERT_TRUE(rig.detector.boardLocked());
    const auto corners = rig.detector.boardCorners;
    const cv::Matx33d h = rig.detector.homography;
    const auto lines = rig.detector.pegLines;
    const cv::Point peg5 = rig.detector.pegPosition(5);

    // The same board 30 px further right is still found, but changes nothing.
    scene.layout.corner0.x += 30.f;
    for (int i = 0; i < 5; ++i) {
        rig.feed(scene.render());
        EXPECT_TRUE(rig.detector.boardFound);
        EXPECT_EQ(rig.detector.boardCount, 20);
        EXPECT_EQ(rig.detector.boardCorners, corners);
        EXPECT_EQ(cv::norm(cv::Mat(rig.detector.homography), cv::Mat(h)), 0.0);
        EXPECT_EQ(rig.detector.pegPosition(5), peg5);
        for (size_t p = 0; p < lines.size(); ++p)
            EXPECT_EQ(rig.detector.pegLines[p].b, lines[p].b);
    }
}

TEST(BoardThresholds, UpperThresholdRisesEveryThirtyCallsUntilAbove100) {
    PegRig rig;
    const cv::Mat blank = blankFrame();
    const std::vector<std::pair<int, int>> expected = {{29, 64},   {30, 74},   {59, 74},
                                                       {60, 84},   {90, 94},   {119, 94},
                                                       {120, 104}, {150, 104}, {180, 104}};
    size_t next = 0;
    for (int call = 1; call <= 180; ++call) {
        rig.feed(blank);
        if (next < expected.size() && expected[next].first == call) {
            EXPECT_EQ(rig.detector.upperThreshold, expected[next].second) << "call " << call;
            ++next;
        }
    }
    EXPECT_EQ(rig.detector.localisationCalls, 180);
    EXPECT_EQ(rig.detector.lowerThreshold, 64);  // no match was ever tried
}

TEST(BoardThresholds, NoAdaptationOnceLocked) {
    PegRig rig;
    rig.feedMany(scenes::PegScene().render(), 20);
    ASSERT_TRUE(rig.detector.boardLocked());
    rig.feedMany(blankFrame(), 40);
    EXPECT_EQ(rig.detector.upperThreshold, 64);
    EXPECT_EQ(rig.detector.lowerThreshold, 64);
}

TEST(BoardThresholds, LowerThresholdRisesOnTheSixthFrameAfterFailedMatches) {
    // The pegs of the lower half are lit to grey 80: above the first
    // threshold, so only the upper pegs are found and the match fails.
    const cv::Mat frame = lightenPegsBelow(scenes::PegScene().render(), 240, 80);
    PegRig rig;
    for (int i = 0; i < 6; ++i) {
        rig.feed(frame);
        EXPECT_EQ(rig.detector.lowerThreshold, 64) << "frame " << i;
        EXPECT_TRUE(rig.detector.matchFailed) << "frame " << i;
        EXPECT_FALSE(rig.detector.boardFound) << "frame " << i;
    }
    rig.feed(frame);
    EXPECT_EQ(rig.detector.lowerThreshold, 84);
    EXPECT_TRUE(rig.detector.boardFound);
    EXPECT_FALSE(rig.detector.matchFailed);
    EXPECT_EQ(rig.detector.failedFrames, 0);
}

TEST(BoardThresholds, LowerThresholdFallsBackToTheUpperOneAbove220) {
    // Eight blobs in one row: enough points for a match that always fails.
    std::vector<cv::Point> row;
    for (int i = 0; i < 8; ++i)
        row.emplace_back(200 + 60 * i, 150);
    const cv::Mat frame = blobFrame(row);
    PegRig rig;
    std::vector<int> lower;
    for (int i = 0; i < 49; ++i) {
        rig.feed(frame);
        lower.push_back(rig.detector.lowerThreshold);
    }
    EXPECT_EQ(lower[5], 64);
    EXPECT_EQ(lower[6], 84);
    EXPECT_EQ(lower[12], 104);
    EXPECT_EQ(lower[41], 184);
    EXPECT_EQ(lower[42], 204);
    EXPECT_EQ(lower[47], 204);
    // 224 is above 220: the lower threshold takes the upper one (74 since
    // the 30th call).
    EXPECT_EQ(lower[48], 74);
    EXPECT_EQ(rig.detector.upperThreshold, 74);
    EXPECT_FALSE(rig.detector.boardFound);
}

TEST(BoardFailures, PointsThinnedBelowFiveFailTheMatch) {
    // Six blobs, each more than 8.5% of the width away from the others in x:
    // thinning drops every one of them.
    const cv::Mat lone =
        blobFrame({{150, 100}, {250, 180}, {350, 120}, {450, 260}, {550, 140}, {650, 300}});
    // Two pairs and two lone blobs: four points are left.
    const cv::Mat four =
        blobFrame({{150, 100}, {180, 200}, {350, 120}, {380, 260}, {550, 140}, {700, 300}});
    for (const cv::Mat* frame : {&lone, &four}) {
        PegRig rig;
        rig.feed(*frame);
        EXPECT_TRUE(rig.detector.matchFailed);
        EXPECT_FALSE(rig.detector.boardFound);
        EXPECT_EQ(rig.detector.boardCount, 0);
        EXPECT_FALSE(rig.detector.boardCornersSet());
    }
}

TEST(BoardFailures, TooFewOrTooManyBlobsLeaveTheMatchAlone) {
    PegRig rig;
    rig.feed(blobFrame({{200, 150}, {260, 150}, {320, 150}, {380, 150}, {440, 150}}));
    EXPECT_FALSE(rig.detector.matchFailed);
    std::vector<cv::Point> many;
    for (int i = 0; i < 20; ++i)
        many.emplace_back(120 + 30 * i, 150 + (i % 2) * 100);
    rig.feed(blobFrame(many));
    EXPECT_FALSE(rig.detector.matchFailed);
    EXPECT_FALSE(rig.detector.boardFound);
}

TEST(BoardFailures, BoardWithoutTiltGetsNoHeightAndIsUndone) {
    // Seen from straight above the corners leave no tilt (r = 1): the pegs
    // get no height, no axis lines, and every detection is taken back.
    scenes::PegScene scene;
    scene.layout.tilt = 1.0;
    scene.layout.corner0 = {127.f, 20.f};
    scene.layout.width = 540.0;
    scene.layout.pegRows = 40.0;
    PegRig rig;
    rig.feedMany(scene.render(), 5);
    const vc::DetectPegTransfer& d = rig.detector;
    EXPECT_FALSE(d.boardFound);
    EXPECT_EQ(d.boardCount, 0);
    EXPECT_FALSE(d.boardCornersSet());
    EXPECT_EQ(d.pegHeight, 0);
    EXPECT_GT(d.boardRect.width, 0);
    EXPECT_GT(d.boardRect.height, 0);
    EXPECT_EQ(d.pegLineCount, 0);
    // No board, no lists.
    EXPECT_TRUE(listed(d.pegsWithColourA).empty());
    EXPECT_TRUE(listed(d.pegsSeenEmpty).empty());
}

TEST(BoardFailures, UnreadableAndTinyFramesFindNothing) {
    PegRig rig;
    rig.feedMany(scenes::PegScene().render(), 5);
    ASSERT_EQ(rig.detector.boardCount, 5);
    rig.feed(cv::Mat());
    EXPECT_FALSE(rig.detector.boardFound);
    EXPECT_TRUE(listed(rig.detector.pegsSeenEmpty).empty());
    rig.feed(cv::Mat(3, 3, CV_8UC3, cv::Scalar(30, 30, 30)));
    rig.feed(cv::Mat(7, 9, CV_8UC3, cv::Scalar(30, 30, 30)));
    EXPECT_FALSE(rig.detector.boardFound);
    EXPECT_EQ(rig.detector.boardCount, 5);
}

TEST(BoardMatch, EmptyPointListNeverMatches) {
    std::vector<int> assignment{7};
    EXPECT_FALSE(vc::matchPegModel({}, cv::Rect(0, 0, 10, 10), assignment));
    EXPECT_TRUE(assignment.empty());
}

TEST(BoardMatch, ThresholdCoversEveryRowOfAnOddHeight) {
    // Rows 0 and 1 at the upper threshold, rows 2 to 4 (the last one too) at
    // the lower one.
    cv::Mat grey(5, 3, CV_8UC1, cv::Scalar(90));
    cv::Mat dark;
    vc::thresholdRowHalves(grey, 64, 100, dark);
    ASSERT_EQ(dark.size(), grey.size());
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(dark.at<uchar>(y, x), y < 2 ? 0 : 255) << y << "," << x;
}

TEST(BoardMatch, BlobPointIsTheMiddleOfTheTopSide) {
    cv::Mat m(100, 100, CV_8UC1, cv::Scalar(0));
    cv::rectangle(m, cv::Point(30, 20), cv::Point(41, 67), cv::Scalar(255), cv::FILLED);
    std::vector<std::vector<cv::Point>> contours;
    cv::findContours(m, contours, cv::RETR_LIST, cv::CHAIN_APPROX_NONE);
    ASSERT_EQ(contours.size(), 1u);
    // The box's corners come back as floats a hair off the pixel grid and are
    // truncated: the middle of 30..41 reads 35 or 36.
    const cv::Point p = vc::blobPoint(contours[0]);
    EXPECT_EQ(p.y, 20);
    EXPECT_NEAR(p.x, 35.5, 0.5);
}

TEST(BoardMatch, ThinningDropsLeftColumnExtremesAndLonePoints) {
    // The topmost point lies in the leftmost column: dropped. The
    // bottommost does not: kept.
    std::vector<cv::Point> p = {{100, 10}, {110, 100}, {300, 50}, {320, 200}, {600, 90}};
    vc::dropLeftColumnExtremes(p, 854);
    EXPECT_EQ(p, (std::vector<cv::Point>{{110, 100}, {300, 50}, {320, 200}, {600, 90}}));
    vc::dropLonePoints(p, 854);
    EXPECT_EQ(p, (std::vector<cv::Point>{{300, 50}, {320, 200}}));
}

}  // namespace
