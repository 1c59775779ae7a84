// The final report of a run, drawn onto a result image and collected as text.
// The text is a format: the client hands it to the tray, which finds every
// value in it with regular expressions, so the wording, the runs of blanks,
// the number formats and the line order must not change.
#pragma once

#include "visioncore/records.h"

#include <opencv2/core.hpp>

#include <cstddef>

namespace vc {

// Room of a report text, terminator included, and of one formatted line.
constexpr std::size_t kReportTextSize = 1000;
constexpr std::size_t kReportLineSize = 100;

// Appends `line` and a line break to `text` (a buffer of kReportTextSize
// bytes), cutting whatever does not fit; the text stays terminated.
void appendReportLine(char* text, const char* line);

// The knot block of the intracorporeal report into `block` (kReportTextSize
// bytes, emptied first): a heading and one line per knot; a knot without a
// time (not above 0, or after such a one) prints 0.
void appendKnotTimes(float knot1, float knot2, float knot3, char* block);

// Draws the report of `taskType` onto `image` (3 channels; may be empty when
// only the text is wanted) and, when `text` is not null, fills it
// (kReportTextSize bytes). Task types without a report draw nothing and leave
// the text as it is. The frame record is not read.
void drawReport(cv::Mat image, int taskType, const FrameRecord& record, const ServerResult& result,
                char* text);

void drawPegTransferReport(cv::Mat image, const ServerResult& result, char* text);
void drawCuttingReport(cv::Mat image, const ServerResult& result, char* text);
void drawEndoLoopReport(cv::Mat image, const ServerResult& result, char* text);
void drawExtracorporealReport(cv::Mat image, const ServerResult& result, char* text);
void drawIntracorporealReport(cv::Mat image, const ServerResult& result, char* text);
void drawTemplateReport(cv::Mat image, const ServerResult& result, char* text);

// One line of on-frame text in the engine's shared font (Hershey simplex,
// scale width / 1000, thickness 2), at x = 20 and y = trunc(height * yFraction).
void drawFrameText(cv::Mat& image, const char* line, double yFraction, const cv::Scalar& colour);
// The same font with the text origin at `origin`.
void drawTextAt(cv::Mat& image, const char* line, cv::Point origin, const cv::Scalar& colour);

}  // namespace vc
