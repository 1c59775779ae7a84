#include "client/core/web_service_client.h"

#include "client/core/field_text.h"

#include <QDebug>
#include <QUrl>

#include <utility>

namespace {

// Values in paths are percent-encoded; "+" stays, it separates the
// statistics values and means nothing special in a path.
QByteArray encoded(const QByteArray& value) {
    return QUrl::toPercentEncoding(QString::fromLatin1(value), "+");
}

QByteArray number(int value) { return QByteArray::number(value); }

}  // namespace

WebServiceClient::WebServiceClient(QByteArray baseAddress, qint64 maxWaitTime)
    : base_(std::move(baseAddress)), sender_(maxWaitTime) {
    while (base_.endsWith('/'))
        base_.chop(1);
}

bool WebServiceClient::isSafeIdentifier(const QByteArray& identifier) {
    for (char c : identifier) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                        (c >= '0' && c <= '9') || c == '_' || c == '-';
        if (!ok)
            return false;
    }
    return true;
}

// "-1.5+2" becomes "0.5+2": the sign and the digit after it give way to a single "0". A "-" that
// ends the text is dropped with nothing in its place.
QByteArray WebServiceClient::withoutSigns(const QByteArray& statistics) {
    QByteArray out;
    out.reserve(statistics.size());
    for (int i = 0; i < statistics.size(); ++i) {
        if (statistics[i] != '-') {
            out += statistics[i];
        } else if (i + 1 < statistics.size()) {
            out += '0';
            ++i;
        }
    }
    return out;
}

// The identifier is returned even when it is refused, so callers must look at *safe before using
// it. Without a settings record *safe is false too, but no warning is logged.
QByteArray WebServiceClient::clientIdentifier(bool* safe) const {
    const QByteArray id = settings_ ? settings_->CLIENT_ID : QByteArray();
    *safe = settings_ && isSafeIdentifier(id);
    if (settings_ && !*safe)
        qWarning(
            "client identifier refused: only letters, digits, '_' and '-' may stand in an address");
    return id;
}

QString WebServiceClient::address(const QByteArray& path, int room) const {
    const QByteArray url = base_ + path;
    // The room includes a terminating zero, so the longest address accepted for a room of 500 has
    // 499 characters.
    if (url.size() >= room) {
        qWarning("service address of %d characters does not fit; not sent", int(url.size()));
        return QString();
    }
    return QString::fromLatin1(url);
}

QByteArray WebServiceClient::send(const QString& url, bool keep) {
    if (url.isEmpty())
        return QByteArray();
    request_.setAddress(url);
    const QByteArray answer = sender_.get(request_);
    ++sent_;
    if (!sender_.answered())
        ++unanswered_;
    if (keep)
        lastAnswer_ = answer;
    return answer;
}

QJsonDocument WebServiceClient::parseKept(bool cutEnds) {
    // The cam and target answers come wrapped in one further character on
    // each side (a one-element array around the object).
    // (A line break after the wrapper is not part of it.)
    const QByteArray answer = lastAnswer_.trimmed();
    // With cutEnds, [{"a":"1"}] becomes {"a":"1"}. Fewer than two characters leave an empty text,
    // which parses to a null document; its object() and array() are empty, so a failed request
    // reads as missing values, not as an error.
    const QByteArray text =
        cutEnds ? (answer.size() >= 2 ? answer.mid(1, answer.size() - 2) : QByteArray()) : answer;
    lastDocument_ = QJsonDocument::fromJson(text);
    return lastDocument_;
}

int WebServiceClient::currentCameraIndex(int clientNumber) {
    const QString url = address("/add_orvel/cam/" + number(clientNumber) + '/');
    lastAnswer_.clear();
    send(url, true);
    return jsonInt(parseKept(true).object(), QStringLiteral("current_cam_no"));
}

// The answer is not kept, so lastAnswer() and lastDocument() still show the request before this
// one.
void WebServiceClient::reportCamera(int clientNumber, int cameraNumber) {
    send(address("/add_orvel/cam/" + number(clientNumber) + '/' + number(cameraNumber) + '/'),
         false);
}

void WebServiceClient::askForClient(const char* endpoint, int taskCode) {
    bool safe = false;
    const QByteArray id = clientIdentifier(&safe);
    // Cleared before the identifier is looked at, so a refused identifier leaves an empty answer
    // and the callers get an empty object or array.
    lastAnswer_.clear();
    if (safe)
        send(address(QByteArray("/add_orvel/") + endpoint + '/' + encoded(id) + '/' +
                     number(taskCode) + '/'),
             true);
}

