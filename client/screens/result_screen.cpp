// The result screen of InterfacePainter: panel, header, EXIT and ONCE_MORE,
// the statistics table of the task and the curves of the earlier attempts.
#include "client/core/web_service_client.h"
#include "client/screens/interface_painter.h"
#include "client/screens/screen_text.h"
#include "vision/checked_int.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace {

const QColor kWhite = InterfacePainter::seen(255, 255, 255);
// The two rule colours: byRule() turns a met rule green and an unmet one orange, here and in the
// path figures of the hand block.
const QColor kGreen = InterfacePainter::seen(103, 255, 79);
const QColor kOrange = InterfacePainter::seen(255, 102, 0);
const QColor kGrey = InterfacePainter::seen(150, 150, 150);
const QColor kLightBlue = InterfacePainter::seen(125, 197, 255);
const QColor kViolet = InterfacePainter::seen(204, 131, 218);
const QColor kAmber = InterfacePainter::seen(255, 190, 15);

QColor byRule(bool met) { return met ? kGreen : kOrange; }

QString integer(int value) { return QString::number(value); }
// Rounds where vc::truncToInt cuts, so 12.7 gives "13" here but 12 there. A half goes to the even
// neighbour as printf does it: 2.5 gives "2".
QString whole(double value) { return printfNumber("%.0f", value); }
QString percent(int value) { return QString::number(value) + QLatin1Char('%'); }
// "-" for a value that a negative number marks as not measured.
QString orDash(int value) { return value < 0 ? QStringLiteral("-") : integer(value); }

// Row i of the results: 0 points, 1 time, 2 the task's third value. The
// third row sits a little higher than the pitch of the first two.
double rowShift(int row) { return 0.15 * row - (row == 2 ? 0.02 : 0.0); }

// Text and colour travel together because the caller settles both: the last attempt's value is
// grey on some task pages and coloured by the target on others.
struct RowValue {
    QString text;
    QColor colour;
};

// Draws the target and the last attempt's value of result row `row`.
void drawTargetAndLast(QPainter& painter, const QFont& font, const QRect& view, int row,
                       const QString& target, const RowValue& last) {
    // Both values share one left edge, and the last attempt stands above the target. In row 1 of a
    // view 1000 pixels high they start about 165 and 230 pixels below its top. drawRowCaptions()
    // uses the same shift, so changing one without the other pulls captions and values apart.
    const int x = view.x() + int(0.82 * view.width());
    const double shift = rowShift(row);
    drawTextTop(painter, font, kLightBlue, x, view.y() + int((0.08 + shift) * view.height()),
                target);
    drawTextTop(painter, font, last.colour, x, view.y() + int((0.015 + shift) * view.height()),
                last.text);
}

// One row of the hand block: this run's value of each hand, the last
// attempt's text of each hand and whether a smaller value is the rule.
struct HandRow {
    // Keys for resultText(), not finished texts. A null unit means that the label has no second
    // line.
    const char* label;
    const char* unit;
    // Index 0 is the left hand and 1 the right. This run's values are formatted when the row is
    // built, while the last attempt's stay numbers, because they are still tested for zero and
    // compared with the run's path before they become text.
    QString run[2];
    double last[2];
    // Marks the row whose run values are coloured by comparison with the last attempt; the other
    // rows stay white.
    bool isPath;
    // Tested before isWhole in lastText(); with both flags false the value is printed as a
    // truncated integer.
    bool isPercent;
    bool isWhole;  // "%.0f" rather than "%d"
};

// Formats the last attempt's value the way its row formats this run's, so the two figures side by
// side can be compared: a percentage with its sign, a speed rounded, a path as an integer.
QString lastText(const HandRow& row, int hand) {
    if (row.isPercent)
        return percent(vc::truncToInt(row.last[hand]));
    if (row.isWhole)
        return whole(row.last[hand]);
    return integer(vc::truncToInt(row.last[hand]));
}

}  // namespace

