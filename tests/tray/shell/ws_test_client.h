#pragma once
// A real WebSocket client for the tray's tests, with waits on its events.

#include "tests/tray/qt_print.h"

#include <QSignalSpy>
#include <QTest>
#include <QUrl>
#include <QWebSocket>

#include <memory>

struct WsTestClient {
    explicit WsTestClient(const QString& origin = QString())
        : socket(std::make_unique<QWebSocket>(origin)),
          connected(socket.get(), &QWebSocket::connected),
          disconnected(socket.get(), &QWebSocket::disconnected),
          texts(socket.get(), &QWebSocket::textMessageReceived),
          binaries(socket.get(), &QWebSocket::binaryMessageReceived),
          errors(socket.get(), QOverload<QAbstractSocket::SocketError>::of(&QWebSocket::error)) {}

    // True once connected; false when the server refused or closed.
    bool open(quint16 port) {
        socket->open(QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(port)));
        // Sleeps between turns of the event loop, so that many tests at once
        // do not starve the servers they wait for.
        const bool settled = QTest::qWaitFor(
            [this] { return !connected.isEmpty() || !disconnected.isEmpty() || !errors.isEmpty(); },
            20000);
        return settled && !connected.isEmpty() && disconnected.isEmpty() && errors.isEmpty();
    }
    // Waits until `count` text echoes have arrived.
    bool waitForTexts(int count) {
        while (texts.count() < count)
            if (!texts.wait(20000))
                return false;
        return true;
    }
    bool waitForDisconnect() { return !disconnected.isEmpty() || disconnected.wait(20000); }
    QString text(int i) const { return texts.at(i).at(0).toString(); }

    std::unique_ptr<QWebSocket> socket;
    QSignalSpy connected, disconnected, texts, binaries, errors;
};
