#pragma once

#include "client/core/http_request.h"

#include <QByteArray>
#include <QNetworkProxy>
#include <QObject>

namespace Network {

// One blocking HTTP GET with a maximum wait. The calling thread waits in a
// local event loop of its own, so this works on the GUI thread before its
// event loop runs and on worker threads that have none.
class RequestSender : public QObject {
    Q_OBJECT

public:
    // The client waits 35 s for the service; tests pass a short wait.
    static constexpr qint64 kDefaultMaxWaitTime = 35000;

    explicit RequestSender(qint64 maxWaitTime = kDefaultMaxWaitTime, QObject* parent = nullptr);

    // The answer's bytes; empty when the request failed (network or HTTP
    // error) or the wait ran out.
    QByteArray get(const HttpRequest& request);

    qint64 maxWaitTime() const { return maxWaitTime_; }
    // Whether the last get had an HTTP answer at all, of any status: false
    // when nothing could connect, the connection closed unanswered or the
    // wait ran out.
    bool answered() const { return answered_; }

private:
    qint64 maxWaitTime_;
    bool answered_ = false;
    QNetworkProxy proxy_;
};

}  // namespace Network
