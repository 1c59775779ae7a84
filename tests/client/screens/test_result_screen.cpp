// The result screen: header, buttons, the statistics table of each task, the
// language ending and the curves of the earlier attempts.
#include "client/screens/interface_painter.h"

#include "recording_paint_device.h"
#include "screens_fixture.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <cmath>
#include <memory>

namespace {

// These are colours as the trainee sees them. The tests compare them with recorded colours passed
// through asSeen, or with frame pixels read by seenAt, not with the raw colour given to the
// painter.
const QColor kGreen(103, 255, 79);
const QColor kOrange(255, 102, 0);
const QColor kGrey(150, 150, 150);
const QColor kLightBlue(125, 197, 255);
const QColor kTargetBlue(65, 128, 255);

// The numbers arrive as strings. The meaning of "ambidex" depends on the task: the loop table
// reads it as a distance in millimetres, the cutting table as a percentage.
const char* const kTarget =
    R"({"Timelimit":"300","Timetarget":"100","Number_of_points":"80","ambidex":"5"})";
const char* const kEndInfo =
    R"({"lang":"eng","course":"Basics","categories":"Box","task":"Pegs","attempt":"4"})";
// Three earlier attempts; the last one is the newest.
const char* const kHistory = R"([
  {"stat_id":"11","attempt":"1","time":"150","points":"40","b_precision":"60",
   "path_l":"900","path_r":"800"},
  {"stat_id":"12","attempt":"2","time":"130","points":"55","b_precision":"70",
   "path_l":"700","path_r":"650"},
  {"stat_id":"13","attempt":"3","time":"95.6","points":"60","b_precision":"4",
   "path_l":"500.9","path_r":"400","ambidex_l":"55","ambidex_r":"45",
   "max_speed_left":"31.6","max_speed_right":"20","speed_left":"10.4","speed_right":"0"}])";

// The painter is kept beside the recording because the tests ask the same object for resultView
// and its fonts to work out where each text should stand.
struct Screen {
    std::unique_ptr<InterfacePainter> painter;
    std::unique_ptr<RecordingPaintDevice> device;
};

// Each test changes summary first and calls draw afterwards, since draw paints the values as they
// are at that moment.
class ResultScreen : public ::testing::Test {
protected:
    KeyValueFile texts{shippedTexts()};
    ResultSummary summary;

    // The values are chosen so that rounding shows: 12.4 and 11.6 both print as 12, and 38.7
    // prints as 39. Tests that need falls, penalties, placement or the pushing hand set them on
    // their own.
    void SetUp() override {
        ASSERT_TRUE(texts.loaded());
        summary.points = 90;
        summary.seconds = 85;
        summary.leftPath = 450;
        summary.rightPath = 420;
        summary.leftPathShare = 52;
        summary.rightPathShare = 48;
        summary.leftSpeed = 12.4f;
        summary.rightSpeed = 11.6f;
        summary.leftMaxSpeed = 40.2f;
        summary.rightMaxSpeed = 38.7f;
        summary.resultValid = true;
    }

    // Without a language argument the shipped texts are used. The clock is fixed at 5 March 2024,
    // 09:07, so the date and time lines can be compared exactly.
    Screen draw(int taskType, const char* stat = kHistory, const char* target = kTarget,
                const char* endInfo = kEndInfo, const KeyValueFile* language = nullptr,
                int width = 1280, int height = 720) {
        Screen s;
        s.painter = std::make_unique<InterfacePainter>(language ? *language : texts, json(target),
                                                       jsonArray(stat), json(endInfo), taskType,
                                                       QByteArray("Anna Petrova"));
        s.painter->setScreenSize(width, height);
        s.device = std::make_unique<RecordingPaintDevice>(width, height);
        // The painter p is destroyed after the returned Screen has been built. Its device is still
        // alive then, because the device sits on the heap and only the pointer to it moves.
        QPainter p(s.device.get());
        s.painter->drawResultScreen(p, summary, QDateTime(QDate(2024, 3, 5), QTime(9, 7)));
        return s;
    }
    QString text(const char* key) const { return QString::fromUtf8(texts.text(key)); }

