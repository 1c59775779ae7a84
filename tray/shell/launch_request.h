#pragma once

#include <QString>

// The text of a WebSocket launch request: TaskName, TaskId, ClientId and
// ClientName, separated by "*+*".
struct LaunchRequest {
    QString taskName;
    QString taskId;
    QString clientId;
    QString clientName;

    // Any text splits: text without a separator is all TaskName, missing
    // fields stay empty, text after a fourth separator is dropped.
    static LaunchRequest parse(const QString& message);

    // A value that starts with '-' would reach the client's command line as
    // an option of its own (Qt reads -platformpluginpath, -stylesheet and
    // the like before the client sees its values).
    bool hasOptionLikeValue() const;
};
