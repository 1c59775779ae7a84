#include "tray/shell/echo_server.h"

#include <QDebug>
#include <QUrl>
#include <QWebSocket>
#include <QWebSocketCorsAuthenticator>
#include <QWebSocketServer>

QString normalisedOrigin(const QString& origin) {
    const QUrl url(origin.trimmed());
    const QString scheme = url.scheme().toLower();
    const QString host = url.host().toLower();
    if (scheme.isEmpty() || host.isEmpty())
        return QString();
    QString result = scheme + QStringLiteral("://") + host;
    const int port = url.port();
    const int defaultPort = scheme == QLatin1String("https")  ? 443
                            : scheme == QLatin1String("http") ? 80
                                                              : -1;
    if (port != -1 && port != defaultPort)
        result += ':' + QString::number(port);
    return result;
}

EchoServer::EchoServer(const EchoServerSettings& settings, bool debug, QObject* parent)
    : QObject(parent),
      settings_(settings),
      server_(new QWebSocketServer(QStringLiteral("Echo Server"), QWebSocketServer::NonSecureMode,
                                   this)),
      debug_(debug) {
    connect(server_, &QWebSocketServer::originAuthenticationRequired, this,
            &EchoServer::checkOrigin);
    if (!server_->listen(settings_.address, settings_.port))
        return;
    if (debug_)
        qDebug() << "Echoserver listening on port" << server_->serverPort();
    queueLines(
        {{QStringLiteral("Echoserver listening on port ") + QString::number(server_->serverPort()),
          {}}});
    connect(server_, &QWebSocketServer::newConnection, this, &EchoServer::onNewConnection);
    connect(server_, &QWebSocketServer::closed, this, &EchoServer::closed);
}

EchoServer::~EchoServer() {
    server_->close();
    qDeleteAll(clients_);
}

bool EchoServer::isListening() const { return server_->isListening(); }

quint16 EchoServer::port() const { return server_->serverPort(); }

QString EchoServer::takeMessage(LaunchRequest* request) {
    if (messages_.isEmpty())
        return QStringLiteral("0");
    QueuedLine line = messages_.dequeue();
    if (request && line.text == QLatin1String("run"))
        *request = line.request;
    return line.text;
}

bool EchoServer::queueLines(const QList<QueuedLine>& lines) {
    if (messages_.size() + lines.size() > settings_.maxQueuedLines)
        return false;
    for (const QueuedLine& line : lines)
        messages_.enqueue(line);
    return true;
}

bool EchoServer::RefusalLog::note(qint64 interval) {
    ++count;
    if (logged.isValid() && !logged.hasExpired(interval))
        return false;
    logged.start();
    return true;
}

bool EchoServer::originAllowed(const QString& origin) const {
    if (origin.isEmpty())
        return true;
    const QString wanted = normalisedOrigin(origin);
    if (wanted.isEmpty())
        return false;
    for (const QString& allowed : settings_.allowedOrigins)
        if (normalisedOrigin(allowed) == wanted)
            return true;
    return false;
}

void EchoServer::checkOrigin(QWebSocketCorsAuthenticator* authenticator) {
    const bool allowed = originAllowed(authenticator->origin());
    authenticator->setAllowed(allowed);
    if (!allowed)
        logRefusal(refusedOrigins_,
                   QStringLiteral("Connection refused for origin ") + authenticator->origin());
}

// Neither a refused page nor a refused request reaches the log window's
// queue, which carries the launch requests: a foreign page that keeps
// connecting, or a program that keeps sending bad requests, must neither
// crowd out nor delay the good ones. The debug output gets one line now and
// then.
void EchoServer::logRefusal(RefusalLog& log, const QString& what) {
    if (log.note(settings_.refusalLogInterval) && debug_)
        qDebug().noquote() << QStringLiteral("%1 (%2 refused so far)").arg(what).arg(log.count);
}

void EchoServer::onNewConnection() {
    while (QWebSocket* socket = server_->nextPendingConnection()) {
        // An oversized message closes the connection (close code 1009).
        socket->setMaxAllowedIncomingMessageSize(settings_.maxMessageSize);
        socket->setMaxAllowedIncomingFrameSize(settings_.maxMessageSize);
        connect(socket, &QWebSocket::textMessageReceived, this, &EchoServer::processTextMessage);
        connect(socket, &QWebSocket::binaryMessageReceived, this,
                &EchoServer::processBinaryMessage);
        connect(socket, &QWebSocket::disconnected, this, &EchoServer::socketDisconnected);
        clients_ << socket;
    }
}

void EchoServer::processTextMessage(QString message) {
    auto* sender = qobject_cast<QWebSocket*>(this->sender());
    if (debug_) {
        qDebug() << "run";
        qDebug() << "Message received:" << message;
    }
    const LaunchRequest request = LaunchRequest::parse(message);
    bool taken = false;
    if (request.hasOptionLikeValue()) {
        logRefusal(refusedRequests_,
                   QStringLiteral("Launch request refused, a value starts with '-'"));
    } else if (queueLines({{QStringLiteral("run"), request},
                           {QStringLiteral("Message received:") + message, {}}})) {
        // With the queue full the request is dropped whole, so a flood of
        // requests cannot grow the queue without bound.
        fields_ = request;
        taken = true;
    } else {
        logRefusal(refusedRequests_, QStringLiteral("Launch request refused, the queue is full"));
    }
    // The echo tells the launching page that its request was taken.
    if (sender)
        sender->sendTextMessage(taken ? message : QString::fromLatin1(kRefusedAnswer));
}

void EchoServer::processBinaryMessage(QByteArray message) {
    auto* sender = qobject_cast<QWebSocket*>(this->sender());
    if (debug_)
        qDebug() << "Binary Message received:" << message;
    if (sender)
        sender->sendBinaryMessage(message);
}

void EchoServer::socketDisconnected() {
    auto* socket = qobject_cast<QWebSocket*>(sender());
    if (debug_)
        qDebug() << "socketDisconnected:" << socket;
    queueLines({{QStringLiteral("socketDisconnected"), {}}});
    if (socket) {
        clients_.removeAll(socket);
        socket->deleteLater();
    }
}