    // The one text drawn as `s`; fails when it is drawn more than once or not.
    static RecordingPaintDevice::Text only(const Screen& screen, const QString& s) {
        // The match is on whole texts: a search for "4" finds the one value "4", although the date
        // 05.03.2024 also ends in a 4.
        const auto found = screen.device->find(s);
        EXPECT_EQ(found.size(), 1u) << s.toStdString();
        // The count check does not stop the test, so an empty Text is returned instead of reading
        // the front of an empty vector.
        return found.empty() ? RecordingPaintDevice::Text{} : found.front();
    }
    // The texts drawn at the left edge `x` (within a pixel) and in `font`.
    static std::vector<RecordingPaintDevice::Text> at(const Screen& screen, int x,
                                                      const QFont& font) {
        // Font size tells columns and roles apart: in the hands' table font 6 is this run and font
        // 7 the last attempt. The result keeps the order of drawing, which is why the tests can
        // index rows from the bottom up.
        std::vector<RecordingPaintDevice::Text> found;
        for (const auto& t : screen.device->texts())
            if (std::abs(t.baseline.x() - x) < 1 && t.font.pixelSize() == font.pixelSize())
                found.push_back(t);
        return found;
    }
};

TEST_F(ResultScreen, HeaderLinesStandEveryTwoLinesFromTheTop) {
    const Screen s = draw(1);
    const QRect view = s.painter->resultView();
    const QFont& f4 = s.painter->font(4);
    const int fh = QFontMetrics(f4).height();
    const int left = view.x() + 20;
    // Takes the top of a line and compares baselines, since the baseline is what the device
    // records.
    auto expectLine = [&](const QString& line, int top) {
        const RecordingPaintDevice::Text t = only(s, line);
        EXPECT_EQ(t.baseline, QPointF(left, baseline(f4, top))) << line.toStdString();
        EXPECT_EQ(asSeen(t.colour), QColor(255, 255, 255));
    };
    expectLine("Basics", view.y() + 20);
    expectLine("Box", view.y() + 20 + 2 * fh);
    expectLine("Pegs", view.y() + 20 + 4 * fh);
    // The service counts earlier attempts; this one is the next.
    expectLine(text("ATTEMPT") + " 5", view.y() + 20 + 6 * fh);
    // The time in the header is the limit of 300 s from the target, not the target time of 100 s.
    expectLine(" " + text("TIME") + " 300 " + text("sec"), view.y() + 20 + 8 * fh);
    // The lower three lines hang from 0.6 of the panel height. With a height of 600 and a line
    // height of 20, the name is at 600 * 0.6 - 20 - 20 = 320, the time at 320 - 36 = 284 and the
    // date at 264.
    const int yU = int(0.6 * view.height() - fh - 20);
    const int yT = int(yU - 1.8 * fh);
    expectLine("05.03.2024", view.y() + yT - fh);
    expectLine("09:07", view.y() + yT);
    expectLine(text("USER") + "Anna Petrova", view.y() + yU);
}

TEST_F(ResultScreen, PanelAndButtonsInTheirColours) {
    // Drawn on a white frame, so the panel's translucency shows.
    InterfacePainter painter(texts, json(kTarget), jsonArray(kHistory), json(kEndInfo), 1, "");
    painter.setScreenSize(1280, 720);
    cv::Mat frame(720, 1280, CV_8UC3, cv::Scalar(255, 255, 255));
    // The image shares the frame's pixels, so what is painted on it can be read back from the
    // matrix below.
    QImage view = InterfacePainter::frameView(frame);
    QPainter p(&view);
    painter.drawResultScreen(p, summary);
    // Ends the painting before the frame is read.
    p.end();
    const QRect panel = painter.resultView();
    // Black at 220 of 255 over white leaves 35; the frame line is white.
    const QColor inside = seenAt(frame, panel.x() + 10, panel.bottom() - 10);
    // One step of tolerance covers the rounding of the alpha blend.
    EXPECT_NEAR(inside.red(), 35, 1);
    EXPECT_EQ(inside.red(), inside.blue());
    EXPECT_EQ(seenAt(frame, panel.x(), panel.y() + 100), QColor(255, 255, 255));
    const QRect exit = painter.exitRect();
    EXPECT_EQ(seenAt(frame, exit.x() + 3, exit.y() + 3), kOrange);
    // QRect::right() is x + width - 1, so this is the first pixel outside the button's lower right
    // corner, where a darker orange is expected.
    EXPECT_EQ(seenAt(frame, exit.right() + 1, exit.bottom() + 1), QColor(128, 50, 0));
    const QRect again = painter.onceMoreRect();
    EXPECT_EQ(seenAt(frame, again.x() + 3, again.y() + 3), QColor(0, 142, 0));

    const Screen s = draw(1);
    const QFont& f1 = s.painter->font(1);
    const RecordingPaintDevice::Text exitText = only(s, text("EXIT"));
    // Centred with each half cut to whole pixels on its own. For a button 200 wide and a text of
    // 51 this gives 100 - 25 = 75, whereas halving the difference of 149 would give 74.
    EXPECT_EQ(exitText.baseline.x(),
              exit.x() + exit.width() / 2 - QFontMetrics(f1).horizontalAdvance(text("EXIT")) / 2);
    EXPECT_EQ(exitText.baseline.y(), baseline(f1, exit.y() + 20));
    // This caption starts 40 pixels from the button's left edge instead of being centred, but
    // shares the baseline of the exit caption.
    EXPECT_EQ(only(s, text("ONCE_MORE")).baseline, QPointF(again.x() + 40, exitText.baseline.y()));
}

