// The printed result sheet: its page per task type as text, escaping of
// outside texts, and printing through the printer the trainee picks.
#include "client/screens/print_interface.h"

#include "screens_fixture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QFileInfo>
#include <QImage>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QTextDocument>
#include <QTimer>

namespace {

// The keys end in the task type, and this set is uneven on purpose of the checks: type 1 has
// course, category and name, type 3 has no COURSE3, and type 2 has none of the three. The space at
// the end of USER belongs to the value, as the sheet is expected to read "Trainee: Anna".
const QByteArray kLanguage =
    "COURSE1=Basics\nCATEGORIES1=Box\nNAME_TASK1=Pegs\n"
    "CATEGORIES3=Box\nNAME_TASK3=Loop\n"
    "USER=Trainee: \nPOINTS=Points\nTime=Time\nPrecision=Precision\nDROPPED=Dropped\n"
    "PENALTY=Penalty\nLEFT=Left\nRIGHT=Right\nPATH=Path\nSPEED=Speed\nMAXSPEED=Max speed\n"
    "Ambidexterity=Ambidexterity\nSCISSORS=Scissors\n";

// Day and month differ, so 05.03.2024 on the sheet also shows that the day is written first.
const QDate kToday(2024, 3, 5);

ResultSummary sample() { return sampleSummary(); }

const QString kStyle =
    "<style type=\"text/css\"> table{border-width: 1; border-style: solid; "
    "border-color: #000000; } td{ padding: 12; } </style>";

TEST(ResultSheet, PegTransferPageInFull) {
    TextsFile file(kLanguage);
    const QString html = PrintInterface::sheetHtml(file.texts(), 1, "Anna", sample(), kToday);
    // The record's precision is set only for cutting runs: 0 here.
    const QString expected =
        kStyle +
        "<html><body><h3>Basics; Box; Pegs<br>Trainee: Anna<br>05.03.2024<br><br><b>"
        "Points: 85<br>Time: 96<br>Precision: 0<br>Dropped: 1<br>Penalty: 2</b><br><br>"
        "<table><tr><td></td><td>Left</td><td>Right</td></tr>"
        "<tr><td>Path</td><td>820</td><td>760</td></tr>"
        "<tr><td>Speed</td><td>11.2</td><td>10.1</td></tr>"
        "<tr><td>Max speed</td><td>34.5</td><td>30.2</td></tr>"
        "<tr><td>Ambidexterity</td><td>52%</td><td>48%</td></tr><table>"
        "</h3></html>";
    // The whole page is compared, so any change to the markup, the order of the lines or the
    // number format fails here. Converting to std::string makes a mismatch print as readable text.
    EXPECT_EQ(html.toStdString(), expected.toStdString());
}

// One row of the table below: a task type, the pushing hand and the exact markup expected after
// the time line.
struct SectionCase {
    int taskType;
    bool rightHandPushes;
    const char* section;  // between the time line and the end of the page
};

class SheetSection : public ::testing::TestWithParam<SectionCase> {};

// Everything up to the time line is skipped and the whole rest is compared, so an extra row fails
// as surely as a missing one.
TEST_P(SheetSection, FollowsTheTaskType) {
    const SectionCase c = GetParam();
    TextsFile file(kLanguage);
    ResultSummary s = sample();
    // Set for every type, so that the loop cases prove their source: they expect the sample's 3.2
    // and would show 72 if the sheet took the percentage for them.
    s.precisionPercent = 72;
    s.rightHandPushes = c.rightHandPushes;
    const QString html = PrintInterface::sheetHtml(file.texts(), c.taskType, "Anna", s, kToday);
    const QString head = "Points: 85<br>Time: 96<br>";
    // An assertion that stops the test, because indexOf gives -1 for a missing head and the cut
    // below would then start at a meaningless place.
    ASSERT_TRUE(html.contains(head)) << html.toStdString();
    const QString section = html.mid(html.indexOf(head) + head.size());
    // For the types with an empty section this expects the closing tags straight after the time
    // line: no precision, no bold end tag and no table.
    EXPECT_EQ(section.toStdString(), std::string(c.section) + "</h3></html>");
}

INSTANTIATE_TEST_SUITE_P(
    Types, SheetSection,
    ::testing::Values(
        SectionCase{2, false,
                    "Precision: 72</b><br><br>"
                    "<table><tr><td></td><td>Left</td><td>Right</td></tr>"
                    "<tr><td>Path</td><td>820</td><td>760</td></tr>"
                    "<tr><td>Speed</td><td>11.2</td><td>10.1</td></tr>"
                    "<tr><td>Max speed</td><td>34.5</td><td>30.2</td></tr>"
                    "<tr><td>Scissors</td><td>60%</td><td>40%</td></tr>"
                    "<tr><td>Ambidexterity</td><td>52%</td><td>48%</td></tr><table>"},
        // The loop's one column holds the knot pusher's hand.
        SectionCase{3, true,
                    "Precision: 3.2</b><br><br><table><tr><td>Path</td><td>760</td></tr>"
                    "<tr><td>Speed</td><td>10.1</td></tr>"
                    "<tr><td>Max speed</td><td>30.2</td></tr><table>"},
        SectionCase{3, false,
                    "Precision: 3.2</b><br><br><table><tr><td>Path</td><td>820</td></tr>"
                    "<tr><td>Speed</td><td>11.2</td></tr>"
                    "<tr><td>Max speed</td><td>34.5</td></tr><table>"},
        SectionCase{4, false, ""}, SectionCase{5, false, ""}, SectionCase{6, false, ""},
        SectionCase{500, false, ""}));

// A missing key must not shift the heading: its text becomes empty while the "; " after it stays.
TEST(ResultSheet, MissingKeysLeaveEmptyTextsAndTheSeparators) {
    TextsFile file(kLanguage);
    const QString html = PrintInterface::sheetHtml(file.texts(), 3, "Anna", sample(), kToday);
    EXPECT_TRUE(html.contains("<h3>; Box; Loop<br>")) << html.toStdString();
    TextsFile empty("");
    // With no texts and no name, the first line break ends the "; ; " heading and the second ends
    // the empty trainee line. The date, 85 and 96 still appear, as they do not come from the
    // language file.
    const QString bare = PrintInterface::sheetHtml(empty.texts(), 5, "", sample(), kToday);
    EXPECT_TRUE(bare.contains("<h3>; ; <br><br>05.03.2024<br><br><b>: 85<br>: 96<br></h3>"))
        << bare.toStdString();
}

// Both routes are covered: the trainee's name passed as an argument, and a task name read from the
// language file.
TEST(ResultSheet, OutsideTextsAreEscaped) {
    // The name comes with the launch request; the texts from a file anyone
    // in the working folder may edit. Neither may add markup to the page.
    TextsFile file(kLanguage + "NAME_TASK5=Knots <i>&</i> stitches\n");
    const QString html = PrintInterface::sheetHtml(
        file.texts(), 5, "<img src=\"http://x/\">Eve & \"Co\"", sample(), kToday);
    EXPECT_FALSE(html.contains("<img")) << html.toStdString();
    EXPECT_FALSE(html.contains("<i>"));
    EXPECT_TRUE(
        html.contains("Trainee: &lt;img src=&quot;http://x/&quot;&gt;Eve &amp; &quot;Co&quot;<br>"))
        << html.toStdString();
    EXPECT_TRUE(html.contains("Knots &lt;i&gt;&amp;&lt;/i&gt; stitches<br>"));
    // The rendered page shows the name as it was typed.
    QTextDocument document;
    document.setHtml(html);
    // Reading the page back undoes the escaping once. A name escaped twice would pass the checks
    // for raw tags above but show "&lt;" to the trainee here.
    EXPECT_TRUE(document.toPlainText().contains("<img src=\"http://x/\">Eve & \"Co\""));
}

// Prints to a PDF file in place of the dialog's choice, and keeps what it
// would have told the trainee.
class FilePrinter : public PrintInterface {
public:
    // With accept set to false the printer stands for a trainee who cancels the dialog.
    explicit FilePrinter(QString file, bool accept = true)
        : file_(std::move(file)), accept_(accept) {}
    QStringList failures;
    // Counts the calls of choosePrinter, so a test can tell a refused dialog from one that was not
    // opened.
    int dialogs = 0;

protected:
    // The output file is set even when the answer is a refusal. A sheet printed in spite of the
    // refusal would therefore land at a known path, where the cancel test looks for it.
    bool choosePrinter(QPrinter& printer) override {
        ++dialogs;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(file_);
        return accept_;
    }
    void reportFailure(const QString& message) override { failures << message; }

private:
    QString file_;
    bool accept_;
};

TEST(PrintResults, PrintsTheSheetToAPdfFile) {
    QTemporaryDir dir;
    KeyValueFile texts(shippedTexts());
    FilePrinter printer(dir.filePath("sheet.pdf"));
    printer.setData(texts, 1, "Anna Petrova");
    ASSERT_TRUE(printer.printResults(sample()));
    EXPECT_TRUE(printer.failures.isEmpty());
    // QFileInfo gives size 0 for a file that does not exist, so this covers both a missing and an
    // empty PDF.
    ASSERT_GT(QFileInfo(dir.filePath("sheet.pdf")).size(), 0);

    // Turned into a picture, the first page carries dark text on white.
    const QString pdftoppm = QStandardPaths::findExecutable("pdftoppm");
    // A machine without the tool fails the test instead of skipping it, so the look of the page
    // cannot go unchecked unnoticed.
    ASSERT_FALSE(pdftoppm.isEmpty()) << "pdftoppm (poppler-utils) is needed";
    QProcess convert;
    // Renders page 1 at 60 dots per inch, which is enough to count dark and light pixels. The
    // -singlefile option leaves the page number out of the output name, so the picture is
    // sheet.png.
    convert.start(pdftoppm, {"-png", "-r", "60", "-f", "1", "-singlefile",
                             dir.filePath("sheet.pdf"), dir.filePath("sheet")});
    // Also false when the program could not be started, so the exit code below is read from a run
    // that ended.
    ASSERT_TRUE(convert.waitForFinished(60000));
    ASSERT_EQ(convert.exitCode(), 0) << convert.readAllStandardError().toStdString();
    const QImage page(dir.filePath("sheet.png"));
    ASSERT_FALSE(page.isNull());
    // With the variable set, the picture is also kept in that folder for a person to look at; the
    // checks do not depend on it.
    if (const char* folder = std::getenv("ORVEL_SCREENS_GALLERY"))
        page.save(QDir(folder).filePath("sheet.png"));
    int dark = 0, white = 0;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) {
            const int grey = qGray(page.pixel(x, y));
            // The comparison adds 0 or 1. Greys from 100 to 240, such as the soft edges of
            // letters, count as neither dark nor white.
            dark += grey < 100;
            white += grey > 240;
        }
    EXPECT_GT(dark, 200);
    // The two limits work together: a blank page fails the dark count, and a page filled with
    // black fails this one.
    EXPECT_GT(white, page.width() * page.height() / 2);
}

