// The batch worker: what it reads from a path, how it prepares frames, and
// whole videos through the engine library's C interface, both the real one
// and a scripted stand-in for the success and failure branches.
#include "recognition/report_text.h"
#include "tray/analysis/batch_rules.h"
#include "tray/analysis/engine_library.h"
#include "tray/analysis/recog_thread.h"
#include "tray/analysis/video_analysis.h"

#include "tests/tray/analysis/batch_fixtures.h"
#include "tests/tray/qt_print.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <climits>

namespace {

// Checks batch analysis from the inside out: first the rules for paths, status codes and frame
// preparation, then analyseVideo on small generated videos, then a recog_thread working through a
// list. The scripted tests set return codes or exceptions by task and call number before a video
// runs, and read the recorded frames and object counts afterwards. Most expected texts are built
// whole, from head() plus the outcome lines, so an extra or missing line fails the comparison. The
// closing test sends damaged and short videos through the same worker with the real library.
const QByteArray kDashes =
    "\n--------------------------------------------------------- \n NAME_VIDEOS=";

// The block that opens a video's result text. For "/v/a.avi" it ends in " NAME_VIDEOS=/v/a.avi"
// and a newline, and the outcome lines follow directly.
QByteArray head(const QByteArray& path) { return kDashes + path + "\n"; }

// A number of 0 means that no exercise number was found in the path.
struct ExerciseCase {
    const char* path;
    int number;
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of the struct. Without it a failing case would be printed as raw bytes.
void PrintTo(const ExerciseCase& c, std::ostream* os) { *os << c.path; }

class ExerciseNumberTest : public ::testing::TestWithParam<ExerciseCase> {};

// The path is repeated in the message because the compared values are bare numbers.
TEST_P(ExerciseNumberTest, ReadFromTheFirstFlsOfThePath) {
    EXPECT_EQ(exerciseNumber(GetParam().path), GetParam().number) << GetParam().path;
}

// The digits must follow the first "FLS" directly or after a single dash: "FLS--1" gives 0, and so
// does lower-case "fls-1". Reading stops at the first character that is no digit, so "FLS-6b"
// gives 6. A number too large for an int becomes INT_MAX instead of wrapping round.
INSTANTIATE_TEST_SUITE_P(
    Paths, ExerciseNumberTest,
    ::testing::Values(ExerciseCase{"/v/FLS-3_anna.avi", 3}, ExerciseCase{"/v/FLS3.avi", 3},
                      ExerciseCase{"/v/FLS-12.avi", 12}, ExerciseCase{"/v/x_FLS-6b.mp4", 6},
                      // The folder's "FLS" comes first and has no digit after it.
                      ExerciseCase{"/v/FLS-x/FLS-2.avi", 0}, ExerciseCase{"/v/FLS/FLS-2.avi", 0},
                      ExerciseCase{"/v/FLS--1.avi", 0}, ExerciseCase{"/v/fls-1.avi", 0},
                      ExerciseCase{"/v/video.avi", 0}, ExerciseCase{"/v/FLS-", 0},
                      ExerciseCase{"/v/FLS-99999999999999.avi", INT_MAX}));

// The check looks for the extension as a substring and respects case. "/v/a.avi.txt" therefore
// passes because of the ".avi" in its middle, while ".AVI" does not.
TEST(BatchRules, VideoExtensionsAnywhereInThePathAsWritten) {
    EXPECT_TRUE(hasVideoExtension("/v/FLS-1.avi"));
    EXPECT_TRUE(hasVideoExtension("/v/FLS-1.mov"));
    EXPECT_TRUE(hasVideoExtension("/v/FLS-1.wmv"));
    EXPECT_TRUE(hasVideoExtension("/v/FLS-1.mp4"));
    EXPECT_TRUE(hasVideoExtension("/v/a.avi.txt"));
    EXPECT_FALSE(hasVideoExtension("/v/FLS-1.AVI"));
    EXPECT_FALSE(hasVideoExtension("/v/FLS-1.mkv"));
}

// The two outcomes are separate fields because a code can be neither: success false with a null
// error means the analysis goes on.
struct CodeCase {
    int code;
    bool success;
    const char* error;  // null: not a failure
};

void PrintTo(const CodeCase& c, std::ostream* os) { *os << "code " << c.code; }

// Each code is put to both predicates, so a code that counted as success and failure at once would
// fail here.
class FinalCodeTest : public ::testing::TestWithParam<CodeCase> {};

TEST_P(FinalCodeTest, SuccessFailureOrGoOn) {
    const CodeCase& c = GetParam();
    EXPECT_EQ(isBatchSuccessCode(c.code), c.success) << c.code;
    EXPECT_EQ(isBatchFailureCode(c.code), c.error != nullptr) << c.code;
    // The text is compared for failure codes only, since the other cases carry no expected text.
    if (c.error) {
        EXPECT_STREQ(statusErrorText(c.code), c.error) << c.code;
    }
}

// The trailing space in "Error: Time limit " belongs to the text and reaches the result unchanged,
// so trimming it would break these cases and the whole-text comparisons further down.
INSTANTIATE_TEST_SUITE_P(
    Codes, FinalCodeTest,
    ::testing::Values(CodeCase{52, true, nullptr}, CodeCase{1002, true, nullptr},
                      CodeCase{6002, true, nullptr}, CodeCase{53, false, "Error: Time limit "},
                      CodeCase{6003, false, "Error: Time limit "},
                      CodeCase{4010, false, "Error: Time limit lose instr 10 sec"},
                      CodeCase{1005, false, "Error 2 objects error"},
                      CodeCase{1006, false, "Error task fails"},
                      CodeCase{1007, false, "Error No change instr"},
                      CodeCase{1008, false, "Error Wrong instr get peg"},
                      CodeCase{1009, false, "Error Wrong instr up peg"},
                      CodeCase{1010, false, "Error Too many lost pegs"},
                      CodeCase{4007, false, "Error White strip lose"},
                      // Steps and final referee codes let the analysis go on.
                      CodeCase{0, false, nullptr}, CodeCase{1000, false, nullptr},
                      CodeCase{1011, false, nullptr}, CodeCase{1016, false, nullptr},
                      CodeCase{2005, false, nullptr}, CodeCase{2006, false, nullptr},
                      CodeCase{4008, false, nullptr}, CodeCase{5007, false, nullptr}));

// The size of the capture, whether the bands are cut off, and the size the engine is expected to
// get.
struct PrepareCase {
    cv::Size raw;
    bool bands;
    cv::Size analysed;
};

void PrintTo(const PrepareCase& c, std::ostream* os) {
    *os << c.raw.width << "x" << c.raw.height << (c.bands ? " with bands" : "");
}

class PrepareFrameTest : public ::testing::TestWithParam<PrepareCase> {};

TEST_P(PrepareFrameTest, CutAndScaledToTheAnalysedSize) {
    const PrepareCase& c = GetParam();
    // White bands where the cut goes, so any band row left shows as white.
    cv::Mat raw(c.raw, CV_8UC3, cv::Scalar(90, 90, 90));
    // The grey of 90 in between is what must be left once both bands are gone.
    raw.rowRange(0, kBandRows).setTo(cv::Scalar(255, 255, 255));
    raw.rowRange(raw.rows - kBandRows, raw.rows).setTo(cv::Scalar(255, 255, 255));
    cv::Mat prepared;
    QByteArray error;
    // The target size is worked out from the uncut capture. That is why a 640 x 480 frame cut to
    // 400 rows is scaled up to 480 again.
    ASSERT_TRUE(prepareBatchFrame(raw, batchFrameSize(c.raw.width, c.raw.height), c.bands,
                                  &prepared, &error))
        << error.constData();
    EXPECT_EQ(prepared.size(), c.analysed);
    double maxValue = 0;
    // minMaxLoc wants a single channel, so reshape(1) views the three colour values of a pixel as
    // three separate elements without copying them.
    cv::minMaxLoc(prepared.reshape(1), nullptr, &maxValue);
    // Cutting has to come before scaling: interpolation over a remaining white row would lift the
    // maximum above 90. Without the cut the white rows stay and the maximum is 255.
    EXPECT_EQ(maxValue, c.bands ? 90.0 : 255.0);
    // The result needs its own pixels even when neither a cut nor a scaling is due, as for 640 x
    // 480 without bands. Otherwise a later write to the raw frame would change the prepared one.
    EXPECT_NE(prepared.data, raw.data);
}

// The two cuts together take 80 rows, 40 at each edge: 720 becomes 640 and 480 becomes 400.
INSTANTIATE_TEST_SUITE_P(
    Sizes, PrepareFrameTest,
    ::testing::Values(PrepareCase{{1280, 720}, false, {854, 480}},
                      PrepareCase{{640, 480}, false, {640, 480}},
                      PrepareCase{{854, 480}, false, {854, 480}},
                      PrepareCase{{1920, 1080}, false, {854, 480}},
                      // Cut to 1280 x 640, then scaled.
                      PrepareCase{{1280, 720}, true, {854, 480}},
                      // Cut to 640 x 400 and stretched back to the capture's size.
                      PrepareCase{{640, 480}, true, {640, 480}}));

// The limit lies where the bands use up the whole frame: 80 rows minus 2 x 40 leaves none, 81 rows
// leaves one.
TEST(PrepareFrame, AFrameTooLowForTheBandCutIsRefusedNotCut) {
    cv::Mat prepared;
    QByteArray error;
    EXPECT_FALSE(
        prepareBatchFrame(cv::Mat(80, 160, CV_8UC3), cv::Size(160, 80), true, &prepared, &error));
    EXPECT_EQ(error, "Frame of 160x80 too small for the band cut");
    // The single remaining row is enough, and it is stretched back to the full 81 rows.
    EXPECT_TRUE(prepareBatchFrame(cv::Mat(81, 160, CV_8UC3, cv::Scalar::all(0)), cv::Size(160, 81),
                                  true, &prepared, &error));
    EXPECT_EQ(prepared.size(), cv::Size(160, 81));
    // An empty frame and an empty target size are refused even when no bands are to be cut.
    EXPECT_FALSE(prepareBatchFrame(cv::Mat(), cv::Size(160, 80), false, &prepared, &error));
    EXPECT_FALSE(
        prepareBatchFrame(cv::Mat(80, 160, CV_8UC3), cv::Size(0, 0), false, &prepared, &error));
}

// Each refusal has its own error text, because that text is later shown to the user in the result
// of a video.
TEST(EngineLibrary, OnlyAnAbsolutePathWithAllThreeFunctionsIsUsable) {
    const EngineLibrary real(QStringLiteral(VISIONCORE_LIBRARY_PATH));
    EXPECT_TRUE(real.isUsable()) << real.error().toStdString();

    // The name alone is refused, so the system's library search path never decides which engine
    // gets loaded.
    const EngineLibrary relative(QStringLiteral("libvisioncore.so"));
    EXPECT_FALSE(relative.isUsable());
    EXPECT_TRUE(relative.error().contains("not absolute"));

    const EngineLibrary missing(QStringLiteral("/nonexistent/libvisioncore.so"));
    EXPECT_FALSE(missing.isUsable());
    EXPECT_TRUE(missing.error().startsWith("Engine library not loaded"));

    // This library does load. It is refused for the functions it lacks, so loading alone does not
    // make an engine usable.
    const EngineLibrary partial(QStringLiteral(PARTIAL_ENGINE_PATH));
    EXPECT_FALSE(partial.isUsable());
    EXPECT_TRUE(partial.error().contains("lacks")) << partial.error().toStdString();
}

// Videos in a temporary folder, analysed with the scripted engine.
class ScriptedWorkerTest : public ::testing::Test {
protected:
    // A failed ASSERT in SetUp keeps the test body from running, so no test goes on without its
    // folder or its scripted library.
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        ASSERT_TRUE(scripted.loaded());
    }
    // Returns the path as file system bytes, the form analyseVideo takes. The check is an EXPECT
    // because ASSERT can't be used in a function that returns a value.
    QByteArray video(const QString& name, int frames, cv::Size size = {160, 120}) {
        const QString path = folder.filePath(name);
        EXPECT_TRUE(writeTestVideo(path, frames, size)) << name.toStdString();
        return QFile::encodeName(path);
    }
    // The stop flag keeps one value for the whole call. A missing result counts as a failure here,
    // so paths that should give none have to call analyseVideo directly.
    QByteArray analyse(const QByteArray& path, bool stop = false) {
        const std::atomic<bool> stopRequested(stop);
        const std::optional<VideoResult> result = analyseVideo(path, engine, stopRequested);
        EXPECT_TRUE(result.has_value());
        return result ? result->text : QByteArray();
    }