// Reads one figure of the last attempt. The drawing code takes 0 as "nothing recorded": an
// "attempt" of 0 means no earlier attempt, and the suture page shows zeros as a dash.
double InterfacePainter::lastNumber(const char* key) const {
    return jsonDouble(lastAttempt_, QString::fromLatin1(key));
}

// Paints the page from back to front: panel, buttons, table lines, the figures of the task, then
// the curves. The steps set pen, brush and font as they need them and do not put them back, so a
// new step must set its own.
void InterfacePainter::drawResultScreen(QPainter& painter, const ResultSummary& summary,
                                        const QDateTime& now) {
    advanceFrameCounter();
    // The matching restore() hands the painter back with the caller's pen, brush and font.
    painter.save();
    // Has to come first: its nearly opaque fill would cover whatever had been drawn inside the
    // result view before it.
    drawResultPanel(painter, now);
    drawResultButtons(painter);
    drawTableFrame(painter);
    // Tasks 2 and 6 share the cutting page, and a number without a case of its own gets the suture
    // page.
    switch (taskType_) {
    case 1: drawPegTransferStats(painter, summary); break;
    case 2:
    case 6: drawCuttingStats(painter, summary); break;
    case 3: drawLoopStats(painter, summary); break;
    default: drawSutureStats(painter, summary); break;
    }
    drawHistoryCurves(painter, summary);
    painter.restore();
}

// Fills the panel and writes the left column. The upper lines hang from the panel's top, two font
// heights apart; date, time and user are placed from 0.6 of its height upwards. With a height of
// 1000 and a font height of 20, the user stands at 560, the time at 524 and the date at 504.
void InterfacePainter::drawResultPanel(QPainter& painter, const QDateTime& now) const {
    const int rx = resultView_.x(), ry = resultView_.y(), rh = resultView_.height();
    painter.setPen(QPen(kWhite, 3));
    // An alpha of 220 out of 255 lets a little of the picture behind show through.
    painter.setBrush(QColor(0, 0, 0, 220));
    painter.drawRect(resultView_);

    const QFont& f4 = fonts_[4];
    const int fh = fontHeight(f4);
    const int left = rx + margin_;
    auto line = [&](int top, const QString& text) {
        drawTextTop(painter, f4, kWhite, left, top, text);
    };
    line(ry + 20, jsonText(endInfo_, QStringLiteral("course")));
    line(ry + 20 + 2 * fh, jsonText(endInfo_, QStringLiteral("categories")));
    line(ry + 20 + 4 * fh, jsonText(endInfo_, QStringLiteral("task")));
    // The stored attempt number is the previous one, so this run shows one more. It is widened to
    // 64 bits before the addition, which would overflow an int at its largest value.
    line(ry + 20 + 6 * fh,
         QStringLiteral("%1 %2").arg(
             resultText("ATTEMPT"),
             QString::number(qint64(jsonInt(endInfo_, QStringLiteral("attempt"))) + 1)));
    line(ry + 20 + 8 * fh, QStringLiteral(" %1 %2 %3")
                               .arg(resultText("TIME"), integer(timeLimit_), resultText("sec")));
    const int yU = int(0.6 * rh - fh - 20);
    const int yT = int(yU - 1.8 * fh);
    line(ry + yT - fh, now.toString(QStringLiteral("dd.MM.yyyy")));
    line(ry + yT, now.toString(QStringLiteral("HH:mm")));
    // The name came over the command line in the local 8-bit code page.
    line(ry + yU, resultText("USER") + QString::fromLocal8Bit(userName_));
}

void InterfacePainter::drawResultButtons(QPainter& painter) const {
    const QFont& f1 = fonts_[1];
    // Draws one button with its text 20 pixels below the top edge, either centred or 40 pixels
    // from the left. Centred, a text 60 wide in a button at x 100 and 200 wide starts at 100 + 100
    // - 30 = 170.
    auto button = [&](const QRect& rect, const QColor& colour, const QString& text, bool centre) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(seen(128, 50, 0));
        // The dark rectangle lies one pixel to the right and down, and the button drawn over it
        // leaves just that edge visible as a shadow. Swapping the two would hide the button's
        // face.
        painter.drawRect(rect.translated(1, 1));
        painter.setBrush(colour);
        painter.drawRect(rect);
        const int left =
            centre ? rect.x() + rect.width() / 2 - textWidth(f1, text) / 2 : rect.x() + 40;
        drawTextTop(painter, f1, kWhite, left, rect.y() + 20, text);
    };
    button(exit_, kOrange, resultText("EXIT"), true);
    button(onceMore_, seen(0, 142, 0), resultText("ONCE_MORE"), false);
}

