// The result workbook: blocks written from report texts as the engine makes
// them, saved as .xlsx and read back with openpyxl, an independent reader.
#include "recognition/report_text.h"
#include "tray/analysis/result_workbook.h"

#include "tests/tray/analysis/batch_fixtures.h"
#include "tests/tray/qt_print.h"

#include <QJsonArray>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <map>

namespace {

using CellValues = std::map<QString, QString>;

// A run whose report lines print easy numbers.
ServerResult reportValues() {
    // Value-initialised, so a field not set below is zero. The left and right figures differ for
    // path, speed and top speed, so a swap of the hands would show in the cells.
    ServerResult r{};
    r.time = 63.4f;
    r.points = 87;
    r.precision = 0.876f;  // 88%
    r.pathLeft = 300.0f;
    r.pathRight = 100.0f;  // usage 75.00% and 25.00%
    r.speedLeft = 12.5f;
    r.maxSpeedLeft = 40.0f;
    r.speedRight = 7.5f;
    r.maxSpeedRight = 30.0f;
    // The scissors split runs opposite to the path usage: L3 and M3 expect 25.00 and 75.00, while
    // J3 and K3 expect 75.00 and 25.00, so mixing up the two column pairs cannot pass.
    r.usageShare = 0.25f;
    r.usageTimeShare = 0.5f;
    // Makes the right hand the one shown for task 3, which is why loopLayout expects 100, 7.5,
    // 30.0 and the word "right".
    r.rightIsKnotPusher = 1;
    return r;
}

// Takes the run by value, so the fields set per task stay in this copy. For tasks 1, 3, 4 and 5
// the caller's taskValue1 and taskValue2 are overwritten.
QByteArray reportText(int task, ServerResult r = reportValues()) {
    switch (task) {
    case 1:
        r.taskValue1 = 2.0f;  // penalty
        r.taskValue2 = 1.0f;  // falls
        break;
    case 3:
        r.taskValue1 = 3.25f;  // placement, mm
        r.taskValue2 = 12.5f;  // knot tied at, s
        break;
    case 4:
    case 5:
        r.taskValue1 = 4.5f;  // gap, mm
        r.taskValue2 = 30.0f;
        break;
    default: break;
    }
    char text[vc::kReportTextSize] = {};
    vc::drawReport(cv::Mat(), task, FrameRecord{}, r, text);
    return QByteArray("\n----- \n NAME_VIDEOS=/data/FLS-2_anna!x.avi\nRECOG_STATUS=OK\n") +
           QByteArray(text);
}

// What a saved sheet must hold after one block is written at row 1 with its headers. Cells and
// merges are compared whole, so a surplus entry fails as well as a missing one.
struct Layout {
    int task;
    CellValues cells;  // every cell with a value
    QStringList merges;
};

// The value cells that both layouts share. Headers take rows 1 and 2 of a block begun at row 1, so
// its values are in row 3.
CellValues commonCells(int row) {
    const QString r = QString::number(row);
    return {{"A" + r, "87"}, {"B" + r, "63"}, {"O" + r, "/data/FLS-2_anna!x.avi"}};
}

// Cell and text in turn, walked in steps of two. Entries must be added as pairs: a lone one would
// make kPairHeaders[i + 1] read past the end.
const QStringList kPairHeaders = {"A1", "Points", "B1", "Time", "D1", "Path, mm",
                                  "D2", "L",      "E2", "R",    "F1", "Av.Speed, mm/sec",
                                  "F2", "L",      "G2", "R",    "H1", "Max.Speed, mm/sec",
                                  "H2", "L",      "I2", "R",    "J1", "Usage, %",
                                  "J2", "L",      "K2", "R"};
const CellValues kPairValues = {{"D3", "300"},  {"E3", "100"},  {"F3", "12.5"},  {"G3", "7.5"},
                                {"H3", "40.0"}, {"I3", "30.0"}, {"J3", "75.00"}, {"K3", "25.00"}};
const QStringList kPairMerges = {"A1:A2", "B1:B2", "C1:C2", "D1:E1", "F1:G1", "H1:I1", "J1:K1"};

Layout pairLayout(int task, const QString& cHeader, const QString& cValue, const QString& name) {
    Layout layout{task, commonCells(3), kPairMerges};
    for (int i = 0; i < kPairHeaders.size(); i += 2)
        layout.cells[kPairHeaders[i]] = kPairHeaders[i + 1];
    for (const auto& [cell, value] : kPairValues)
        layout.cells[cell] = value;
    // An empty argument means that no value is expected. Storing "" instead would break the
    // comparison, because the test skips cells that read back as null. C1:C2 is merged either way.
    if (!cHeader.isEmpty())
        layout.cells["C1"] = cHeader;
    if (!cValue.isEmpty())
        layout.cells["C3"] = cValue;
    layout.cells["P3"] = name;
    if (task == 1) {
        layout.cells["L1"] = "Falls";
        layout.cells["L3"] = "1";
        layout.merges << "L1:L2";
    } else {
        layout.cells["L1"] = "Scissors";
        layout.cells["L2"] = "L";
        layout.cells["M2"] = "R";
        layout.merges << "L1:M1";
        if (task == 2 || task == 6) {
            layout.cells["L3"] = "25.00";
            layout.cells["M3"] = "75.00";
        }
    }
    layout.merges.sort();
    return layout;
}

// Task 3 shows one hand only. From column D on, a header spans two columns and both header rows,
// and its value spans two columns of row 3.
Layout loopLayout() {
    Layout layout{3, commonCells(3), {}};
    const char* headers[] = {"Path, mm", "Av.Speed, mm/sec", "Max.Speed, mm/sec", "Placement",
                             "DH"};
    const char* values[] = {"100", "7.5", "30.0", "3.25", "right"};
    // C3 comes from taskValue2 here, not from taskValue1 as in tasks 1, 4 and 5: 12.5 seconds is
    // expected with two decimals.
    layout.cells.insert({{"A1", "Points"},
                         {"B1", "Time"},
                         {"C1", "Knot tied at"},
                         {"C3", "12.50"},
                         {"P3", "Ligating Loop"}});
    layout.merges = QStringList{"A1:A2", "B1:B2", "C1:C2"};
    for (int i = 0; i < 5; ++i) {
        // For i = 3, x is 'D' + 6 = 'J' and y is 'K', which gives the cells J1 and J3 and the
        // merges J1:K2 and J3:K3.
        const QChar x = QChar('D' + 2 * i), y = QChar('D' + 2 * i + 1);
        layout.cells[QString(x) + "1"] = headers[i];
        layout.cells[QString(x) + "3"] = values[i];
        layout.merges << QString("%1%2:%3%4").arg(x).arg(1).arg(y).arg(2)
                      << QString("%1%2:%3%4").arg(x).arg(3).arg(y).arg(3);
    }
    layout.merges.sort();
    return layout;
}

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Layout. Without it a failure would print the parameter as raw bytes.
void PrintTo(const Layout& layout, std::ostream* os) { *os << "task " << layout.task; }

class WorkbookLayoutTest : public ::testing::TestWithParam<Layout> {};

TEST_P(WorkbookLayoutTest, HeadersMergesAndValuesReadBack) {
    const Layout& expected = GetParam();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    ResultWorkbook workbook;
    workbook.writeResult(expected.task, 1, true, reportText(expected.task));
    const QString file = folder.filePath("result.xlsx");
    QString error;
    ASSERT_TRUE(workbook.save(file, &error)) << error.toStdString();
    EXPECT_FALSE(QFile::exists(file + ".part"));

    const QJsonObject sheet = readWorkbook(file);
    EXPECT_EQ(sheet["sheet"].toString(), "Sheet1");
    const QJsonObject cells = sheet["cells"].toObject();
    CellValues values;
    for (auto it = cells.begin(); it != cells.end(); ++it) {
        const QJsonObject cell = it.value().toObject();
        // A cell can be in the file for its format alone, such as the covered half of a merge.
        // Layout lists only cells with a value.
        if (cell["value"].isNull())
            continue;
        values[it.key()] = cell["value"].toString();
        // "s" is openpyxl's type for strings. Numbers are expected as text, so 40.0 and 75.00 keep
        // the digits that the report printed.
        EXPECT_EQ(cell["type"].toString(), "s") << it.key().toStdString();
    }
    EXPECT_EQ(values, expected.cells);

    QStringList merges;
    for (const QJsonValue& merge : sheet["merges"].toArray())
        merges << merge.toString();
    EXPECT_EQ(merges, expected.merges);

    // Merged headers and the L/R sub-headers are centred both ways, values
    // (outside merges) keep the default format.
    auto centred = [&](const char* ref) {
        const QJsonObject cell = cells[ref].toObject();
        return cell["horizontal"].toString() == "center" && cell["vertical"].toString() == "center";
    };
    EXPECT_TRUE(centred("A1"));
    EXPECT_TRUE(centred("D1"));
    EXPECT_FALSE(centred("A3"));
    if (expected.task == 3) {
        EXPECT_TRUE(centred("D3"));
        EXPECT_NEAR(sheet["widths"].toObject()["C"].toDouble(), 20.0, 1.0);
    } else {
        EXPECT_TRUE(centred("D2"));
        EXPECT_TRUE(centred("E2"));
        EXPECT_FALSE(centred("D3"));
        EXPECT_TRUE(sheet["widths"].toObject().isEmpty());
    }
}

INSTANTIATE_TEST_SUITE_P(Tasks, WorkbookLayoutTest,
                         ::testing::Values(pairLayout(1, "Penalty", "2", "Peg transfer"),
                                           pairLayout(2, "Precision", "88", "Precision Cutting"),
                                           loopLayout(),
                                           pairLayout(4, "Gap", "4.50", "Extracorporeal Suture"),
                                           pairLayout(5, "Gap", "4.50", "Intracorporeal Suture"),
                                           pairLayout(6, "Precision", "88", "Circle Cutting"),
                                           pairLayout(500, "", "", "Unknown taskname")),
                         [](const ::testing::TestParamInfo<Layout>& info) {
                             return "Task" + std::to_string(info.param.task);
                         });

// Keeps two cases apart: a cell that exists with empty text gives "", a cell that does not exist
// gives "(none)".
QString value(const ResultWorkbook& workbook, int row, int column) {
    const ResultWorkbook::Cell* cell = workbook.cell(row, column);
    return cell ? QString::fromUtf8(cell->text) : QString("(none)");
}

TEST(ResultWorkbook, PenaltyTakesOneDigitOnly) {
    ServerResult r = reportValues();
    r.taskValue1 = 12.0f;
    char text[vc::kReportTextSize] = {};
    // Drawn directly and not through reportText, which would set taskValue1 back to 2 for task 1.
    vc::drawPegTransferReport(cv::Mat(), r, text);
    ResultWorkbook workbook;
    workbook.writeResult(1, 1, true, text);
    EXPECT_EQ(value(workbook, 3, 3), "1");
}

TEST(ResultWorkbook, JoinedLinesGiveTheSameValuesRightHandOnesIncluded) {
    for (int task : {1, 2, 3, 4, 5, 6, 500}) {
        const QByteArray text = reportText(task);
        QByteArray joined = text;
        // Without line feeds a value runs straight into the next label, so the values must be
        // found without the help of line ends.
        joined.replace('\n', "");
        ResultWorkbook lines, oneLine;
        lines.writeResult(task, 1, true, text);
        oneLine.writeResult(task, 1, true, joined);
        for (int column = 1; column <= 16; ++column)
            EXPECT_EQ(value(oneLine, 3, column), value(lines, 3, column))
                << "task " << task << " column " << column;
    }
}

TEST(ResultWorkbook, AVideoNameStopsAtABlank) {
    ResultWorkbook workbook;
    workbook.writeResult(2, 1, true, "NAME_VIDEOS=/data/my videos/FLS-2.avi\n");
    // The name runs up to the blank, then the blank passes as the one free character and "vid" as
    // the three letters.
    EXPECT_EQ(value(workbook, 3, 15), "/data/my vid");
    // Not the path: any three letters after any character end the name.
    workbook.writeResult(2, 4, true, "NAME_VIDEOS=/data/a b/FLS-2.avi\n");
    // Here "b/F" after the blank is not three letters, so the match falls back to "d" followed by
    // "ata". The block begins at row 4, which puts its values in row 6.
    EXPECT_EQ(value(workbook, 6, 15), "/data");
    const QByteArray given = "/data/a b/FLS-2 ü.avi";
    workbook.writeResult(2, 7, true, "NAME_VIDEOS=/data/x.avi\n", &given);
    EXPECT_EQ(value(workbook, 9, 15), QString::fromUtf8(given));
}

TEST(ResultWorkbook, AVideoNameThatIsNoTextStillGivesAReadableWorkbook) {
    // A Latin-1 file name on a UTF-8 system: the byte 0xE9 stands where the
    // pattern takes any character.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    ResultWorkbook workbook;
    // The literal is split because a hex escape takes all hex digits that follow, and the "a" of
    // "avi" is one. The path now ends in the byte and "avi.avi", and the cell is expected to stop
    // after the first "avi".
    workbook.writeResult(2, 1, true,
                         reportText(2).replace("anna!x",
                                               "anna\xE9"
                                               "avi"));
    const QString file = folder.filePath("result.xlsx");
    QString error;
    ASSERT_TRUE(workbook.save(file, &error)) << error.toStdString();
    const QJsonObject cells = readWorkbook(file)["cells"].toObject();
    EXPECT_EQ(cells["O3"].toObject()["value"].toString(),
              QString::fromLocal8Bit("/data/FLS-2_anna\xE9"
                                     "avi"));
    EXPECT_EQ(cells["A3"].toObject()["value"].toString(), "87");
}

TEST(ResultWorkbook, ABlockWithoutHeaderRowsWritesOnlyItsValueRow) {
    for (int task : {2, 3}) {
        ResultWorkbook workbook;
        // With false the start row is itself the value row, so the values land in row 5 and not in
        // row 7.
        workbook.writeResult(task, 5, false, reportText(task));
        EXPECT_EQ(value(workbook, 5, 1), "87");
        EXPECT_EQ(value(workbook, 5, 16), exerciseName(task));
        for (int row : {3, 4})
            for (int column = 1; column <= 16; ++column)
                EXPECT_EQ(workbook.cell(row, column), nullptr) << row << "," << column;
        std::vector<ResultWorkbook::Range> expected;
        // Of the two tasks only task 3 merges its values: 4 gives the range D5:E5 and 12 gives
        // L5:M5.
        if (task == 3)
            for (int left : {4, 6, 8, 10, 12})
                expected.push_back({5, left, 5, left + 1});
        EXPECT_EQ(workbook.merges(), expected) << "task " << task;
    }
}

TEST(ResultWorkbook, AnUnknownTaskHasNoPrecisionButScissorsHeaders) {
    ResultWorkbook workbook;
    // The text is that of task 2 and does hold a precision, so column C stays empty because of the
    // task number, not because the value is absent from the text.
    workbook.writeResult(500, 1, true, reportText(2));
    // The header merge is made, with nothing in it.
    EXPECT_EQ(value(workbook, 1, 3), "");
    EXPECT_EQ(value(workbook, 3, 3), "(none)");
    EXPECT_EQ(value(workbook, 1, 12), "Scissors");
    EXPECT_EQ(value(workbook, 3, 16), "Unknown taskname");
}

TEST(ResultWorkbook, AFailedSaveSaysWhyAndLeavesNoFile) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    ResultWorkbook workbook;
    workbook.writeResult(2, 1, true, reportText(2));
    QString error;
    const QString missing = folder.filePath("no/such/folder/result.xlsx");
    EXPECT_FALSE(workbook.save(missing, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(QFile::exists(missing + ".part"));

    // A folder in place of the file stays as it is.
    ASSERT_TRUE(QDir(folder.path()).mkdir("taken.xlsx"));
    error.clear();
    EXPECT_FALSE(workbook.save(folder.filePath("taken.xlsx"), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(QFileInfo(folder.filePath("taken.xlsx")).isDir());
    // QDir::Files leaves out the folder taken.xlsx, so an empty list means that no partial file
    // was left here, whatever its name.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList());

    // The same workbook saves elsewhere.
    EXPECT_TRUE(workbook.save(folder.filePath("elsewhere.xlsx"), &error));
    EXPECT_EQ(readWorkbook(folder.filePath("elsewhere.xlsx"))["cells"]
                  .toObject()["A3"]
                  .toObject()["value"]
                  .toString(),
              "87");
}

TEST(ResultWorkbook, DefaultFileNameCarriesDateAndTime) {
    // The seconds are dropped, not rounded: 10:30:59 gives 10_30. Two results made in the same
    // minute therefore get the same default name.
    EXPECT_EQ(makeResultFileName(QDateTime(QDate(2018, 12, 19), QTime(10, 30, 59))),
              "result_2018_12_19_10_30.xlsx");
    EXPECT_LT(makeResultFileName().size(), 50);
}

}  // namespace
