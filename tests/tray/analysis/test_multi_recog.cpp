// The batch analysis window: listing and dealing a folder's videos, and whole
// batches offscreen with the scripted engine, export included.
#include "tray/analysis/batch_listing.h"
#include "tray/analysis/multi_recog.h"
#include "tray/analysis/recog_thread.h"

#include "tests/tray/analysis/batch_fixtures.h"
#include "tests/tray/qt_print.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>

namespace {

// Follows a batch from a folder to a workbook: the listing sorts the names, the dealing splits
// them among workers, and the window starts the workers, collects their results and exports them.
// startBatch begins a batch, and a call of Process once the workers are idle collects what is
// queued and completes it. The window tests call Process by hand, so that one collection takes
// everything in a known order. The scripted engine decides how each video ends and can hold a
// worker inside a frame, which makes a stop in the middle of a batch repeatable.
bool touch(const QString& path) { return writeBytes(path, "x"); }

// Every label of the window shows its whole text in the font at hand.
void expectLabelsWhole(const QWidget& window) {
    // The size hint follows the font in use, so this notices a text that fits in one font and is
    // clipped in another.
    for (const QLabel* label : window.findChildren<QLabel*>()) {
        const QSize need = label->sizeHint();
        EXPECT_LE(need.width(), label->width()) << label->text().toStdString();
        EXPECT_LE(need.height(), label->height()) << label->text().toStdString();
        // A label can be wide enough for its text and still stick out beyond the right edge of the
        // window.
        EXPECT_LE(label->geometry().right(), window.width()) << label->text().toStdString();
    }
}

// A file named by its bytes, which need not be text in the local code page.
bool touchBytes(const QByteArray& path) {
    // fopen takes the bytes as they are. Going through a QString would lose bytes that are not
    // valid in the local encoding.
    std::FILE* file = std::fopen(path.constData(), "w");
    return file && std::fclose(file) == 0;
}

// The names come out by exercise from 6 down to 1, and in byte order within one: "FLS-1.avi"
// precedes "FLS-1_a.avi" because "." sorts before "_", and the name with the byte E9 comes last.
TEST(BatchListing, KeepsExercisesOneToSixSixFirstAndListsNamesWithoutFls) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    for (const char* name :
         {"FLS-1_b.avi", "FLS-1_a.avi", "FLS-2_x.avi", "FLS-6_z.mov", "xFLS-3.avi", "FLS-7_q.avi",
          "FLS-0.avi", "FLS-", "notes.txt", "a_notes.txt", ".hidden", "FLS-1.avi"})
        ASSERT_TRUE(touch(folder.filePath(name))) << name;
    ASSERT_TRUE(QDir(folder.path()).mkdir("zdir"));

    // Names that are no text in the local code page (copied from a system
    // with another one) are listed like any other, byte for byte.
    for (const char* name : {"FLS-1_\xE9t\xE9.avi", "r\xE9sum\xE9.txt"})
        ASSERT_TRUE(touchBytes(QFile::encodeName(folder.path()) + '/' + name)) << name;

    // Names with "FLS" but no exercise from 1 to 6 (FLS-7, FLS-0 and the bare "FLS-") appear in
    // neither list. Names without "FLS" go to failed, the subfolder and the hidden file included.
    const TaskVideoListing listing = collectTaskVideos(folder.path());
    EXPECT_TRUE(listing.listed);
    EXPECT_EQ(listing.names,
              (QByteArrayList{"FLS-6_z.mov", "xFLS-3.avi", "FLS-2_x.avi", "FLS-1.avi",
                              "FLS-1_a.avi", "FLS-1_b.avi", "FLS-1_\xE9t\xE9.avi"}));
    EXPECT_EQ(listing.failed,
              (QByteArrayList{".hidden", "a_notes.txt", "notes.txt", "r\xE9sum\xE9.txt", "zdir"}));

    // The flag tells a folder that can't be listed from one that is merely empty.
    EXPECT_FALSE(collectTaskVideos(folder.filePath("missing")).listed);
}

// The outer vector has one entry for each worker that really runs, which can be fewer than the
// workers asked for.
struct DealCase {
    int names;
    int workers;
    std::vector<std::vector<int>> lists;  // indices into the names
};

void PrintTo(const DealCase& c, std::ostream* os) {
    *os << c.names << " names, " << c.workers << " workers";
}