    // Members are destroyed in reverse order: the engine library goes first, then the scripted
    // controls, and the folder with its videos last.
    QTemporaryDir folder;
    ScriptedEngine scripted;
    // It is opened from the same path as the controls above, so codes set through scripted take
    // effect in the calls made through engine.
    const EngineLibrary engine{ScriptedEngine::path()};
};

TEST_F(ScriptedWorkerTest, SuccessOnTheFirstFrameGivesTheTaskLineAndTheReport) {
    const QByteArray path = video("FLS-1_anna.avi", 3);
    // The arguments are task, call counted from 0, and code.
    scripted.setCode(1, 0, 1002);
    const QByteArray text = analyse(path);

    char report[vc::kReportTextSize] = {};
    // The expected report is drawn with the same function from the scripted values and a blank
    // record, so the comparison covers what is passed on and not the layout of the report.
    vc::drawReport(cv::Mat(), 1, FrameRecord{}, scriptedResult(1002), report);
    EXPECT_EQ(text, head(path) + "RECOG_STATUS=OK\nTask 1 PEG TRANSFER\n" + QByteArray(report));
    EXPECT_TRUE(text.contains("Result:               87 points\n"));
    // Only the first of the three frames was analysed: a success code ends the video at once.
    EXPECT_EQ(scripted.records(1).size(), 1u);
    EXPECT_EQ(scripted.created(), 1);
    // One object was made, and it has been released by the time analyseVideo returns.
    EXPECT_EQ(scripted.live(), 0);
}

// The text is the error message alone. The test adds the status line before it and the newline
// after it.
struct FailureCase {
    int task;
    int code;
    const char* text;
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << "code " << c.code; }

// The parameter interface is mixed in on its own because TestWithParam would bring in a second
// Test base beside the one from ScriptedWorkerTest.
class ScriptedFailureTest : public ScriptedWorkerTest,
                            public ::testing::WithParamInterface<FailureCase> {};

TEST_P(ScriptedFailureTest, AFailureCodeEndsTheVideoWithItsErrorText) {
    const FailureCase& c = GetParam();
    const QByteArray path = video(QStringLiteral("FLS-%1_x.avi").arg(c.task), 3);
    // Call 2 is the last of the three frames. The two before it get no final code, which is why
    // three records are expected.
    scripted.setCode(c.task, 2, c.code);
    EXPECT_EQ(analyse(path), head(path) + "RECOG_STATUS=BAD\nERROR_MSG=" + c.text + "\n");
    EXPECT_EQ(scripted.records(c.task).size(), 3u);
    EXPECT_EQ(scripted.live(), 0);
}

// One case for each task from 1 to 6, so the failure branch is taken with every detector.
INSTANTIATE_TEST_SUITE_P(
    Codes, ScriptedFailureTest,
    ::testing::Values(FailureCase{1, 1005, "Error 2 objects error"},
                      FailureCase{2, 2003, "Error: Time limit "},
                      FailureCase{3, 3004, "Error: Time limit lose instr 10 sec"},
                      FailureCase{4, 4007, "Error White strip lose"},
                      FailureCase{5, 5010, "Error: Time limit lose instr 10 sec"},
                      FailureCase{6, 6003, "Error: Time limit "}));

// Four frames read plus 300 repeats of the last one make the 304 in the text.
TEST_F(ScriptedWorkerTest, WithoutAFinalCodeTheLastFrameIsAnalysed300TimesMore) {
    const QByteArray path = video("FLS-5_long.avi", 4);
    // Codes that must not end the analysis.
    scripted.setCode(5, 0, 5000);
    scripted.setCode(5, 1, 5007);
    // Call 200 lies among the repeats, so the code must not end the analysis there either.
    scripted.setCode(5, 200, 5007);
    EXPECT_EQ(analyse(path), head(path) + "ERROR_MSG=Video ended; counter=304\n");

    const std::vector<FrameRecord> records = scripted.records(5);
    ASSERT_EQ(records.size(), 304u);
    float seconds = 0.0f;
    for (size_t i = 0; i < records.size(); ++i) {
        // The frame number keeps counting through the repeats and does not stay at the last frame
        // read.
        EXPECT_EQ(records[i].numFrame, static_cast<int>(i));
        // Single-precision sums of 1/30, whatever the video's own rate.
        ASSERT_EQ(records[i].seconds, seconds) << i;
        // The sum is built by the same float additions as the engine's times, so the two can be
        // compared exactly. Computing i / 30 would round differently after some frames.
        seconds += 0.033333335f;
    }
}

TEST_F(ScriptedWorkerTest, AnExceptionOfTheEngineIsCountedAndTheVideoGoesOn) {
    const QByteArray path = video("FLS-2_x.avi", 3);
    // The throwing call is the second frame, hence the 1 in the expected line.
    scripted.setThrow(2, 1);
    // With three frames in the file, call 5 falls among the repeats, so a success code still
    // counts after the video itself has ended.
    scripted.setCode(2, 5, 2002);
    const QByteArray text = analyse(path);
    // Only the start is compared because the drawn report follows the task line.
    EXPECT_TRUE(text.startsWith(head(path) + "Error recognition in 1 process!!!!!!!\n"
                                             "RECOG_STATUS=OK\nTask 2 CUTTING\n"))
        << text.constData();
}

TEST_F(ScriptedWorkerTest, ExceptionsOnEveryFrameLeaveRoomForTheOutcome) {
    const QByteArray path = video("FLS-2_x.avi", 3);
    // Covers all calls of the video: 3 frames plus 300 repeats.
    for (int call = 0; call < 303; ++call)
        scripted.setThrow(2, call);
    const QByteArray text = analyse(path);
    QByteArray expected = head(path);
    // Frames 0 to 9 get a line each. The other 303 - 10 = 293 are summed up in one line, which
    // leaves room in the text for the outcome.
    for (int frame = 0; frame < 10; ++frame)
        expected += "Error recognition in " + QByteArray::number(frame) + " process!!!!!!!\n";
    expected += "Error recognition in 293 more processes\nERROR_MSG=Video ended; counter=303\n";
    EXPECT_EQ(text, expected);
}

TEST_F(ScriptedWorkerTest, TextsStayWithinTheirRoom) {
    // A path of more than 255 bytes is cut in its lines; the text stays
    // within 2000 bytes.
    const QByteArray path = "/" + QByteArray(400, 'a') + "/ü" + QByteArray(300, 'b') + ".avi";
    // The file does not exist and does not need to: the path holds no "FLS", so the answer comes
    // before an attempt to open it.
    const QByteArray text = analyse(path);
    const QByteArray shown = cutUtf8(path, 255);
    // The path appears twice, and each copy is cut to 255 bytes on its own.
    EXPECT_EQ(text, head(shown) + "Cann't get number of task in file " + shown + " \n");
    EXPECT_LT(text.size(), kResultTextSize);
    EXPECT_TRUE(QString::fromUtf8(text).toUtf8() == text);  // no cut sequence
}

// A path without a number and a number without a detector are told apart: the first gives its own
// line, the second an ERROR_MSG that names the task.
TEST_F(ScriptedWorkerTest, PathsWithoutATaskOrADetectorGetAClearLineAndNoEngine) {
    EXPECT_EQ(analyse("/v/video.avi"),
              head("/v/video.avi") + "Cann't get number of task in file /v/video.avi \n");
    EXPECT_EQ(analyse("/v/FLS-9_x.avi"),
              head("/v/FLS-9_x.avi") + "ERROR_MSG=No recognition for task 9\n");
    EXPECT_EQ(analyse("/v/FLS-12_x.avi"),
              head("/v/FLS-12_x.avi") + "ERROR_MSG=No recognition for task 12\n");
    const std::atomic<bool> stop(false);
    // A path without a video extension gives no result at all, not even a text, although its
    // exercise number is valid.
    EXPECT_FALSE(analyseVideo("/v/FLS-1_notes.txt", engine, stop).has_value());
    EXPECT_EQ(scripted.created(), 0);
}

TEST_F(ScriptedWorkerTest, UnopenableFilesGiveTheirLineAndMakeNoEngineObjects) {
    const QString empty = folder.filePath("FLS-2_empty.avi");
    const QString junk = folder.filePath("FLS-2_junk.avi");
    ASSERT_TRUE(writeBytes(empty, QByteArray()));
    ASSERT_TRUE(writeBytes(junk, QByteArray(4096, 'x')));
    // An empty file, one filled with junk and a missing one all end in the same line.
    for (const QString& file : {empty, junk, folder.filePath("FLS-2_missing.avi")}) {
        const QByteArray path = QFile::encodeName(file);
        EXPECT_EQ(analyse(path), head(path) + "THIS FILE NOT OPENED\n");
    }
    EXPECT_EQ(scripted.created(), 0);
}

TEST_F(ScriptedWorkerTest, AFrameTooLowForTheBandCutEndsTheVideoWithoutAnalysingIt) {
    // Its 64 rows are fewer than the 80 that the two bands take.
    const QByteArray path = video("FLS-2!low.avi", 3, {160, 64});
    EXPECT_EQ(analyse(path), head(path) + "ERROR_MSG=Frame of 160x64 too small for the band cut\n");
    EXPECT_TRUE(scripted.records(2).empty());
    // Only live objects are counted, since an engine object may already have been made when the
    // first frame is refused.
    EXPECT_EQ(scripted.live(), 0);
}

TEST_F(ScriptedWorkerTest, AVideoWithoutFramesHasNothingAnalysed) {
    const QByteArray path = video("FLS-2_none.avi", 0);
    const QByteArray text = analyse(path);
    // Both outcomes are accepted, because it depends on the video backend whether a file written
    // without frames can be opened.
    EXPECT_TRUE(text == head(path) + "THIS FILE NOT OPENED\n" ||
                text == head(path) + "ERROR_MSG=No frame could be read; counter=0\n")
        << text.constData();
    EXPECT_TRUE(scripted.records(2).empty());
}

TEST_F(ScriptedWorkerTest, AStopEndsTheVideoWithTheTextSoFar) {
    const QByteArray path = video("FLS-2_x.avi", 3);
    // The flag is set before the call, so the text has its head and neither a status nor an error
    // line. A result is still returned.
    EXPECT_EQ(analyse(path, true), head(path));
    EXPECT_EQ(scripted.live(), 0);
}

TEST_F(ScriptedWorkerTest, AnUnusableEngineIsReportedForEachVideo) {
    const EngineLibrary partial(QStringLiteral(PARTIAL_ENGINE_PATH));
    const QByteArray path = video("FLS-2_x.avi", 3);
    const std::atomic<bool> stop(false);
    const std::optional<VideoResult> result = analyseVideo(path, partial, stop);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->text, head(path) + "ERROR_MSG=" + partial.error().toLocal8Bit() + "\n");
    // The task is filled in from the path even though nothing was analysed.
    EXPECT_EQ(result->task, 2);
}

