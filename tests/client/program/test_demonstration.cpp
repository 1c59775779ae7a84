// The README's start command where there is no display: the demonstration
// renders a run, lets the client analyse it and prints what a new user sees.
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <opencv2/videoio.hpp>

namespace {

TEST(Demonstration, WithoutADisplayItPrintsTheProgressAndTheReport) {
    QTemporaryDir output, runtime;
    ASSERT_TRUE(output.isValid() && runtime.isValid());
    QProcess demo;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(name);
    // A lock folder of its own: clients of other tests may run meanwhile.
    env.insert("XDG_RUNTIME_DIR", runtime.path());
    demo.setProcessEnvironment(env);
    demo.setProcessChannelMode(QProcess::MergedChannels);
    demo.start(DEMO_PROGRAM_PATH, {QDir(output.path()).filePath("demo")});
    ASSERT_TRUE(demo.waitForStarted(10000));
    ASSERT_TRUE(demo.waitForFinished(300000)) << "the demonstration did not end";
    const QString printed = QString::fromLocal8Bit(demo.readAll());
    EXPECT_EQ(demo.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(demo.exitCode(), 0) << printed.toStdString();
    for (const char* line :
         {"Progress: 50%", "Progress: 90%", "Analysis finished. Report:", "Result:",
          "Left instr Path:", "Right instr Path:", "service: /add_orvel/runtask/put_statistic/"})
        EXPECT_TRUE(printed.contains(QLatin1String(line))) << line << "\n" << printed.toStdString();
    EXPECT_FALSE(printed.contains("Progress: 100%")) << printed.toStdString();
}

// The start command on a desktop: only the rendered run, for the client to
// take as its camera.
TEST(Demonstration, RenderOnlyWritesTheVideoAndStartsNoClient) {
    QTemporaryDir output;
    ASSERT_TRUE(output.isValid());
    QProcess demo;
    demo.setProcessChannelMode(QProcess::MergedChannels);
    const QString folder = QDir(output.path()).filePath("demo");
    demo.start(DEMO_PROGRAM_PATH, {folder, "--render-only"});
    ASSERT_TRUE(demo.waitForStarted(10000));
    ASSERT_TRUE(demo.waitForFinished(120000)) << "the rendering did not end";
    const QString printed = QString::fromLocal8Bit(demo.readAll());
    EXPECT_EQ(demo.exitCode(), 0) << printed.toStdString();
    EXPECT_FALSE(printed.contains("Starting the client")) << printed.toStdString();
    EXPECT_FALSE(QDir(folder).exists("work"));
    cv::VideoCapture video(QDir(folder).filePath("generic_task.avi").toStdString());
    ASSERT_TRUE(video.isOpened());
    EXPECT_EQ(video.get(cv::CAP_PROP_FRAME_WIDTH), 854);
    EXPECT_EQ(video.get(cv::CAP_PROP_FRAME_COUNT), 520);
}

}  // namespace
