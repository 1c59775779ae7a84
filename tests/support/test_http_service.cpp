/*
 * Serves HTTP over local TCP sockets from a table of prepared answers. Each accepted socket gets a
 * buffer in pending_, where bytes collect until the header and the announced body are complete.
 * The request is then recorded, its target is looked up, and the answer is sent, delayed, withheld
 * or replaced by an abort. A socket stays in pending_ until it disconnects or the service is
 * destroyed. Everything after the constructor is driven by signals, so the owning thread must run
 * an event loop.
 */
#include "tests/support/test_http_service.h"

#include <QHostAddress>
#include <QTcpSocket>
#include <QTimer>

namespace {

QByteArray reason(int status) {
    switch (status) {
    case 200: return "OK";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Status";
    }
}

}  // namespace

TestHttpService::TestHttpService() {
    connect(&server_, &QTcpServer::newConnection, this, &TestHttpService::onNewConnection);
    server_.listen(QHostAddress::LocalHost, 0);
}

// The sockets have no parent, so they are deleted here. Deleting a connected socket can emit
// disconnected, whose handler would change pending_ and schedule a second deletion; cutting the
// connections to this object first prevents that.
TestHttpService::~TestHttpService() {
    server_.close();
    const QList<QTcpSocket*> sockets = pending_.keys();
    pending_.clear();
    for (QTcpSocket* socket : sockets) {
        socket->disconnect(this);
        delete socket;
    }
}

QByteArray TestHttpService::baseAddress() const {
    return "http://127.0.0.1:" + QByteArray::number(port());
}

void TestHttpService::onNewConnection() {
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
        socket->setParent(nullptr);
        pending_.insert(socket, QByteArray());
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            pending_.remove(socket);
            socket->deleteLater();
        });
    }
}

void TestHttpService::onReadyRead(QTcpSocket* socket) {
    // This reference points into pending_, and reply() can remove the entry through abort(), so
    // the buffer must not be touched after that call.
    QByteArray& buffer = pending_[socket];
    buffer += socket->readAll();
    const int headerEnd = buffer.indexOf("\r\n\r\n");
    if (headerEnd < 0)
        return;
    // A request with a body (a POST) is answered once the whole body is in.
    int bodyLength = 0;
    for (const QByteArray& line : buffer.left(headerEnd).split('\n'))
        if (line.toLower().startsWith("content-length:"))
            bodyLength = line.mid(15).trimmed().toInt();
    if (buffer.size() < headerEnd + 4 + bodyLength)
        return;
    // "GET /path HTTP/1.1"
    const QList<QByteArray> requestLine = buffer.left(buffer.indexOf("\r\n")).split(' ');
    bodies_.append(buffer.mid(headerEnd + 4, bodyLength));
    buffer.clear();
    const QByteArray target = requestLine.size() >= 2 ? requestLine[1] : QByteArray();
    requests_.append(target);
    const auto found = table_.constFind(target);
    reply(socket, found != table_.constEnd() ? *found : TestHttpAnswer{"not found", 404});
}

void TestHttpService::reply(QTcpSocket* socket, const TestHttpAnswer& answer) {
    if (answer.closeWithoutAnswer) {
        socket->abort();
        return;
    }
    if (answer.delayMs < 0)
        return;
    // The answer is captured by value because a delayed send runs after reply() has returned. The
    // timer takes the socket as its context, so deleting the socket first cancels the send.
    auto send = [socket, answer] {
        QByteArray response =
            "HTTP/1.1 " + QByteArray::number(answer.status) + ' ' + reason(answer.status) +
            "\r\nContent-Type: text/plain\r\nContent-Length: " +
            QByteArray::number(answer.body.size()) + "\r\nConnection: close\r\n\r\n" + answer.body;
        socket->write(response);
        socket->disconnectFromHost();
    };
    if (answer.delayMs == 0)
        send();
    else
        QTimer::singleShot(answer.delayMs, socket, send);
}
