#include "client/core/request_sender.h"

#include <QDebug>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

#include <climits>
#include <memory>

namespace Network {

RequestSender::RequestSender(qint64 maxWaitTime, QObject* parent)
    : QObject(parent), maxWaitTime_(maxWaitTime) {}

QByteArray RequestSender::get(const HttpRequest& request) {
    QTimer timer;
    timer.setSingleShot(true);
    QEventLoop loop;

    // A manager of its own per request: it belongs to the calling thread,
    // whichever that is.
    auto manager = std::make_unique<QNetworkAccessManager>();
    manager->setProxy(proxy_);

    const QUrl url = QUrl::fromEncoded(request.address().toLatin1(), QUrl::StrictMode);
    QNetworkReply* reply = manager->get(QNetworkRequest(url));
    qDebug().noquote() << "[GET] " + url.toString(QUrl::FullyEncoded);

    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    connect(&timer, &QTimer::timeout, reply, &QNetworkReply::abort);
    timer.start(int(qBound<qint64>(0, maxWaitTime_, INT_MAX)));
    if (!reply->isFinished())
        loop.exec();

    answered_ = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
    QByteArray answer;
    if (reply->isFinished() && reply->error() == QNetworkReply::NoError)
        answer = reply->readAll();
    delete reply;
    qDebug().noquote() << "[ANSWER]" << answer;
    return answer;
}

}  // namespace Network
