/*
 * Turns the argument list into a start mode, launch values and settings fields. The number of
 * values picks the mode, and each value is recognised by its position alone, so the blocks build
 * on one another: with four values the first four run. Values given here overwrite what the
 * settings already hold, so the options have to be read beforehand. Log lines are only gathered on
 * the way; a separate call writes them to disk.
 */
#include "client/core/command_line.h"

#include "client/core/field_text.h"

#include <QDir>
#include <QFile>

namespace {

// Log lines are built in 255 characters.
constexpr int kLogLineRoom = 256;

// The room covers label and value together, so a long value loses its tail and the label stays
// whole.
QByteArray logLine(const char* label, const QByteArray& value) {
    return fitToRoom(QByteArray(label) + value, kLogLineRoom, "log_arg.txt line");
}

}  // namespace

StartMode startModeFor(int valueCount) {
    if (valueCount <= 1)
        return StartMode::OfflineChooser;
    return valueCount <= 4 ? StartMode::Window : StartMode::HiddenAnalysis;
}

// The limit itself is not above it: 1000000 stays 1000000, while 1000001 gives 500.
int taskTypeForCode(int taskCode) { return taskCode > 1000000 ? 500 : taskCode; }

LaunchValues takeCommandLine(const QStringList& arguments, TaskSettings& settings,
                             const QByteArray& optionsTaskName) {
    LaunchValues launch;
    QList<QByteArray> values;
    for (int i = 1; i < arguments.size(); ++i)
        values.append(arguments[i].toLocal8Bit());
    const int n = values.size();
    launch.valueCount = n;
    launch.mode = startModeFor(n);
    launch.TaskName = fitToRoom(optionsTaskName, LaunchValues::kTaskNameRoom, "TaskName");

    if (n >= 1) {
        launch.TaskName = fitToRoom(values[0], LaunchValues::kTaskNameRoom, "TaskName");
        launch.logLines.append(logLine("TaskName: ", launch.TaskName));
    }
    if (n >= 2) {
        // 1000004 is seven characters where the field holds six: a code keeps
        // all its digits, so the service hears the code it sent.
        const int room = qMax(LaunchValues::kTaskIdRoom, leadingDigitCount(values[1]) + 1);
        // For 1000004 the digit count is 7, so room is max(7, 8) = 8 and all seven digits stay;
        // 12abcdef counts 2 and is cut to 12abcd.
        launch.TaskId = fitToRoom(values[1], room, "TaskId");
        launch.taskCode = leadingInt(launch.TaskId);
        settings.TYPE_TASK = launch.taskCode;
        launch.logLines.append(logLine("TaskId: ", launch.TaskId));
    }
    if (n >= 3) {
        launch.ClientId = fitToRoom(values[2], TaskSettings::kClientIdRoom, "ClientId");
        settings.CLIENT_ID = launch.ClientId;
        launch.logLines.append(logLine("ClientId: ", launch.ClientId));
    }
    if (n >= 4) {
        launch.ClientName = fitToRoom(values[3], TaskSettings::kClientNameRoom, "ClientName");
        settings.CLIENT_NAME = launch.ClientName;
        launch.logLines.append(logLine("ClientName: ", launch.ClientName));
    }
    if (n >= 5) {
        settings.CAMERA = fitToRoom(values[4], TaskSettings::kCameraRoom, "VideoWay");
        settings.VIDEO_MODE = true;
        launch.logLines.append(logLine("VideoWay: ", settings.CAMERA));
    }
    if (n >= 6) {
        settings.GRAY_LINE = leadingInt(values[5]) != 0;
        launch.logLines.append(logLine("GRAY_LINE: ", settings.GRAY_LINE ? "1" : "0"));
    }
    // Set outside the blocks, so a task name from the options counts too when no value came.
    settings.EMPTY_TASK = launch.TaskName == "Empty Task";
    return launch;
}

bool appendLaunchLog(const QString& logFolder, const QList<QByteArray>& lines) {
    QFile file(QDir(logFolder).filePath(QStringLiteral("log_arg.txt")));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    bool ok = true;
    // The write stands before ok, so a failed line does not stop the later ones; the extra 1 is
    // the line break.
    for (const QByteArray& line : lines)
        ok = file.write(line + '\n') == line.size() + 1 && ok;
    return ok;
}
