#pragma once

#include "client/core/http_request.h"
#include "client/core/request_sender.h"
#include "client/core/task_settings.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

// The service's web server as the client sees it: one operation per address.
// Each call blocks its thread for at most the sender's wait and treats a
// failed or late answer as empty. Addresses are the base address followed by
// a path; every value put into a path is percent-encoded, and the client and
// run identifiers must be made of letters, digits, "_" and "-" only.
class WebServiceClient {
public:
    // A service URL is formed in this many characters; a longer one is not sent.
    static constexpr int kUrlRoom = 500;
    // The run id is the first nine characters of the run-start answer.
    static constexpr int kRunIdLength = 9;

    explicit WebServiceClient(QByteArray baseAddress = kDefaultServiceUrl,
                              qint64 maxWaitTime = Network::RequestSender::kDefaultMaxWaitTime);

    // The main window's settings record (not owned): the client identifier,
    // VIDEO_MODE, and the place for the end-information answer.
    void setSettings(TaskSettings* settings) { settings_ = settings; }

    // "current_cam_no" of the client's camera answer; 0 when absent.
    int currentCameraIndex(int clientNumber);
    void reportCamera(int clientNumber, int cameraNumber);
    QJsonObject endInfo(int taskCode);
    QJsonArray statistics(int taskCode);
    QJsonObject target(int taskCode);
    float remoteVersion();
    // The service's answer without surrounding white space: the run id, or
    // "no" when the run is refused. The run is refused here too, with nothing
    // sent, when the settings' client identifier has other characters; and an
    // answer whose run id has other characters reads as a refusal.
    QByteArray startRun(int clientNumber, int taskCode);
    void stopRun(int clientNumber, const QByteArray& runId);
    // The answer without surrounding white space; "no" means the service
    // refuses to resume.
    QByteArray endPause(int clientNumber, const QByteArray& runId);
    // Negative signs are dropped from the statistics on the way (see the
    // source); the service reads each value as not negative.
    void putStatistic(int clientNumber, const QByteArray& runId, const QByteArray& statistics);
    // Sent only for the hidden analysis of a video.
    void reportRepeat(int taskCode);

    // The main window's own request on ONCE_MORE, and the two pages it opens
    // in the browser. Empty when a value is refused or the URL does not fit.
    QString onceMoreRepeatAddress(const QByteArray& clientIdentifier, int taskCode) const;
    QString statisticsPageAddress(int taskCode) const;
    QString installerAddress() const;

    // Calls sent that had no answer from the service (see
    // RequestSender::answered), and all calls sent, so far.
    int unansweredCalls() const { return unanswered_; }
    int sentCalls() const { return sent_; }

    const QByteArray& lastAnswer() const { return lastAnswer_; }
    const QJsonDocument& lastDocument() const { return lastDocument_; }
    const QByteArray& baseAddress() const { return base_; }

    // Letters, digits, "_" and "-" only (the empty text included).
    static bool isSafeIdentifier(const QByteArray& identifier);
    // The "-" rewrite of the statistics: a "-" is dropped and the character
    // after it becomes "0" (-1.000000 arrives as 0.000000).
    static QByteArray withoutSigns(const QByteArray& statistics);

private:
    QByteArray clientIdentifier(bool* safe) const;
    // Base address plus `path`; empty when it does not fit `room`.
    QString address(const QByteArray& path, int room = kUrlRoom) const;
    // Sends `url`; keeps the answer when `keep`. Empty URL: nothing is sent.
    QByteArray send(const QString& url, bool keep);
    QJsonDocument parseKept(bool cutEnds);
    // "/add_orvel/<endpoint>/<client identifier>/<task code>/", answer kept.
    void askForClient(const char* endpoint, int taskCode);

    QByteArray base_;
    HttpRequest request_;
    Network::RequestSender sender_;
    QByteArray lastAnswer_;
    QJsonDocument lastDocument_;
    TaskSettings* settings_ = nullptr;
    int unanswered_ = 0;
    int sent_ = 0;
};

// Values of the service's JSON answers are read as JSON strings; a value sent
// as a JSON number reads as the empty text and so as 0.
QString jsonText(const QJsonObject& object, const QString& key);
// The text converted with base 10 as a whole; 0 when it is not a number.
int jsonInt(const QJsonObject& object, const QString& key);
// The text read as a leading decimal fraction; 0.0 without one.
double jsonDouble(const QJsonObject& object, const QString& key);
