#pragma once

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QObject>
#include <QStringList>

class QNetworkReply;

// Sends the crash folders left by earlier runs to the service, one after the
// other, and removes each folder once the service has taken it. A folder that
// the service does not take stays for the next start. Runs in the event loop
// of the thread that made it; nothing waits for it.
class CrashReportSender : public QObject {
    Q_OBJECT

public:
    // The service's path that takes crash reports.
    static constexpr const char* kUploadPath = "/control/crash_report.php";

    // `baseAddress` as the settings' SERVICE_URL ("http://host[:port]").
    explicit CrashReportSender(QByteArray baseAddress, QObject* parent = nullptr);

    // Starts with `folders` (oldest first); emits finished() after the last.
    void send(const QStringList& folders);

    int sentCount() const { return sent_; }

signals:
    void finished();

private:
    void sendNext();
    void onReply(QNetworkReply* reply, const QString& folder);

    QByteArray base_;
    QStringList waiting_;
    QNetworkAccessManager network_;
    int sent_ = 0;
};