// Draws the grid in seven slots of 0.13 of the height: three for the results and, after a gap,
// four for the hand block. With a height of 1000 the slots start at 20, 150 and 280, then at 440,
// 570, 700 and 830.
void InterfacePainter::drawTableFrame(QPainter& painter) const {
    const int rx = resultView_.x(), ry = resultView_.y();
    const int rw = resultView_.width(), rh = resultView_.height();
    const int x07 = rx + int(0.7 * rw);
    const int rowHeight = int(0.13 * rh);
    painter.setPen(QPen(kWhite, 2));
    painter.setBrush(Qt::NoBrush);
    int d = 20;
    double off = 0.0;
    for (int i = 0; i < 7; ++i) {
        const int top = ry + d;
        // A line closes the slot at its bottom. The last slot has none, and from task 4 on the
        // third has none either.
        if (i <= 5 && !(i == 2 && taskType_ >= 4)) {
            const int y = top + rowHeight;
            painter.drawLine(rx + int((0.45 + off) * rw), y, rx + int((0.97 - off) * rw), y);
        }
        // The divider at 0.7 of the width runs through the third slot just for tasks 2 and 3; the
        // other slots have it on every page.
        if (i != 2 || taskType_ == 2 || taskType_ == 3)
            painter.drawLine(x07, top, x07, top + rowHeight);
        d += rowHeight;
        // After the third slot the hand block begins: a gap of 0.03 of the height, and horizontal
        // lines shortened by 0.015 of the width at both ends.
        if (i == 2) {
            d += int(0.03 * rh);
            off = 0.015;
        }
    }
}

void InterfacePainter::drawTimeAndPointsTitles(QPainter& painter) const {
    const int ry = resultView_.y(), rw = resultView_.width(), rh = resultView_.height();
    const int x07 = resultView_.x() + int(0.7 * rw);
    const QFont& f8 = fonts_[8];
    const int fh = fontHeight(f8);
    // Right-aligns a title by subtracting its measured width, so translations of different length
    // end at the same edge. In a view 1000 wide that edge is at 430, just left of the table lines
    // that start at 450; a title 80 wide starts at 350.
    auto titleX = [&](const QString& text) { return int(x07 - 0.27 * rw - textWidth(f8, text)); };

    const QString points = resultText("POINTS");
    drawTextTop(painter, f8, kGreen, titleX(points), ry + 20 + int(0.1 * rh) - int(1.2 * fh),
                points);
    const QString time = resultText("Time");
    // The unit hangs from the top of the time title, 0.8 of a line lower, so both move together.
    const int timeTop = ry + 20 + int(0.24 * rh) - int(1.2 * fh);
    drawTextTop(painter, f8, kViolet, titleX(time), timeTop, time);
    const QString sec = resultText("sec");
    drawTextTop(painter, f8, kViolet, titleX(sec), int(timeTop + 0.8 * fh), sec);
}

// Adds the title of the third result row, with the same right edge as the points and time titles.
// It is separate from them because the suture page has no third row.
void InterfacePainter::drawThirdRowTitle(QPainter& painter, const char* key) const {
    const int ry = resultView_.y(), rw = resultView_.width(), rh = resultView_.height();
    const int x07 = resultView_.x() + int(0.7 * rw);
    const QFont& f8 = fonts_[8];
    const QString title = resultText(key);
    drawTextTop(painter, f8, kAmber, int(x07 - 0.27 * rw - textWidth(f8, title)),
                ry + 20 + int(0.36 * rh) - int(1.2 * fontHeight(f8)), title);
}

