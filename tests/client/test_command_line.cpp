/*
 * Checks how the program's argument list becomes a start mode, a task code, log lines and
 * filled-in TaskSettings. takeCommandLine does this in one call: it returns the launch values and
 * writes the options into the settings object passed to it. The number of values picks the mode,
 * while their order fixes their meaning: task name, task id, client id, client name, video source,
 * grey-line flag. Writing log lines to disk is a separate step, tested on its own with a temporary
 * folder.
 */
#include "client/core/command_line.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace {

// The program path takes the first place, as in a real argument list, and is not counted in
// valueCount. The list is passed by value, so the caller's copy is unchanged.
QStringList withProgram(QStringList values) {
    values.prepend(QStringLiteral("/opt/orvel/OrvelZethClient"));
    return values;
}

TEST(CommandLine, ModeFollowsTheNumberOfValues) {
    // Indexed by the number of values: 0 and 1 open the chooser, 2 to 4 the window, 5 to 7 the
    // hidden analysis.
    const StartMode modes[] = {StartMode::OfflineChooser, StartMode::OfflineChooser,
                               StartMode::Window,         StartMode::Window,
                               StartMode::Window,         StartMode::HiddenAnalysis,
                               StartMode::HiddenAnalysis, StartMode::HiddenAnalysis};
    for (int n = 0; n < 8; ++n) {
        QStringList values;
        for (int i = 0; i < n; ++i)
            values << QString::number(i + 1);
        // Fresh settings each round, so VIDEO_MODE set at five values cannot leak into another
        // count.
        TaskSettings settings;
        const LaunchValues launch = takeCommandLine(withProgram(values), settings, "peg_transfer");
        EXPECT_EQ(launch.valueCount, n);
        EXPECT_EQ(launch.mode, modes[n]) << n;
        EXPECT_EQ(settings.VIDEO_MODE, n >= 5) << n;
    }
}

TEST(CommandLine, NoValuesKeepTheOptions) {
    TaskSettings settings;
    // Filled beforehand to show that a launch without values leaves the options alone. The task
    // name then comes from the third argument.
    settings.CLIENT_ID = "17";
    settings.CLIENT_NAME = "Ann";
    settings.CAMERA = "YES";
    settings.TYPE_TASK = 1;
    const LaunchValues launch = takeCommandLine(withProgram({}), settings, "peg_transfer");
    EXPECT_EQ(launch.TaskName, "peg_transfer");
    EXPECT_FALSE(settings.EMPTY_TASK);
    EXPECT_EQ(settings.CLIENT_ID, "17");
    EXPECT_EQ(settings.CLIENT_NAME, "Ann");
    EXPECT_EQ(settings.CAMERA, "YES");
    EXPECT_EQ(settings.TYPE_TASK, 1);
    EXPECT_TRUE(launch.logLines.isEmpty());
}

// The task name "Empty Task" turns practice on, while the count of values still decides between
// chooser and window.
TEST(CommandLine, PracticeRunsWithOneValueOrFour) {
    TaskSettings one;
    const LaunchValues chooser = takeCommandLine(withProgram({"Empty Task"}), one, "peg_transfer");
    EXPECT_EQ(chooser.mode, StartMode::OfflineChooser);
    EXPECT_TRUE(one.EMPTY_TASK);

    TaskSettings four;
    const LaunchValues window =
        takeCommandLine(withProgram({"Empty Task", "0", "0", "localuser"}), four, "");
    EXPECT_EQ(window.mode, StartMode::Window);
    EXPECT_TRUE(four.EMPTY_TASK);
    EXPECT_EQ(window.taskCode, 0);
    EXPECT_EQ(four.TYPE_TASK, 0);
    EXPECT_EQ(four.CLIENT_ID, "0");
    EXPECT_EQ(four.CLIENT_NAME, "localuser");
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(window.logLines, (QList<QByteArray>{"TaskName: Empty Task", "TaskId: 0",
                                                  "ClientId: 0", "ClientName: localuser"}));
}

