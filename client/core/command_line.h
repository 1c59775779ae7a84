#pragma once

#include "client/core/task_settings.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// How the client runs, by the number of values on its command line.
enum class StartMode {
    OfflineChooser,  // 0 or 1 value: the offline chooser, no service
    Window,          // 2 to 4 values: training run with its window and the service
    HiddenAnalysis,  // 5 or more: analysis of a video file without a window
};

StartMode startModeFor(int valueCount);

// A task code above 1000000 runs as the generic timed task; addresses on the
// service keep the code itself.
int taskTypeForCode(int taskCode);

// The launch values as the main window keeps them.
struct LaunchValues {
    static constexpr int kTaskNameRoom = 61;
    static constexpr int kTaskIdRoom = 7;
    // ClientId, ClientName and VideoWay go into the settings' fields.

    int valueCount = 0;
    StartMode mode = StartMode::OfflineChooser;
    QByteArray TaskName;
    QByteArray TaskId;
    QByteArray ClientId;
    QByteArray ClientName;
    // The task code: the decimal value of TaskId (0 without digits).
    int taskCode = 0;
    // The lines for log_arg.txt, one per value taken.
    QList<QByteArray> logLines;
};

// Takes the values of `arguments` (the program path first, as
// QCoreApplication::arguments() gives them) into the launch values and
// `settings`. `optionsTaskName` is the TYPE_TASK text, the task name when no
// value names one. Values are taken in the local 8-bit code page and cut to
// the room of their field, except that a task code keeps all its digits.
LaunchValues takeCommandLine(const QStringList& arguments, TaskSettings& settings,
                             const QByteArray& optionsTaskName);

// Appends `lines` to log_arg.txt in `logFolder`, each with a line break.
bool appendLaunchLog(const QString& logFolder, const QList<QByteArray>& lines);