// Writes the "last" and "target" captions to the right of the values from drawTargetAndLast(). The
// height fractions differ slightly from the values' own (0.018 for 0.015, 0.081 for 0.08) because
// the captions use another font.
void InterfacePainter::drawRowCaptions(QPainter& painter, int row) const {
    const int rx = resultView_.x(), ry = resultView_.y();
    const int rw = resultView_.width(), rh = resultView_.height();
    const int x = rx + int(0.055 * rw) + int(0.83 * rw);
    const double shift = rowShift(row);
    drawTextTop(painter, fonts_[8], kGrey, x, ry + int((0.018 + shift) * rh), resultText("llast"));
    drawTextTop(painter, fonts_[8], kLightBlue, x, ry + int((0.081 + shift) * rh),
                resultText("ltarget"));
}

// Draws the points and time rows that the task pages share. This run is coloured by the targets in
// either mode; `colours` decides just whether the last attempt is coloured too or stays grey.
void InterfacePainter::drawResultRows(QPainter& painter, const ResultSummary& summary,
                                      LastColours colours, bool dashForZero) const {
    const int rx = resultView_.x(), ry = resultView_.y();
    const int rw = resultView_.width(), rh = resultView_.height();
    const QFont& f5 = fonts_[5];
    const int valueX = rx + int(0.705 * rw);
    // Reaching the points target is enough, but the time must stay below its target. With targets
    // of 80 points and 60 seconds, 80 points are green, 59 seconds are green and 60 seconds are
    // orange.
    drawTextTop(painter, f5, byRule(summary.points >= targetPoints_), valueX, ry + int(0.02 * rh),
                integer(summary.points));
    drawTextTop(painter, f5, byRule(summary.seconds < targetTime_), valueX, ry + int(0.16 * rh),
                integer(summary.seconds));

    const double lastPoints = lastNumber("points");
    const double lastTime = lastNumber("time");
    const bool byTarget = colours == LastColours::ByTarget;
    RowValue points{integer(vc::truncToInt(lastPoints)),
                    byTarget ? byRule(vc::truncToInt(lastPoints) >= targetPoints_) : kGrey};
    RowValue time{whole(lastTime), byTarget ? byRule(lastTime < targetTime_) : kGrey};
    // The dash replaces the text alone; the colour was settled above from the number and stays.
    if (dashForZero && vc::truncToInt(lastPoints) == 0)
        points.text = QStringLiteral("-");
    if (dashForZero && vc::truncToInt(lastTime) == 0)
        time.text = QStringLiteral("-");
    drawTargetAndLast(painter, fonts_[7], resultView_, 0, integer(targetPoints_), points);
    drawTargetAndLast(painter, fonts_[7], resultView_, 1, integer(targetTime_), time);
    drawRowCaptions(painter, 0);
    drawRowCaptions(painter, 1);
    drawTimeAndPointsTitles(painter);
}

// Writes the caption of one hand row, right-aligned at 0.45 of the width. Rows count upwards from
// the bottom: with a view height of 1000 and a font height of 10, row 0 starts at 960 and row 1 at
// 937. The unit goes one line below its label.
void InterfacePainter::drawHandLabel(QPainter& painter, int row, const char* label,
                                     const char* unit) const {
    const int ry = resultView_.y(), rh = resultView_.height();
    const int right = resultView_.x() + int(0.45 * resultView_.width());
    const QFont& f8 = fonts_[8];
    const int fh = fontHeight(f8);
    const int top = ry + rh - 2 * fh - 20 - row * int(2.3 * fh);
    drawTextTopRight(painter, f8, kWhite, right, top, resultText(label));
    if (unit)
        drawTextTopRight(painter, f8, kWhite, right, top + fh, resultText(unit));
}