class DealingTest : public ::testing::TestWithParam<DealCase> {};

// The share is names / workers in whole numbers: 10 names for 3 workers give 3 each, and the last
// worker takes the 4 that remain.
TEST_P(DealingTest, SharesFromTheEndTheLastWorkerTakesTheRest) {
    const DealCase& c = GetParam();
    QByteArrayList names;
    // The index is padded to two digits, so names[9] is "FLS-1_09.avi".
    for (int i = 0; i < c.names; ++i)
        names << QStringLiteral("FLS-1_%1.avi").arg(i, 2, 10, QChar('0')).toLatin1();
    const QList<QByteArrayList> lists = splitFilesForThreads("/v", names, c.workers);
    // Has to be an ASSERT, because the loop below uses the index of each list in the expected
    // ones.
    ASSERT_EQ(lists.size(), static_cast<int>(c.lists.size()));
    for (int k = 0; k < lists.size(); ++k) {
        QByteArrayList expected;
        for (int i : c.lists[static_cast<size_t>(k)])
            expected << "/v/" + names[i];
        // The order inside a list matters as well: it runs backwards through the names, and a
        // worker takes its list from the end, which restores the listed order.
        EXPECT_EQ(lists[k], expected) << "worker " << k;
    }
}

// Without names there is no list at all, not even an empty one for the last worker.
INSTANTIATE_TEST_SUITE_P(Cases, DealingTest,
                         ::testing::Values(DealCase{10, 3, {{9, 8, 7}, {6, 5, 4}, {3, 2, 1, 0}}},
                                           // A share of 0: only the last worker runs.
                                           DealCase{2, 4, {{1, 0}}}, DealCase{3, 1, {{2, 1, 0}}},
                                           DealCase{0, 3, {}},
                                           DealCase{4, 4, {{3}, {2}, {1}, {0}}}));

class BatchWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid() && out.isValid());
        ASSERT_TRUE(scripted.loaded());
        // Made only after the library has been checked, since the window gets nothing but its
        // path.
        window = std::make_unique<multi_recog>(ScriptedEngine::path());
    }
    // A held worker would keep the window's destructor waiting.
    void TearDown() override { scripted.reset(); }
    // A failed ASSERT in a helper leaves only the helper. The test goes on but is marked as
    // failed.
    void video(const char* name, int frames = 2) {
        ASSERT_TRUE(writeTestVideo(folder.filePath(name), frames)) << name;
    }
    QString path(const char* name) const { return folder.filePath(name); }
    // Waits for the workers without collecting, then collects once.
    void finish() {
        // Sleeping does not run the event loop, so the window's own timer can't collect in between
        // and split the results over several collections.
        QDeadlineTimer deadline(120000);
        while (!window->workersIdle() && !deadline.hasExpired())
            QThread::msleep(10);
        ASSERT_TRUE(window->workersIdle());
        // With all workers idle, a single call has to collect everything and end the batch.
        window->Process();
        EXPECT_FALSE(window->isRunning());
    }
    QStringList resultPaths() const {
        QStringList paths;
        for (const VideoResult& result : window->results()) {
            // The 12 is the length of "NAME_VIDEOS=", so the name runs from there to the end of
            // its line.
            const int at = result.text.indexOf("NAME_VIDEOS=") + 12;
            paths << QFileInfo(QString::fromLocal8Bit(
                                   result.text.mid(at, result.text.indexOf('\n', at) - at)))
                         .fileName();
        }
        return paths;
    }

    QTemporaryDir folder, out;
    ScriptedEngine scripted;
    // Declared last and so destroyed first, while the scripted library and the folders its workers
    // use still exist.
    std::unique_ptr<multi_recog> window;
};

