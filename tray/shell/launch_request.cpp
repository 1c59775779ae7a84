#include "tray/shell/launch_request.h"

LaunchRequest LaunchRequest::parse(const QString& message) {
    LaunchRequest request;
    QString* fields[] = {&request.taskName, &request.taskId, &request.clientId,
                         &request.clientName};
    int field = 0;
    const int n = message.size();
    for (int i = 0; i < n; ++i) {
        if (i + 2 < n && message[i] == '*' && message[i + 1] == '+' && message[i + 2] == '*') {
            ++field;
            i += 2;
            continue;
        }
        if (field < 4)
            *fields[field] += message[i];
    }
    return request;
}

bool LaunchRequest::hasOptionLikeValue() const {
    for (const QString* value : {&taskName, &taskId, &clientId, &clientName})
        if (value->startsWith(QLatin1Char('-')))
            return true;
    return false;
}