// Draws the lower block for two hands: the left hand's figures left of the divider, the right
// hand's right of it, with this run large and the last attempt smaller in grey beside it.
void InterfacePainter::drawHandRows(QPainter& painter, const ResultSummary& summary,
                                    bool dashForZero) const {
    const int rx = resultView_.x(), ry = resultView_.y();
    const int rw = resultView_.width(), rh = resultView_.height();
    const int x07 = rx + int(0.7 * rw);
    const QFont& f6 = fonts_[6];
    const QFont& f7 = fonts_[7];
    const int fh6 = fontHeight(f6);
    const int fh7 = fontHeight(f7);

    // The order is from the bottom up, as index k is also the row number of drawHandLabel():
    // "Ambidexterity" is the lowest line and "PATH" the highest.
    const HandRow rows[4] = {
        {"Ambidexterity",
         nullptr,
         {percent(summary.leftPathShare), percent(summary.rightPathShare)},
         {lastNumber("ambidex_l"), lastNumber("ambidex_r")},
         false,
         true,
         false},
        {"MAXSPEED",
         "mm/sec",
         {whole(summary.leftMaxSpeed), whole(summary.rightMaxSpeed)},
         {lastNumber("max_speed_left"), lastNumber("max_speed_right")},
         false,
         false,
         true},
        {"SPEED",
         "mm/sec",
         {whole(summary.leftSpeed), whole(summary.rightSpeed)},
         {lastNumber("speed_left"), lastNumber("speed_right")},
         false,
         false,
         true},
        {"PATH",
         "mm",
         {integer(summary.leftPath), integer(summary.rightPath)},
         {lastNumber("path_l"), lastNumber("path_r")},
         true,
         false,
         false},
    };
    // Without an earlier attempt there is no path to beat, so this run's path counts as good
    // instead of being compared with 0, which it could not undercut.
    const bool noEarlier = vc::truncToInt(lastNumber("attempt")) == 0;
    const int runPath[2] = {summary.leftPath, summary.rightPath};

    painter.setPen(QPen(kWhite, 2));
    painter.drawLine(x07, ry + rh - 20, x07, ry + 20 + int(0.65 * rh));
    for (int k = 0; k < 4; ++k) {
        const HandRow& row = rows[k];
        drawHandLabel(painter, k, row.label, row.unit);
        // The last attempt's smaller figures share the rows' pitch and so
        // their baselines with this run's.
        const int runTop = ry + int(rh - 20 - 1.2 * fh6) - k * int(1.3 * fh6);
        // The row pitch comes from the large font here too. Taking it from the smaller one would
        // let the grey figures drift away from their rows as k grows.
        const int lastTop = ry + int(rh - 20 - 1.4 * fh7) - k * int(1.3 * fh6);
        // Fixed pixel distances from the divider, for the left and the right hand: the grey figure
        // starts 150 pixels after this run's on the left and 140 on the right, which is the room a
        // large figure has.
        const int runX[2] = {x07 - 250, x07 + 20};
        const int lastX[2] = {x07 - 100, x07 + 160};
        for (int hand = 0; hand < 2; ++hand) {
            QColor colour = kWhite;
            // A shorter path than last time is green, an equal one is not: after 500, a path of
            // 480 is green and one of 500 orange.
            if (row.isPath)
                colour = byRule(noEarlier || runPath[hand] < vc::truncToInt(row.last[hand]));
            drawTextTop(painter, f6, colour, runX[hand], runTop, row.run[hand]);
            const QString last = dashForZero && vc::truncToInt(row.last[hand]) == 0
                                     ? QStringLiteral("-")
                                     : lastText(row, hand);
            drawTextTop(painter, f7, kGrey, lastX[hand], lastTop, last);
        }
    }
}

// The third row of this page holds counts, not a target and a last value: falls first, then
// penalties in light blue. A negative count is shown as a dash by orDash().
void InterfacePainter::drawPegTransferStats(QPainter& painter, const ResultSummary& summary) const {
    drawResultRows(painter, summary, LastColours::Grey, false);
    drawThirdRowTitle(painter, "DROPPED");
    const int rx = resultView_.x(), ry = resultView_.y();
    const int rw = resultView_.width(), rh = resultView_.height();
    const QFont& f5 = fonts_[5];
    // Repeats the height used by drawThirdRowTitle() so that the counts line up with the "DROPPED"
    // title; change both together. The larger font is then raised by a fifth of its height to sit
    // level with the smaller title.
    const int titleTop = ry + 20 + int(0.36 * rh) - int(1.2 * fontHeight(fonts_[8]));
    const int top = titleTop - int(0.2 * fontHeight(f5));
    drawTextTop(painter, f5, byRule(summary.falls == 0), rx + int(0.6 * rw) + 30, top,
                orDash(summary.falls));
    drawTextTop(painter, f5, kLightBlue, rx + int(0.75 * rw) + 30, top, orDash(summary.penalties));
    drawHandRows(painter, summary, false);
}

