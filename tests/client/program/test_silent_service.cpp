// The hidden analysis of a rendered video by the real client when the
// service's start-up calls go unanswered: tray.mes carries the report as
// ever, and the run's log says that the service was silent.
#include "scenes/generic_task_scene.h"
#include "tests/client/program/client_process.h"
#include "tests/support/test_http_service.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(SilentService, HiddenAnalysisReportsThroughTrayMesAndLogsTheSilence) {
    TestHttpService service;
    ASSERT_TRUE(service.listening());
    ClientProcesses clients;
    ASSERT_TRUE(clients.valid());
    ClientWorkdir workdir(service.baseAddress());
    ASSERT_TRUE(workdir.valid());

    // Short of the default run, as the tray's analyses of it.
    scenes::GenericTaskScript script;
    script.firstToolFrame = 10;
    script.toolFrames = 40;
    script.totalFrames = 10 + 40 + 320;
    const QString video = workdir.filePath("generic_task.avi");
    ASSERT_TRUE(
        scenes::GenericTaskScene(script).writeVideo(QFile::encodeName(video).toStdString()));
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
