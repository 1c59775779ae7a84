// The single-video window with a stand-in client that plays tray.mes
// scenarios: a normal run, a client that stops writing, one that never
// starts, failures without a report, and reports of every task layout.
#include "recognition/report_text.h"
#include "tray/shell/client_command.h"
#include "tray/analysis/progress_file.h"
#include "tray/analysis/recog.h"

#include "tests/tray/analysis/batch_fixtures.h"
#include "tests/tray/qt_print.h"
#include "stub_client/recorded_run.h"

#include "client/core/tray_message.h"
#include "platform/process_end.h"
#include "platform/process_start.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QThread>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>

namespace {

// One content of tray.mes with what reading it must give. The word and the number come from the
// first two lines, and `lines` is what follows the number.
struct ProgressCase {
    const char* content;
    const char* word;
    // The reader gives no number both when the second line is missing and when it is not numeric,
    // as in "END\nx\n".
    int number;  // -1: none
    // Once a number was read, the first entry is the empty rest of the number's own line:
    // "END\n100\nA\nB\n" gives "", "A", "B". Without a number the list stays empty.
    QByteArrayList lines;
};

// gtest finds this overload by the argument's type and shows the content in a failure instead of
// the struct's raw bytes.
void PrintTo(const ProgressCase& c, std::ostream* os) { *os << '"' << c.content << '"'; }

class ProgressFileTest : public ::testing::TestWithParam<ProgressCase> {};

// Each content goes through a real file, so opening, line splitting and number parsing are checked
// together. An empty file counts as readable, with an empty word and no number, which sets it
// apart from a missing one.
TEST_P(ProgressFileTest, WordNumberAndEachLineOnce) {
    const ProgressCase& c = GetParam();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath("tray.mes");
    ASSERT_TRUE(writeBytes(path, c.content));
    const ProgressFile file = readProgressFile(path);
    EXPECT_TRUE(file.readable);
    EXPECT_EQ(file.word, c.word);
    // With -1 standing for "no number", one comparison covers both kinds of case.
    EXPECT_EQ(file.number.value_or(-1), c.number);
    EXPECT_EQ(file.lines, c.lines);
}

// The cases cover a file with only a word, a missing final line break, Windows line ends, whose
// "\r" must stay out of the word, an empty file and a second line that is no number.
INSTANTIATE_TEST_SUITE_P(
    Contents, ProgressFileTest,
    ::testing::Values(ProgressCase{"PROCESS\n42\n", "PROCESS", 42, {""}},
                      ProgressCase{"CHEK\n", "CHEK", -1, {}},
                      ProgressCase{"START\n", "START", -1, {}},
                      ProgressCase{"END\n100\nA\nB\n", "END", 100, {"", "A", "B"}},
                      // No line break after the last line: still shown, once.
                      ProgressCase{"END\n100\nA\nB", "END", 100, {"", "A", "B"}},
                      ProgressCase{"END\r\n1005\r\n", "END", 1005, {""}},
                      ProgressCase{"", "", -1, {}}, ProgressCase{"END\nx\n", "END", -1, {}}));

TEST(ProgressFile, AMissingFileIsUnreadableAndALongWordIsCut) {
    EXPECT_FALSE(readProgressFile("/nonexistent/tray.mes").readable);
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath("tray.mes");
    // 300 letters are more than the reader keeps of a word: the first 255 remain and the other 45
    // are dropped.
    ASSERT_TRUE(writeBytes(path, QByteArray(300, 'W') + "\n5\n"));
    EXPECT_EQ(readProgressFile(path).word, QByteArray(255, 'W'));
}

// A report of the task as the engine writes it, with the scripted values.
QByteArray reportOf(int task) {
    // Task 2 asks for scriptedResult(2002), task 5 for scriptedResult(5002). The two task values
    // are then replaced by numbers that a float holds exactly, so their two-decimal texts, "4.50"
    // and "12.50", are certain.
    ServerResult r = scriptedResult(task * 1000 + 2);
    r.taskValue1 = 4.5f;
    r.taskValue2 = 12.5f;
    char text[vc::kReportTextSize] = {};
    // The image is empty because only the text that drawReport leaves in the buffer is wanted
    // here.
    vc::drawReport(cv::Mat(), task, FrameRecord{}, r, text);
    return text;
}

class RecogTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(work.isValid());
        // A copy of its own, so that ending "every client" ends only this test's.
        ASSERT_TRUE(QDir(work.path()).mkdir("bin"));
        client = work.filePath("bin/OrvelZethClient");
        ASSERT_TRUE(QFile::copy(SCENARIO_CLIENT_PATH, client));
        // The copy must be executable, or no client could be started from it.
        ASSERT_TRUE(QFile::setPermissions(client, QFile::ReadOwner | QFile::ExeOwner));
        ASSERT_TRUE(QDir(work.path()).mkdir("texts"));
        // Just two failure texts are defined, so a code that leads to neither key shows the
        // window's fallback text.
        ASSERT_TRUE(writeBytes(work.filePath("texts/en.txt"),
                               "MESSAGE_2OBJECT=Two objects were carried at once\n"
                               "MESSAGE_ERRORTIMELIMIT=Time is up\n"));
        // 1000 steps of 20 ms make 20 s, which is below the 30 s of waitForStartWait(). The window
        // therefore gives up before the test's own deadline passes.
        timings.startStepMs = 20;
        timings.startSteps = 1000;  // a guard only: the stand-in answers at once
        timings.endGraceMs = 500;
        // The window receives the timings when it is built, so they have to be set before this
        // call.
        make();
    }
    // The window goes first, while its client's program and folder still exist. Then whatever
    // still runs from this copy is ended, including clients started beside the window, before the
    // temporary folder is removed with the fixture.
    void TearDown() override {
        window.reset();
        platform::endProgramProcesses(client, 500);
    }
    // A test that changes `timings` calls this again to get a window built with the new values.
    // The window from SetUp() is destroyed by the assignment.
    void make() { window = std::make_unique<Recog>(client, work.path(), timings); }

    // A scenario file in place of the video.
    QString scenario(const QByteArray& steps, const QByteArray& report = QByteArray()) {
        // The counter gives each scenario of a test its own name, video_1.avi, video_2.avi and so
        // on, so a second one never overwrites a file that a running client was given.
        const QString path = work.filePath(QStringLiteral("video_%1.avi").arg(++scenarios));
        // A "---" line separates the steps from the report text. Without a report the separator is
        // left out too.
        EXPECT_TRUE(writeBytes(path, steps + (report.isEmpty() ? "" : "---\n" + report)));
        return path;
    }
    // Brings the window to the point where the client has reported for the first time and the
    // window would begin to poll. The task and the video type are set first because
    // startAnalysis() takes only the video.
    void start(const QString& video, int task = 2, int type = 0) {
        window->taskBox()->setValue(task);
        window->videoTypeBox()->setCurrentIndex(type);
        window->startAnalysis(video);
        waitForStartWait();
        // The test makes the polls itself.
        window->pollTimer()->stop();
    }
    // The window waits for the first "PROCESS" on its event loop.
    void waitForStartWait() {
        // The step timer fires only while events are processed, so this loop has to run the event
        // loop; plain sleeping would keep the wait from ever advancing.
        QDeadlineTimer deadline(30000);
        while (window->startTimer()->isActive() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        ASSERT_FALSE(window->startTimer()->isActive());
    }
    // Another client of the user, as the launch bridge starts one for a
    // training run; it runs until ended.
    qint64 startOtherClient() {
        // The scenario never ends by itself, so the process lasts until the test or TearDown()
        // ends it.
        const QString video = scenario("hang\n");
        qint64 pid = 0;
        EXPECT_TRUE(platform::startProgram(
            client, {"TrayTask", "1", "10", "offline-video-analysis", "file:" + video, "0"},
            work.path(), &pid));
        // The pid is known before the process is sure to be seen as this program, so wait for
        // that. On a timeout the pid is returned all the same, and the caller's own check of
        // processRuns() fails.
        QDeadlineTimer deadline(20000);
        while (!platform::processRuns(pid, client) && !deadline.hasExpired())
            QThread::msleep(10);
        return pid;
    }
    // Until the stand-in has written `word` over the tray's last message.
    void waitForWord(const char* word) {
        // Sleeps instead of processing events: the other side is a separate process, and the
        // window must not act between two polls that the test makes itself.
        QDeadlineTimer deadline(30000);
        while (readProgressFile(work.filePath("tray.mes")).word != word && !deadline.hasExpired())
            QThread::msleep(10);
        ASSERT_EQ(readProgressFile(work.filePath("tray.mes")).word, word);
    }
    QByteArray trayWord() const { return readProgressFile(work.filePath("tray.mes")).word; }
    // The text of the window from the start up to the first progress. arg() applies to the last
    // literal alone, so a "%1" in the video's path would stay as it is.
    QString startLines(const QString& video, int task = 2) const {
        return "Starting video analysis. \nAnalysis of the file: " + video +
               QStringLiteral("\nConditions for the start of task %1 are found\n").arg(task);
    }

    // Declared first and so destroyed last, after everything that uses paths inside it.
    QTemporaryDir work;
    QString client;
    RecogTimings timings;
    std::unique_ptr<Recog> window;
    int scenarios = 0;
};