TEST_F(ResultScreen, RussianEndInfoTakesTheRusKeysInWindows1251) {
    // "Попытка" and "ВЫХОД" in Windows-1251; the plain keys in ASCII.
    TextsFile file(
        "ATTEMPT=Attempt\nATTEMPT_RUS=\xCF\xEE\xEF\xFB\xF2\xEA\xE0\n"
        "EXIT=EXIT\nEXIT_RUS=\xC2\xDB\xD5\xCE\xC4\nUSER=User: \nUSER_RUS=\n"
        "INTERFACE_START_TASK=\xD0\x9F\n");
    // The texts are passed in place of the shipped ones, and only this small file holds both forms
    // of a key, so each expected string shows which form was taken.
    const Screen rus = draw(1, kHistory, kTarget, R"({"lang":"rus","attempt":"4"})", &file.texts());
    EXPECT_EQ(rus.painter->languageEnding(), "_RUS");
    EXPECT_EQ(rus.device->find(QString::fromUtf8("Попытка 5")).size(), 1u);
    EXPECT_EQ(rus.device->find(QString::fromUtf8("ВЫХОД")).size(), 1u);
    EXPECT_TRUE(rus.device->find("EXIT").empty());
    // The name stands alone: USER_RUS is present but empty, and the plain "User: " is not used in
    // its place.
    EXPECT_EQ(rus.device->find("Anna Petrova").size(), 1u);
    // The overlay screens keep UTF-8, whatever the language ending.
    EXPECT_EQ(rus.painter->caption("INTERFACE_START_TASK"), QString::fromUtf8("П"));

    // Only the exact value "rus" selects the Russian keys. Another language, no language at all
    // and "RUS" in capitals give the plain ones.
    for (const char* endInfo : {R"({"lang":"eng","attempt":"4"})", R"({"attempt":"4"})",
                                R"({"lang":"RUS","attempt":"4"})"}) {
        const Screen plain = draw(1, kHistory, kTarget, endInfo, &file.texts());
        EXPECT_TRUE(plain.painter->languageEnding().isEmpty()) << endInfo;
        EXPECT_EQ(plain.device->find("Attempt 5").size(), 1u) << endInfo;
        EXPECT_EQ(plain.device->find("EXIT").size(), 1u) << endInfo;
    }
}

