/*
 * Draws a circle-cutting run frame by frame from a script of frame numbers. The constructor fixes
 * the layout for the task, and scene(index) asks the predicates which stage the frame is in and
 * collects the matching layers, whose draw() calls end in the free drawing functions. No state
 * carries over between frames, so they can be requested in any order.
 */
#include "scenes/circle_scene.h"

#include <opencv2/imgproc.hpp>

#include <memory>

namespace scenes {

void drawMarkedCircle(cv::Mat& frame, cv::Point centre, int radius, int thickness) {
    cv::circle(frame, centre, radius, CircleColours::ink(), thickness);
}

void drawCuttingStrokes(cv::Mat& frame, cv::Point origin) {
    // Two staggered columns of short edges, each 42 px in x and in y.
    static const cv::Point kOffsets[6] = {{0, 0},    {18, -18}, {36, -36},
                                          {54, -54}, {20, -68}, {40, -86}};
    for (const cv::Point& o : kOffsets) {
        // With origin (90, 318) the first stroke runs to (132, 276) and the last one from (130,
        // 232) to (172, 190).
        const cv::Point from = origin + o;
        cv::line(frame, from, from + cv::Point(42, -42), CircleColours::ink(), 2);
    }
}

void drawMarkArc(cv::Mat& frame, cv::Point centre, int radius, double markShare, int thickness) {
    if (markShare >= 1.0) {
        cv::circle(frame, centre, radius, CircleColours::ink(), thickness);
        return;
    }
    // A negative share would make the gap exceed 360 degrees and put the arc's end before its
    // start.
    if (markShare <= 0.0)
        return;
    // Angles grow clockwise on screen; 135 degrees is the lower left.
    const double gap = 360.0 * (1.0 - markShare);
    // Half the gap lies on either side of 135 degrees: a share of 0.75 leaves a gap of 90, so the
    // arc runs from 180 to 450 and 90 to 180 stays bare.
    const double from = 135.0 + gap / 2.0;
    cv::ellipse(frame, centre, cv::Size(radius, radius), 0.0, from, from + 360.0 - gap,
                CircleColours::ink(), thickness);
}

void drawHole(cv::Mat& frame, cv::Point centre, int radius, double markShare) {
    cv::circle(frame, centre, radius, CircleColours::hole(), cv::FILLED);
    // Comes after the filled disc, which would otherwise cover the inner part of the arc.
    drawMarkArc(frame, centre, radius + 1, markShare, 2);
}

void drawCutPiece(cv::Mat& frame, cv::Point centre, int radius, double markShare) {
    drawMarkArc(frame, centre, radius - 1, markShare, 2);
}

void CutOutLayer::draw(cv::Mat& frame) const {
    drawHole(frame, hole_, radius_, markShare_);
    drawCutPiece(frame, piece_, radius_, markShare_);
}

CircleCutScene::CircleCutScene(const CircleCutScript& script) : script_(script) {
    // Any task other than 6 gets the layout with a single circle.
    if (script_.task == 6) {
        cutCentre_ = cv::Point(370, 130);
        otherCentre_ = cv::Point(480, 330);
        radius_ = 55;
        pieceCentre_ = cv::Point(680, 140);
    } else {
        cutCentre_ = cv::Point(427, 200);
        // A negative x marks the second circle as absent; scene() tests for it.
        otherCentre_ = cv::Point(-1, -1);
        radius_ = 80;
        pieceCentre_ = cv::Point(680, 200);
    }
    // Left scissors from the lower left, tip beside the cutting strokes.
    instrument_.side = Side::Left;
    instrument_.tip = cv::Point2f(230.f, 340.f);
    instrument_.angleDeg = 20.0;
}

bool CircleCutScene::toolsInView(int index) const {
    return index >= script_.toolsFrom && index < script_.toolsUntil;
}

// Both ends count, unlike toolsInView(), whose end is excluded. With the default script frame 880
// still shows strokes and the whole circle, and frame 881 the hole and the piece.
bool CircleCutScene::cutting(int index) const {
    return script_.cutFrom >= 0 && index >= script_.cutFrom && index <= script_.cutUntil;
}

bool CircleCutScene::isCut(int index) const {
    return script_.cutFrom >= 0 && index > script_.cutUntil;
}

Scene CircleCutScene::scene(int index) const {
    Scene s(cv::Size(kFrameWidth, kFrameHeight), CircleColours::napkin());
    const bool loose = script_.looseFrom >= 0 && index >= script_.looseFrom;
    // Only the circles on the napkin slide, for task 2 from x 427 to 677; piece, strokes and
    // instrument keep their places.
    const cv::Point shift(loose ? kLooseShift : 0, 0);
    if (otherCentre_.x >= 0)
        s.add(std::make_unique<MarkedCircleLayer>(otherCentre_ + shift, radius_));
    if (isCut(index))
        s.add(std::make_unique<CutOutLayer>(cutCentre_ + shift, pieceCentre_, radius_,
                                            script_.markShare));
    else
        s.add(std::make_unique<MarkedCircleLayer>(cutCentre_ + shift, radius_));
    if (cutting(index))
        s.add(std::make_unique<CuttingStrokesLayer>(cv::Point(90, 318)));
    if (toolsInView(index))
        addInstrument(s, instrument_);
    return s;
}

}  // namespace scenes