// Runs a worker to its end before draining its queue, so the first empty takeResult means that no
// more results will come. The wait is limited to two minutes, so a hanging thread fails the test
// instead of blocking it.
std::vector<VideoResult> runWorker(recog_thread& worker) {
    worker.startWork();
    EXPECT_TRUE(worker.wait(QDeadlineTimer(120000)));
    EXPECT_TRUE(worker.isIdle());
    std::vector<VideoResult> results;
    while (std::optional<VideoResult> result = worker.takeResult())
        results.push_back(*result);
    return results;
}

TEST_F(ScriptedWorkerTest, AWorkerTakesItsVideosFromTheEndAndQueuesOneResultEach) {
    const QByteArray first = video("FLS-1_a.avi", 2);
    const QString unopenable = folder.filePath("FLS-2_b.avi");
    ASSERT_TRUE(writeBytes(unopenable, "not a video"));
    const QByteArray third = video("FLS-3_c.avi", 2);
    scripted.setCode(1, 0, 1002);
    // Call 1 is the second and last frame of this video.
    scripted.setCode(3, 1, 3003);

    recog_thread worker({first, QFile::encodeName(unopenable), "/v/notes.txt", third},
                        ScriptedEngine::path());
    // A worker counts as idle before its start as well as after its end.
    EXPECT_TRUE(worker.isIdle());
    const std::vector<VideoResult> results = runWorker(worker);
    // Four paths give three results: notes.txt has no video extension and leaves none. Taken from
    // the end, the rest come out as tasks 3, 2 and 1.
    ASSERT_EQ(results.size(), 3u);
    EXPECT_EQ(results[0].task, 3);
    EXPECT_TRUE(results[0].text.endsWith("ERROR_MSG=Error: Time limit \n"));
    EXPECT_EQ(results[1].task, 2);
    EXPECT_TRUE(results[1].text.endsWith("THIS FILE NOT OPENED\n"));
    EXPECT_EQ(results[2].task, 1);
    EXPECT_TRUE(results[2].text.contains("RECOG_STATUS=OK\nTask 1 PEG TRANSFER\n"));
    // The unopenable video between them touched no engine object.
    EXPECT_EQ(scripted.created(), 2);
    EXPECT_EQ(scripted.live(), 0);
    // The skipped notes.txt counts as done too, so progress can reach the full length of the list.
    EXPECT_EQ(worker.videosDone(), 4);
    EXPECT_FALSE(worker.takeResult().has_value());
}

