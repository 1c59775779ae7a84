#include "circle_scene.h"

#include <opencv2/imgproc.hpp>

namespace scenes {

namespace {

// The napkin slides this far to the right once it comes loose, which takes
// the mark out of the place the detector watches.
constexpr int kLooseShift = 250;

}  // namespace

void drawMarkedCircle(cv::Mat& frame, cv::Point centre, int radius, int thickness)
{
    cv::circle(frame, centre, radius, CircleColours::ink(), thickness);
}

void drawCuttingStrokes(cv::Mat& frame, cv::Point origin)
{
    // Two staggered columns of short edges, each 42 px in x and in y.
    static const cv::Point kOffsets[6] = {{0, 0},    {18, -18}, {36, -36},
                                          {54, -54}, {20, -68}, {40, -86}};
    for (const cv::Point& o : kOffsets) {
        const cv::Point from = origin + o;
        cv::line(frame, from, from + cv::Point(42, -42), CircleColours::ink(), 2);
    }
}

void drawMarkArc(cv::Mat& frame, cv::Point centre, int radius, double markShare, int thickness)
{
    if (markShare >= 1.0) {
        cv::circle(frame, centre, radius, CircleColours::ink(), thickness);
        return;
    }
    if (markShare <= 0.0)
        return;
    // Angles grow clockwise on screen; 135 degrees is the lower left.
    const double gap = 360.0 * (1.0 - markShare);
    const double from = 135.0 + gap / 2.0;
    cv::ellipse(frame, centre, cv::Size(radius, radius), 0.0, from, from + 360.0 - gap,
                CircleColours::ink(), thickness);
}

void drawHole(cv::Mat& frame, cv::Point centre, int radius, double markShare)
{
    cv::circle(frame, centre, radius, CircleColours::hole(), cv::FILLED);
    drawMarkArc(frame, centre, radius + 1, markShare, 2);
}

void drawCutPiece(cv::Mat& frame, cv::Point centre, int radius, double markShare)
{
    drawMarkArc(frame, centre, radius - 1, markShare, 2);
}

CircleCutScene::CircleCutScene(const CircleCutScript& script) : script_(script)
{
    if (script_.task == 6) {
        cutCentre_ = cv::Point(370, 130);
        otherCentre_ = cv::Point(480, 330);
        cutRadius_ = 55;
        pieceCentre_ = cv::Point(680, 140);
    } else {
        cutCentre_ = cv::Point(427, 200);
        otherCentre_ = cv::Point(-1, -1);
        cutRadius_ = 80;
        pieceCentre_ = cv::Point(680, 200);
    }
    tip_ = cv::Point(230, 340);
}

bool CircleCutScene::toolsInView(int index) const
{
    return index >= script_.toolsFrom && index < script_.toolsUntil;
}

bool CircleCutScene::isCut(int index) const
{
    return script_.cutFrom >= 0 && index > script_.cutUntil;
}

void CircleCutScene::drawNapkin(cv::Mat& frame, int index) const
{
    const bool loose = script_.looseFrom >= 0 && index >= script_.looseFrom;
    const cv::Point shift(loose ? kLooseShift : 0, 0);
    if (otherCentre_.x >= 0)
        drawMarkedCircle(frame, otherCentre_ + shift, cutRadius_);
    if (!isCut(index)) {
        drawMarkedCircle(frame, cutCentre_ + shift, cutRadius_);
        return;
    }
    drawHole(frame, cutCentre_ + shift, cutRadius_, script_.markShare);
    drawCutPiece(frame, pieceCentre_, cutRadius_, script_.markShare);
}

cv::Mat CircleCutScene::frame(int index) const
{
    cv::Mat f(kHeight, kWidth, CV_8UC3, CircleColours::napkin());
    drawNapkin(f, index);
    if (script_.cutFrom >= 0 && index >= script_.cutFrom && index <= script_.cutUntil)
        drawCuttingStrokes(f, cv::Point(90, 318));
    if (toolsInView(index)) {
        // instrument drawn by the scene maker's instrument drawing (to be wired)
    }
    return f;
}

}  // namespace scenes
