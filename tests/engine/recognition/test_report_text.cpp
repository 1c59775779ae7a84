/*
 * Pins the text and the picture that vc::drawReport makes from a ServerResult, and checks that
 * regular expressions can read the printed values back. Fixture functions fill a ResultValues,
 * makeResult turns it into a ServerResult, and reportText renders that to a string without an
 * image. The same fixtures feed two tables: one compares whole texts byte for byte, the other
 * compares the values captured from them. A change to a label, a unit or a number of decimals
 * therefore usually has to be made in both tables and checked against the patterns. The remaining
 * tests call drawReport or appendReportLine directly to cover the image, the buffer limits and
 * results without any path.
 */
#include "recognition/report_text.h"

#include <gtest/gtest.h>
#include <opencv2/core.hpp>

#include <algorithm>
#include <cstring>
#include <regex>
#include <string>
#include <vector>

namespace {

// Members default to 0, so a fixture sets only what its report needs. The counts and flags are
// plain int here and are narrowed in makeResult.
struct ResultValues {
    float time = 0, precision = 0;
    int points = 0;
    float pathLeft = 0, pathRight = 0;
    float speedLeft = 0, maxSpeedLeft = 0, speedRight = 0, maxSpeedRight = 0;
    float usageShare = 0, usageTimeShare = 0;
    float tv1 = 0, tv2 = 0, tv3 = 0, tv4 = 0;
    int leftPusher = 0, rightPusher = 0;
};

// Zeroes the whole struct first, so a ServerResult field that is not copied below reads 0 instead
// of stack garbage.
ServerResult makeResult(const ResultValues& v) {
    ServerResult s;
    std::memset(&s, 0, sizeof s);
    s.time = v.time;
    s.precision = v.precision;
    // The field holds 16 bits, so fixtures must keep points at or below 32767, the value the
    // huge-value test uses.
    s.points = static_cast<int16_t>(v.points);
    s.pathLeft = v.pathLeft;
    s.pathRight = v.pathRight;
    s.speedLeft = v.speedLeft;
    s.maxSpeedLeft = v.maxSpeedLeft;
    s.speedRight = v.speedRight;
    s.maxSpeedRight = v.maxSpeedRight;
    s.usageShare = v.usageShare;
    s.usageTimeShare = v.usageTimeShare;
    s.taskValue1 = v.tv1;
    s.taskValue2 = v.tv2;
    s.taskValue3 = v.tv3;
    s.taskValue4 = v.tv4;
    s.leftIsKnotPusher = static_cast<uint8_t>(v.leftPusher);
    s.rightIsKnotPusher = static_cast<uint8_t>(v.rightPusher);
    return s;
}

// Renders with an empty cv::Mat, so only the text is produced. The zeroed record means that
// whatever a golden text shows comes from the ServerResult.
std::string reportText(int taskType, const ServerResult& s) {
    FrameRecord record;
    std::memset(&record, 0, sizeof record);
    char text[vc::kReportTextSize];
    // The buffer starts as a full string of 'x'. A report appended to the old content, instead of
    // started at the first byte, would carry these letters into the comparison. The terminator in
    // the last byte keeps the returned string bounded even if nothing is written.
    std::memset(text, 'x', sizeof text);
    text[sizeof text - 1] = '\0';
    vc::drawReport(cv::Mat(), taskType, record, s, text);
    return text;
}

// How text is used depends on taskType: it is the whole report for 1, 2, 3 and 500, only the
// differing part for 4 and 5, and null for 6.
struct Golden {
    const char* name;
    int taskType;
    ResultValues values;
    const char* text;
};

// The usage lines are shares of the summed path: 1200 / (1200 + 800) gives 60.00% left and 40.00%
// right. tv1 is printed as the penalty and tv2 as the falls.
ResultValues pegValues() {
    ResultValues v;
    v.time = 83.6f, v.points = 57, v.tv1 = 2, v.tv2 = 1;
    v.pathLeft = 1200, v.pathRight = 800;
    v.speedLeft = 21.37f, v.maxSpeedLeft = 48.04f, v.speedRight = 12.53f, v.maxSpeedRight = 30.26f;
    return v;
}

// The two shares describe the left side, and the right side prints the rest: 0.8 gives 80.00% and
// 20.00%, 0.65 gives T:65.00% and T:35.00%. A precision of 0.876 is printed as 88%.
ResultValues cuttingValues() {
    ResultValues v;
    v.time = 95.4f, v.precision = 0.876f, v.points = 72;
    v.pathLeft = 1500, v.pathRight = 500;
    v.speedLeft = 18.26f, v.maxSpeedLeft = 40.11f, v.speedRight = 6.04f, v.maxSpeedRight = 15.77f;
    v.usageShare = 0.8f, v.usageTimeShare = 0.65f;
    return v;
}

// Only the side holding the knot pusher is reported, here the right one. The left values 111, 1
// and 2 are set so that picking the wrong side changes the text.
ResultValues loopValues() {
    ResultValues v;
    v.points = 81, v.time = 64.7f, v.tv2 = 41.256f, v.tv1 = 1.74f, v.rightPusher = 1;
    v.pathRight = 640.4f, v.speedRight = 17.84f, v.maxSpeedRight = 35.96f;
    v.pathLeft = 111, v.speedLeft = 1, v.maxSpeedLeft = 2;
    return v;
}

// The negative values stand for missing measurements: tv2 = -100 prints "no detect", and tv1 = -1
// prints -1.00mm without the penalty note. With both pusher flags set the left side is reported,
// hence the new left path and speeds.
ResultValues loopUnmeasured() {
    ResultValues v = loopValues();
    v.tv2 = -100.0f, v.tv1 = -1.0f, v.leftPusher = 1, v.rightPusher = 1;
    v.pathLeft = 300, v.speedLeft = 9.96f, v.maxSpeedLeft = 22.0f;
    return v;
}

// The values exercise rounding: 9.876 prints as 9.88 mm, 5.56 as 5.6 and 11.11 as 11.1. Equal
// paths give 50.00% on each side.
ResultValues sutureValues() {
    ResultValues v;
    v.time = 301.2f, v.points = 64, v.tv1 = 9.876f;
    v.pathLeft = 2000, v.pathRight = 2000;
    v.speedLeft = 10.0f, v.maxSpeedLeft = 20.0f, v.speedRight = 5.56f, v.maxSpeedRight = 11.11f;
    return v;
}

// tv2 to tv4 are the times of knots 1 to 3: 61.4 prints as 61s, 130.6 as 131s, and the 0 of the
// third knot as 0s.
ResultValues intraTwoKnots() {
    ResultValues v = sutureValues();
    v.time = 250.0f, v.points = 70, v.tv1 = 9.88f, v.pathLeft = 900, v.pathRight = 100;
    v.tv2 = 61.4f, v.tv3 = 130.6f, v.tv4 = 0.0f;
    return v;
}

// Knots 2 and 3 carry the times 50 and 70, yet all three lines must print 0s because knot 1 has
// none.
ResultValues intraGapBeforeSecond() {
    ResultValues v = intraTwoKnots();
    v.tv2 = 0.0f, v.tv3 = 50.0f, v.tv4 = 70.0f;  // counting stops at the first missing knot
    return v;
}

ResultValues templateValues() {
    ResultValues v;
    v.time = 42.6f, v.points = 57, v.pathLeft = 250, v.pathRight = 750;
    v.speedLeft = 7.77f, v.maxSpeedLeft = 12.34f, v.speedRight = 25.01f, v.maxSpeedRight = 44.44f;
    v.precision = 0.5f, v.tv1 = 3;  // not printed by this report
    return v;
}

// Belongs to sutureValues(): changing a path or speed there means changing these lines too.
const char* const kSutureBody =
    "Left instr Path:      2000 mm\n"
    "             Speed:     10.0 mm/sec(Max:20.0 mm/sec)\n"
    "             Usage:     50.00%\n"
    "Right instr Path:     2000 mm\n"
    "             Speed:     5.6 mm/sec(Max:11.1 mm/sec)\n"
    "             Usage:     50.00%\n";

// Shared by both task 5 entries, which works because their fixtures differ only in the knot times
// tv2 to tv4.
const char* const kIntraHead =
    "Time:                 250s\n"
    "Result:               70 points\n"
    "Gap:                 9.88 mm\n"
    "Left instr Path:      900 mm\n"
    "             Speed:     10.0 mm/sec(Max:20.0 mm/sec)\n"
    "             Usage:     90.00%\n"
    "Right instr Path:     100 mm\n"
    "             Speed:     5.6 mm/sec(Max:11.1 mm/sec)\n"
    "             Usage:     10.00%\n";

// Each name becomes part of a GoogleTest test name, so it must be unique and made of letters,
// digits or underscores.
const Golden kGoldens[] = {
    {"PegTransfer", 1, pegValues(),
     "Time:                 84s\n"
     "Penalty:            2 (Falls = 1)\n"
     "Result:               57 points\n"
     "Left instr Path:      1200 mm\n"
     "             Speed:     21.4 mm/sec(Max:48.0 mm/sec)\n"
     "             Usage:     60.00%\n"
     "Right instr Path:     800 mm\n"
     "             Speed:     12.5 mm/sec(Max:30.3 mm/sec)\n"
     "             Usage:     40.00%\n"},
    {"Cutting", 2, cuttingValues(),
     "Time:                 95s\n"
     "Precision:            88%\n"
     "Result:               72 points\n"
     "Left instr Path:      1500 mm\n"
     "             Speed:     18.3 mm/sec(Max:40.1 mm/sec)\n"
     "             Usage:     75.00%\n"
     "             Scissors:  80.00%(T:65.00%)\n"
     "Right instr Path:     500 mm\n"
     "             Speed:     6.0 mm/sec(Max:15.8 mm/sec)\n"
     "             Usage:     25.00%\n"
     "             Scissors:  20.00%(T:35.00%)\n"},
    {"EndoLoop", 3, loopValues(),
     "Result:                     81 points\n"
     "Time:                      65s\n"
     "Knot tied at:               41.26s\n"
     "Placement:                 1.74mm (penalty 5 points)\n"
     "DH            right\n"
     "Knot pusher   Path:       640 mm\n"
     "               Speed:       17.8 mm/sec\n"
     "               Max Speed:  36.0 mm/sec\n"},
    {"EndoLoopUnmeasuredBothPushers", 3, loopUnmeasured(),
     "Result:                     81 points\n"
     "Time:                      65s\n"
     "Knot tied at:               no detect\n"
     "Placement:                 -1.00mm\n"
     "DH            left\n"
     "Knot pusher   Path:       300 mm\n"
     "               Speed:       10.0 mm/sec\n"
     "               Max Speed:  22.0 mm/sec\n"},
    // The task 4 text continues with kSutureBody.
    {"Extracorporeal", 4, sutureValues(),
     "Time:                 301s\n"
     "Result:               64 points\n"
     "Gap:               9.88 mm\n"},
    // Task 5 texts start with kIntraHead; the knot block follows it.
    {"Intracorporeal", 5, intraTwoKnots(),
     "Times knots:\n"
     "      Knot 1:    61s\n"
     "      Knot 2:    131s\n"
     "      Knot 3:    0s\n"
     "\n"},
    {"IntracorporealFirstKnotMissing", 5, intraGapBeforeSecond(),
     "Times knots:\n"
     "      Knot 1:    0s\n"
     "      Knot 2:    0s\n"
     "      Knot 3:    0s\n"
     "\n"},
    {"TwoCircle", 6, cuttingValues(), nullptr},  // same report as task 2
    {"Template", 500, templateValues(),
     "Time:                 43s\n"
     "Result:               57 points\n"
     "Left instr Path:      250 mm\n"
     "             Speed:     7.8 mm/sec(Max:12.3 mm/sec)\n"
     "             Usage:     25.00%\n"
     "Right instr Path:     750 mm\n"
     "             Speed:     25.0 mm/sec(Max:44.4 mm/sec)\n"
     "             Usage:     75.00%\n"},
};

// GoogleTest finds this overload through the namespace of Golden. Without it, a failing parameter
// would be shown as a dump of the struct's bytes.
void PrintTo(const Golden& g, std::ostream* os) { *os << g.name; }

class ReportGolden : public ::testing::TestWithParam<Golden> {};

// Task 6 is handled first because its text is null, and building a std::string from a null pointer
// is undefined. Its expectation is the task 2 rendering of the same values, so the Cutting entry
// indirectly pins both reports.
TEST_P(ReportGolden, TextIsByteForByte) {
    const Golden& g = GetParam();
    std::string expected;
    if (g.taskType == 6)
        expected = reportText(2, makeResult(g.values));
    else if (g.taskType == 4)
        expected = std::string(g.text) + kSutureBody;
    else if (g.taskType == 5)
        expected = std::string(kIntraHead) + g.text;
    else
        expected = g.text;
    EXPECT_EQ(reportText(g.taskType, makeResult(g.values)), expected);
}

INSTANTIATE_TEST_SUITE_P(EveryTaskType, ReportGolden, ::testing::ValuesIn(kGoldens),
                         [](const ::testing::TestParamInfo<Golden>& info) {
                             return info.param.name;
                         });

// Task 7 has no report, so a text that is already in the buffer must survive as well as the
// picture.
TEST(ReportText, TaskWithoutReportLeavesTextAndImageUntouched) {
    char text[vc::kReportTextSize] = "kept as it was";
    cv::Mat image(720, 1280, CV_8UC3, cv::Scalar(10, 20, 30));
    FrameRecord record{};
    // clone() is needed here: a plain cv::Mat copy shares its pixels, and the image would then be
    // compared with itself.
    const cv::Mat original = image.clone();
    vc::drawReport(image, 7, record, makeResult(pegValues()), text);
    EXPECT_EQ(cv::norm(image, original, cv::NORM_INF), 0.0);
    EXPECT_STREQ(text, "kept as it was");
}

TEST(ReportText, DrawsYellowLinesIntoTheCallersImage) {
    cv::Mat image(720, 1280, CV_8UC3, cv::Scalar(0, 0, 0));
    FrameRecord record{};
    // A null text pointer asks for the drawing alone.
    vc::drawReport(image, 500, record, makeResult(templateValues()), nullptr);
    std::vector<cv::Mat> planes;
    cv::split(image, planes);
    EXPECT_EQ(cv::countNonZero(planes[0]), 0);  // yellow has no blue
    EXPECT_GT(cv::countNonZero(planes[1]), 1000);
    // Rows of the time line (y = 136) and the left path line (y = 540) carry text;
    // the band between the points line (237) and the right block (338) does not.
    EXPECT_GT(cv::countNonZero(planes[1].rowRange(110, 140)), 50);
    EXPECT_GT(cv::countNonZero(planes[1].rowRange(515, 545)), 50);
    // rowRange excludes its end, so rows 255 to 299 are checked. A layout change that moves a line
    // into this gap fails here even if the other two bands still hold text.
    EXPECT_EQ(cv::countNonZero(planes[1].rowRange(255, 300)), 0);
}

// Values no real run produces (a corrupt result) must keep every line within
// its 100 bytes and the text within its 1000, with no undefined conversion.
TEST(ReportText, HugeValuesStayWithinTheBuffers) {
    ResultValues v;
    // 1e30 needs 31 digits before the decimal point, far wider than the columns were laid out for.
    // 32767 is the largest value that survives the int16_t cast in makeResult.
    v.time = 1e30f, v.precision = 1e30f, v.points = 32767;
    v.pathLeft = v.pathRight = v.speedLeft = v.maxSpeedLeft = 1e30f;
    // The negative values add a sign to the long numbers and push the shares far outside 0 to 1.
    v.speedRight = v.maxSpeedRight = v.usageShare = v.usageTimeShare = -1e30f;
    v.tv1 = v.tv2 = v.tv3 = v.tv4 = 1e30f;
    for (int task : {1, 2, 3, 4, 5, 6, 500}) {
        // Guard bytes after the text catch any write past its end.
        char buffer[vc::kReportTextSize + 16];
        std::memset(buffer, '#', sizeof buffer);
        buffer[0] = '\0';
        FrameRecord record{};
        vc::drawReport(cv::Mat(), task, record, makeResult(v), buffer);
        // strnlen stops at the buffer size, so a missing terminator yields kReportTextSize and
        // fails the next check instead of reading further.
        const std::size_t len = strnlen(buffer, vc::kReportTextSize);
        EXPECT_LT(len, vc::kReportTextSize) << "task " << task;
        for (std::size_t i = vc::kReportTextSize; i < sizeof buffer; ++i)
            ASSERT_EQ(buffer[i], '#');
        std::size_t lineStart = 0;
        for (std::size_t i = 0; i < len; ++i) {
            if (buffer[i] != '\n')
                continue;
            // i - lineStart leaves out the newline, so a line may hold at most kReportLineSize - 1
            // characters before it.
            EXPECT_LE(i - lineStart, vc::kReportLineSize - 1) << "task " << task;
            lineStart = i + 1;
        }
    }
}

// 995 characters are in place and the last byte is kept for the terminator, so 999 - 995 = 4
// characters still fit: "0123". The rest of the line and its newline are dropped, and a further
// append to the full buffer changes nothing.
TEST(ReportText, AppendCutsAtTheRoomLeft) {
    char text[vc::kReportTextSize];
    std::memset(text, 'a', 995);
    text[995] = '\0';
    vc::appendReportLine(text, "0123456789");
    EXPECT_EQ(std::strlen(text), vc::kReportTextSize - 1);
    EXPECT_EQ(std::string(text + 995), "0123");
    vc::appendReportLine(text, "more");
    EXPECT_EQ(std::strlen(text), vc::kReportTextSize - 1);

    char shortText[vc::kReportTextSize] = "Line\n";
    // With enough room, the function adds the newline itself, so callers pass lines without one.
    vc::appendReportLine(shortText, "Next");
    EXPECT_STREQ(shortText, "Line\nNext\n");
}

// Both paths 0 would divide 0 by 0: both usage lines print 0.00% so that
// the workbook can still read them, and the rest of the report is unaffected.
TEST(ReportText, NoPathPrintsZeroUsage) {
    ResultValues v = templateValues();
    v.pathLeft = v.pathRight = 0;
    const std::string text = reportText(500, makeResult(v));
    EXPECT_EQ(text.find("nan"), std::string::npos) << text;
    const std::string usage = "             Usage:     0.00%\n";
    const size_t first = text.find(usage);
    ASSERT_NE(first, std::string::npos) << text;
    // The search resumes at first + 1 so that it cannot find the same line again; a second hit
    // proves that both sides print the zero.
    EXPECT_NE(text.find(usage, first + 1), std::string::npos) << text;
    // rfind with position 0 can match only at the start, so this tests that the report begins with
    // the time line.
    EXPECT_EQ(text.rfind("Time:                 43s\n", 0), 0u);
}

// The result workbook reads every value back out of the text with these
// ECMAScript patterns: a value is the first match anywhere, a left/right pair
// the first match and the next one after its capture. This pins the contract
// between the report format and that reader.
struct Pattern {
    // The first capture group holds the value; whatever follows it in the pattern only anchors the
    // match on the unit.
    const char* regex;
    bool pair;
};

const Pattern kPoints{R"(Result:\s*([0-9.]+) points.*)", false};
const Pattern kTime{R"(Time:\s*([0-9.]+)s.*)", false};
// Requiring "instr" keeps this from matching the "Knot pusher   Path:" line of the loop report,
// which kLoopPath reads.
const Pattern kPath{R"(instr Path:\s*([0-9.,]+) mm.*)", true};
const Pattern kSpeed{R"(Speed:\s*([0-9.,]+) mm/sec.*)", true};
const Pattern kMax{R"(Max:([0-9.,]+) mm/sec.*)", true};
const Pattern kUsage{R"(Usage:\s*([0-9.,]+)%.*)", true};
const Pattern kFalls{R"(Falls = ([0-9]+).*)", false};
const Pattern kScissors{R"(Scissors:\s*([0-9.,]+)%.*)", true};
// Matching is case-sensitive, so the "(penalty 5 points)" note of the loop report is not taken for
// this value.
const Pattern kPenalty{R"(Penalty:\s*([0-9]?).*)", false};
const Pattern kPrecision{R"(Precision:\s*([0-9]+)%.*)", false};
const Pattern kKnotTied{R"(Knot tied at:\s*([0-9.,]+)s.*)", false};
const Pattern kGap{R"(Gap:\s*([0-9.,]+) mm.*)", false};
const Pattern kLoopPath{R"(Path:\s*([0-9.]+) mm.*)", false};
// Same expression as kSpeed but read once: in the loop report the next match would be the "Max
// Speed:" line.
const Pattern kLoopSpeed{R"(Speed:\s*([0-9.,]+) mm/sec.*)", false};
const Pattern kLoopMax{R"(Max Speed:\s*([0-9.,]+) mm/sec.*)", false};
// The class has no minus sign, so an unmeasured "-1.00mm" does not match and reads as "".
const Pattern kPlacement{R"(Placement:\s*([0-9.,]+)mm.*)", false};
// Only lower-case letters are captured. With the newlines removed the text runs on as "rightKnot
// pusher", and the capital K is what ends the value.
const Pattern kHand{R"(DH\s*([a-z]+).*)", false};

// "" for a value that is not found.
std::vector<std::string> readValues(const std::string& text, const Pattern& p) {
    const std::regex re(p.regex, std::regex::ECMAScript);
    // The size is fixed before searching, so a missing pair comes back as two empty strings, and
    // expected lists must have the same length.
    std::vector<std::string> values(p.pair ? 2 : 1);
    std::smatch m;
    if (!std::regex_search(text, m, re))
        return values;
    values[0] = m[1].str();
    if (p.pair) {
        // Continues after the capture, not after the whole match. The trailing ".*" stops at a
        // newline, but in joined text it runs to the end and would swallow the right side's value.
        const std::string rest = text.substr(static_cast<std::size_t>(m.position(1) + m.length(1)));
        std::smatch second;
        if (std::regex_search(rest, second, re))
            values[1] = second[1].str();
    }
    return values;
}

struct Expected {
    Pattern pattern;
    std::vector<std::string> values;
};

struct Readback {
    const char* name;
    int taskType;
    ResultValues values;
    std::vector<Expected> expected;
};

// Arguments come in left/right pairs for path, speed, maximum speed and usage, as printed text and
// not as numbers, so "60.00" and "60" differ.
std::vector<Expected> pairColumns(const char* pl, const char* pr, const char* sl, const char* sr,
                                  const char* ml, const char* mr, const char* ul, const char* ur) {
    return {{kPath, {pl, pr}}, {kSpeed, {sl, sr}}, {kMax, {ml, mr}}, {kUsage, {ul, ur}}};
}

// Empty strings in the table are expectations too: they prove that a pattern finds nothing in a
// report without that value, such as scissors in the peg transfer.
std::vector<Readback> readbacks() {
    // The first list is taken by value, so appending to it leaves the caller's list alone.
    auto with = [](std::vector<Expected> a, const std::vector<Expected>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    return {
        {"PegTransfer", 1, pegValues(),
         with({{kPoints, {"57"}},
               {kTime, {"84"}},
               {kPenalty, {"2"}},
               {kFalls, {"1"}},
               {kScissors, {"", ""}}},
              pairColumns("1200", "800", "21.4", "12.5", "48.0", "30.3", "60.00", "40.00"))},
        {"Cutting", 2, cuttingValues(),
         with({{kPoints, {"72"}},
               {kTime, {"95"}},
               {kPrecision, {"88"}},
               {kScissors, {"80.00", "20.00"}}},
              pairColumns("1500", "500", "18.3", "6.0", "40.1", "15.8", "75.00", "25.00"))},
        {"EndoLoop",
         3,
         loopValues(),
         {{kPoints, {"81"}},
          {kTime, {"65"}},
          {kKnotTied, {"41.26"}},
          {kLoopPath, {"640"}},
          {kLoopSpeed, {"17.8"}},
          {kLoopMax, {"36.0"}},
          {kPlacement, {"1.74"}},
          {kHand, {"right"}}}},
        {"EndoLoopUnmeasured",
         3,
         loopUnmeasured(),
         {{kKnotTied, {""}}, {kPlacement, {""}}, {kHand, {"left"}}, {kLoopPath, {"300"}}}},
        // The task 4 text continues with kSutureBody.
        {"Extracorporeal", 4, sutureValues(),
         with({{kPoints, {"64"}}, {kTime, {"301"}}, {kGap, {"9.88"}}},
              pairColumns("2000", "2000", "10.0", "5.6", "20.0", "11.1", "50.00", "50.00"))},
        // Task 5 texts start with kIntraHead; the knot block follows it.
        {"Intracorporeal", 5, intraTwoKnots(),
         with({{kPoints, {"70"}}, {kTime, {"250"}}, {kGap, {"9.88"}}},
              pairColumns("900", "100", "10.0", "5.6", "20.0", "11.1", "90.00", "10.00"))},
        {"Template", 500, templateValues(),
         with({{kPoints, {"57"}}, {kTime, {"43"}}, {kPenalty, {""}}, {kGap, {""}}},
              pairColumns("250", "750", "7.8", "25.0", "12.3", "44.4", "25.00", "75.00"))},
    };
}

TEST(ReportPatterns, WorkbookReadsEveryValueBack) {
    for (const Readback& r : readbacks()) {
        const std::string text = reportText(r.taskType, makeResult(r.values));
        // The single-video window keeps the lines joined: same values.
        std::string joined = text;
        // Once the newlines are gone, only labels and units separate the values, as in "57
        // pointsLeft instr Path:". A line ending in a bare number could merge with the next one
        // here.
        joined.erase(std::remove(joined.begin(), joined.end(), '\n'), joined.end());
        for (const Expected& e : r.expected) {
            EXPECT_EQ(readValues(text, e.pattern), e.values) << r.name << " " << e.pattern.regex;
            EXPECT_EQ(readValues(joined, e.pattern), e.values)
                << r.name << " joined " << e.pattern.regex;
        }
    }
}

}  // namespace
