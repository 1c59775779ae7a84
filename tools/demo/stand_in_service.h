#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QTcpServer>

class QTcpSocket;

// The service's web server as far as a hidden analysis needs it, on
// 127.0.0.1: it opens every run, gives fixed targets, an empty history and
// camera 1, and takes every report. Each request is announced on stdout.
class StandInService : public QObject {
    Q_OBJECT

public:
    StandInService();

    bool listening() const { return server_.isListening(); }
    // "http://127.0.0.1:<port>".
    QByteArray baseAddress() const;

    // The answer to one request path.
    static QByteArray answer(const QByteArray& path);

    // Answers the requests that end a run (its statistics and its stop) only
    // after `ms`, as a slow service does.
    void holdEndOfRun(int ms) { endOfRunHoldMs_ = ms; }

private:
    void onNewConnection();
    void onReadyRead(QTcpSocket* socket);

    QTcpServer server_;
    int endOfRunHoldMs_ = 0;
};
