#include "tray/shell/client_command.h"

QString quoteCommandLineValue(const QString& value) {
    QString quoted = QStringLiteral("\"");
    int backslashes = 0;
    for (const QChar c : value) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        if (c == '"')
            quoted += QString(2 * backslashes + 1, '\\') + '"';
        else
            quoted += QString(backslashes, '\\') + c;
        backslashes = 0;
    }
    quoted += QString(2 * backslashes, '\\') + '"';
    return quoted;
}

ClientCommand practiceRunCommand() {
    ClientCommand command;
    command.arguments = QStringList{QStringLiteral("Empty Task"), QStringLiteral("0"),
                                    QStringLiteral("0"), QStringLiteral("localuser")};
    command.text =
        QString::fromLatin1(kClientProgramName) + QStringLiteral(" \"Empty Task\" 0 0 localuser");
    return command;
}

ClientCommand launchCommand(const LaunchRequest& request) {
    ClientCommand command;
    command.arguments =
        QStringList{request.taskName, request.taskId, request.clientId, request.clientName};
    command.text = QString::fromLatin1(kClientProgramName);
    for (const QString& value : command.arguments)
        command.text += ' ' + quoteCommandLineValue(value);
    return command;
}

ClientCommand videoAnalysisCommand(int task, const QString& videoPath, int videoType) {
    ClientCommand command;
    command.arguments = QStringList{QStringLiteral("TrayTask"),
                                    QString::number(task),
                                    QStringLiteral("10"),
                                    QStringLiteral("offline-video-analysis"),
                                    QStringLiteral("file:") + videoPath,
                                    QString::number(videoType)};
    command.text = QString::fromLatin1(kClientProgramName) +
                   QStringLiteral(" TrayTask %1 10 offline-video-analysis ").arg(task) +
                   quoteCommandLineValue(command.arguments[4]) + ' ' + command.arguments[5];
    return command;
}
