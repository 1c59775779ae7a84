/*
 * Uploads the folders one at a time as multipart posts, driven by the event loop: each reply's
 * handler starts the next upload, and an empty queue ends the chain with finished(). Success
 * removes the folder, failure only logs, and both go on to the rest. With an empty list finished()
 * is emitted inside send(), so receivers have to be connected before that call.
 */
#include "client/core/crash_report_sender.h"

#include "platform/log_cleanup.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHttpMultiPart>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

CrashReportSender::CrashReportSender(QByteArray baseAddress, QObject* parent)
    : QObject(parent), base_(std::move(baseAddress)) {}

void CrashReportSender::send(const QStringList& folders) {
    waiting_ = folders;
    sendNext();
}

void CrashReportSender::sendNext() {
    if (waiting_.isEmpty()) {
        emit finished();
        return;
    }
    // Taken out before the upload, so a failed folder is not tried again in this chain.
    const QString folder = waiting_.takeFirst();
    auto* body = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    QHttpPart name;
    name.setHeader(QNetworkRequest::ContentDispositionHeader,
                   QStringLiteral("form-data; name=\"crash\""));
    name.setBody(QFileInfo(folder).fileName().toUtf8());
    body->append(name);
    // Files are streamed from disk: a recording can be large.
    const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files, QDir::Name);
    for (const QFileInfo& info : files) {
        if (info.isSymLink())
            continue;
        // The body owns the file, since a part does not own its device and the file must stay open
        // until the transfer ends.
        auto* file = new QFile(info.absoluteFilePath(), body);
        if (!file->open(QIODevice::ReadOnly))
            continue;
        QHttpPart part;
        part.setHeader(QNetworkRequest::ContentTypeHeader,
                       QStringLiteral("application/octet-stream"));
        part.setHeader(
            QNetworkRequest::ContentDispositionHeader,
            QStringLiteral("form-data; name=\"file\"; filename=\"%1\"").arg(info.fileName()));
        part.setBodyDevice(file);
        body->append(part);
    }
    QNetworkRequest request(QUrl(QString::fromLatin1(base_) + QLatin1String(kUploadPath)));
    // A silent service must not keep the report in flight for ever.
    request.setTransferTimeout(35000);
    QNetworkReply* reply = network_.post(request, body);
    // The body is read while it is being sent, so it lives as long as the reply and goes with it,
    // open files included.
    body->setParent(reply);
    connect(reply, &QNetworkReply::finished, this,
            [this, reply, folder] { onReply(reply, folder); });
}

void CrashReportSender::onReply(QNetworkReply* reply, const QString& folder) {
    // The reply is still emitting its signal here, so it is deleted later, from the event loop.
    reply->deleteLater();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() == QNetworkReply::NoError && status >= 200 && status < 300) {
        ++sent_;
        platform::removeTreeNoFollow(folder);
    } else {
        qWarning().noquote() << "Crash report not sent, kept for the next start:" << folder
                             << reply->errorString();
    }
    sendNext();
}
