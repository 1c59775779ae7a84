// The single-video window with the real client: rendered videos, the
// client's hidden analysis against a stand-in service on 127.0.0.1, its
// progress followed through tray.mes and the client ended at the end; runs
// slower than the tray's check, and a video the client cannot open.
#include "client/core/tray_message.h"
#include "platform/process_end.h"
#include "scenes/circle_scene.h"
#include "scenes/suture_scene.h"
#include "stand_in_service.h"
#include "tray/analysis/progress_file.h"
#include "tray/analysis/recog.h"

#include "tests/tray/analysis/batch_fixtures.h"
#include "tests/tray/qt_print.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonObject>
#include <QPushButton>
#include <QRegularExpression>
#include <QSemaphore>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>
#include <opencv2/videoio.hpp>

#include <memory>
#include <vector>

namespace {

// The service runs on a thread of its own: the window ends the client on
// its thread, and the client may be waiting on the service just then.
class ServiceThread : public QThread {
public:
    explicit ServiceThread(int endOfRunHoldMs = 0) : holdMs_(endOfRunHoldMs) {}
    QByteArray start() {
        QThread::start();
        ready_.acquire();
        return address_;
    }
    ~ServiceThread() override {
        quit();
        wait();
    }

protected:
    void run() override {
        StandInService service;
        service.holdEndOfRun(holdMs_);
        address_ = service.listening() ? service.baseAddress() : QByteArray();
        ready_.release();
        exec();
    }

private:
    const int holdMs_;
    QSemaphore ready_;
    QByteArray address_;
};
bool copyFolder(const QString& from, const QString& to) {
    if (!QDir().mkpath(to))
        return false;
    for (const QFileInfo& entry :
         QDir(from).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString target = QDir(to).filePath(entry.fileName());
        if (!(entry.isDir() ? copyFolder(entry.filePath(), target)
                            : QFile::copy(entry.filePath(), target)))
            return false;
    }
    return true;
}

class ScopedEnv {
public:
    ScopedEnv(const char* name, const QByteArray& value)
        : name_(name), had_(qEnvironmentVariableIsSet(name)), old_(qgetenv(name)) {
        qputenv(name, value);
    }
    ~ScopedEnv() {
        if (had_)
            qputenv(name_, old_);
        else
            qunsetenv(name_);
    }

private:
    const char* name_;
    bool had_;
    QByteArray old_;
};

// A working folder as the build lays it out, with the service's address, and
// the client's environment for a run that nobody watches.
class RealClientTest : public ::testing::Test {
protected:
    // `holdMs`: how long the service holds the requests that end a run.
    void prepare(int holdMs = 0) {
        ASSERT_TRUE(root.isValid());
        work = root.filePath("work");
        service = std::make_unique<ServiceThread>(holdMs);
        const QByteArray address = service->start();
        ASSERT_FALSE(address.isEmpty());

        ASSERT_TRUE(copyFolder(ORVEL_RUN_FOLDER "/texts", work + "/texts"));
        ASSERT_TRUE(QFile::copy(ORVEL_RUN_FOLDER "/version.txt", work + "/version.txt"));
        QFile options(ORVEL_RUN_FOLDER "/options.cfg");
        ASSERT_TRUE(options.open(QIODevice::ReadOnly));
        QByteArray settings;
        for (const QByteArray& line : options.readAll().split('\n'))
            if (!line.startsWith("SERVICE_URL=") && !line.isEmpty())
                settings += line + '\n';
        QFile written(work + "/options.cfg");
        ASSERT_TRUE(written.open(QIODevice::WriteOnly));
        written.write(settings + "SERVICE_URL=" + address + '\n');
        written.close();
        // The result screen's icons, which the client loads at start.
        ASSERT_TRUE(QDir().mkpath(work + "/images"));
        for (const char* icon : {"print", "stat", "save"}) {
            QImage image(40, 40, QImage::Format_RGB888);
            image.fill(Qt::gray);
            ASSERT_TRUE(image.save(work + "/images/" + icon + ".png"));
        }
        // A copy of its own, so that nothing here can touch another client.
        ASSERT_TRUE(QDir().mkpath(root.filePath("bin")));
        client = root.filePath("bin/OrvelZethClient");
        ASSERT_TRUE(QFile::copy(REAL_CLIENT_PATH, client));
        env.emplace_back(std::make_unique<ScopedEnv>("ORVEL_UNATTENDED", "1"));
        env.emplace_back(
            std::make_unique<ScopedEnv>("ORVEL_USER_DIR", root.filePath("user").toLocal8Bit()));
        env.emplace_back(std::make_unique<ScopedEnv>("XDG_RUNTIME_DIR", root.path().toLocal8Bit()));
    }
    QString trayFile() const { return QDir(work).filePath(kTrayMessageFileName); }
    // Until the window is idle again: neither waiting for the client nor
    // following it.
    static bool followToTheEnd(Recog& window, int timeoutMs) {
        QDeadlineTimer deadline(timeoutMs);
        while ((window.startTimer()->isActive() || window.pollTimer()->isActive()) &&
               !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return !window.startTimer()->isActive() && !window.pollTimer()->isActive();
    }

    QTemporaryDir root;
    QString work;
    QString client;
    std::unique_ptr<ServiceThread> service;
    std::vector<std::unique_ptr<ScopedEnv>> env;
};

TEST_F(RealClientTest, ARenderedVideoIsAnalysedAndTheClientEnded) {
    prepare();
    // A few seconds of the cutting exercise: too short for a result.
    const QString video = root.filePath("FLS-2_short.avi");
    {
        scenes::CircleCutScript script;
        const scenes::CircleCutScene scene(script);
        cv::VideoWriter writer(QFile::encodeName(video).toStdString(), cv::CAP_FFMPEG,
                               cv::VideoWriter::fourcc('F', 'F', 'V', '1'), 30.0,
                               cv::Size(scenes::kFrameWidth, scenes::kFrameHeight));
        ASSERT_TRUE(writer.isOpened());
        const cv::Mat empty = scene.frame(0), working = scene.frame(script.toolsFrom);
        for (int i = 0; i < 60; ++i)
            writer.write(i < script.toolsFrom ? empty : working);
    }

    RecogTimings timings;
    timings.startStepMs = 50;
    timings.startSteps = 1200;  // a guard only: the start wait ends with the first report
    Recog window(client, work, timings);
    window.taskBox()->setValue(2);
    window.startAnalysis(video);
    QDeadlineTimer started(60000);
    while (window.startTimer()->isActive() && !started.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    window.pollTimer()->stop();
    const qint64 pid = window.clientPid();

    // The six values reached the client as they were meant.
    const QStringList logs =
        QDir(root.filePath("user")).entryList({"logs*"}, QDir::Dirs | QDir::NoDotAndDotDot);
    ASSERT_EQ(logs.size(), 1);
    QFile arguments(root.filePath("user/" + logs[0] + "/log_arg.txt"));
    ASSERT_TRUE(arguments.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromLocal8Bit(arguments.readAll()).split('\n', Qt::SkipEmptyParts),
              (QStringList{"TaskName: TrayTask", "TaskId: 2", "ClientId: 10",
                           "ClientName: offline-video-analysis", "VideoWay: file:" + video,
                           "GRAY_LINE: 0"}));

    ASSERT_TRUE(window.text().endsWith("Conditions for the start of task 2 are found\n"))
        << window.text().toStdString();

    // Until the client has written its last message, then one poll.
    QDeadlineTimer deadline(120000);
    while (readProgressFile(trayFile()).word != "END" && !deadline.hasExpired())
        QThread::msleep(20);
    ASSERT_EQ(readProgressFile(trayFile()).word, "END");
    window.recognitionProcess();
    EXPECT_TRUE(window.text().contains("Task 2 began to be analyzed. \n"));
    EXPECT_TRUE(window.text().endsWith("Recognition is finished. No results, sorry.\nSTOP"))
        << window.text().toStdString();
    EXPECT_FALSE(platform::processRuns(pid, client));
}

// Runs that the tray's check ended before the client answered it from a
// thread of its own. Scaled down: the tray checks every `pollMs` instead of
// every 4 s, and the service holds the end of the run for `holdMs` where a
// slow one takes 30 s.
struct SlowRun {
    const char* name;
    int pollMs;
    int holdMs;
};

void PrintTo(const SlowRun& run, std::ostream* os) { *os << run.name; }

class RealClientSlowRunTest : public RealClientTest,
                              public ::testing::WithParamInterface<SlowRun> {};

TEST_P(RealClientSlowRunTest, ReachesTheReportAndItsWorkbook) {
    const SlowRun run = GetParam();
    prepare(run.holdMs);
    // The intracorporeal suture's three knots: 540 frames at the client's 30
    // passes a second, so one percent takes 180 ms.
    const QString video = root.filePath("FLS-5.avi");
    {
        const scenes::IntracorporealRun scene;
        cv::VideoWriter writer(QFile::encodeName(video).toStdString(), cv::CAP_FFMPEG,
                               cv::VideoWriter::fourcc('F', 'F', 'V', '1'), 30.0,
                               cv::Size(scenes::kFrameWidth, scenes::kFrameHeight));
        ASSERT_TRUE(writer.isOpened());
        for (int i = 0; i < scene.script().frames; ++i)
            writer.write(scene.frame(i));
    }

    RecogTimings timings;
    timings.startStepMs = 50;
    timings.startSteps = 1200;
    timings.pollMs = run.pollMs;
    Recog window(client, work, timings);
    window.taskBox()->setValue(5);
    window.startAnalysis(video);
    const qint64 pid = window.clientPid();
    ASSERT_TRUE(followToTheEnd(window, 240000));

    const QString shown = window.text();
    EXPECT_TRUE(shown.contains("Task 5 began to be analyzed. \n")) << shown.toStdString();
    EXPECT_FALSE(shown.contains("Error")) << shown.toStdString();
    EXPECT_TRUE(shown.contains("\nResult: ")) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith("STOP")) << shown.toStdString();
    EXPECT_FALSE(platform::processRuns(pid, client));
    ASSERT_TRUE(window.importButton()->isEnabled());

    const QRegularExpressionMatch points =
        QRegularExpression("Result: +(\\d+) points").match(shown);
    ASSERT_TRUE(points.hasMatch());
    const QString file = root.filePath("result.xlsx");
    ASSERT_TRUE(window.exportTo(file));
    const QJsonObject cells = readWorkbook(file)["cells"].toObject();
    EXPECT_EQ(cells["A3"].toObject()["value"].toString(), points.captured(1));
    EXPECT_EQ(cells["P3"].toObject()["value"].toString(), "Intracorporeal Suture");
}

INSTANTIATE_TEST_SUITE_P(
    Runs, RealClientSlowRunTest,
    ::testing::Values(SlowRun{"one percent takes longer than the check", 60, 0},
                      SlowRun{"the service holds the end of the run", 400, 1500}));

TEST_F(RealClientTest, AVideoTheClientCannotOpenShowsTheClientsReason) {
    prepare();
    const QString video = root.filePath("junk.avi");
    {
        QFile junk(video);
        ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
        junk.write("not a video\n");
    }
    RecogTimings timings;
    timings.startStepMs = 50;
    timings.startSteps = 1200;
    Recog window(client, work, timings);
    window.startAnalysis(video);
    ASSERT_TRUE(followToTheEnd(window, 60000));
    EXPECT_TRUE(
        window.text().endsWith("Failed to start the analysis procedure. \n"
                               "hidden analysis\nCann't create capture from CAM\nSTOP"))
        << window.text().toStdString();
}

}  // namespace