// Follows the whole exchange through tray.mes. Each poll reads the client's message and puts
// "CHEK" in its place, and the scenario awaits that before its next step: 10, "CHEK", 55, "CHEK",
// then "END" with the report.
TEST_F(RecogTest, ANormalRunShowsProgressAndTheReportThenEndsTheClient) {
    const QByteArray report = reportOf(2);
    const QString video = scenario(
        "write PROCESS 10\nawait CHEK\nwrite PROCESS 55\nawait CHEK\n"
        "report 100\nhang\n",
        report);
    start(video, 2, 1);
    const qint64 pid = window->clientPid();
    EXPECT_TRUE(platform::processRuns(pid, client));
    // The window is never shown here, so isVisible() would be false for all of its children.
    // isHidden() tells whether the widget itself was hidden.
    EXPECT_TRUE(window->startButton()->isHidden());
    EXPECT_FALSE(window->stopButton()->isHidden());
    EXPECT_FALSE(window->progressBar()->isHidden());
    const auto runs = readRecordedRuns(work.path());
    ASSERT_EQ(runs.size(), 1u);
    // The video type "Orvel" passes 1, so the client cuts the bands.
    EXPECT_EQ(runs[0].arguments,
              (QStringList{"TrayTask", "2", "10", "offline-video-analysis", "file:" + video, "1"}));
    // The temporary folder may be reached through a symbolic link, so the canonical path is
    // compared.
    EXPECT_EQ(runs[0].workingFolder, QDir(work.path()).canonicalPath());

    window->recognitionProcess();
    EXPECT_EQ(window->progressBar()->value(), 10);
    EXPECT_EQ(trayWord(), "CHEK");
    waitForWord("PROCESS");
    window->recognitionProcess();
    EXPECT_EQ(window->progressBar()->value(), 55);
    // Progress alone gives nothing to import; the button is enabled with the report.
    EXPECT_FALSE(window->importButton()->isEnabled());
    waitForWord("END");
    window->recognitionProcess();

    EXPECT_EQ(window->text(), startLines(video) + "Task 2 began to be analyzed. \n\n" +
                                  QString::fromLatin1(report) + "STOP");
    EXPECT_TRUE(window->importButton()->isEnabled());
    EXPECT_FALSE(window->startButton()->isHidden());
    EXPECT_TRUE(window->stopButton()->isHidden());
    EXPECT_FALSE(platform::processRuns(pid, client));
    // The window shows the report with its line breaks but keeps it for the import without them.
    QByteArray joined = report;
    joined.replace('\n', "");
    EXPECT_EQ(window->reportText(), joined);
}

