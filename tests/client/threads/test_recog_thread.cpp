/*
 * Exercises the worker that takes frames from the capture side, analyses them on its own thread
 * and hands event results back, with a scripted engine in place of real recognition. A test starts
 * a run with begin(), feeds it with push() and closes it with end(); the script sets what the
 * engine answers and records what it was given. Holding the engine inside a frame makes queue
 * lengths checkable without relying on timing. Several tests start the same object twice to see
 * what carries over between runs.
 */
#include "client/threads/fps_counter.h"
#include "client/threads/recog_thread.h"
#include "tests/client/threads/thread_test_helpers.h"
#include "tests/support/scripted_engine.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <atomic>
#include <cstring>
#include <thread>

namespace {

class RecogThread : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        QDir(dir.path()).mkdir("logs");
        settings.TYPE_TASK = 1;
        thread.setLogFolder(logs());
        thread.setWorkFolder(dir.path());
        thread.setTimeTarget(120);
        thread.setNumberOfPoints(80);
    }
    // A failed assertion may leave the engine held, and a held engine could not finish, so it is
    // released before the wait.
    void TearDown() override {
        thread.requestStop();
        script->release();
        EXPECT_TRUE(waitFor([&] { return thread.isFinished(); }));
    }

    QString logs() const { return QDir(dir.path()).filePath("logs"); }
    QString logFile(const char* name) const { return QDir(logs()).filePath(name); }

    void begin() {
        thread.setSettings(settings);
        ASSERT_TRUE(thread.start());
    }
    // The code 0xffff stays in the result when no event is waiting. A code that does come back
    // usually belongs to an earlier frame, not to the one pushed here.
    ServerResult push(int number) {
        ServerResult r = resultWithCode(0xffff);
        thread.pushFrame(frame, number, number / 30.0f, r);
        return r;
    }
    bool analysed(size_t n) {
        return waitFor([&] { return script->analysedFrames().size() >= n; });
    }
    bool drained() {
        return waitFor([&] { return !thread.analysisPending(); });
    }
    // Stops only after the queue is drained, so that no pushed frame is lost to the stop request.
    void end() {
        ASSERT_TRUE(drained());
        thread.requestStop();
        ASSERT_TRUE(waitFor([&] { return thread.isFinished(); }));
    }

    QTemporaryDir dir;
    TaskSettings settings;
    // Has to be declared before thread, whose initialiser calls its factory().
    std::shared_ptr<EngineScript> script = EngineScript::make();
    recogThread thread{script->factory()};
    cv::Mat frame{48, 64, CV_8UC3, cv::Scalar(10, 20, 30)};
};

TEST_F(RecogThread, MakesOneRunsEngineWithTheServicesValues) {
    settings.TYPE_TASK = 500;
    settings.TIME_LIMIT = 300.0f;
    begin();
    end();
    const std::vector<EngineSetup> setups = script->setups();
    ASSERT_EQ(setups.size(), 1u);
    EXPECT_EQ(setups[0].taskType, 500);
    EXPECT_EQ(setups[0].timeTarget, 120);
    EXPECT_EQ(setups[0].numberOfPoints, 80);
    EXPECT_FLOAT_EQ(setups[0].timeLimit, 300.0f);
}

TEST_F(RecogThread, FinishRequestReachesExactlyOneRecord) {
    begin();
    for (int i = 0; i < 5; ++i)
        push(i);
    // With the first five frames analysed, the mark can only fall on frame 5; records[5] carries
    // it and the mark then clears itself.
    ASSERT_TRUE(analysed(5));
    thread.setFinishMark();
    for (int i = 5; i < 10; ++i)
        push(i);
    end();
    const std::vector<FrameRecord> records = script->evaluated();
    ASSERT_EQ(records.size(), 10u);
    EXPECT_EQ(script->finishRecords(), 1);
    EXPECT_EQ(records[5].finishRequested, 1);
    EXPECT_FALSE(thread.finishMarked());
    for (const FrameRecord& r : records)
        EXPECT_EQ(r.timeTarget, 120);
}