TEST(PrintResults, AFailedPrintIsReportedToTheTrainee) {
    QTemporaryDir dir;
    TextsFile file(kLanguage + "PRINT_FAILED=The sheet was not printed\n");
    // The folders in this path are not created, so the PDF cannot be opened for writing and the
    // print fails after the dialog was accepted.
    FilePrinter printer(dir.filePath("no/such/folder/sheet.pdf"));
    printer.setData(file.texts(), 2, "Anna");
    EXPECT_FALSE(printer.printResults(sample()));
    ASSERT_EQ(printer.failures.size(), 1);
    // A prefix check leaves room for a reason after the language text.
    EXPECT_TRUE(printer.failures[0].startsWith("The sheet was not printed"))
        << printer.failures[0].toStdString();

    // Without the language text the trainee still reads why.
    TextsFile bare("");
    FilePrinter second(dir.filePath("no/such/folder/sheet.pdf"));
    second.setData(bare.texts(), 2, "Anna");
    EXPECT_FALSE(second.printResults(sample()));
    ASSERT_EQ(second.failures.size(), 1);
    // Trimmed first, so a message made of spaces does not count as a reason.
    EXPECT_FALSE(second.failures[0].trimmed().isEmpty());
}

TEST(PrintResults, ACancelledDialogPrintsNothing) {
    QTemporaryDir dir;
    KeyValueFile texts(shippedTexts());
    FilePrinter printer(dir.filePath("sheet.pdf"), false);
    printer.setData(texts, 1, "Anna");
    EXPECT_FALSE(printer.printResults(sample()));
    // Exactly one dialog shows that the refusal, not some earlier exit, stopped the printing.
    EXPECT_EQ(printer.dialogs, 1);
    EXPECT_TRUE(printer.failures.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("sheet.pdf")));

    // Without texts nothing is asked at all.
    FilePrinter unset(dir.filePath("sheet.pdf"));
    // setData was not called on this printer, so printResults has to give up before it reaches
    // choosePrinter.
    EXPECT_FALSE(unset.printResults(sample()));
    EXPECT_EQ(unset.dialogs, 0);
}

TEST(PrintResults, ThePrintDialogCancelledByTheTrainee) {
    KeyValueFile texts(shippedTexts());
    PrintInterface printer;
    printer.setData(texts, 1, "Anna");
    // Cancel the real dialog as soon as it is up.
    QTimer cancel;
    int rejected = 0;
    // printResults blocks while the modal dialog is open, so the cancelling has to come from a
    // timer that fires inside the dialog's event loop. The timer repeats every 20 ms, and ticks
    // before the dialog is up find no modal widget and do nothing.
    QObject::connect(&cancel, &QTimer::timeout, [&] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            ++rejected;
            dialog->reject();
        }
    });
    cancel.start(20);
    EXPECT_FALSE(printer.printResults(sample()));
    // Zero would mean that printResults returned false without showing a dialog, which the check
    // above cannot tell apart.
    EXPECT_EQ(rejected, 1);
}

}  // namespace