TEST_F(BatchWindowTest, AFolderOfVideosWithTwoWorkers) {
    video("FLS-1_a.avi");
    video("FLS-3_b.avi");
    video("FLS-6_c.avi");
    ASSERT_TRUE(touch(path("FLS-2_junk.avi")));
    ASSERT_TRUE(touch(path("notes.txt")));
    ASSERT_TRUE(touch(path("FLS-7_x.avi")));
    scripted.setCode(1, 0, 1002);
    scripted.setCode(3, 1, 3003);
    scripted.setCode(6, 0, 6002);

    // The listing is FLS-6_c, FLS-3_b, FLS-2_junk, FLS-1_a. Dealt from the end, the first worker
    // gets the exercises 1 and 2 and the second 3 and 6. Each takes its own list from the end, so
    // the junk file and FLS-6_c come first.
    window->threadsBox()->setValue(2);
    window->startBatch(folder.path());
    EXPECT_TRUE(window->isRunning());
    EXPECT_EQ(window->workerCount(), 2);
    EXPECT_EQ(window->collectTimer()->interval(), 2000);
    // Export stays locked while results can still arrive.
    EXPECT_FALSE(window->importButton()->isEnabled());
    finish();

    // Two from each worker's queue, taken at one collection: one from each
    // worker first, then the rest in worker order.
    EXPECT_EQ(resultPaths(),
              (QStringList{"FLS-2_junk.avi", "FLS-6_c.avi", "FLS-1_a.avi", "FLS-3_b.avi"}));
    // Only notes.txt is named as failed. FLS-7_x.avi has an exercise number out of range and is
    // passed over without a line.
    QString expected = "Starting video analysis. \nFailed file: notes.txt\n";
    for (const VideoResult& result : window->results())
        expected += QString::fromLocal8Bit(result.text);
    expected += "Analisis is complete. \n";
    EXPECT_EQ(window->text(), expected);
    EXPECT_TRUE(window->text().contains("RECOG_STATUS=OK\nTask 6 CIRCLE CUTTING\n"));
    // The junk file counts as done although it could not be opened, so four of four gives 100.
    EXPECT_EQ(window->progressBar()->value(), 100);
    EXPECT_TRUE(window->importButton()->isEnabled());
    EXPECT_TRUE(window->progressLabel()->text().startsWith("Videos 4 of 4\n2/2 2/2"))
        << window->progressLabel()->text().toStdString();
    expectLabelsWhole(*window);
    EXPECT_EQ(scripted.live(), 0);

    const QString file = out.filePath("batch.xlsx");
    ASSERT_TRUE(window->exportTo(file));
    const QJsonObject cells = readWorkbook(file)["cells"].toObject();
    // A cell that does not exist also reads as an empty string, so the checks for "" accept both
    // an empty and an absent cell.
    auto at = [&](const char* ref) { return cells[ref].toObject()["value"].toString(); };
    // One block with header rows per task change; a block's name comes from its text.
    EXPECT_EQ(at("P3"), "Precision Cutting");
    // The junk file was not analysed and has no points, yet it keeps its row with the path and the
    // exercise name.
    EXPECT_EQ(at("A3"), "");
    EXPECT_EQ(at("O3"), path("FLS-2_junk.avi"));
    EXPECT_EQ(at("A4"), "Points");
    // Each change of task puts two header rows before its value row, so the values of the four
    // videos stand in rows 3, 6, 9 and 12.
    EXPECT_EQ(at("A6"), "87");
    EXPECT_EQ(at("P6"), "Circle Cutting");
    EXPECT_EQ(at("L7"), "Falls");
    EXPECT_EQ(at("A9"), "87");
    EXPECT_EQ(at("C10"), "Knot tied at");
    EXPECT_EQ(at("P12"), "Ligating Loop");
    // This video ended with a time limit, so its row has no points either.
    EXPECT_EQ(at("A12"), "");
}

TEST_F(BatchWindowTest, ASecondBatchOfOneWorkerShowsItsOwnResultsAndSharesHeaderRows) {
    video("FLS-1_a.avi");
    video("FLS-1_b.avi");
    scripted.setCode(1, 0, 1002);
    window->threadsBox()->setValue(2);
    window->startBatch(folder.path());
    finish();
    const QList<VideoResult> first = window->results();
    // Two results here and two in the next batch: a view refreshed only when the count changes
    // would keep showing the old ones.
    ASSERT_EQ(first.size(), 2);

    // As many results as before, yet the view is the second batch's.
    ASSERT_TRUE(QFile::remove(path("FLS-1_a.avi")));
    video("FLS-1_c.avi");
    // With one worker the results come in the listed order, because dealing and taking each
    // reverse the list once.
    window->threadsBox()->setValue(1);
    window->startBatch(folder.path());
    EXPECT_EQ(window->workerCount(), 1);
    finish();
    EXPECT_EQ(resultPaths(), (QStringList{"FLS-1_b.avi", "FLS-1_c.avi"}));
    EXPECT_FALSE(window->text().contains("FLS-1_a.avi"));
    EXPECT_TRUE(window->text().contains("FLS-1_c.avi"));

    const QString file = out.filePath("batch.xlsx");
    ASSERT_TRUE(window->exportTo(file));
    const QJsonObject sheet = readWorkbook(file);
    const QJsonObject cells = sheet["cells"].toObject();
    EXPECT_EQ(cells["O3"].toObject()["value"].toString(), path("FLS-1_b.avi"));
    // Same task: the next block is one value row, no header rows.
    EXPECT_EQ(cells["O4"].toObject()["value"].toString(), path("FLS-1_c.avi"));
    EXPECT_EQ(cells["A4"].toObject()["value"].toString(), "87");
    // Two videos fill the rows 3 and 4 and nothing follows them.
    EXPECT_FALSE(cells.contains("O5"));
}

