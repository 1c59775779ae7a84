/*
 * Reads the settings file into a copy of the settings, checks it, then opens the two text tables,
 * and hands everything over only when all of that has worked. Wrong parameters are gathered into
 * one message, while a file that cannot be opened ends the reading at once. The language file's
 * name depends on LANG, so it is opened after the options are read.
 */
#include "client/core/options.h"

#include "client/core/field_text.h"

#include <QDir>
#include <QUrl>

#include <regex>
#include <string>

namespace {

// Room of the task name, which TYPE_TASK stands in for.
constexpr int kTaskNameRoom = 61;

// An absent key gives the empty text and so false, as does "yes" or a "YES" with a blank after it.
bool isYes(const KeyValueFile& file, const char* key) { return file.text(key) == "YES"; }

// Checks the shape alone, over the whole text: a group of 999 passes, while a trailing blank or a
// port does not.
bool serverIpWellFormed(const QByteArray& ip) {
    static const std::regex pattern("[0-9]{1,3}\\.[0-9]{1,3}\\.[0-9]{1,3}\\.[0-9]{1,3}",
                                    std::regex::ECMAScript);
    return std::regex_match(ip.toStdString(), pattern);
}

// An absent SERVICE_URL takes the default; a present one must be an http(s)
// address of a host with nothing after it but an optional "/", and must fit
// its field whole: cut, it would name another host.
bool serviceUrl(const KeyValueFile& options, QByteArray* out) {
    QByteArray text;
    if (!options.value("SERVICE_URL", &text)) {
        *out = kDefaultServiceUrl;
        return true;
    }
    // Done before the check below, which wants an empty path: a "/" left at the end would count as
    // one.
    while (text.endsWith('/'))
        text.chop(1);
    if (text.size() >= TaskSettings::kServiceUrlRoom)
        return false;
    const QUrl url(QString::fromLatin1(text), QUrl::StrictMode);
    const bool ok = url.isValid() && (url.scheme() == "http" || url.scheme() == "https") &&
                    !url.host().isEmpty() && url.path().isEmpty() && !url.hasQuery() &&
                    !url.hasFragment() && url.userInfo().isEmpty();
    *out = text;
    return ok;
}

}  // namespace

int taskTypeOfName(const QByteArray& name) {
    const struct {
        const char* name;
        int type;
    } names[] = {{"peg_transfer", 1},
                 {"precision_cutting", 2},
                 {"ligating_loop", 3},
                 {"intracorporeal_suture", 5},
                 {"circle_cutting", 6}};
    // Compared byte for byte, so other case or a stray blank gives 0, which readOptions reports as
    // a wrong TYPE_TASK.
    for (const auto& n : names)
        if (name == n.name)
            return n.type;
    return 0;
}

bool readOptions(const QString& folder, TaskSettings& settings, OptionFiles& files,
                 QString* error) {
    const QDir dir(folder);
    const auto fail = [error](const QString& text) {
        if (error)
            *error = text;
        return false;
    };

    KeyValueFile options(dir.filePath(QStringLiteral("options.cfg")));
    if (!options.loaded())
        return fail(QStringLiteral("Cann't open options.cfg"));

    // Starts from the present settings so that fields not set below keep their values; a failure
    // on the way just drops this copy.
    TaskSettings read = settings;
    read.OFFLINE = false;
    // CAMERA and SERVER_IP are checked as the file writes them; the fields
    // keep what fits, so a cut cannot turn a wrong value into a right one.
    const QByteArray camera = options.text("CAMERA");
    const QByteArray serverIp = options.text("SERVER_IP");
    read.CAMERA = fitToRoom(camera, TaskSettings::kCameraRoom, "CAMERA");
    read.SERVER_IP = fitToRoom(serverIp, TaskSettings::kServerIpRoom, "SERVER_IP");
    read.LANG = options.text("LANG", TaskSettings::kLangRoom);
    read.CLIENT_NAME = options.text("CLIENT_NAME", TaskSettings::kClientNameRoom);
    read.CLIENT_ID = options.text("CLIENT_ID", TaskSettings::kClientIdRoom);
    // An absent or non-numeric size becomes 0 and is not reported as wrong.
    read.CAM_WIDTH = leadingInt(options.text("CAM_WIDTH"));
    read.CAM_HEIGHT = leadingInt(options.text("CAM_HEIGHT"));
    read.WIDTH_OF_SCREEN = float(leadingDouble(options.text("WIDTH_OF_SCREEN")));

    const QByteArray taskName = options.text("TYPE_TASK", kTaskNameRoom);
    read.TYPE_TASK = taskTypeOfName(taskName);
    read.DEBUG_ORVEL = isYes(options, "DEBUG_ORVEL");
    read.SYSTEM_DEBUG = isYes(options, "SYSTEM_DEBUG");
    read.DRAW_FPS = isYes(options, "DRAW_FPS");
    read.SAVEDATADEBUG = isYes(options, "SAVEDATADEBUG");
    const bool urlOk = serviceUrl(options, &read.SERVICE_URL);
    // The look-up empties the field when the key is absent, so the default goes in afterwards; a
    // present but empty entry stays empty.
    if (!options.value("CRASH_REPORT_EMAIL", &read.CRASH_REPORT_EMAIL, 200))
        read.CRASH_REPORT_EMAIL = kDefaultCrashReportEmail;

    QString wrong;
    // Either word anywhere in the value will do, in exactly this case.
    if (!camera.contains("file") && !camera.contains("YES"))
        wrong += QStringLiteral("CAMERA;");
    if (!serverIpWellFormed(serverIp))
        wrong += QStringLiteral("SERVER_IP;");
    if (read.TYPE_TASK == 0)
        wrong += QStringLiteral("TYPE_TASK;");
    if (!urlOk)
        wrong += QStringLiteral("SERVICE_URL;");
    // With CAMERA and TYPE_TASK wrong the text is "CAMERA;TYPE_TASK; - this param is wrong!".
    if (!wrong.isEmpty())
        return fail(wrong + QStringLiteral(" - this param is wrong!"));

    const QString langName = QStringLiteral("texts/%1.txt").arg(QString::fromLocal8Bit(read.LANG));
    KeyValueFile langTexts(dir.filePath(langName));
    if (!langTexts.loaded())
        return fail(QDir::toNativeSeparators(langName) +
                    QStringLiteral(" - cann't open lang file!"));

    const QString targetName = QStringLiteral("texts/target.txt");
    KeyValueFile targetTexts(dir.filePath(targetName));
    if (!targetTexts.loaded())
        return fail(QDir::toNativeSeparators(targetName) +
                    QStringLiteral(" - cann't open target file!"));

    // The checks that can return false all lie above, so settings and files change together or not
    // at all.
    settings = read;
    files.taskName = taskName;
    files.langTexts = langTexts;
    files.targetTexts = targetTexts;
    return true;
}