TEST(CommandLine, LongTaskCodeRunsAsTheGenericTaskAndKeepsItsDigits) {
    TaskSettings settings;
    const LaunchValues launch =
        takeCommandLine(withProgram({"Timed", "1000004", "12"}), settings, "");
    EXPECT_EQ(launch.TaskId, "1000004");
    EXPECT_EQ(launch.taskCode, 1000004);
    // The settings keep the full code. Only taskTypeForCode folds it to 500, so the exact task is
    // still known.
    EXPECT_EQ(settings.TYPE_TASK, 1000004);
    EXPECT_EQ(taskTypeForCode(launch.taskCode), 500);
    EXPECT_EQ(launch.logLines.value(1), "TaskId: 1000004");

    // The boundary lies just above 1000000: that code maps to itself, 1000001 already gives 500.
    const struct {
        int code;
        int type;
    } types[] = {{1, 1}, {6, 6}, {0, 0}, {1000000, 1000000}, {1000001, 500}, {1000008, 500}};
    for (const auto& t : types)
        EXPECT_EQ(taskTypeForCode(t.code), t.type) << t.code;
}

TEST(CommandLine, VideoAnalysisValues) {
    // The "file:" prefix decides cameraIsFile and stays in CAMERA. The flag is read as a number
    // and logged as 0 or 1, so "7x" turns the bands on and is logged as 1.
    const struct {
        const char* videoWay;
        const char* grayLine;  // null: five values only
        bool bands;
        bool file;
        const char* lastLog;
    } cases[] = {
        {"file:/data/FLS-1 run.avi", "0", false, true, "GRAY_LINE: 0"},
        {"file:/data/FLS-1 run.avi", "1", true, true, "GRAY_LINE: 1"},
        {"file:/data/FLS-1 run.avi", "7x", true, true, "GRAY_LINE: 1"},
        {"file:/data/FLS-1 run.avi", nullptr, false, true, "VideoWay: file:/data/FLS-1 run.avi"},
        {"/data/run.avi", "0", false, false, "GRAY_LINE: 0"}};
    for (const auto& c : cases) {
        QStringList values{"TrayTask", "2", "10", "offline-video-analysis", c.videoWay};
        // Without a sixth value the bands stay off and no GRAY_LINE line is logged, which leaves
        // VideoWay as the last one.
        if (c.grayLine)
            values << c.grayLine;
        TaskSettings settings;
        const LaunchValues launch = takeCommandLine(withProgram(values), settings, "");
        EXPECT_EQ(launch.mode, StartMode::HiddenAnalysis);
        EXPECT_TRUE(settings.VIDEO_MODE);
        EXPECT_EQ(settings.CAMERA, c.videoWay);
        EXPECT_EQ(settings.cameraIsFile(), c.file) << c.videoWay;
        EXPECT_EQ(settings.GRAY_LINE, c.bands) << (c.grayLine ? c.grayLine : "none");
        EXPECT_EQ(launch.logLines.last(), c.lastLog);
        EXPECT_EQ(launch.logLines.value(4), QByteArray("VideoWay: ") + c.videoWay);
    }
}

// Each field has its own limit: 60 characters for the task name, 5 for the client id, 59 for the
// client name and 199 for the camera.
TEST(CommandLine, LongValuesAreCutToTheirFields) {
    TaskSettings settings;
    const LaunchValues launch =
        takeCommandLine(withProgram({QString(70, 'T'), "12345678x", "123456789", QString(80, 'N'),
                                     "file:" + QString(300, 'v')}),
                        settings, "");
    EXPECT_EQ(launch.TaskName, QByteArray(60, 'T'));
    EXPECT_EQ(launch.TaskId, "12345678");  // digits kept, the rest cut
    EXPECT_EQ(launch.ClientId, "12345");
    EXPECT_EQ(settings.CLIENT_ID, "12345");
    EXPECT_EQ(settings.CLIENT_NAME, QByteArray(59, 'N'));
    EXPECT_EQ(settings.CAMERA.size(), 199);

    TaskSettings other;
    // With no leading digits the task id is cut to six characters, and the task type becomes 0
    // because no number can be read.
    EXPECT_EQ(takeCommandLine(withProgram({"t", "ab12345678"}), other, "").TaskId, "ab1234");
    EXPECT_EQ(other.TYPE_TASK, 0);
}

TEST(CommandLine, LaunchLogIsAppendedLineByLine) {
    QTemporaryDir dir;
    ASSERT_TRUE(appendLaunchLog(dir.path(), {"TaskName: Peg", "TaskId: 1"}));
    // A second call must add to the file, not replace it, so the lines of both calls are read back
    // in order.
    ASSERT_TRUE(appendLaunchLog(dir.path(), {"TaskName: Again"}));
    QFile file(dir.filePath("log_arg.txt"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "TaskName: Peg\nTaskId: 1\nTaskName: Again\n");
    // A folder that does not exist is reported as false.
    EXPECT_FALSE(appendLaunchLog(dir.filePath("missing/folder"), {"x"}));
}

}  // namespace
