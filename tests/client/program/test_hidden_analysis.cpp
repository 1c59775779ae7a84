// The hidden analysis of a rendered video by the real client, as the tray
// starts it: exit code, tray.mes, the order of the service's requests, logs.
#include "scenes/generic_task_scene.h"
#include "tests/client/program/client_process.h"
#include "tests/support/test_http_service.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

// A missing file reads as empty and then fails the comparison that uses it.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A test service, a working folder pointed at it and a rendered run in it.
class HiddenAnalysis : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(service.listening());
        ASSERT_TRUE(clients.valid());
        ASSERT_TRUE(workdir.valid());
        // Short of the default run: 1/3 s empty, 4/3 s of work, then the ten
        // seconds without instruments that end the generic task.
        scenes::GenericTaskScript script;
        script.firstToolFrame = 10;
        script.toolFrames = 40;
        script.totalFrames = 10 + 40 + 320;
        ASSERT_TRUE(
            scenes::GenericTaskScene(script).writeVideo(QFile::encodeName(video).toStdString()));
    }

    TestHttpService service;
    ClientProcesses clients;
    ClientWorkdir workdir{service.baseAddress()};
    const QString video = workdir.filePath("generic_task.avi");
};

TEST_F(HiddenAnalysis, RenderedVideoEndsWithItsReport) {
    service.answer("/setup/version", "1.0");
    service.answer("/add_orvel/runtask/start/10/1000004/", "RUNV1");
    service.answer("/add_orvel/target/10/1000004/",
                   R"([{"Timelimit":"300","Timetarget":"60","Number_of_points":"100"}])");
    service.answer("/add_orvel/stat/10/1000004/", "[]");
    service.answer("/add_orvel/endinfo/10/1000004/", R"({"lang":"eng"})");
    service.answer("/add_orvel/cam/10/", R"([{"current_cam_no":"1"}])");
    workdir.write("tray.mes", "START\n");

    QProcess& client = clients.start(
        workdir, {"TrayTask", "1000004", "10", "offline-video-analysis", "file:" + video, "0"});
    ASSERT_TRUE(ClientProcesses::finish(client, 300000)) << "the analysis did not end";
    const QByteArray output = client.readAllStandardError();
    EXPECT_EQ(client.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(client.exitCode(), 0) << output.toStdString();

    const QByteArray tray = readAll(workdir.filePath("tray.mes"));
    EXPECT_TRUE(tray.startsWith("END\n100\n")) << tray.toStdString();
    EXPECT_TRUE(tray.contains("Result:")) << tray.toStdString();

    const QList<QByteArray> requests = service.requests();
    ASSERT_GE(requests.size(), 8);
    EXPECT_EQ(requests.mid(0, 7),
              (QList<QByteArray>{"/add_orvel/repeat/10/1000004/", "/setup/version",
                                 "/add_orvel/runtask/start/10/1000004/",
                                 "/add_orvel/target/10/1000004/", "/add_orvel/stat/10/1000004/",
                                 "/add_orvel/endinfo/10/1000004/", "/add_orvel/cam/10/"}));
    EXPECT_TRUE(requests[7].startsWith("/add_orvel/runtask/put_statistic/10/RUNV1/"))
        << requests[7].toStdString();
    EXPECT_EQ(requests.last(), "/add_orvel/runtask/stop/10/RUNV1/");

    EXPECT_EQ(readAll(clients.logFile("log_arg.txt")),
              "TaskName: TrayTask\nTaskId: 1000004\nClientId: 10\nClientName: "
              "offline-video-analysis\nVideoWay: file:" +
                  video.toLocal8Bit() + "\nGRAY_LINE: 0\n");
    EXPECT_FALSE(readAll(clients.logFile("log_server.txt")).isEmpty());
    EXPECT_FALSE(readAll(clients.logFile("log_client3.txt")).isEmpty());
    // A video analysis records nothing.
    EXPECT_FALSE(QFile::exists(clients.logFile("video_orvel!zeth_client.avi")));
}

// The service's start-up calls unanswered: tray.mes carries the report as
// ever, and the run's log says that the service was silent.
TEST_F(HiddenAnalysis, SilentServiceLeavesTrayMesAsItIsAndIsLogged) {
    for (const char* path :
         {"/add_orvel/repeat/10/1000004/", "/setup/version", "/add_orvel/runtask/start/10/1000004/",
          "/add_orvel/target/10/1000004/", "/add_orvel/stat/10/1000004/",
          "/add_orvel/endinfo/10/1000004/", "/add_orvel/cam/10/"})
        service.closeOn(path);
    workdir.write("tray.mes", "START\n");

    QProcess& client = clients.start(
        workdir, {"TrayTask", "1000004", "10", "offline-video-analysis", "file:" + video, "0"});
    ASSERT_TRUE(ClientProcesses::finish(client, 300000)) << "the analysis did not end";
    const QByteArray output = client.readAllStandardError();
    EXPECT_EQ(client.exitCode(), 0) << output.toStdString();

    const QByteArray tray = readAll(workdir.filePath("tray.mes"));
    EXPECT_TRUE(tray.startsWith("END\n100\n")) << tray.toStdString();
    EXPECT_TRUE(tray.contains("Result:")) << tray.toStdString();
    EXPECT_FALSE(tray.contains("service")) << tray.toStdString();
    EXPECT_TRUE(readAll(clients.logFile("log_client.txt"))
                    .startsWith("No answer from the service (" + service.baseAddress() +
                                ") to 7 of 7 start-up calls: the run goes on without its "
                                "answers\n"))
        << readAll(clients.logFile("log_client.txt")).toStdString();
}

}  // namespace
