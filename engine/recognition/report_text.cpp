/*
 * Draws the end-of-run report onto an image and, if the caller gives a buffer, writes the same
 * lines into it as text. drawReport() picks the layout by task type; each layout feeds a
 * ReportWriter, which formats a line once and uses it for both outputs. Heights are fractions of
 * the image height, so on the image the order of calls does not matter, while in the text it is
 * the order of the lines. A text buffer must have room for kReportTextSize characters, the limit
 * that appendReportLine() works with.
 */
#include "recognition/report_text.h"

#include "vision/checked_int.h"

#include <opencv2/imgproc.hpp>

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace vc {

namespace {

// Yellow in OpenCV's blue, green, red order.
const cv::Scalar kReportColour(0, 255, 255);

// Formats each line into its own buffer, draws it and appends it to the text.
class ReportWriter {
public:
    // A null text means drawing only. Otherwise the buffer is emptied first, so a report replaces
    // the old content instead of growing it.
    ReportWriter(cv::Mat& image, char* text) : image_(image), text_(text) {
        if (text_)
            text_[0] = '\0';
    }

    // The attribute counts the hidden this as argument 1, which makes the format the third and its
    // values the fourth onward.
    __attribute__((format(printf, 3, 4))) void line(double yFraction, const char* format, ...) {
        char buffer[kReportLineSize] = {};
        va_list args;
        va_start(args, format);
        // A line too long for the buffer is cut and still terminated, and the image and the text
        // get the same cut line.
        std::vsnprintf(buffer, sizeof buffer, format, args);
        va_end(args);
        drawFrameText(image_, buffer, yFraction, kReportColour);
        if (text_)
            appendReportLine(text_, buffer);
    }

    void appendBlock(const char* block) {
        if (text_)
            appendReportLine(text_, block);
    }

private:
    // Refers to the Mat parameter of the drawing function, so a writer must not outlive that call.
    cv::Mat& image_;
    char* text_;
};

// A run without any path has no share to show: 0 keeps the line a number
// that the workbook's reader can take back, where 0 / 0 would print "-nan".
float usagePercent(float path, const ServerResult& s) {
    // With 300 mm on the left and 100 mm on the right, the two lines show 75.00% and 25.00%.
    const float total = s.pathLeft + s.pathRight;
    return total > 0.0f ? 100.0f * path / total : 0.0f;
}
float leftUsage(const ServerResult& s) { return usagePercent(s.pathLeft, s); }
float rightUsage(const ServerResult& s) { return usagePercent(s.pathRight, s); }

// In the text the left instrument comes first; on the image it stands below
// the right one.
void leftBlock(ReportWriter& w, const ServerResult& s) {
    w.line(.75, "Left instr Path:      %.0f mm", s.pathLeft);
    w.line(.82, "             Speed:     %.1f mm/sec(Max:%.1f mm/sec)", s.speedLeft,
           s.maxSpeedLeft);
    w.line(.89, "             Usage:     %.2f%%", leftUsage(s));
}

void rightBlock(ReportWriter& w, const ServerResult& s) {
    w.line(.47, "Right instr Path:     %.0f mm", s.pathRight);
    w.line(.54, "             Speed:     %.1f mm/sec(Max:%.1f mm/sec)", s.speedRight,
           s.maxSpeedRight);
    w.line(.61, "             Usage:     %.2f%%", rightUsage(s));
}

void timeLine(ReportWriter& w, const ServerResult& s) {
    w.line(.19, "Time:                 %.0fs", s.time);
}

void pointsLine(ReportWriter& w, const ServerResult& s, double yFraction) {
    w.line(yFraction, "Result:               %d points", s.points);
}

// The two suture reports differ only in the spacing and place of the gap line.
__attribute__((format(printf, 4, 0))) void sutureLines(ReportWriter& w, const ServerResult& s,
                                                       double gapY, const char* gapFormat) {
    timeLine(w, s);
    pointsLine(w, s, .28);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    // The format comes in as a parameter, which the compiler cannot check against the value, hence
    // the silenced warning. It must hold exactly one floating-point conversion.
    w.line(gapY, gapFormat, s.taskValue1);
#pragma GCC diagnostic pop
    leftBlock(w, s);
    rightBlock(w, s);
}

}  // namespace

void drawTextAt(cv::Mat& image, const char* line, cv::Point origin, const cv::Scalar& colour) {
    if (image.empty() || line[0] == '\0')
        return;
    // The letters grow with the image width, 0.854 at 854 pixels and 1.92 at 1920, while the
    // stroke stays 2 pixels thick.
    cv::putText(image, line, origin, cv::FONT_HERSHEY_SIMPLEX, image.cols * 0.001, colour, 2,
                cv::LINE_8);
}

void drawFrameText(cv::Mat& image, const char* line, double yFraction, const cv::Scalar& colour) {
    // The height is that of the text's baseline: .19 of 480 rows is 91.2, cut to row 91.
    drawTextAt(image, line, cv::Point(20, static_cast<int>(image.rows * yFraction)), colour);
}

void appendReportLine(char* text, const char* line) {
    // The search stops at the last usable byte, so a full buffer gives no room and the line is
    // dropped.
    const std::size_t used = strnlen(text, kReportTextSize - 1);
    std::size_t room = kReportTextSize - 1 - used;
    const std::size_t n = std::min(std::strlen(line), room);
    std::memcpy(text + used, line, n);
    room -= n;
    std::size_t end = used + n;
    // The newline is added only if a byte is left for it. With 10 characters free, a 9-character
    // line gets its newline and a 10-character line goes in without one; the terminator has its
    // own reserved byte.
    if (room > 0)
        text[end++] = '\n';
    text[end] = '\0';
}

void appendKnotTimes(float knot1, float knot2, float knot3, char* block) {
    const float times[3] = {knot1, knot2, knot3};
    int found = 0;
    // Counting stops at the first time that is not positive, and later ones are then printed as 0:
    // 40, 0, 90 gives 40, 0 and 0 seconds.
    while (found < 3 && times[found] > 0.0f)
        ++found;
    // The block needs the full kReportTextSize, because appendReportLine() assumes that size for
    // whatever buffer it gets.
    block[0] = '\0';
    appendReportLine(block, "Times knots:");
    for (int i = 0; i < 3; ++i) {
        char buffer[kReportLineSize] = {};
        std::snprintf(buffer, sizeof buffer, "      Knot %d:    %.0fs", i + 1,
                      i < found ? static_cast<double>(times[i]) : 0.0);
        appendReportLine(block, buffer);
    }
}

void drawPegTransferReport(cv::Mat image, const ServerResult& s, char* text) {
    ReportWriter w(image, text);
    timeLine(w, s);
    w.line(.26, "Penalty:            %d (Falls = %d)", truncToInt(s.taskValue1),
           truncToInt(s.taskValue2));
    pointsLine(w, s, .33);
    leftBlock(w, s);
    rightBlock(w, s);
}

void drawCuttingReport(cv::Mat image, const ServerResult& s, char* text) {
    ReportWriter w(image, text);
    timeLine(w, s);
    // Adding 0.5 before the cut rounds to the nearest percent: 0.876 becomes 88.1 and prints as
    // 88%.
    w.line(.26, "Precision:            %d%%",
           truncToInt(static_cast<double>(s.precision * 100.0f) + 0.5));
    pointsLine(w, s, .33);
    leftBlock(w, s);
    // Placed between the two blocks so that the text lists it under the left instrument. The right
    // one gets the remainder: a share of 0.3 prints 30% here and 70% below.
    w.line(.96, "             Scissors:  %.2f%%(T:%.2f%%)", 100.0f * s.usageShare,
           100.0f * s.usageTimeShare);
    rightBlock(w, s);
    w.line(.68, "             Scissors:  %.2f%%(T:%.2f%%)", 100.0f * (1.0f - s.usageShare),
           100.0f * (1.0f - s.usageTimeShare));
}

void drawEndoLoopReport(cv::Mat image, const ServerResult& s, char* text) {
    ReportWriter w(image, text);
    w.line(.19, "Result:                     %d points", s.points);
    w.line(.26, "Time:                      %.0fs", s.time);
    if (s.taskValue2 > 0.0f)
        w.line(.33, "Knot tied at:               %.2fs", s.taskValue2);
    else
        w.line(.33, "Knot tied at:               no detect");
    // The printed penalty is 5 per whole millimetre; the score deducts its own.
    if (s.taskValue1 > -1.0f)
        w.line(.47, "Placement:                 %.2fmm (penalty %d points)", s.taskValue1,
               truncToInt(5.0 * truncToInt(s.taskValue1)));
    else
        w.line(.47, "Placement:                 %.2fmm", s.taskValue1);
    // The right side is taken only when it alone is marked as knot pusher; with both or neither
    // marked, the report shows the left side's figures.
    const bool rightPusher = s.rightIsKnotPusher && !s.leftIsKnotPusher;
    w.line(.54, rightPusher ? "DH            right" : "DH            left");
    w.line(.61, "Knot pusher   Path:       %.0f mm", rightPusher ? s.pathRight : s.pathLeft);
    w.line(.68, "               Speed:       %.1f mm/sec",
           rightPusher ? s.speedRight : s.speedLeft);
    w.line(.75, "               Max Speed:  %.1f mm/sec",
           rightPusher ? s.maxSpeedRight : s.maxSpeedLeft);
}

void drawExtracorporealReport(cv::Mat image, const ServerResult& s, char* text) {
    ReportWriter w(image, text);
    sutureLines(w, s, .37, "Gap:               %.2f mm");
}

void drawIntracorporealReport(cv::Mat image, const ServerResult& s, char* text) {
    ReportWriter w(image, text);
    sutureLines(w, s, .38, "Gap:                 %.2f mm");
    // The knot times go into the text only; the block ends with an empty line.
    char block[kReportTextSize];
    appendKnotTimes(s.taskValue2, s.taskValue3, s.taskValue4, block);
    w.appendBlock(block);
}

void drawTemplateReport(cv::Mat image, const ServerResult& s, char* text) {
    ReportWriter w(image, text);
    timeLine(w, s);
    pointsLine(w, s, .33);
    leftBlock(w, s);
    rightBlock(w, s);
}

// The image is passed by value, but a Mat copy shares its pixels, so the drawing appears in the
// caller's image. For an unlisted task type no writer is made, and the text buffer keeps its old
// content.
void drawReport(cv::Mat image, int taskType, const FrameRecord&, const ServerResult& result,
                char* text) {
    switch (taskType) {
    case TASK_PEG_TRANSFER: drawPegTransferReport(image, result, text); break;
    case TASK_CUTTING:
    case TASK_TWO_CIRCLE: drawCuttingReport(image, result, text); break;
    case TASK_ENDO_LOOP: drawEndoLoopReport(image, result, text); break;
    case TASK_EXTRACORPOREAL: drawExtracorporealReport(image, result, text); break;
    case TASK_INTRACORPOREAL: drawIntracorporealReport(image, result, text); break;
    case TASK_TEMPLATE: drawTemplateReport(image, result, text); break;
    default: break;
    }
}

}  // namespace vc
