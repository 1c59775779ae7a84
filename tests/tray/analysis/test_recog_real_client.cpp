// The single-video window with the real client: a rendered cutting video,
// the client's hidden analysis against a stand-in service on 127.0.0.1, its
// progress followed through tray.mes and the client ended at the end.
#include "client/core/tray_message.h"
#include "platform/process_end.h"
#include "scenes/circle_scene.h"
#include "stand_in_service.h"
#include "tray/analysis/progress_file.h"
#include "tray/analysis/recog.h"

#include "tests/tray/qt_print.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QSemaphore>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>
#include <opencv2/videoio.hpp>

namespace {

// The service runs on a thread of its own: the window blocks its thread
// while it waits for the client, and the client asks the service first.
class ServiceThread : public QThread {
public:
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
        address_ = service.listening() ? service.baseAddress() : QByteArray();
        ready_.release();
        exec();
    }

private:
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

TEST(RecogWithTheRealClient, ARenderedVideoIsAnalysedAndTheClientEnded) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString work = root.filePath("work");
    ServiceThread service;
    const QByteArray address = service.start();
    ASSERT_FALSE(address.isEmpty());

    // The working folder as the build lays it out, with the service's address.
    ASSERT_TRUE(copyFolder(ORVEL_RUN_FOLDER "/texts", work + "/texts"));
    ASSERT_TRUE(QFile::copy(ORVEL_RUN_FOLDER "/version.txt", work + "/version.txt"));
    {
        QFile options(ORVEL_RUN_FOLDER "/options.cfg");
        ASSERT_TRUE(options.open(QIODevice::ReadOnly));
        QByteArray settings;
        for (const QByteArray& line : options.readAll().split('\n'))
            if (!line.startsWith("SERVICE_URL=") && !line.isEmpty())
                settings += line + '\n';
        QFile written(work + "/options.cfg");
        ASSERT_TRUE(written.open(QIODevice::WriteOnly));
        written.write(settings + "SERVICE_URL=" + address + '\n');
    }
    // The result screen's icons, which the client loads at start.
    ASSERT_TRUE(QDir().mkpath(work + "/images"));
    for (const char* icon : {"print", "stat", "save"}) {
        QImage image(40, 40, QImage::Format_RGB888);
        image.fill(Qt::gray);
        ASSERT_TRUE(image.save(work + "/images/" + icon + ".png"));
    }
    // A copy of its own, so that ending every client ends only this one.
    ASSERT_TRUE(QDir().mkpath(root.filePath("bin")));
    const QString client = root.filePath("bin/OrvelZethClient");
    ASSERT_TRUE(QFile::copy(REAL_CLIENT_PATH, client));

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

    const ScopedEnv unattended("ORVEL_UNATTENDED", "1");
    const ScopedEnv userFolder("ORVEL_USER_DIR", root.filePath("user").toLocal8Bit());
    const ScopedEnv runtime("XDG_RUNTIME_DIR", root.path().toLocal8Bit());
    RecogTimings timings;
    timings.startStepMs = 50;
    timings.startSteps = 1200;  // a guard only: the start wait ends with the first report
    Recog window(client, work, timings);
    window.taskBox()->setValue(2);
    window.startAnalysis(video);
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
    const QString trayFile = QDir(work).filePath(kTrayMessageFileName);
    QDeadlineTimer deadline(120000);
    while (readProgressFile(trayFile).word != "END" && !deadline.hasExpired())
        QThread::msleep(20);
    ASSERT_EQ(readProgressFile(trayFile).word, "END");
    window.recognitionProcess();
    EXPECT_TRUE(window.text().contains("Task 2 began to be analyzed. \n"));
    EXPECT_TRUE(window.text().endsWith("Recognition is finished. No results, sorry.\nSTOP"))
        << window.text().toStdString();
    EXPECT_FALSE(platform::processRuns(pid, client));
}

}  // namespace