TEST_F(ResultScreen, PegTransferTableAgainstTheLastAttempt) {
    summary.falls = 0;
    summary.penalties = 2;
    summary.leftPath = 450;   // shorter than the last 500.9: green
    summary.rightPath = 420;  // longer than the last 400: orange
    const Screen s = draw(1);
    const QRect v = s.painter->resultView();
    // The hands' columns are placed from this line at 0.7 of the panel width: this run at -250 and
    // +20, the last attempt at -100 and +160.
    const int x07 = v.x() + int(0.7 * v.width());
    const QFont& f5 = s.painter->font(5);
    const QFont& f6 = s.painter->font(6);
    const QFont& f7 = s.painter->font(7);

    // The value is 0.705 of the width in, while the last attempt's points stand further right at
    // 0.82 in a smaller font.
    RecordingPaintDevice::Text points = only(s, "90");
    EXPECT_EQ(points.baseline, QPointF(v.x() + int(0.705 * v.width()),
                                       baseline(f5, v.y() + int(0.02 * v.height()))));
    EXPECT_EQ(asSeen(points.colour), kGreen);              // 90 >= 80
    EXPECT_EQ(asSeen(only(s, "85").colour), kGreen);       // 85 s < 100 s
    EXPECT_EQ(asSeen(only(s, "100").colour), kLightBlue);  // the target time

    // The last attempt's results are grey on the peg table.
    const RecordingPaintDevice::Text lastPoints = only(s, "60");
    EXPECT_EQ(asSeen(lastPoints.colour), kGrey);
    EXPECT_EQ(lastPoints.baseline, QPointF(v.x() + int(0.82 * v.width()),
                                           baseline(f7, v.y() + int(0.015 * v.height()))));
    EXPECT_EQ(asSeen(only(s, "96").colour), kGrey);  // "%.0f" of 95.6

    // Falls in green when none, penalties in light blue.
    const auto falls = at(s, v.x() + int(0.6 * v.width()) + 30, f5);
    ASSERT_EQ(falls.size(), 1u);
    EXPECT_EQ(falls[0].text, "0");
    EXPECT_EQ(asSeen(falls[0].colour), kGreen);
    const auto penalties = at(s, v.x() + int(0.75 * v.width()) + 30, f5);
    ASSERT_EQ(penalties.size(), 1u);
    EXPECT_EQ(penalties[0].text, "2");
    EXPECT_EQ(asSeen(penalties[0].colour), kLightBlue);

    // Hands: this run's left column bottom-up Ambidexterity, max speed,
    // speed, path; the path judged against the last attempt.
    const auto left = at(s, x07 - 250, f6);
    // The size is asserted before the rows are indexed: one value per row, where row 0 is the
    // lowest.
    ASSERT_EQ(left.size(), 4u);
    EXPECT_EQ(left[0].text, "52%");
    EXPECT_EQ(left[1].text, "40");
    EXPECT_EQ(left[2].text, "12");
    EXPECT_EQ(left[3].text, "450");
    EXPECT_EQ(asSeen(left[3].colour), kGreen);
    EXPECT_EQ(asSeen(left[0].colour), QColor(255, 255, 255));
    const int fh6 = QFontMetrics(f6).height();
    // The lowest row starts 1.2 line heights and 20 pixels above the panel's bottom. With a height
    // of 600 and a line height of 30 that is 600 - 20 - 36 = 544.
    EXPECT_EQ(left[0].baseline.y(), baseline(f6, v.y() + int(v.height() - 20 - 1.2 * fh6)));
    // Rows are int(1.3 * fh6) apart. The step is cut to whole pixels before it is multiplied, so a
    // line height of 30 puts the path 3 * 39 = 117 pixels above the lowest row.
    EXPECT_EQ(left[3].baseline.y(),
              baseline(f6, v.y() + int(v.height() - 20 - 1.2 * fh6) - 3 * int(1.3 * fh6)));
    const auto right = at(s, x07 + 20, f6);
    ASSERT_EQ(right.size(), 4u);
    EXPECT_EQ(right[3].text, "420");
    EXPECT_EQ(asSeen(right[3].colour), kOrange);

    const auto lastLeft = at(s, x07 - 100, f7);
    ASSERT_EQ(lastLeft.size(), 4u);
    // Each last value stands on its row, beside this run's value.
    for (int k = 0; k < 4; ++k)
        EXPECT_NEAR(lastLeft[k].baseline.y(), left[k].baseline.y(), 0.1 * QFontMetrics(f6).height())
            << k;
    EXPECT_EQ(lastLeft[0].text, "55%");
    // Speeds are rounded, so 31.6 reads 32, while the path below is cut, so 500.9 reads 500.
    EXPECT_EQ(lastLeft[1].text, "32");
    EXPECT_EQ(lastLeft[3].text, "500");
    const auto lastRight = at(s, x07 + 160, f7);
    ASSERT_EQ(lastRight.size(), 4u);
    EXPECT_EQ(lastRight[2].text, "0");  // the peg table shows zeros as they are
    for (const auto& t : lastRight)
        EXPECT_EQ(asSeen(t.colour), kGrey);

    // Labels right-aligned at 0.45 rw, units under them.
    const QFont& f8 = s.painter->font(8);
    const RecordingPaintDevice::Text path = only(s, text("PATH"));
    const int labelRight = v.x() + int(0.45 * v.width());
    EXPECT_EQ(path.baseline.x(), labelRight - QFontMetrics(f8).horizontalAdvance(text("PATH")));
    const int fh8 = QFontMetrics(f8).height();
    // The label rows have their own step of int(2.3 * fh8), which leaves room for the unit under
    // each label. With a height of 600 and a line height of 20 the path label starts at 600 - 40 -
    // 20 - 3 * 46 = 402.
    const int pathTop = v.y() + v.height() - 2 * fh8 - 20 - 3 * int(2.3 * fh8);
    EXPECT_EQ(path.baseline.y(), baseline(f8, pathTop));
    EXPECT_EQ(only(s, text("mm")).baseline.y(), baseline(f8, pathTop + fh8));
    // Speed and maximum speed share this unit, so it appears twice, while "mm" belongs to the path
    // alone.
    EXPECT_EQ(s.device->find(text("mm/sec")).size(), 2u);
}