// The first poll reads "PROCESS" and leaves "CHEK". The scenario then hangs, so the second poll
// finds that same "CHEK" unanswered, takes the client for stuck and ends it.
TEST_F(RecogTest, AClientThatStopsWritingIsEndedAtTheNextPoll) {
    const QString video = scenario("write PROCESS 5\nhang\n");
    start(video);
    const qint64 pid = window->clientPid();
    window->recognitionProcess();
    EXPECT_EQ(trayWord(), "CHEK");
    window->recognitionProcess();
    // One line says so: no "STOP" of a stop that nobody asked for before it.
    EXPECT_EQ(window->text(), startLines(video) + "Task 2 began to be analyzed. \nSTOP. Error.");
    EXPECT_FALSE(platform::processRuns(pid, client));
    EXPECT_FALSE(window->startButton()->isHidden());
    EXPECT_TRUE(window->stopButton()->isHidden());
    EXPECT_TRUE(window->progressBar()->isHidden());
    EXPECT_FALSE(window->importButton()->isEnabled());
}

// The client dies between two polls, after tray.mes was set to "CHEK". The next poll must give the
// same single line as for a client that hangs, although there is no process left to end.
TEST_F(RecogTest, AKilledClientIsReportedOnceAtTheNextPoll) {
    const QString video = scenario("write PROCESS 5\nhang\n");
    start(video);
    const qint64 pid = window->clientPid();
    window->recognitionProcess();
    ASSERT_TRUE(platform::endProcess(pid, client, 500));
    window->recognitionProcess();
    EXPECT_EQ(window->text(), startLines(video) + "Task 2 began to be analyzed. \nSTOP. Error.");
    EXPECT_EQ(window->text().count("STOP"), 1);
}

