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
inline const char* const kRefusedAnswer = "refused";

// WebSocket server of the launch bridge: echoes every message to its sender,
// keeps the fields of the last launch request and queues log lines (with the
// marker "run" for each request) for the log window.
class EchoServer : public QObject {
    Q_OBJECT
public:
    EchoServer(const EchoServerSettings& settings, bool debug, QObject* parent = nullptr);
    ~EchoServer() override;

    // Removes and returns the oldest queued line; "0" when there is none.
    QString takeMessage();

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
    bool queueLines(const QStringList& lines);
    bool originAllowed(const QString& origin) const;
    void logRefusedOrigin(const QString& origin);

    EchoServerSettings settings_;
    QWebSocketServer* server_ = nullptr;
    QList<QWebSocket*> clients_;
    QQueue<QString> messages_;
    bool debug_ = false;
    LaunchRequest fields_;
    QElapsedTimer refusalLogged_;
    qint64 refusedOrigins_ = 0;
};

// scheme://host[:port] in lower case, the default port left out; empty for a
// text that names no web origin (such as "null").
QString normalisedOrigin(const QString& origin);
