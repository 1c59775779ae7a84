// A hidden video analysis end to end, as the tray asks for it: the settings
// and service state the main window's start-up leaves for task code 1000004
// and a video file, the real engine, the local test service, no window.
#include "client/core/web_service_client.h"
#include "client/threads/recog_thread.h"
#include "client/threads/video_thread.h"
#include "scenes/generic_task_scene.h"
#include "tests/client/threads/thread_test_helpers.h"
#include "tests/support/test_http_service.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <opencv2/videoio.hpp>

#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

namespace {

struct Message {
    QByteArray word;
    int number;
    QByteArray text;
};

class HiddenAnalysisTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        logs = QDir(dir.path()).filePath("logs");
        ASSERT_TRUE(QDir().mkpath(logs));

        // Instruments at work for 2.4 s, then more than 10 s without them, at 5
        // frames per second so the run stays short.
        const scenes::GenericTaskScene scene({2, 12, 70});
        const QString video = QDir(dir.path()).filePath("run.avi");
        {
            cv::VideoWriter out(video.toStdString(), cv::CAP_FFMPEG,
                                cv::VideoWriter::fourcc('F', 'F', 'V', '1'), 5.0,
                                cv::Size(scenes::kFrameWidth, scenes::kFrameHeight), true);
            ASSERT_TRUE(out.isOpened());
            for (int i = 0; i < scene.script().totalFrames; ++i)
                out.write(scene.frame(i));
        }

        ASSERT_TRUE(service.listening());
        service.answer("/add_orvel/runtask/stop/10/RUN42/", "ok");

        // What the start-up leaves: task type 500 for the code, the video as the
        // source, the client number 10 of an analysis, the service's time limit.
        settings.TYPE_TASK = 500;
        settings.CAMERA = "file:" + QFile::encodeName(video);
        settings.VIDEO_MODE = true;
        settings.CLIENT_ID = "10";
        settings.CLIENT_NAME = "offline-video-analysis";
        settings.TIME_LIMIT = 300.0f;
        settings.SAVEDATADEBUG = true;
        ws = std::make_unique<WebServiceClient>(service.baseAddress(), 30000);
        ws->setSettings(&settings);

        tray = QDir(dir.path()).filePath("tray.mes");
        ASSERT_TRUE(writeTrayMessageFile(tray, "START", std::nullopt));

        recognition.setSettings(settings);
        recognition.setLogFolder(logs);
        recognition.setWorkFolder(dir.path());
        recognition.setTimeTarget(120);
        recognition.setNumberOfPoints(80);

        capture.trayWriter().setObserver(
            [&](const QByteArray& word, int number, const QByteArray& text) {
                std::lock_guard<std::mutex> lock(messagesMutex);
                messages.push_back({word, number, text});
            });
        capture.setupTask(settings, &texts, &texts, {}, QJsonObject{{"Timetarget", "120"}},
                          QJsonArray(), QJsonObject());
        int choice = 0;
        const cv::Size size = capture.openCapture(&choice);
        ASSERT_EQ(size, cv::Size(854, 480));
        capture.setFrameSize(1280, 720);
        capture.setRecogThread(&recognition);
        capture.setWebServiceClient(ws.get());
        capture.setRunId("RUN42");
        capture.setLogFolder(logs);
        capture.setWorkFolder(dir.path());
    }

    QTemporaryDir dir;
    QString logs;
    TestHttpService service;
    TaskSettings settings;
    std::unique_ptr<WebServiceClient> ws;
    QString tray;
    recogThread recognition;
    KeyValueFile texts;
    // Before the capture thread, which writes into them until it is gone.
    std::vector<Message> messages;
    std::mutex messagesMutex;
    Video_thread capture;
};