// A value of -1 stands for not measured and must not be printed as a number. For falls the dash is
// orange, unlike the green of a measured 0.
TEST_F(ResultScreen, UnmeasuredFallsShowADash) {
    summary.falls = -1;
    summary.penalties = -1;
    const Screen s = draw(1);
    const QRect v = s.painter->resultView();
    const auto falls = at(s, v.x() + int(0.6 * v.width()) + 30, s.painter->font(5));
    ASSERT_EQ(falls.size(), 1u);
    EXPECT_EQ(falls[0].text, "-");
    EXPECT_EQ(asSeen(falls[0].colour), kOrange);
    const auto penalties = at(s, v.x() + int(0.75 * v.width()) + 30, s.painter->font(5));
    ASSERT_EQ(penalties.size(), 1u);
    EXPECT_EQ(penalties[0].text, "-");
}

struct PlacementCase {
    float placement;
    const char* mark;
    bool green;
};

// WithParamInterface adds the parameter to the existing fixture. TestWithParam would bring in a
// second ::testing::Test base beside the one from ResultScreen.
class LoopPlacement : public ResultScreen, public ::testing::WithParamInterface<PlacementCase> {};

TEST_P(LoopPlacement, IsJudgedAgainstTheTargetInMillimetres) {
    const PlacementCase c = GetParam();
    summary.placement = c.placement;
    // The target is written "5.0" here because the screen shows it with one decimal place, as
    // "<5.0".
    const Screen s =
        draw(3, kHistory, R"({"Timetarget":"100","Number_of_points":"80","ambidex":"5.0"})");
    const QRect v = s.painter->resultView();
    // Being the one text of its kind matters for the dash: no other value on the loop table may be
    // shown as "-" in these cases.
    const RecordingPaintDevice::Text mark = only(s, c.mark);
    EXPECT_EQ(mark.baseline, QPointF(v.x() + int(0.705 * v.width()),
                                     baseline(s.painter->font(5), v.y() + int(0.3 * v.height()))));
    EXPECT_EQ(asSeen(mark.colour), c.green ? kGreen : kOrange);
    EXPECT_EQ(only(s, "<5.0").font.pixelSize(), s.painter->font(7).pixelSize());
}

// The limit is strict: 4.9 against 5.0 is OK, while exactly 5.0 is already ER. A negative
// placement means no measurement and gives a green dash.
INSTANTIATE_TEST_SUITE_P(Placements, LoopPlacement,
                         ::testing::Values(PlacementCase{3.0f, "OK", true},
                                           PlacementCase{4.9f, "OK", true},
                                           PlacementCase{5.0f, "ER", false},
                                           PlacementCase{6.0f, "ER", false},
                                           PlacementCase{-1.0f, "-", true}));

TEST_F(ResultScreen, LoopShowsTheKnotPushersHandOnly) {
    // The two paths differ clearly, so taking the wrong hand would print 111 instead of 333.
    summary.rightHandPushes = true;
    summary.rightPath = 333;
    summary.leftPath = 111;
    const Screen s = draw(3);
    const QRect v = s.painter->resultView();
    const int x07 = v.x() + int(0.7 * v.width());
    // The run's values stand in the left column even though they belong to the right hand, and the
    // right column stays empty.
    const auto run = at(s, x07 - 250, s.painter->font(6));
    ASSERT_EQ(run.size(), 3u);
    EXPECT_EQ(run[0].text, "39");  // right max speed 38.7
    EXPECT_EQ(run[1].text, "12");  // right speed 11.6
    EXPECT_EQ(run[2].text, "333");
    EXPECT_EQ(asSeen(run[2].colour), kGreen);  // 333 < 500
    EXPECT_TRUE(at(s, x07 + 20, s.painter->font(6)).empty());
    EXPECT_TRUE(s.device->find(text("Ambidexterity")).empty());
    const auto last = at(s, x07 - 100, s.painter->font(7));
    ASSERT_EQ(last.size(), 3u);
    // The last attempt is read from its left-hand keys, 31.6 and 500.9, although the right hand
    // pushes in this run.
    EXPECT_EQ(last[0].text, "32");
    EXPECT_EQ(last[2].text, "500");
    EXPECT_TRUE(at(s, x07 + 160, s.painter->font(7)).empty());
    EXPECT_EQ(only(s, "4").colour, InterfacePainter::seen(150, 150, 150));  // last b_precision
}