TEST_F(RecogThread, LiveFramesBeyondElevenWaitingAreDropped) {
    script->hold();
    begin();
    push(0);
    // Frame 0 must be inside the engine and out of the queue before counting. With maxQueuedFrames
    // at 10, frames 1 to 11 then wait, 12 to 20 are dropped, and 0 to 11 are analysed.
    ASSERT_TRUE(script->waitUntilHeld());
    for (int i = 1; i <= 20; ++i)
        push(i);
    EXPECT_EQ(thread.framesWaiting(), recogThread::maxQueuedFrames + 1);
    script->release();
    end();
    std::vector<int> expected;
    for (int i = 0; i <= recogThread::maxQueuedFrames + 1; ++i)
        expected.push_back(i);
    EXPECT_EQ(script->analysedFrames(), expected);
}

TEST_F(RecogThread, FileFramesWaitForRoomAndAreNeverDropped) {
    script->hold();
    begin();
    thread.disableFrameDropping();
    push(0);
    ASSERT_TRUE(script->waitUntilHeld());
    // Starts at 1 for frame 0, pushed above. A push is counted only once it returns, so at most
    // maxQueuedFrames + 2 are seen: one in the engine and maxQueuedFrames + 1 waiting.
    std::atomic<int> pushed{1};
    // pushFrame blocks once the queue is full, so the pushes need a thread of their own; the test
    // would otherwise hang before reaching release().
    std::thread pusher([&] {
        for (int i = 1; i <= 30; ++i) {
            ServerResult r{};
            thread.pushFrame(frame, i, i / 30.0f, r);
            ++pushed;
        }
    });
    ASSERT_TRUE(
        waitFor([&] { return thread.framesWaiting() == recogThread::maxQueuedFrames + 1; }));
    // The capture side is held back instead of queueing on.
    EXPECT_LE(pushed.load(), recogThread::maxQueuedFrames + 2);
    EXPECT_EQ(thread.framesWaiting(), recogThread::maxQueuedFrames + 1);
    // The release has to precede join(), since the pusher may be blocked until the engine makes
    // room.
    script->release();
    pusher.join();
    end();
    std::vector<int> expected;
    for (int i = 0; i <= 30; ++i)
        expected.push_back(i);
    EXPECT_EQ(script->analysedFrames(), expected);
}

TEST_F(RecogThread, WritesTheRunsLogsAndA92ByteRecordPerAnalysedFrame) {
    settings.SAVEDATADEBUG = true;
    script->codeAt(2, 1000);
    begin();
    const int frames = 6;
    for (int i = 0; i < frames; ++i)
        push(i);
    end();

    const QByteArray data = contentOf(logFile("data_1.dat"));
    ASSERT_EQ(data.size(), frames * 92);
    const std::vector<FrameRecord> records = script->evaluated();
    // Record i starts at byte 92 * i, so record 2 at 184, and equals byte for byte the one the
    // script saw scored.
    for (int i = 0; i < frames; ++i)
        EXPECT_EQ(std::memcmp(data.constData() + 92 * i, &records[i], 92), 0) << "record " << i;

    const QList<QByteArray> server = linesOf(logFile("log_server.txt"));
    ASSERT_EQ(server.size(), frames);
    // Thirteen separators make fourteen fields. The first is a counter from 1, so frame 2 opens
    // with 3, and the last is the event code.
    EXPECT_EQ(server[2].count("*****"), 13);
    EXPECT_TRUE(server[2].startsWith("3*****"));
    EXPECT_TRUE(server[2].endsWith("*****1000")) << server[2].constData();

    const QList<QByteArray> client = linesOf(logFile("log_client3.txt"));
    ASSERT_EQ(client.size(), frames + 1);
    EXPECT_TRUE(client[0].startsWith("Log Counter*****Timer Elapsed*****Num frame*****"));
    EXPECT_TRUE(client[0].endsWith("*****Task End*****Task Stage"));
    for (int i = 1; i <= frames; ++i) {
        EXPECT_EQ(client[i].count("*****"), client[0].count("*****"));
        EXPECT_EQ(client[i].left(client[i].indexOf('*')).toInt(), i);
    }
    // log_server.txt is appended to run after run; log_client3.txt starts over.
    begin();
    push(0);
    end();
    EXPECT_EQ(linesOf(logFile("log_server.txt")).size(), frames + 1);
    EXPECT_EQ(linesOf(logFile("log_client3.txt")).size(), 2);
}