TEST_F(BatchWindowTest, AVideoWhoseNameIsNoTextIsAnalysedAndExported) {
    video("FLS-1_a.avi");
    const QByteArray folderBytes = QFile::encodeName(folder.path());
    const QByteArray odd = folderBytes + "/FLS-1_\xE9t\xE9.avi";
    // The video is written under a plain name first and then renamed by its bytes, since the test
    // writer takes a QString path.
    ASSERT_EQ(std::rename(QFile::encodeName(path("FLS-1_a.avi")).constData(), odd.constData()), 0);
    ASSERT_TRUE(touchBytes(folderBytes + "/r\xE9sum\xE9.txt"));
    scripted.setCode(1, 0, 1002);
    window->startBatch(folder.path());
    finish();

    ASSERT_EQ(window->results().size(), 1);
    const QByteArray text = window->results()[0].text;
    // The result text keeps the original bytes of the name, so the file can still be identified.
    EXPECT_TRUE(text.contains(" NAME_VIDEOS=" + odd + "\nRECOG_STATUS=OK\n")) << text.toStdString();
    // The window shows text and has to convert the name. The expected line goes through the same
    // conversion, whatever that makes of the byte E9.
    EXPECT_TRUE(window->text().startsWith("Starting video analysis. \nFailed file: " +
                                          QString::fromLocal8Bit("r\xE9sum\xE9.txt") + '\n'));
    const QString file = out.filePath("batch.xlsx");
    ASSERT_TRUE(window->exportTo(file));
    const QJsonObject cells = readWorkbook(file)["cells"].toObject();
    // The export goes by the exercise and the points in the result, so the odd name must not cost
    // the row its values.
    EXPECT_EQ(cells["A3"].toObject()["value"].toString(), "87");
    EXPECT_EQ(cells["P3"].toObject()["value"].toString(), "Peg transfer");
}

TEST_F(BatchWindowTest, AFolderThatCannotBeListedCompletesWithNoResults) {
    const QString missing = folder.filePath("gone");
    window->startBatch(missing);
    // Without workers the batch still counts as started, and the next collection completes it.
    EXPECT_EQ(window->workerCount(), 0);
    window->Process();
    EXPECT_FALSE(window->isRunning());
    EXPECT_EQ(window->text(), "Starting video analysis. \nDirectory " + missing +
                                  "/* does not exist \nAnalisis is complete. \n");
    // There is nothing to export.
    EXPECT_FALSE(window->importButton()->isEnabled());
}

TEST_F(BatchWindowTest, AFolderWithoutExerciseVideosSaysSoAfterTheLastBatchsResultsAreGone) {
    video("FLS-1_a.avi");
    scripted.setCode(1, 0, 1002);
    window->startBatch(folder.path());
    finish();
    ASSERT_EQ(window->results().size(), 1);
    // The button is enabled by the first batch, so finding it disabled below shows that the new
    // batch reset it.
    ASSERT_TRUE(window->importButton()->isEnabled());

    // One folder is empty, the other holds only files that are no exercise videos. Both must give
    // the same message, apart from the failed names.
    QTemporaryDir empty, others;
    ASSERT_TRUE(empty.isValid() && others.isValid());
    ASSERT_TRUE(touch(others.filePath("notes.txt")));
    ASSERT_TRUE(touch(others.filePath("FLS-7_x.avi")));
    struct {
        QString folder;
        QString failedLines;
    } const cases[] = {{empty.path(), ""}, {others.path(), "Failed file: notes.txt\n"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder.toStdString());
        // The text is checked before Process is called, so the old results have to be cleared by
        // startBatch itself.
        window->startBatch(c.folder);
        // Nothing of the batch before stays in sight, even for a moment.
        EXPECT_EQ(window->text(), "Starting video analysis. \n" + c.failedLines +
                                      "No FLS-1 to FLS-6 video was found in " + c.folder + " \n");
        EXPECT_TRUE(window->results().isEmpty());
        EXPECT_EQ(window->workerCount(), 0);
        window->Process();
        EXPECT_FALSE(window->isRunning());
        EXPECT_TRUE(window->text().endsWith(" video was found in " + c.folder +
                                            " \nAnalisis is complete. \n"));
        // Nothing was analysed, so nothing is done.
        EXPECT_EQ(window->progressBar()->value(), 0);
        EXPECT_FALSE(window->importButton()->isEnabled());
        expectLabelsWhole(*window);
    }
}