void InterfacePainter::drawCuttingStats(QPainter& painter, const ResultSummary& summary) const {
    drawResultRows(painter, summary, LastColours::ByTarget, false);
    drawThirdRowTitle(painter, "Precision");
    // The run's precision in percent against the same target as the last
    // attempt's: "OK" when it reaches it, "NO" when not.
    const int value = summary.precisionPercent;
    const bool reached = value >= targetAmbidexValue_;
    const QString mark = value < 0 ? QStringLiteral("-")
                         : reached ? QStringLiteral("OK")
                                   : QStringLiteral("NO");
    // A negative precision was not measured: it shows a dash, and in green, because no rule was
    // broken.
    drawTextTop(painter, fonts_[5], byRule(value < 0 || reached),
                resultView_.x() + int(0.705 * resultView_.width()),
                resultView_.y() + int(0.3 * resultView_.height()), mark);
    const double last = lastNumber("b_precision");
    drawTargetAndLast(
        painter, fonts_[7], resultView_, 2, percent(targetAmbidex_),
        {whole(last) + QLatin1Char('%'), byRule(vc::truncToInt(last) >= targetAmbidex_)});
    drawRowCaptions(painter, 2);
    drawHandRows(painter, summary, false);
}

// On this page the third value is a distance, so smaller is better, the reverse of the cutting
// page: below the target is "OK", the target itself or more is "ER", and a negative value is a
// dash.
void InterfacePainter::drawLoopStats(QPainter& painter, const ResultSummary& summary) const {
    drawResultRows(painter, summary, LastColours::Grey, false);
    drawThirdRowTitle(painter, "Precision");
    const float value = summary.placement;
    const QString mark = value < 0.0f                  ? QStringLiteral("-")
                         : value < targetAmbidexValue_ ? QStringLiteral("OK")
                                                       : QStringLiteral("ER");
    drawTextTop(painter, fonts_[5],
                byRule(vc::truncToInt(value) < vc::truncToInt(targetAmbidexValue_)),
                resultView_.x() + int(0.705 * resultView_.width()),
                resultView_.y() + int(0.3 * resultView_.height()), mark);
    // The "<" tells the trainee that the value has to stay below the target. The format keeps one
    // decimal, so a target of 11.25 reads "<11.2".
    drawTargetAndLast(painter, fonts_[7], resultView_, 2,
                      printfNumber("<%.1f", targetAmbidexValue_),
                      {integer(vc::truncToInt(lastNumber("b_precision"))), kGrey});
    drawRowCaptions(painter, 2);

    // One hand: the knot pusher's.
    const int rx = resultView_.x(), ry = resultView_.y();
    const int rw = resultView_.width(), rh = resultView_.height();
    const int x07 = rx + int(0.7 * rw);
    const QFont& f6 = fonts_[6];
    const QFont& f7 = fonts_[7];
    const int fh6 = fontHeight(f6);
    const int fh7 = fontHeight(f7);
    // Selects whose speeds and path of this run fill the single column; the other hand's are not
    // shown on this page.
    const bool right = summary.rightHandPushes;
    const int path = right ? summary.rightPath : summary.leftPath;
    const double lastPath = lastNumber("path_l");
    const bool noEarlier = vc::truncToInt(lastNumber("attempt")) == 0;
    // Unlike HandRow, these rows hold finished texts and colours, since there is one hand and the
    // path's comparison can be made while the table is built.
    struct {
        const char* label;
        const char* unit;
        QString run;
        QString last;
        QColor colour;
    } rows[3] = {
        {"MAXSPEED", "mm/sec", whole(right ? summary.rightMaxSpeed : summary.leftMaxSpeed),
         whole(lastNumber("max_speed_left")), kWhite},
        {"SPEED", "mm/sec", whole(right ? summary.rightSpeed : summary.leftSpeed),
         whole(lastNumber("speed_left")), kWhite},
        {"PATH", "mm", integer(path), integer(vc::truncToInt(lastPath)),
         byRule(noEarlier || path < vc::truncToInt(lastPath))},
    };
    painter.setPen(QPen(kWhite, 2));
    // The divider ends three row pitches above the lowest figure, which matches the three rows
    // drawn below; a fourth row would need a longer line.
    painter.drawLine(x07, ry + rh - 20, x07, ry + int(rh - 20 - 1.2 * fh6) - 3 * int(1.3 * fh6));
    for (int k = 0; k < 3; ++k) {
        drawHandLabel(painter, k, rows[k].label, rows[k].unit);
        drawTextTop(painter, f6, rows[k].colour, x07 - 250,
                    ry + int(rh - 20 - 1.2 * fh6) - k * int(1.3 * fh6), rows[k].run);
        drawTextTop(painter, f7, kGrey, x07 - 100,
                    ry + int(rh - 20 - 1.4 * fh7) - k * int(1.3 * fh6), rows[k].last);
    }
}