// The wait lasts 10 steps of 20 ms, about 200 ms, and the client writes nothing in that time.
TEST_F(RecogTest, AClientThatNeverStartsTheAnalysisIsGivenUpAndEnded) {
    timings.startSteps = 10;
    make();
    const QString video = scenario("ignore-term\nhang\n");
    // Not through start(), which stops the poll timer itself and would make the check of that
    // timer below meaningless.
    window->startAnalysis(video);
    waitForStartWait();
    EXPECT_FALSE(window->pollTimer()->isActive());
    EXPECT_EQ(window->text(), "Starting video analysis. \nAnalysis of the file: " + video +
                                  "\nFailed to start the analysis procedure. \nSTOP");
    // It ignored TERM, and was killed after the grace.
    EXPECT_TRUE(readRecordedRuns(work.path()).size() == 1u);
    EXPECT_EQ(platform::endProgramProcesses(client, 10), 0);
}

// The full wait would be 100 steps of 60 s, or 100 minutes. waitForStartWait() allows 30 s, so the
// test passes only if the end of the client cuts the wait short.
TEST_F(RecogTest, AClientThatEndsAtOnceOrCannotStartFailsWithoutTheWholeWait) {
    timings.startStepMs = 60000;  // the wait would take hours
    timings.startSteps = 100;
    make();
    const QString video = scenario("exit\n");
    window->startAnalysis(video);
    waitForStartWait();
    EXPECT_TRUE(window->text().endsWith("Failed to start the analysis procedure. \nSTOP"));

    ASSERT_TRUE(QFile::remove(client));
    // With the program gone the start fails inside this call, so the texts can be checked without
    // running the event loop.
    window->startAnalysis(video);
    EXPECT_TRUE(window->text().contains("\nClient not started: "));
    EXPECT_TRUE(window->text().endsWith("Failed to start the analysis procedure. \nSTOP"));
}

// "END" comes with 1005 and no report lines after it. The window then looks up the text for the
// code in texts/en.txt and leaves the import disabled.
TEST_F(RecogTest, AnEndWithACodeAndNoReportNamesTheFailure) {
    const QString video = scenario("write PROCESS 3\nawait CHEK\nwrite END 1005\nhang\n");
    start(video, 1);
    window->recognitionProcess();
    waitForWord("END");
    window->recognitionProcess();
    EXPECT_EQ(window->text(), startLines(video, 1) +
                                  "Task 1 began to be analyzed. \n\n"
                                  "Recognition is finished. No results, sorry.\n"
                                  "Two objects were carried at once\nSTOP");
    EXPECT_FALSE(window->importButton()->isEnabled());
}

