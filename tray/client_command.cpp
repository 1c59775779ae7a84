#include "tray/client_command.h"

QString quoteCommandLineValue(const QString& value) {
    QString quoted = QStringLiteral("\"");
    int backslashes = 0;
    for (const QChar c : value) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // Backslashes are held back until the next character shows what they mean. One backslash
        // before a quote becomes 2 * 1 + 1 = 3 and then the quote; before a letter it stays
        // single.
        if (c == '"')
            quoted += QString(2 * backslashes + 1, '\\') + '"';
        else
            quoted += QString(backslashes, '\\') + c;
        backslashes = 0;
    }
    // A value ending in one backslash gets two here; otherwise the closing quote would read as
    // part of the value.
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