// The page without a third result row: the space carries the LEFT and RIGHT headings of the hand
// columns instead. Zeros of the last attempt appear as dashes in the result rows and in the hand
// rows alike.
void InterfacePainter::drawSutureStats(QPainter& painter, const ResultSummary& summary) const {
    drawResultRows(painter, summary, LastColours::ByTarget, true);
    const int rx = resultView_.x(), ry = resultView_.y();
    const int rw = resultView_.width(), rh = resultView_.height();
    const QFont& f8 = fonts_[8];
    const int top = ry + int(0.38 * rh);
    const QColor titleWhite = seen(251, 255, 255);
    drawTextTop(painter, f8, titleWhite, rx + int(0.465 * rw), top, resultText("LEFT"));
    drawTextTop(painter, f8, titleWhite, rx + int(0.72 * rw), top, resultText("RIGHT"));
    const int lastLeft = rx + int(0.58 * rw);
    drawTextTop(painter, f8, kGrey, lastLeft, top, resultText("llast"));
    drawTextTop(painter, f8, kGrey, lastLeft + int(0.262 * rw), top, resultText("llast"));
    drawHandRows(painter, summary, true);
}

// Draws a target line and a curve for points, for time and, on tasks with a precision, for that
// too. The history supplies the points 0 to n - 1 and this run is point n. Each curve has its own
// scale and base height, so heights cannot be compared between curves.
void InterfacePainter::drawHistoryCurves(QPainter& painter, const ResultSummary& summary) const {
    const int W = width_, H = height_;
    const int rw = resultView_.width(), rh = resultView_.height();
    const int n = history_.size();
    const bool withPrecision = taskType_ == 2 || taskType_ == 3 || taskType_ == 6;

    double pmax = 0, tmax = 0, bmax = 0;
    for (const QJsonValue& value : history_) {
        const QJsonObject entry = value.toObject();
        pmax = std::max(pmax, double(vc::truncToInt(jsonDouble(entry, QStringLiteral("points")))));
        tmax = std::max(tmax, double(vc::truncToInt(jsonDouble(entry, QStringLiteral("time")))));
        bmax = std::max(bmax,
                        double(vc::truncToInt(jsonDouble(entry, QStringLiteral("b_precision")))));
    }
    // The target takes part in the maximum, so a history of low values cannot give a scale so
    // small that the target line shoots far above its curve.
    pmax = std::max(pmax, double(targetPoints_));
    tmax = std::max(tmax, double(targetTime_));
    const double bTarget = taskType_ == 3 ? double(targetAmbidexValue_) : double(targetAmbidex_);
    bmax = std::max(bmax, bTarget);
    const double u = 0.08 * H;
    // A scale is whole units per pixel; below one unit per pixel (the maximum
    // under 0.08 H, typical of the loop's millimetres) its curve and target
    // line are left out rather than divided by 0.
    if (u <= 0.0)
        return;
    // Cutting the quotient to a whole number lets a curve rise above the nominal 0.08 H. With H
    // 1000 the band is 80 pixels; a maximum of 200 gives 2.5, cut to 2, and is drawn 100 pixels
    // high.
    const int kP = vc::truncToInt(pmax / u), kT = vc::truncToInt(tmax / u),
              kB = vc::truncToInt(bmax / u);

    struct Curve {
        int scale;
        double base;  // fraction of rh at the value 0
        double target;
        bool wholeTarget;  // divided as a whole number, as every value of a curve is
        QColor colour;
        const char* key;
        double run;
    };
    // The bases 0.15, 0.28 and 0.41 stack the curves downwards. `run` is the value used for the
    // point after the history.
    QVector<Curve> curves = {
        {kP, 0.15, double(targetPoints_), true, seen(134, 200, 89), "points",
         double(summary.points)},
        {kT, 0.28, double(targetTime_), true, seen(214, 156, 224), "time", double(summary.seconds)},
    };
    // The loop's target is millimetres with a fraction; the others are whole.
    if (withPrecision)
        curves.append({kB, 0.41, bTarget, taskType_ != 3, seen(255, 200, 9), "b_precision",
                       double(summary.precisionPercent)});

    // drawPath() fills with the current brush, so without this a brush left set would fill the
    // area under the curves.
    painter.setBrush(Qt::NoBrush);
    const int lineFrom = int(0.56 * rw);
    const int lineTo = int(0.18 * W + 0.56 * rw);
    for (const Curve& curve : curves) {
        if (curve.scale <= 0)
            continue;
        painter.setPen(QPen(seen(65, 128, 255), 2));
        // Whole targets use integer division to land on the same pixel as an equal value on the
        // curve. With a scale of 4, a target of 50 lies 12 pixels above the base, while a
        // fractional target would give 12.5.
        const double offset = curve.wholeTarget ? vc::truncToInt(curve.target) / curve.scale
                                                : curve.target / curve.scale;
        const int y = int(curve.base * rh - offset);
        painter.drawLine(lineFrom, y, lineTo, y);
    }
    // Without a history the target lines alone remain; returning here also keeps n = 0 out of the
    // division below.
    if (n == 0)
        return;

    // The points share 0.18 of the width, but a short history is not stretched: the step is at
    // most 0.06. With a width of 1000, two entries are 60 pixels apart, six are 30 and ten are 18.
    const int step = std::min(int(0.18 * W / n), int(0.06 * W));
    for (const Curve& curve : curves) {
        if (curve.scale <= 0)
            continue;
        // Entry j of the curve; a missing stat id and every index past the
        // end stand for this run.
        auto point = [&](int j) {
            double value = curve.run;
            int index = n;
            if (j < n) {
                const QJsonObject entry = history_.at(j).toObject();
                if (jsonInt(entry, QStringLiteral("stat_id")) != 0) {
                    value = vc::truncToInt(jsonDouble(entry, QString::fromLatin1(curve.key)));
                    index = j;
                }
            }
            // Points, seconds and percentages are not negative; a value that
            // says otherwise stays on the curve's base instead of far below.
            value = std::max(value, 0.0);
            // The offset is subtracted because y grows downwards: a larger value lies higher.
            return QPointF(0.56 * rw + index * step,
                           curve.base * rh - vc::truncToInt(value) / curve.scale);
        };
        QPainterPath path(point(0));
        // Each piece spans two steps and takes the entry between as a control point, so the curve
        // bends towards that entry without having to pass through it. With n = 3 the pieces run
        // from 0 to 2 and from 2 to 4, and since points 3 and 4 both stand for this run, the curve
        // ends exactly on it.
        for (int start = 0;; start += 2) {
            path.cubicTo(point(start), point(start + 1), point(start + 2));
            if (start + 2 >= n)
                break;
        }
        painter.setPen(QPen(curve.colour, 2));
        painter.drawPath(path);
    }
}