TEST_F(HiddenAnalysisTest, GenericTaskVideoGoesFromStartThroughProgressToItsReport) {
    capture.start();
    ASSERT_TRUE(waitFor(
        [&] {
            QCoreApplication::processEvents();
            return capture.isFinished();
        },
        120000));
    ASSERT_TRUE(waitFor([&] { return recognition.isFinished(); }));
    EXPECT_TRUE(capture.isEnded());

    // PROCESS with a growing share, then END 100 with the report.
    ASSERT_GE(messages.size(), 2u);
    int last = 0;
    for (size_t i = 0; i + 1 < messages.size(); ++i) {
        EXPECT_EQ(messages[i].word, "PROCESS");
        EXPECT_GT(messages[i].number, last);
        last = messages[i].number;
    }
    EXPECT_LT(last, 100);
    const Message& end = messages.back();
    EXPECT_EQ(end.word, "END");
    EXPECT_EQ(end.number, 100);
    EXPECT_TRUE(end.text.contains("Left instr Path:")) << end.text.constData();
    TrayMessage file;
    ASSERT_TRUE(readTrayMessageFile(tray, &file));
    EXPECT_EQ(file.word, "END");
    EXPECT_EQ(file.number.value_or(-1), 100);
    EXPECT_EQ(file.text, end.text);

    const QList<QByteArray> requests = service.requests();
    ASSERT_EQ(requests.size(), 3);
    EXPECT_TRUE(requests[0].startsWith("/add_orvel/runtask/put_statistic/10/RUN42/"));
    EXPECT_EQ(requests[1], "/add_orvel/runtask/stop/10/RUN42/");
    EXPECT_EQ(requests[2], "/add_orvel/runtask/stop/10/RUN42/");

    // Every frame up to the success was analysed and logged.
    QFile server(QDir(logs).filePath("log_server.txt"));
    ASSERT_TRUE(server.open(QIODevice::ReadOnly));
    const int rows = server.readAll().count('\n');
    EXPECT_GE(rows, 60);
    EXPECT_EQ(QFile(QDir(logs).filePath("data_500.dat")).size(), 92 * rows);
    QFile vector(QDir(logs).filePath("log_vector.txt"));
    ASSERT_TRUE(vector.open(QIODevice::ReadOnly));
    EXPECT_GE(vector.readAll().count('\n'), rows);
    EXPECT_FALSE(QFile::exists(QDir(logs).filePath("video_orvel!zeth_client.avi")));
}

// The tray puts "CHEK" over each "PROCESS" and ends a client that leaves it
// there for 4 s. The requests that end the run hold the capture thread here
// for 3 s (a slow service, up to 35 s each); the run's check is answered
// meanwhile, and its END with the report comes when they are done.
TEST_F(HiddenAnalysisTest, TheTraysCheckIsAnsweredWhileTheServiceHoldsTheEndOfTheRun) {
    service.setAnswer("/add_orvel/runtask/stop/10/RUN42/", TestHttpAnswer{"ok", 200, 1500});
    capture.start();
    // The tray's side, with checks 200 ms apart: a CHEK still there at the
    // next check would have ended the client.
    int checks = 0, unanswered = 0, checksWhileHeld = 0;
    QElapsedTimer sinceCheck;
    sinceCheck.start();
    ASSERT_TRUE(waitFor(
        [&] {
            QCoreApplication::processEvents();
            if (sinceCheck.elapsed() >= 200) {
                sinceCheck.start();
                TrayMessage message;
                if (readTrayMessageFile(tray, &message)) {
                    if (message.word == "CHEK")
                        ++unanswered;
                    if (message.word == "PROCESS" || message.word == "CHEK") {
                        writeTrayMessageFile(tray, "CHEK", std::nullopt);
                        ++checks;
                        if (!service.requests().isEmpty())
                            ++checksWhileHeld;
                    }
                }
            }
            return capture.isFinished();
        },
        120000));
    EXPECT_EQ(unanswered, 0);
    EXPECT_GT(checks, 0);
    EXPECT_GE(checksWhileHeld, 5);  // two held requests, 1.5 s each
    TrayMessage file;
    ASSERT_TRUE(readTrayMessageFile(tray, &file));
    EXPECT_EQ(file.word, "END");
    EXPECT_EQ(file.number.value_or(-1), 100);
    EXPECT_TRUE(file.text.contains("Left instr Path:")) << file.text.constData();
    // Nothing of the run was written after its END.
    std::lock_guard<std::mutex> lock(messagesMutex);
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back().word, "END");
    EXPECT_EQ(std::count_if(messages.begin(), messages.end(),
                            [](const Message& m) { return m.word == "END"; }),
              1);
}

}  // namespace