TEST_F(ScriptedWorkerTest, AStoppedWorkerEndsItsListAndCanBeDeletedAtOnce) {
    QByteArrayList videos;
    for (int i = 0; i < 4; ++i)
        videos << video(QStringLiteral("FLS-2_%1.avi").arg(i), 3);
    auto worker = std::make_unique<recog_thread>(videos, ScriptedEngine::path());
    worker->startWork();
    // The worker must stop being idle within startWork itself. If that waited for the thread to
    // get going, a check made right after the start would take the batch for finished.
    EXPECT_FALSE(worker->isIdle());
    worker->requestStop();
    ASSERT_TRUE(worker->wait(QDeadlineTimer(60000)));
    EXPECT_TRUE(worker->isIdle());
    int results = 0;
    while (std::optional<VideoResult> result = worker->takeResult()) {
        ++results;
        // A video cut short by the stop reports no error, only its text so far.
        EXPECT_FALSE(result->text.contains("ERROR_MSG")) << result->text.constData();
    }
    // Only the video in hand at the stop can leave a result. There is none if the stop came before
    // the first one.
    EXPECT_LE(results, 1);
    worker.reset();
    EXPECT_EQ(scripted.live(), 0);

    // Deleting a running worker stops it and waits for its thread.
    auto running = std::make_unique<recog_thread>(videos, ScriptedEngine::path());
    running->startWork();
    // No stop is requested first: the destructor has to do it and wait, or the thread would go on
    // using a deleted object.
    running.reset();
    EXPECT_EQ(scripted.live(), 0);
}

