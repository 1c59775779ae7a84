/*
 * Draws event messages, start outlines and a running time onto a frame with OpenCV.
 * drawEventStatus writes the code's message, then for a start code asks the recognizer for the
 * matching detector and hands it to a helper that outlines what was located. The helpers take
 * detector coordinates in analysed-frame pixels and multiply them by the scale before drawing. A
 * Mat passed by value is a header over the same pixels, so the drawing shows in the caller's
 * image.
 */
#include "recognition/status_drawing.h"

#include "vision/checked_int.h"
#include "scoring/event_codes.h"
#include "recognition/recognizer.h"
#include "recognition/report_text.h"
#include "detectors/circle/detect_all_circle.h"
#include "detectors/circle/detect_two_circle.h"
#include "detectors/suture/detect_extracorporeal_suture.h"
#include "detectors/suture/detect_intracorporeal_suture.h"
#include "detectors/peg/detect_peg_transfer.h"

#include <opencv2/imgproc.hpp>

#include <cstdio>

namespace vc {

namespace {

const cv::Scalar kGreen(0, 255, 0);
const cv::Scalar kBlue(255, 0, 0);
const cv::Scalar kCyan(255, 255, 0);

// Position and size are truncated separately, so the right edge can fall short of the scaled edge:
// x 5 and width 5 at scale 1.5 give 7 and 7, ending at 14 and not 15.
cv::Rect scaled(const cv::Rect& r, float scale) {
    return cv::Rect(truncToInt(r.x * scale), truncToInt(r.y * scale), truncToInt(r.width * scale),
                    truncToInt(r.height * scale));
}

// The size test is needed because an empty rectangle at the origin would equal its own
// intersection.
bool insideImage(const cv::Rect& r, const cv::Mat& image) {
    return r.width > 0 && r.height > 0 && (r & cv::Rect(0, 0, image.cols, image.rows)) == r;
}

// The marked circle (both, for two circles) and, below the last one drawn,
// the zone where the instruments should wait at the start.
void drawCircleStart(cv::Mat& image, const DetectAllCircle& circle, float scale) {
    const cv::Rect* last = nullptr;
    auto drawRing = [&](const cv::Rect& r) {
        const cv::Rect s = scaled(r, scale);
        if (!insideImage(s, image))
            return false;
        cv::ellipse(image, cv::Point(s.x + s.width / 2, s.y + s.height / 2),
                    cv::Size(s.width / 2, s.height / 2), 0.0, 0.0, 360.0, kGreen, 2);
        last = &r;
        return true;
    };
    // Held in a local because `last` may keep its address until the label is placed.
    const cv::Rect target = circle.targetRect();
    drawRing(target);
    // The second ring is tried only for two circles, and if it does not fit, no zone is drawn even
    // when the first ring was.
    if (dynamic_cast<const DetectTwoCircle*>(&circle) && !drawRing(circle.calibrationRects[0]))
        return;
    if (!last)
        return;

    const cv::Rect zone = scaled(DetectAllCircle::startZone(*last), scale);
    // A zone that reaches the bottom edge gets neither outline nor label; one that sticks out at
    // another side is clipped to the image.
    if (zone.y + zone.height >= image.rows)
        return;
    const cv::Rect visible = zone & cv::Rect(0, 0, image.cols, image.rows);
    if (visible.empty())
        return;
    // The outline stays inside the zone, however thick.
    cv::Mat inZone = image(visible);
    // inZone shares the pixels of the image but has its own origin, hence the rectangle at 0, 0.
    cv::rectangle(inZone, cv::Rect(0, 0, inZone.cols, inZone.rows), kGreen, 2);
    drawTextAt(image, "Start here", cv::Point(truncToInt(last->x * scale) + 20, zone.y + 20),
               kBlue);
}

// The located pad: its box, the slit in it, the strip, the slit's column and,
// when the slit's boundary was found, the target line.
void drawSutureStart(cv::Mat& image, const DetectCorporealSuture& d, float scale) {
    const cv::Rect pad = d.padBoxes[0];
    // slitRect and slitColumn are relative to the pad, while stripRect is drawn without a shift.
    // With the pad at x 100 and slitColumn 30, scale 2 puts the column at 260.
    const cv::Rect slit = d.slitRect + pad.tl();
    cv::rectangle(image, scaled(pad, scale), kGreen, 1);
    cv::rectangle(image, scaled(slit, scale), kCyan, 1);
    cv::rectangle(image, scaled(d.stripRect, scale), kCyan, 1);
    const int column = truncToInt((pad.x + d.slitColumn) * scale);
    cv::line(image, {column, truncToInt(slit.y * scale)},
             {column, truncToInt((slit.y + slit.height) * scale)}, kCyan, 2);
    if (d.slitLine.kind != 1)
        return;
    const int whole = truncToInt(scale);
    cv::line(image, d.targetLine[0] * whole, d.targetLine[1] * whole, kGreen, 2);
}

cv::Point scaledPoint(cv::Point p, float scale) {
    return {truncToInt(p.x * scale), truncToInt(p.y * scale)};
}

// Where the board is sought and, when it was found in this frame, its
// outline at the surface and at the peg tops with the pegs' axes.
void drawPegStart(cv::Mat& image, const Recognizer& recognizer, const DetectPegTransfer& peg,
                  float scale) {
    cv::rectangle(image, scaled(peg.searchArea, scale), kGreen, 1);
    if (!peg.boardFound || !peg.boardCornersSet())
        return;
    std::vector<cv::Point> base;
    for (const cv::Point& p : peg.baseCorners)
        base.push_back(scaledPoint(p, scale));
    cv::polylines(image, base, true, cv::Scalar(128, 0, 0), 2);
    const float whole = static_cast<float>(truncToInt(scale));
    std::array<cv::Point, 4> c;
    for (size_t i = 0; i < c.size(); ++i)
        c[i] = scaledPoint(peg.boardCorners[i], whole);
    const cv::Scalar darkRed(0, 0, 128);
    cv::line(image, c[0], c[1], darkRed, 2);
    cv::line(image, c[3], c[0], darkRed, 2);
    cv::line(image, c[1], c[2], kBlue, 2);
    cv::line(image, c[2], c[3], kBlue, 2);
    drawPegLines(recognizer, image, scale);
}

}  // namespace

void drawPegLines(const Recognizer& recognizer, cv::Mat image, float scale) {
    const DetectPegTransfer* peg = recognizer.detectorSet().pegDetector();
    if (!peg || image.empty())
        return;
    const float whole = static_cast<float>(truncToInt(scale));
    for (int i = 0; i < peg->pegLineCount && i < kPegCount; ++i) {
        const LineEquation& l = peg->pegLines[static_cast<size_t>(i)];
        if (!hasLine(l))
            continue;
        const cv::Point base = peg->pegBases[static_cast<size_t>(i)];
        const int row = base.y - peg->pegHeight;
        const float r = static_cast<float>(row);
        // A line of kind 1 is y = k * x + b and is solved for x; the others give x = k * y + b
        // directly. Adding 0.5 before truncation rounds a column that is not negative. At row 260,
        // k 4 and b -143 give 100.75, so column 101.
        const int column = truncToInt(l.kind == 1 ? (r - l.b) / l.k + 0.5f : r * l.k + 0.5f + l.b);
        cv::line(image, scaledPoint(base, whole), scaledPoint({column, row}, whole), kBlue, 3,
                 cv::LINE_8);
    }
}

void drawEventStatus(cv::Mat image, int eventCode, const Recognizer& recognizer, float scale) {
    char buffer[kReportLineSize] = {};
    std::snprintf(buffer, sizeof buffer, "%s", eventMessage(eventCode));
    drawFrameText(image, buffer, 0.12, cv::Scalar(0, 0, 255));
    if (image.empty())
        return;
    // Each start drawing needs its exercise's detector; the loop target has
    // none in this engine yet, and a run whose detector was never made draws
    // the message alone.
    const DetectorSet& set = recognizer.detectorSet();
    if (eventCode == kPegStart) {
        if (const DetectPegTransfer* peg = set.pegDetector())
            drawPegStart(image, recognizer, *peg, scale);
    }
    if (eventCode == kCutStart) {
        if (const DetectAllCircle* circle = set.circleDetector())
            drawCircleStart(image, *circle, scale);
    }
    if (eventCode == kExtraStart && set.extracorporealDetector())
        drawSutureStart(image, *set.extracorporealDetector(), scale);
    if (eventCode == kIntraStart && set.intracorporealDetector())
        drawSutureStart(image, *set.intracorporealDetector(), scale);
}

void drawElapsedTime(cv::Mat image, float seconds) {
    char buffer[kReportLineSize] = {};
    // Plain seconds with two decimals, so 83.456 reads "Time: 83.46"; at 0.05 of the height it
    // sits above the event message at 0.12.
    std::snprintf(buffer, sizeof buffer, "Time: %.2f", seconds);
    drawFrameText(image, buffer, 0.05, cv::Scalar(0, 255, 255));
}

}  // namespace vc
