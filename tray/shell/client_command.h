#pragma once

#include "tray/shell/launch_request.h"

#include <QString>
#include <QStringList>

// The file name of the training client, searched for in the tray's folders.
inline const char* const kClientProgramName = "OrvelZethClient";

// Longest command line the client starter hands over, in characters.
constexpr int kMaxClientCommandLine = 299;

// A start of the client: its values, each one argument, and the command line
// as the log window shows it.
struct ClientCommand {
    QStringList arguments;
    QString text;

    bool fits() const { return text.size() <= kMaxClientCommandLine; }
};

// One value as one argument of a command line split by the usual rules:
// in double quotes, an embedded quote as backslash-quote, and backslashes
// directly before a quote or the closing quote doubled.
QString quoteCommandLineValue(const QString& value);

// "Empty Task" 0 0 localuser: a practice run.
ClientCommand practiceRunCommand();
// TaskName, TaskId, ClientId and ClientName of a launch request.
ClientCommand launchCommand(const LaunchRequest& request);
// The client's analysis of one video without a window: TrayTask, the task
// number, 10, offline-video-analysis, "file:" and the path, the video type.
ClientCommand videoAnalysisCommand(int task, const QString& videoPath, int videoType);