// The precision is judged as a share that has to reach the target: 72 against 65 is OK, while the
// last attempt's 4 is orange.
TEST_F(ResultScreen, CuttingTableJudgesPrecisionInPercent) {
    summary.precisionPercent = 72;
    const char* target = R"({"Timetarget":"100","Number_of_points":"95","ambidex":"65"})";
    const Screen s = draw(2, kHistory, target);
    EXPECT_EQ(asSeen(only(s, "OK").colour), kGreen);
    EXPECT_EQ(asSeen(only(s, "65%").colour), kLightBlue);
    EXPECT_EQ(asSeen(only(s, "4%").colour), kOrange);  // last b_precision below 65
    // The last attempt's results are judged here: 60 < 95 points, 95.6 s < 100 s.
    EXPECT_EQ(asSeen(only(s, "60").colour), kOrange);
    EXPECT_EQ(asSeen(only(s, "96").colour), kGreen);
    EXPECT_EQ(asSeen(only(s, "90").colour), kOrange);  // this run's 90 < 95

    summary.precisionPercent = 40;
    // Type 6 uses the same table. A miss is marked "NO" here, where the loop table marks it "ER".
    const Screen low = draw(6, kHistory, target);
    EXPECT_EQ(asSeen(only(low, "NO").colour), kOrange);
}

TEST_F(ResultScreen, SutureTableDashesEmptyLastValues) {
    const Screen s = draw(5);
    const QRect v = s.painter->resultView();
    const int x07 = v.x() + int(0.7 * v.width());
    // A last time of 95.6 s against a target of 100 s is green.
    EXPECT_EQ(asSeen(only(s, "96").colour), kGreen);
    // The last points of 60 miss the target of 80, so on this table they are judged by colour and
    // not left grey as on the peg table.
    EXPECT_EQ(asSeen(only(s, "60").colour), kOrange);
    const auto lastRight = at(s, x07 + 160, s.painter->font(7));
    ASSERT_EQ(lastRight.size(), 4u);
    // A last value of zero reads as missing on this table, while the peg table prints the same
    // entry as "0".
    EXPECT_EQ(lastRight[2].text, "-");  // speed_right "0"
    EXPECT_EQ(lastRight[1].text, "20");
    const QFont& f8 = s.painter->font(8);
    const int top = baseline(f8, v.y() + int(0.38 * v.height()));
    EXPECT_EQ(only(s, text("LEFT")).baseline, QPointF(v.x() + int(0.465 * v.width()), top));
    EXPECT_EQ(only(s, text("RIGHT")).baseline, QPointF(v.x() + int(0.72 * v.width()), top));
    EXPECT_EQ(asSeen(only(s, text("RIGHT")).colour), QColor(251, 255, 255));
    // The two offsets are cut to whole pixels separately. Joining them into int(0.842 * width)
    // could land a pixel away.
    EXPECT_EQ(at(s, v.x() + int(0.58 * v.width()) + int(0.262 * v.width()), f8).size(), 1u);
    // Two result rows: no third title.
    EXPECT_TRUE(s.device->find(text("DROPPED")).empty());
    EXPECT_TRUE(s.device->find(text("Precision")).empty());

    const Screen none = draw(500, "[]");
    // The eight are four rows for two hands. Values of this run are not affected by the empty
    // history.
    EXPECT_EQ(none.device->find("-").size(), 2u + 8u);  // two results, eight hand values
}

// Keeps the order of drawing, so the target lines come out as points, time and then precision.
std::vector<RecordingPaintDevice::Line> linesIn(const Screen& s, const QColor& seenColour) {
    std::vector<RecordingPaintDevice::Line> found;
    for (const auto& l : s.device->lines())
        if (asSeen(l.colour) == seenColour)
            found.push_back(l);
    return found;
}

