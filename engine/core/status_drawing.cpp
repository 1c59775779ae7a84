#include "core/status_drawing.h"

#include "core/event_codes.h"
#include "core/recognizer.h"
#include "core/report_text.h"

#include <cstdio>

namespace vc {

void drawEventStatus(cv::Mat image, int eventCode, const Recognizer&, float) {
    char buffer[kReportLineSize] = {};
    std::snprintf(buffer, sizeof buffer, "%s", eventMessage(eventCode));
    drawFrameText(image, buffer, 0.12, cv::Scalar(0, 0, 255));
    // The start drawings (peg board, circle and start zone, loop target,
    // suture pad) belong to detectors this engine does not have yet: a
    // recogniser without its exercise's detector draws the message alone.
}

void drawElapsedTime(cv::Mat image, float seconds) {
    char buffer[kReportLineSize] = {};
    std::snprintf(buffer, sizeof buffer, "Time: %.2f", seconds);
    drawFrameText(image, buffer, 0.05, cv::Scalar(0, 255, 255));
}

}  // namespace vc