// The real engine library, loaded by its absolute path.
TEST(RealEngineWorker, ShortEmptyJunkAndCutVideosEachGetTheirResult) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString shortVideo = folder.filePath("FLS-2_short.avi");
    ASSERT_TRUE(writeTestVideo(shortVideo, 5));
    const QString empty = folder.filePath("FLS-1_empty.avi");
    ASSERT_TRUE(writeBytes(empty, QByteArray()));
    const QString junk = folder.filePath("FLS-3_junk.mp4");
    ASSERT_TRUE(writeBytes(junk, QByteArray(10000, '\x47')));
    // A lossless video cut off in the middle of its data.
    const QString cut = folder.filePath("FLS-6_cut.avi");
    ASSERT_TRUE(writeTestVideo(cut, 40));
    {
        // The inner block closes the file before the worker opens it.
        QFile file(cut);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.resize(file.size() / 2));
    }
    const QString after = folder.filePath("FLS-1!after.avi");
    ASSERT_TRUE(writeTestVideo(after, 3, {160, 200}));

    // Workers take their list from the end, so it is written in reverse and the results come out
    // starting with the short video.
    recog_thread worker({QFile::encodeName(after), QFile::encodeName(cut), QFile::encodeName(junk),
                         QFile::encodeName(empty), QFile::encodeName(shortVideo)},
                        QStringLiteral(VISIONCORE_LIBRARY_PATH));
    const std::vector<VideoResult> results = runWorker(worker);
    ASSERT_EQ(results.size(), 5u);
    EXPECT_EQ(results[0].text,
              head(QFile::encodeName(shortVideo)) + "ERROR_MSG=Video ended; counter=305\n");
    EXPECT_EQ(results[1].text, head(QFile::encodeName(empty)) + "THIS FILE NOT OPENED\n");
    EXPECT_EQ(results[2].text, head(QFile::encodeName(junk)) + "THIS FILE NOT OPENED\n");
    // Whatever part of the cut video could be read was analysed, then it ended.
    const QByteArray cutText = results[3].text;
    // "Video " is the common start of the two possible endings, ended and unreadable.
    EXPECT_TRUE(cutText.startsWith(head(QFile::encodeName(cut)) + "ERROR_MSG=Video "))
        << cutText.constData();
    // Takes the digits after the last "=", which is the one in "counter=".
    const int counter = cutText.mid(cutText.lastIndexOf('=') + 1).trimmed().toInt();
    // Between 1 and 39 readable frames plus 300 repeats give 301 to 339. A count of 340 would mean
    // that the cut had lost nothing.
    EXPECT_TRUE(cutText.contains("unreadable") || (counter > 300 && counter < 340))
        << cutText.constData();
    EXPECT_EQ(results[4].text,
              head(QFile::encodeName(after)) + "ERROR_MSG=Video ended; counter=303\n");
    // The real engine must get through all five files without an exception on a frame.
    for (const VideoResult& result : results)
        EXPECT_FALSE(result.text.contains("Error recognition")) << result.text.constData();
}

}  // namespace