// Two fallbacks: code 4007 has no text in the language file and is shown as a number, and a
// missing language file is named itself. In the second case no line break comes before "STOP".
TEST_F(RecogTest, FailureTextsWithoutAKeyOrWithoutTheLanguageFile) {
    const QString video = scenario("write PROCESS 3\nawait CHEK\nwrite END 4007\nhang\n");
    start(video, 4);
    window->recognitionProcess();
    waitForWord("END");
    window->recognitionProcess();
    EXPECT_TRUE(window->text().endsWith("No results, sorry.\nError code 4007\nSTOP"));

    // Removed while the window is in use: the next failure must notice it, although the file was
    // there for the analysis before.
    ASSERT_TRUE(QFile::remove(work.filePath("texts/en.txt")));
    const QString second = scenario("write PROCESS 3\nawait CHEK\nwrite END 1003\nhang\n");
    start(second, 1);
    window->recognitionProcess();
    waitForWord("END");
    window->recognitionProcess();
    EXPECT_TRUE(
        window->text().endsWith("No results, sorry.\ntexts/en.txt - cann't open lang file!STOP"))
        << window->text().toStdString();
}

// How the user leaves an analysis: STOP, Exit, or closing the window.
enum class Leave { Stop, Exit, Close };

void PrintTo(Leave leave, std::ostream* os) {
    *os << (leave == Leave::Stop ? "STOP" : leave == Leave::Exit ? "Exit" : "close");
}

// Adds the way of leaving as the parameter, so the same expectations hold for STOP, Exit and
// closing the window.
class RecogLeaveTest : public RecogTest, public ::testing::WithParamInterface<Leave> {
protected:
    // click() works on a window that is not shown. The other two ways show it first, as a mouse
    // click and a close are meant for a visible window.
    void leave() {
        switch (GetParam()) {
        case Leave::Stop: window->stopButton()->click(); break;
        case Leave::Exit:
            window->show();
            QTest::mouseClick(exitButton(), Qt::LeftButton);
            break;
        case Leave::Close:
            window->show();
            // The window refuses the close and hides instead, so the object lives on and can be
            // left a second time.
            EXPECT_FALSE(window->close());
            EXPECT_FALSE(window->isVisible());
            break;
        }
    }
    // Finds the button by its label; the result is null if no button has that text.
    QPushButton* exitButton() const {
        for (QPushButton* button : window->findChildren<QPushButton*>())
            if (button->text() == "Exit")
                return button;
        return nullptr;
    }
};

// All three clients run from the same program path, so only the pid tells the window's own client
// from the others. One starts before the analysis and one during it, so neither "the oldest" nor
// "the latest" process would be a right choice.
TEST_P(RecogLeaveTest, EndsOnlyTheClientThisWindowStarted) {
    // A training run of the same client program, started elsewhere, before
    // and during the analysis.
    const qint64 before = startOtherClient();
    const QString video = scenario("write PROCESS 10\nhang\n");
    start(video);
    const qint64 own = window->clientPid();
    const qint64 during = startOtherClient();
    ASSERT_TRUE(platform::processRuns(own, client));
    ASSERT_TRUE(platform::processRuns(before, client));
    ASSERT_TRUE(platform::processRuns(during, client));

    leave();
    EXPECT_FALSE(platform::processRuns(own, client));
    EXPECT_TRUE(platform::processRuns(before, client));
    EXPECT_TRUE(platform::processRuns(during, client));
    EXPECT_FALSE(window->startButton()->isHidden());
    EXPECT_TRUE(window->stopButton()->isHidden());

    // Without an analysis nothing is ended.
    leave();
    EXPECT_TRUE(platform::processRuns(before, client));
    EXPECT_TRUE(platform::processRuns(during, client));
    platform::endProcess(before, client, 500);
    platform::endProcess(during, client, 500);
}