TEST_F(RecogThread, DataFileIsMadeButStaysEmptyWithoutTheSetting) {
    begin();
    push(0);
    push(1);
    end();
    // Existence is checked apart from the size, because QFile also gives 0 as the size of a
    // missing file.
    ASSERT_TRUE(QFile::exists(logFile("data_1.dat")));
    EXPECT_EQ(QFile(logFile("data_1.dat")).size(), 0);
}

TEST_F(RecogThread, EngineExceptionGoesToErrorFileAndTheNextFrameIsAnalysed) {
    script->throwAt(2, "_step >= minstep");
    begin();
    for (int i = 0; i < 5; ++i)
        push(i);
    end();
    const QByteArray error = contentOf(QDir(dir.path()).filePath("error.txt"));
    EXPECT_TRUE(error.startsWith("recog stream\n")) << error.constData();
    EXPECT_TRUE(error.contains("_step >= minstep"));
    EXPECT_TRUE(error.endsWith("\n"));
    const std::vector<FrameRecord> records = script->evaluated();
    ASSERT_EQ(records.size(), 5u);
    // The failed frame is scored with the record of the frame before it.
    EXPECT_EQ(records[2].numFrame, 1);
    EXPECT_EQ(records[3].numFrame, 3);
}

TEST_F(RecogThread, EventResultsReachTheCaptureSideOldestFirstAndOnlyInTheirRun) {
    script->codeAt(1, 1000);
    script->codeAt(2, 1000);
    script->codeAt(3, 1005);
    begin();
    for (int i = 0; i < 4; ++i)
        push(i);
    ASSERT_TRUE(analysed(4));
    // Waits for scoring as well as analysis, so that the pushes below do not run ahead of the
    // codes.
    ASSERT_TRUE(waitFor([&] { return script->evaluated().size() == 4; }));
    // The code repeated on two frames is queued twice; a frame without a
    // code queues nothing, and the argument is then left as it was.
    EXPECT_EQ(push(4).eventCode, 1000);
    EXPECT_EQ(push(5).eventCode, 1000);
    EXPECT_EQ(push(6).eventCode, 1005);
    // The three codes are used up, so the preset value comes back.
    EXPECT_EQ(push(7).eventCode, 0xffff);

    // Results the capture side never took stay with their run.
    script->codeAt(8, 1003);
    // No push follows within this run, so code 1003 is never collected and must not appear in the
    // next.
    push(8);
    end();
    begin();
    EXPECT_EQ(push(0).eventCode, 0xffff);
    end();
}

TEST_F(RecogThread, StopAskedForRightAfterTheStartIsNotLost) {
    begin();
    thread.requestStop();
    EXPECT_TRUE(waitFor([&] { return thread.isFinished(); }));
    // And the next run starts afresh.
    ASSERT_TRUE(thread.start());
    push(0);
    end();
    EXPECT_EQ(script->analysedFrames().size(), 1u);
}

