#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QTcpServer>

class QTcpSocket;

// What the service does with a request for one path.
struct TestHttpAnswer {
    QByteArray body;
    int status = 200;
    // Milliseconds before the answer goes out; -1 never answers (the
    // connection stays open until the client gives up).
    int delayMs = 0;
    // Close the connection without any answer.
    bool closeWithoutAnswer = false;
};

// A small HTTP/1.1 service for tests, bound to 127.0.0.1 on a free port.
// Every request is answered from a table by its path (the request target as
// sent, query included), unknown paths with 404. The requests are recorded in
// the order they arrived. Runs on the thread that made it: a client blocking
// in a local event loop on that thread is served from that loop.
class TestHttpService : public QObject {
    Q_OBJECT

public:
    TestHttpService();
    ~TestHttpService() override;

    bool listening() const { return server_.isListening(); }
    quint16 port() const { return server_.serverPort(); }
    // "http://127.0.0.1:<port>".
    QByteArray baseAddress() const;

    void setAnswer(const QByteArray& path, const TestHttpAnswer& answer) { table_[path] = answer; }
    void answer(const QByteArray& path, const QByteArray& body) {
        table_[path] = TestHttpAnswer{body};
    }
    // Answer "no": the service refuses.
    void refuse(const QByteArray& path) { answer(path, "no"); }
    void neverAnswer(const QByteArray& path) { table_[path] = TestHttpAnswer{{}, 200, -1, false}; }
    void closeOn(const QByteArray& path) { table_[path] = TestHttpAnswer{{}, 200, 0, true}; }

    // Request targets in the order they arrived.
    const QList<QByteArray>& requests() const { return requests_; }
    // The bodies of those requests, in the same order (empty for a GET).
    const QList<QByteArray>& bodies() const { return bodies_; }
    void clearRequests() {
        requests_.clear();
        bodies_.clear();
    }

private:
    void onNewConnection();
    void onReadyRead(QTcpSocket* socket);
    void reply(QTcpSocket* socket, const TestHttpAnswer& answer);

    QTcpServer server_;
    QHash<QByteArray, TestHttpAnswer> table_;
    QHash<QTcpSocket*, QByteArray> pending_;
    QList<QByteArray> requests_;
    QList<QByteArray> bodies_;
};