INSTANTIATE_TEST_SUITE_P(Ways, RecogLeaveTest,
                         ::testing::Values(Leave::Stop, Leave::Exit, Leave::Close));

// The client hangs without a first "PROCESS", which keeps the window in its start wait of 150
// steps of 200 ms. Meanwhile a timer event and a paint event must get through, and STOP must still
// work.
TEST_F(RecogTest, TheWaitForTheFirstProgressLeavesTheWindowResponsive) {
    timings.startStepMs = 200;
    timings.startSteps = 150;  // half a minute: far longer than the test waits
    make();
    window->show();
    const QString video = scenario("hang\n");
    window->startAnalysis(video);
    // The start returns at once and the wait goes on in the event loop.
    EXPECT_TRUE(window->startTimer()->isActive());
    const qint64 pid = window->clientPid();
    EXPECT_TRUE(platform::processRuns(pid, client));
    bool fired = false;
    // A zero timeout fires on a pass of the event loop, never inside this call, so `fired` shows
    // that the loop is turning.
    QTimer::singleShot(0, window.get(), [&] { fired = true; });
    int painted = 0;
    // Counts the paint events and returns false, so the progress bar still receives them and draws
    // itself.
    struct PaintCounter : QObject {
        int* count;
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Paint)
                ++*count;
            return false;
        }
    } counter;
    counter.count = &painted;
    window->progressBar()->installEventFilter(&counter);
    // update() only schedules the paint; the loop below has to deliver it.
    window->progressBar()->update();
    QDeadlineTimer deadline(10000);
    while ((!fired || painted == 0) && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_TRUE(fired);
    EXPECT_GT(painted, 0);
    // The wait must still be running here, or the two events would prove nothing about it.
    EXPECT_TRUE(window->startTimer()->isActive());

    // STOP during the wait ends the wait and the client.
    window->stopButton()->click();
    EXPECT_FALSE(window->startTimer()->isActive());
    EXPECT_FALSE(platform::processRuns(pid, client));
    EXPECT_EQ(window->text(),
              "Starting video analysis. \nAnalysis of the file: " + video + "\nSTOP");
    // A late "PROCESS" starts nothing any more.
    ASSERT_TRUE(writeTrayMessageFile(work.filePath("tray.mes"), "PROCESS", 3));
    QTest::qWait(50);
    EXPECT_FALSE(window->pollTimer()->isActive());
}

// The window shows the text of error.txt only if the file was written during this client's run.
// The first client overwrites the older failure, so its reason appears between the failure line
// and "STOP"; the second leaves the file alone.
TEST_F(RecogTest, AClientThatEndsWithAnErrorFileHasItsReasonShown) {
    // A reason left by an earlier run is not this client's.
    ASSERT_TRUE(writeBytes(work.filePath("error.txt"), "recog stream\nan older failure\n"));
    QTest::qWait(20);  // file times are coarse: the client's write must differ
    const QString video = scenario("error Cann't create capture from CAM\nexit\n");
    window->startAnalysis(video);
    waitForStartWait();
    EXPECT_EQ(window->text(), "Starting video analysis. \nAnalysis of the file: " + video +
                                  "\nFailed to start the analysis procedure. \n"
                                  "hidden analysis\nCann't create capture from CAM\nSTOP");

    // The same file again, not written by the next client: not shown.
    const QString quiet = scenario("exit\n");
    window->startAnalysis(quiet);
    waitForStartWait();
    EXPECT_EQ(window->text(), "Starting video analysis. \nAnalysis of the file: " + quiet +
                                  "\nFailed to start the analysis procedure. \nSTOP");
}