QJsonObject WebServiceClient::endInfo(int taskCode) {
    askForClient("endinfo", taskCode);
    // The raw bytes are stored before parsing and also when the request failed, so an empty answer
    // replaces the endInfo of an earlier task.
    if (settings_)
        settings_->endInfo = lastAnswer_;
    return parseKept(false).object();
}

QJsonArray WebServiceClient::statistics(int taskCode) {
    askForClient("stat", taskCode);
    // The ends stay on: here the outer brackets are the array itself, not a wrapper around an
    // object.
    return parseKept(false).array();
}

QJsonObject WebServiceClient::target(int taskCode) {
    askForClient("target", taskCode);
    return parseKept(true).object();
}

float WebServiceClient::remoteVersion() {
    lastAnswer_.clear();
    send(address("/setup/version"), true);
    // This answer is plain text, not JSON, so lastDocument_ keeps what an earlier request left.
    return float(leadingDouble(lastAnswer_));
}

QByteArray WebServiceClient::startRun(int clientNumber, int taskCode) {
    bool safe = false;
    clientIdentifier(&safe);
    // Only a settings record with a refused identifier stops the run here. The identifier is not
    // part of this address, and without a record the request is still sent.
    if (settings_ && !safe)
        return QByteArrayLiteral("no");
    lastAnswer_.clear();
    // Services often end an answer with a line break; the identifier is what
    // counts, so surrounding white space goes before it is checked.
    const QByteArray answer = send(address("/add_orvel/runtask/start/" + number(clientNumber) +
                                           '/' + number(taskCode) + '/'),
                                   true)
                                  .trimmed();
    // Only the run id's characters are checked, not what follows them. A "no" from the service
    // passes and is returned as it came; an empty answer passes too, so a failed request returns
    // empty text and not "no".
    if (!isSafeIdentifier(answer.left(kRunIdLength))) {
        qWarning("run id refused: only letters, digits, '_' and '-' may stand in an address");
        return QByteArrayLiteral("no");
    }
    return answer;
}

void WebServiceClient::stopRun(int clientNumber, const QByteArray& runId) {
    if (!isSafeIdentifier(runId))
        return;
    send(address("/add_orvel/runtask/stop/" + number(clientNumber) + '/' + encoded(runId) + '/'),
         false);
}

QByteArray WebServiceClient::endPause(int clientNumber, const QByteArray& runId) {
    // Cleared before the check, so that a refused run id does not leave the previous answer to be
    // taken for this one.
    lastAnswer_.clear();
    if (!isSafeIdentifier(runId))
        return QByteArray();
    return send(address("/add_orvel/runtask/pauseoff/" + number(clientNumber) + '/' +
                        encoded(runId) + '/'),
                true)
        .trimmed();
}

void WebServiceClient::putStatistic(int clientNumber, const QByteArray& runId,
                                    const QByteArray& statistics) {
    lastAnswer_.clear();
    if (!isSafeIdentifier(runId))
        return;
    // Only the statistics lose their signs: a run id may hold "-" and must
    // reach the service as it was given.
    send(address("/add_orvel/runtask/put_statistic/" + number(clientNumber) + '/' + encoded(runId) +
                 '/' + encoded(withoutSigns(statistics)) + '/'),
         true);
}

void WebServiceClient::reportRepeat(int taskCode) {
    if (!settings_ || !settings_->VIDEO_MODE)
        return;
    send(address("/add_orvel/repeat/10/" + number(taskCode) + '/'), false);
}

QString WebServiceClient::onceMoreRepeatAddress(const QByteArray& clientIdentifier,
                                                int taskCode) const {
    // The identifier comes from the caller, not from the settings record, and the address is only
    // built here, not sent.
    if (!isSafeIdentifier(clientIdentifier))
        return QString();
    return address("/add_orvel/repeat/" + encoded(clientIdentifier) + '/' + number(taskCode) + '/');
}

QString WebServiceClient::statisticsPageAddress(int taskCode) const {
    // This address has a smaller room than the others: at most 199 characters, base address
    // included.
    return address("/run/tasks.php?task_no=" + number(taskCode) + "&query=1&on_stat=1", 200);
}

QString WebServiceClient::installerAddress() const { return address("/setup/orvel-zeth.exe"); }

QString jsonText(const QJsonObject& object, const QString& key) {
    // A missing key gives an undefined value, whose toString() is empty, so absent keys and values
    // that are not strings read alike.
    return object.value(key).toString();
}

int jsonInt(const QJsonObject& object, const QString& key) {
    // The string "12" gives 12, but "12 s" gives 0, because toInt() fails on trailing text.
    return jsonText(object, key).toInt(nullptr, 10);
}

double jsonDouble(const QJsonObject& object, const QString& key) {
    return leadingDouble(jsonText(object, key).toLatin1());
}