TEST_F(BatchWindowTest, AFolderThatCannotBeReadSaysWhy) {
    // A plain file given as the folder makes the listing fail for another reason than a missing
    // path does.
    const QString file = path("FLS-1_not_a_folder.avi");
    ASSERT_TRUE(touch(file));
    QStringList folders{file};
    QString locked = path("locked");
    ASSERT_TRUE(QDir(folder.path()).mkdir("locked"));
    // Write permission alone lets the folder exist while its entries can't be read.
    ASSERT_TRUE(QFile::setPermissions(locked, QFile::WriteOwner));
    // The superuser reads every folder whatever its permissions.
    if (!QDir(locked).isReadable())
        folders << locked;
    // The reasons stand in the order of the folders. The second is used only when the locked
    // folder was added. Taking the system's own text keeps the comparison independent of the
    // language.
    const QString reasons[] = {qt_error_string(ENOTDIR), qt_error_string(EACCES)};
    for (int i = 0; i < folders.size(); ++i) {
        SCOPED_TRACE(folders[i].toStdString());
        window->startBatch(folders[i]);
        EXPECT_EQ(window->workerCount(), 0);
        window->Process();
        EXPECT_EQ(window->text(), "Starting video analysis. \nDirectory " + folders[i] +
                                      "/* cannot be read: " + reasons[i] +
                                      " \nAnalisis is complete. \n");
        EXPECT_EQ(window->progressBar()->value(), 0);
        expectLabelsWhole(*window);
    }
    // The permissions are given back so that the temporary folder can be removed.
    QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

TEST_F(BatchWindowTest, StopAfterThreeOfTenShowsThirtyPerCent) {
    // One worker analyses them in the listed order: exercise 6 first, each
    // at once; the first of exercise 2 is held at its first frame.
    for (const char* name :
         {"FLS-6_a.avi", "FLS-6_b.avi", "FLS-6_c.avi", "FLS-2_a.avi", "FLS-2_b.avi", "FLS-2_c.avi",
          "FLS-2_d.avi", "FLS-2_e.avi", "FLS-2_f.avi", "FLS-2_g.avi"})
        video(name);
    scripted.setCode(6, 0, 6002);
    // Closed before the start, so the worker can't slip past the first exercise 2 video.
    scripted.setGate(2, 1);
    window->threadsBox()->setValue(1);
    window->startBatch(folder.path());
    QDeadlineTimer deadline(120000);
    // Once a call is waiting, the worker stands inside FLS-2_a and the three videos before it are
    // finished. That makes the count of 3 below exact and not a matter of timing.
    while (scripted.waiting() == 0 && !deadline.hasExpired())
        QThread::msleep(5);
    ASSERT_EQ(scripted.waiting(), 1);
    ASSERT_EQ(window->workers().size(), 1);
    EXPECT_EQ(window->workers()[0]->videosDone(), 3);

    // The stop is asked for before the held frame goes on, so the fourth
    // video is cut short there.
    window->workers()[0]->requestStop();
    // The gate has to open before StopRecog, which waits for the workers: a worker still held in
    // its frame would never end.
    scripted.setGate(2, 0);
    window->StopRecog();
    window->Process();
    EXPECT_FALSE(window->isRunning());
    EXPECT_EQ(resultPaths(),
              (QStringList{"FLS-6_a.avi", "FLS-6_b.avi", "FLS-6_c.avi", "FLS-2_a.avi"}));
    // The interrupted video delivers a result marked as stopped but does not count as done: four
    // results, yet 3 of 10 videos and 30 per cent.
    EXPECT_TRUE(window->results()[3].stopped);
    EXPECT_EQ(window->progressBar()->value(), 30);
    EXPECT_TRUE(window->progressLabel()->text().startsWith("Videos 3 of 10\n3/10"))
        << window->progressLabel()->text().toStdString();
    EXPECT_TRUE(window->text().endsWith("Analisis is complete. \n"));
    EXPECT_TRUE(window->importButton()->isEnabled());
    expectLabelsWhole(*window);
}

TEST_F(BatchWindowTest, AFailedExportSaysSoAndKeepsTheResultsForAnotherTry) {
    video("FLS-2_a.avi");
    scripted.setCode(2, 0, 2002);
    window->startBatch(folder.path());
    finish();
    const QString text = window->text();

    // The folders in this path do not exist, so the file can't be created.
    const QString bad = out.filePath("no/folder/result.xlsx");
    EXPECT_FALSE(window->exportTo(bad));
    // The message is added after the text of the batch and does not replace it.
    EXPECT_TRUE(window->text().startsWith(text));
    EXPECT_TRUE(
        window->text().mid(text.size()).startsWith("Cannot save the workbook " + bad + ": "))
        << window->text().toStdString();
    EXPECT_EQ(window->results().size(), 1);
    EXPECT_TRUE(window->importButton()->isEnabled());
    // The second try works without a new batch, because the failed one left the results in place.
    EXPECT_TRUE(window->exportTo(out.filePath("good.xlsx")));
    EXPECT_EQ(readWorkbook(out.filePath("good.xlsx"))["cells"]
                  .toObject()["A3"]
                  .toObject()["value"]
                  .toString(),
              "87");
}

TEST_F(BatchWindowTest, StopEndsTheWorkersAndTheNextCollectionCompletes) {
    // No code is set, so each video would run for 20 frames and 300 repeats, which leaves plenty
    // of work when the stop comes.
    for (const char* name : {"FLS-2_a.avi", "FLS-2_b.avi", "FLS-2_c.avi", "FLS-2_d.avi"})
        video(name, 20);
    window->threadsBox()->setValue(2);
    window->startBatch(folder.path());
    window->StopRecog();
    // Idle right after the call: StopRecog waits for the workers and does not just ask them to
    // stop.
    EXPECT_TRUE(window->workersIdle());
    window->Process();
    EXPECT_FALSE(window->isRunning());
    // Each of the two workers can leave at most the one video it had in hand.
    EXPECT_LE(window->results().size(), 2);
    EXPECT_TRUE(window->text().endsWith("Analisis is complete. \n"));
    EXPECT_EQ(scripted.live(), 0);
}

TEST(BatchWindow, TakesItsIconFromTheWorkingFolder) {
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    QImage picture(32, 32, QImage::Format_RGB32);
    picture.fill(QColor(10, 200, 30));
    ASSERT_TRUE(picture.save(work.filePath("abc.png")));
    const QString before = QDir::currentPath();
    // The icon is looked up by a relative name, so the working folder has to be changed before the
    // window is made.
    ASSERT_TRUE(QDir::setCurrent(work.path()));
    const multi_recog window(ScriptedEngine::path());
    // Put back before the checks, so that the other tests and the removal of the folder are not
    // affected. The window must have found its icon by then.
    QDir::setCurrent(before);
    const QImage icon = window.windowIcon().pixmap(16, 16).toImage();
    ASSERT_FALSE(icon.isNull());
    // The centre pixel shows that the picture from the folder was used and not some default icon.
    EXPECT_EQ(icon.pixelColor(8, 8), QColor(10, 200, 30));
}

TEST_F(BatchWindowTest, ClosingOnlyHidesAndStops) {
    video("FLS-2_a.avi", 20);
    window->show();
    window->startBatch(folder.path());
    // close() returns false because the window refuses the close event. It hides itself instead,
    // so the object stays usable.
    EXPECT_FALSE(window->close());
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(window->workersIdle());
    // Closing also clears the text, so the window does not show the stopped batch when it is
    // opened again.
    EXPECT_EQ(window->text(), "");
    window.reset();  // with the timer still running: workers end first
    EXPECT_EQ(scripted.live(), 0);
}

}  // namespace
