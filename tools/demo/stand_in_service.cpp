/*
 * Answers HTTP requests with canned bodies from a local socket server driven by the Qt event loop,
 * so nothing is answered while that loop is idle. Bytes gather on their own socket until the
 * headers are complete; then the path picks the body, and the reply closes the connection.
 */
#include "stand_in_service.h"

#include <QHostAddress>
#include <QTcpSocket>
#include <QTimer>

#include <cstdio>

StandInService::StandInService() {
    connect(&server_, &QTcpServer::newConnection, this, &StandInService::onNewConnection);
    // Port 0 lets the system pick a free port, so baseAddress() has a usable port only once
    // listening succeeded.
    server_.listen(QHostAddress::LocalHost, 0);
}

QByteArray StandInService::baseAddress() const {
    return "http://127.0.0.1:" + QByteArray::number(server_.serverPort());
}

QByteArray StandInService::answer(const QByteArray& path) {
    // An exact match, unlike the prefixes below: with a query string added, this path would get
    // "OK".
    if (path == "/setup/version")
        return "0";  // never newer than the client
    if (path.startsWith("/add_orvel/runtask/start/"))
        return "DEMO1";
    if (path.startsWith("/add_orvel/target/"))
        return R"([{"Timelimit":"300","Timetarget":"60","Number_of_points":"100","ambidex":"50"}])";
    if (path.startsWith("/add_orvel/stat/"))
        return "[]";
    if (path.startsWith("/add_orvel/endinfo/"))
        return R"({"lang":"eng"})";
    if (path.startsWith("/add_orvel/cam/"))
        return R"([{"current_cam_no":"1"}])";
    return "OK";
}

void StandInService::onNewConnection() {
    // One signal may stand for several waiting connections, so the queue is emptied.
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}

void StandInService::onReadyRead(QTcpSocket* socket) {
    // Requests are small GETs: the request line is all that matters.
    QByteArray buffer = socket->property("buffer").toByteArray() + socket->readAll();
    // Kept between calls because a request may arrive in pieces.
    socket->setProperty("buffer", buffer);
    if (!buffer.contains("\r\n\r\n"))
        return;
    const QList<QByteArray> requestLine = buffer.left(buffer.indexOf("\r\n")).split(' ');
    const QByteArray path = requestLine.size() >= 2 ? requestLine[1] : QByteArray("/");
    std::printf("  service: %s\n", path.constData());
    std::fflush(stdout);
    const QByteArray body = answer(path);
    // Captures by value, since a held answer runs after this function has returned.
    auto send = [socket, body] {
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " +
                      QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
        socket->disconnectFromHost();
    };
    const bool endOfRun = path.startsWith("/add_orvel/runtask/put_statistic/") ||
                          path.startsWith("/add_orvel/runtask/stop/");
    if (endOfRun && endOfRunHoldMs_ > 0)
        QTimer::singleShot(endOfRunHoldMs_, socket, send);  // dropped with a closed socket
    else
        send();
}