// The readable command line quotes the video and escapes the quotes inside it, while the argument
// list carries the value bare. The client thus gets the path as one argument, blanks and quotes
// included.
TEST_F(RecogTest, TheVideoIsOneValueAndATooLongCommandLineStartsNothing) {
    const ClientCommand command = videoAnalysisCommand(3, R"(/v/my "best" run.avi)", 1);
    EXPECT_EQ(
        command.text,
        R"(OrvelZethClient TrayTask 3 10 offline-video-analysis "file:/v/my \"best\" run.avi" 1)");
    EXPECT_EQ(command.arguments[4], R"(file:/v/my "best" run.avi)");

    // 260 letters and ".avi" are already too much for the command line. The file need not exist,
    // because the length is checked before any client starts.
    const QString video = work.filePath(QString(260, 'v') + ".avi");
    window->startAnalysis(video);
    EXPECT_FALSE(window->startTimer()->isActive());
    EXPECT_TRUE(window->text().contains("\nCommand line too long ("));
    EXPECT_TRUE(window->text().endsWith("Failed to start the analysis procedure. \nSTOP"));
    // The client records each of its runs, so an empty list shows that no process was started.
    EXPECT_TRUE(readRecordedRuns(work.path()).empty());
}

// Takes the task number, 1 to 5, as its parameter.
class RecogReportTest : public RecogTest, public ::testing::WithParamInterface<int> {};

// Runs one analysis per task up to its report, then reads the saved workbook back, so the report's
// layout and the import are checked against each other.
TEST_P(RecogReportTest, TheReportOfEachTaskIsImportedIntoTheWorkbook) {
    const int task = GetParam();
    const QString video =
        scenario("write PROCESS 1\nawait CHEK\nreport 100\nhang\n", reportOf(task));
    start(video, task);
    window->recognitionProcess();
    waitForWord("END");
    window->recognitionProcess();
    ASSERT_TRUE(window->importButton()->isEnabled());
    // The task of the analysis, whatever the spin box shows by now.
    window->taskBox()->setValue(task % 5 + 1);

    const QString file = work.filePath("result.xlsx");
    ASSERT_TRUE(window->exportTo(file));
    const QJsonObject cells = readWorkbook(file)["cells"].toObject();
    // A cell that is not in the workbook reads as an empty string, like an empty one.
    auto at = [&](const char* ref) { return cells[ref].toObject()["value"].toString(); };
    // Entry 0 is a filler so that the task number is the index.
    const char* names[] = {"",
                           "Peg transfer",
                           "Precision Cutting",
                           "Ligating Loop",
                           "Extracorporeal Suture",
                           "Intracorporeal Suture"};
    EXPECT_EQ(at("P3"), names[task]);
    EXPECT_EQ(at("A3"), "87");
    EXPECT_EQ(at("B3"), "63");
    EXPECT_EQ(at("O3"), "");
    // What column C holds depends on the task: for task 3 it is taskValue2, 12.5, and for tasks 4
    // and 5 it is taskValue1, 4.5, both with two decimals.
    const char* cValues[] = {"", "4", "88", "12.50", "4.50", "4.50"};
    EXPECT_EQ(at("C3"), cValues[task]);
    EXPECT_EQ(at("D3"), "1234");
}

INSTANTIATE_TEST_SUITE_P(Tasks, RecogReportTest, ::testing::Values(1, 2, 3, 4, 5));

// The folder of the first target does not exist, so saving fails. The message is added after the
// text already shown, and the second export succeeds without a new analysis because the report is
// kept.
TEST_F(RecogTest, AFailedImportSaysSoAndTheReportStaysForAnotherTry) {
    const QString video = scenario("write PROCESS 1\nawait CHEK\nreport 100\nhang\n", reportOf(2));
    start(video);
    window->recognitionProcess();
    waitForWord("END");
    window->recognitionProcess();
    const QString shown = window->text();
    const QString bad = work.filePath("missing/result.xlsx");
    EXPECT_FALSE(window->exportTo(bad));
    EXPECT_TRUE(window->text().startsWith(shown + "\nCannot save the workbook " + bad + ": "))
        << window->text().toStdString();
    EXPECT_TRUE(window->text().endsWith("\n"));
    EXPECT_TRUE(window->exportTo(work.filePath("result.xlsx")));
}

}  // namespace