TEST_F(RecogThread, PracticeRunMakesItsFilesAndFinishesAtOnce) {
    settings.EMPTY_TASK = true;
    // Left-over content shows that the file is emptied: size 0 afterwards means not even the
    // header row is written.
    QFile old(logFile("log_client3.txt"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("earlier run\n");
    old.close();
    begin();
    ASSERT_TRUE(waitFor([&] { return thread.isFinished(); }));
    EXPECT_EQ(QFile(logFile("log_client3.txt")).size(), 0);
    EXPECT_TRUE(QFile::exists(logFile("log_server.txt")));
    EXPECT_TRUE(QFile::exists(logFile("data_1.dat")));
    EXPECT_TRUE(script->analysedFrames().empty());
}

// Only the log folder is unusable; error.txt lies in the work folder and still takes the messages.
// Three files give three messages however many frames follow, and event results are unaffected.
TEST_F(RecogThread, UnopenableRunFilesAreSaidOnceAndTheRunGoesOn) {
    settings.SAVEDATADEBUG = true;
    thread.setLogFolder(QDir(dir.path()).filePath("no/such/folder"));
    script->codeAt(1, 1000);
    begin();
    push(0);
    push(1);
    ASSERT_TRUE(analysed(2));
    ASSERT_TRUE(waitFor([&] { return script->evaluated().size() == 2; }));
    EXPECT_EQ(push(2).eventCode, 1000);
    end();
    const QByteArray error = contentOf(QDir(dir.path()).filePath("error.txt"));
    EXPECT_EQ(error.count("cannot open"), 3) << error.constData();
    EXPECT_TRUE(error.contains("log_client3.txt"));
    EXPECT_TRUE(error.contains("log_server.txt"));
    EXPECT_TRUE(error.contains("data_1.dat"));
}

TEST_F(RecogThread, DebugOverlaysOnlyForLiveRunsAndAtMostThreeWaiting) {
    settings.DEBUG_ORVEL = true;
    script->codeAt(0, 1000);
    begin();
    for (int i = 0; i < 6; ++i)
        push(i);
    ASSERT_TRUE(analysed(6));
    ASSERT_TRUE(drained());
    // No further overlay is made while the waiting ones are taken.
    script->hold();
    ServerResult r{};
    cv::Mat overlay = thread.pushFrame(frame, 6, 0.2f, r);
    ASSERT_FALSE(overlay.empty());
    EXPECT_EQ(overlay.size(), frame.size());
    // The hint of the event is on the first overlay.
    EXPECT_EQ(overlay.at<cv::Vec3b>(0, 0), cv::Vec3b(0, 0, 255));
    // Starts at 1 for the overlay taken above; the loop then pushes until an empty one comes back.
    int handedOut = 1;
    while (!thread.pushFrame(frame, 7, 0.2f, r).empty())
        ++handedOut;
    EXPECT_EQ(handedOut, recogThread::kMaxQueuedOverlays);
    script->release();
    end();

    settings.VIDEO_MODE = true;
    begin();
    push(0);
    ASSERT_TRUE(drained());
    EXPECT_TRUE(thread.pushFrame(frame, 1, 0.1f, r).empty());
    end();
}

TEST_F(RecogThread, InstrumentsOfTheGenericTaskCountOnceItsClockRuns) {
    settings.TYPE_TASK = 500;
    ServerResult stopped{};
    stopped.time = 0.0f;
    script->resultFrom(0, stopped);
    ServerResult running{};
    running.time = 0.5f;
    // Frames 0 to 2 report time 0 and frame 3 onwards 0.5. The first result is enough for
    // exerciseStarted(), but toolsReady() needs a time above zero.
    script->resultFrom(3, running);
    begin();
    push(0);
    ASSERT_TRUE(drained());
    EXPECT_TRUE(thread.exerciseStarted());
    EXPECT_FALSE(thread.toolsReady());
    for (int i = 1; i < 4; ++i)
        push(i);
    ASSERT_TRUE(drained());
    EXPECT_TRUE(thread.toolsReady());
    end();
    // A new run starts with neither.
    begin();
    EXPECT_FALSE(thread.exerciseStarted());
    EXPECT_FALSE(thread.toolsReady());
    end();
}

TEST_F(RecogThread, RecognitionCounterTicksPerFrameOnlyWithTheCountersOn) {
    // The clock stands still, so no tick ever grows older than a second and the reading equals the
    // number of ticks.
    FpsCounter counter([] { return qint64(0); });
    thread.setFpsCounter(&counter);
    begin();
    push(0);
    end();
    EXPECT_EQ(counter.framesLastSecond(), 0);
    settings.DRAW_FPS = true;
    begin();
    push(0);
    push(1);
    end();
    EXPECT_EQ(counter.framesLastSecond(), 2);
}

}  // namespace