TEST_F(ResultScreen, NoEarlierAttemptDrawsTargetLinesAndNoCurves) {
    // Long paths on purpose: with nothing to compare against, even 5000 has to be green.
    summary.leftPath = 5000;
    summary.rightPath = 5000;
    const Screen s =
        draw(2, "[]", R"({"Timetarget":"100","Number_of_points":"80","ambidex":"70"})");
    EXPECT_TRUE(s.device->paths().empty());
    // Scales: 80 / 57.6 and 100 / 57.6 and 70 / 57.6 give 1 each.
    const auto targets = linesIn(s, kTargetBlue);
    ASSERT_EQ(targets.size(), 3u);
    const QRect v = s.painter->resultView();
    // A value is drawn as many pixels above its base line as value / scale. With a panel 600 high
    // and a scale of 1, the points target lies at 90 - 80 = 10.
    EXPECT_EQ(targets[0].line,
              QLineF(int(0.56 * v.width()), int(0.15 * v.height() - 80),
                     int(0.18 * 1280 + 0.56 * v.width()), int(0.15 * v.height() - 80)));
    EXPECT_EQ(targets[1].line.y1(), int(0.28 * v.height() - 100));
    EXPECT_EQ(targets[2].line.y1(), int(0.41 * v.height() - 70));
    // Without an earlier attempt every path is green; last values read as 0.
    const int x07 = v.x() + int(0.7 * v.width());
    const auto run = at(s, x07 - 250, s.painter->font(6));
    ASSERT_EQ(run.size(), 4u);
    EXPECT_EQ(asSeen(run[3].colour), kGreen);
    // The cutting table prints a missing last value as "0", where the suture table with the same
    // empty history prints a dash.
    EXPECT_EQ(at(s, x07 - 100, s.painter->font(7))[3].text, "0");
}

TEST_F(ResultScreen, TinyTargetsLeaveOutTheirCurvesInsteadOfDividingByZero) {
    // A loop target of 5 mm and small points and time keep every maximum
    // under 0.08 H = 57.6: no scale, so no curve and no target line.
    const char* small = R"({"Timetarget":"50","Number_of_points":"30","ambidex":"5"})";
    const char* history = R"([{"stat_id":"1","time":"40","points":"20","b_precision":"3"},
                              {"stat_id":"2","time":"45","points":"25","b_precision":"4"}])";
    // This run has 90 points and 85 seconds, both above 57.6, yet no curve appears. The maximum is
    // therefore taken over the earlier attempts and the target alone, and 30 / 57.6 cut to a whole
    // number is 0.
    const Screen s = draw(3, history, small);
    EXPECT_TRUE(s.device->paths().empty());
    EXPECT_TRUE(linesIn(s, kTargetBlue).empty());
    EXPECT_FALSE(s.device->find(text("Precision")).empty());  // the rest still drawn

    // Only the time's maximum reaches a scale: its curve alone is drawn.
    const Screen mixed = draw(3, R"([{"stat_id":"1","time":"140","points":"20"}])", small);
    ASSERT_EQ(mixed.device->paths().size(), 1u);
    EXPECT_EQ(asSeen(mixed.device->paths()[0].colour), QColor(214, 156, 224));
    EXPECT_EQ(linesIn(mixed, kTargetBlue).size(), 1u);
}

