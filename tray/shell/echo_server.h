#pragma once

#include "tray/shell/launch_request.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QQueue>
#include <QStringList>

class QWebSocket;
class QWebSocketCorsAuthenticator;
class QWebSocketServer;

struct EchoServerSettings {
    // Loopback by default, so that only programs on this computer connect.
    QHostAddress address = QHostAddress(QHostAddress::LocalHost);
    quint16 port = 1234;
    // Browser origins (scheme://host[:port]) that may connect. A connection
    // without an Origin header comes from a local program and is accepted;
    // any other web page open in the browser is refused.
    QStringList allowedOrigins;
    // A launch request is a few hundred characters at most.
    quint64 maxMessageSize = 4096;
    // Log lines waiting for the log window, which takes one per second.
    int maxQueuedLines = 64;
    // Refused web pages are not logged more often than this, in ms.
    qint64 refusalLogInterval = 10000;
};

// The answer to a launch request that starts nothing: a value that looks like
// an option, or a queue too full to take it. Every other text is echoed.
// A refused request leaves nothing in the queue.
inline const char* const kRefusedAnswer = "refused";

// WebSocket server of the launch bridge: echoes every message to its sender
// and queues log lines for the log window, with the marker "run" for each
// request taken; each marker carries the fields of its own request.
class EchoServer : public QObject {
    Q_OBJECT
public:
    EchoServer(const EchoServerSettings& settings, bool debug, QObject* parent = nullptr);
    ~EchoServer() override;

    // Removes and returns the oldest queued line; "0" when there is none.
    // For a "run" line, `request` (when given) receives that request's
    // fields; other lines leave it as it is.
    QString takeMessage(LaunchRequest* request = nullptr);

    // The fields of the last request accepted.
    QString taskName() const { return fields_.taskName; }
    QString taskId() const { return fields_.taskId; }
    QString clientId() const { return fields_.clientId; }
    QString clientName() const { return fields_.clientName; }

    bool isListening() const;
    quint16 port() const;

signals:
    void closed();

private slots:
    void onNewConnection();
    void processTextMessage(QString message);
    void processBinaryMessage(QByteArray message);
    void socketDisconnected();
    void checkOrigin(QWebSocketCorsAuthenticator* authenticator);

private:
    struct QueuedLine {
        QString text;
        LaunchRequest request;  // of a "run" line
    };
    // Refusals counted, and written to the debug output now and then.
    struct RefusalLog {
        QElapsedTimer logged;
        qint64 count = 0;
        // Counts one; true when it is time to write a line again.
        bool note(qint64 interval);
    };

    bool queueLines(const QList<QueuedLine>& lines);
    bool originAllowed(const QString& origin) const;
    void logRefusal(RefusalLog& log, const QString& what);

    EchoServerSettings settings_;
    QWebSocketServer* server_ = nullptr;
    QList<QWebSocket*> clients_;
    QQueue<QueuedLine> messages_;
    bool debug_ = false;
    LaunchRequest fields_;
    RefusalLog refusedOrigins_;
    RefusalLog refusedRequests_;
};

// scheme://host[:port] in lower case, the default port left out; empty for a
// text that names no web origin (such as "null").
QString normalisedOrigin(const QString& origin);