TEST_F(ResultScreen, CurvesRunThroughEveryAttemptToThisRun) {
    summary.points = 90;
    summary.seconds = 80;
    const Screen s = draw(1);
    ASSERT_EQ(s.device->paths().size(), 2u);  // no precision curve on the peg table
    const QRect v = s.painter->resultView();
    // Three earlier attempts share 0.18 of the screen width, but a step is capped at 0.06 of it.
    // Here both give int(76.8) = 76 pixels.
    const int step = std::min(int(0.18 * 1280 / 3), int(0.06 * 1280));
    // Points: maximum 80 (the target) gives 1 point per pixel.
    const QPainterPath& points = s.device->paths()[0].path;
    EXPECT_EQ(asSeen(s.device->paths()[0].colour), QColor(134, 200, 89));
    const double x0 = 0.56 * v.width();
    const double base = 0.15 * v.height();
    // Two cubic segments: entries 0, 1, 2, then 2, this run, this run.
    ASSERT_EQ(points.elementCount(), 7);
    EXPECT_EQ(points.elementAt(0).x, x0);
    EXPECT_EQ(points.elementAt(0).y, base - 40);
    // Element 2 is a control point set at the second attempt's 55 points, so it pulls the curve
    // towards that value without being an end point.
    EXPECT_EQ(points.elementAt(2).y, base - 55);
    EXPECT_EQ(points.elementAt(3).x, x0 + 2 * step);
    EXPECT_EQ(points.elementAt(3).y, base - 60);
    EXPECT_EQ(points.elementAt(6).x, x0 + 3 * step);
    // This run's 90 points rise above the maximum of 80, since the scale does not take this run
    // into account.
    EXPECT_EQ(points.elementAt(6).y, base - 90);
    // Time: maximum 150 gives 2 s per pixel, in whole pixels: the last
    // attempt's 95.6 s is 95 s, 47 pixels up.
    const QPainterPath& time = s.device->paths()[1].path;
    EXPECT_EQ(time.elementAt(0).y, 0.28 * v.height() - 75);
    EXPECT_EQ(time.elementAt(3).y, 0.28 * v.height() - 47);
    // The 80 seconds of this run at 2 seconds per pixel.
    EXPECT_EQ(time.elementAt(6).y, 0.28 * v.height() - 40);
    // The target line divides whole numbers too: 145 s is 72 pixels up.
    const Screen odd =
        draw(1, kHistory, R"({"Timelimit":"300","Timetarget":"145","Number_of_points":"80"})");
    const auto targets = linesIn(odd, kTargetBlue);
    // Two lines, for points and time: the peg table has no precision curve and so no target line
    // for one.
    ASSERT_EQ(targets.size(), 2u);
    EXPECT_EQ(targets[1].line.y1(), int(0.28 * v.height() - 72));

    // An attempt without a stat id stands for this run.
    const Screen own = draw(1, R"([{"stat_id":"0","time":"150","points":"40"}])");
    const QPainterPath& single = own.device->paths()[0].path;
    ASSERT_GE(single.elementCount(), 1);
    // The curve starts one step to the right of x0, and at this run's 90 points instead of the
    // entry's 40. With a single entry the step is the cap of 76 pixels, as 0.18 of the width would
    // give 230.
    EXPECT_EQ(single.elementAt(0).x, x0 + int(0.06 * 1280));
    EXPECT_EQ(single.elementAt(0).y, base - 90);
}

// Converting a double to an int that cannot hold it is undefined in C++, so values such as 1e300
// must be limited before they become pixels or text.
TEST_F(ResultScreen, OddServiceAnswersDrawWithoutOverflow) {
    // Values far beyond int, negative ones, and entries that are no objects.
    const char* wild = R"([
      {"stat_id":"1","time":"1e300","points":"-1e300","b_precision":"99999999999"},
      {"stat_id":"3","time":"4","points":"2","b_precision":"-1e300"},
      "not an attempt", 7,
      {"stat_id":"2","time":"-5","points":"1e20","path_l":"1e300","attempt":"1e300",
       "ambidex_l":"-1e300","max_speed_left":"1e300"}])";
    // Only negative values against ordinary targets.
    const char* negative = R"([{"stat_id":"1","time":"-1e300","points":"-1e300"}])";
    // The largest 32-bit int. The screen shows the next attempt, so the addition has to be done in
    // a wider type to print 2147483648.
    const char* endInfo = R"({"attempt":"2147483647"})";
    // Checks control points as well as end points. A value that is not a number fails too, as
    // every comparison with it is false.
    auto expectCurvesOnScreen = [](const Screen& s) {
        for (const auto& path : s.device->paths())
            for (int i = 0; i < path.path.elementCount(); ++i)
                EXPECT_LT(std::abs(path.path.elementAt(i).y), 1e4) << i;
    };
    // One type for each layout: peg, cutting, loop and suture.
    for (int type : {1, 2, 3, 5}) {
        SCOPED_TRACE(type);
        const Screen s = draw(type, wild, R"({"ambidex":"1e30","Timetarget":"-7"})", endInfo);
        EXPECT_EQ(s.device->find(text("ATTEMPT") + " 2147483648").size(), 1u);
        expectCurvesOnScreen(s);
        const Screen low = draw(type, negative, kTarget, endInfo);
        // The ordinary targets of 80 points and 100 seconds give a scale, so curves must exist
        // here. Without this check, an empty list of paths would pass the loop over the curves
        // unseen.
        ASSERT_FALSE(low.device->paths().empty());
        expectCurvesOnScreen(low);
    }
}

}  // namespace
