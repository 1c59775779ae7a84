// OrvelZethDemo: shows the system at work without a camera or a display. It
// renders a short run of the generic timed task with the scene maker, starts
// a stand-in for the service on 127.0.0.1, lets the training client analyse
// the video without a window, as the tray does, and prints the client's
// progress and its report.
#include "client/core/tray_message.h"
#include "scenes/generic_task_scene.h"
#include "stand_in_service.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <cstdio>

namespace {

// The task code the service would give a generic timed task.
const char* const kTaskCode = "1000004";

// Copies a folder with everything below it and stops at the first failure, leaving what was copied
// so far. QFile::copy does not overwrite, so a file already at the target counts as a failure.
bool copyFolder(const QString& from, const QString& to) {
    const QDir source(from);
    if (!QDir().mkpath(to))
        return false;
    for (const QFileInfo& entry :
         source.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString target = QDir(to).filePath(entry.fileName());
        const bool ok = entry.isDir() ? copyFolder(entry.filePath(), target)
                                      : QFile::copy(entry.filePath(), target);
        if (!ok)
            return false;
    }
    return true;
}

// The program's working folder, with the service's address put in.
bool makeWorkFolder(const QString& programFolder, const QString& work, const QByteArray& service) {
    QFile options(QDir(programFolder).filePath("options.cfg"));
    if (!options.open(QIODevice::ReadOnly))
        return false;
    QByteArray settings;
    for (const QByteArray& line : options.readAll().split('\n'))
        if (!line.startsWith("SERVICE_URL=") && !line.isEmpty())
            settings += line + '\n';
    settings += "SERVICE_URL=" + service + '\n';
    if (!QDir().mkpath(work))
        return false;
    // A folder the program does not have is skipped; one that exists but cannot be copied ends the
    // preparation.
    for (const char* folder : {"texts", "images"})
        if (QDir(programFolder).exists(folder) &&
            !copyFolder(QDir(programFolder).filePath(folder), QDir(work).filePath(folder)))
            return false;
    QFile::copy(QDir(programFolder).filePath("version.txt"), QDir(work).filePath("version.txt"));
    QFile written(QDir(work).filePath("options.cfg"));
    // A short write counts as a failure, so the client is not started on half a settings file.
    return written.open(QIODevice::WriteOnly) && written.write(settings) == settings.size();
}

void say(const QString& line) {
    std::printf("%s\n", line.toLocal8Bit().constData());
    // Flushed line by line, so progress shows at once even when the output goes to a pipe, where
    // it would otherwise be held back.
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QString programFolder = QCoreApplication::applicationDirPath();
    // OrvelZethDemo [FOLDER] [--render-only]: with --render-only it ends once
    // the video is written (the start command on a desktop renders it so that
    // the client can take it for the camera).
    QStringList given = app.arguments().mid(1);
    const bool renderOnly = given.removeAll(QStringLiteral("--render-only")) > 0;
    const QString output =
        QDir(given.isEmpty() ? QStringLiteral("demo") : given.first()).absolutePath();
    QDir(output).removeRecursively();
    const QString work = QDir(output).filePath("work"), user = QDir(output).filePath("user");
    const QString video = QDir(output).filePath("generic_task.avi");
    QDir().mkpath(user);

    const scenes::GenericTaskScene scene;
    say(QStringLiteral("Rendering a run of the generic timed task: %1 frames at 854 x 480 -> %2")
            .arg(scene.script().totalFrames)
            .arg(video));
    if (!scene.writeVideo(QFile::encodeName(video).toStdString())) {
        say(QStringLiteral("Cannot write %1").arg(video));
        return 1;
    }
    if (renderOnly)
        return 0;

    StandInService service;
    if (!service.listening() || !makeWorkFolder(programFolder, work, service.baseAddress())) {
        say(QStringLiteral("Cannot prepare the working folder %1").arg(work));
        return 1;
    }
    say(QStringLiteral("Stand-in service on %1").arg(QString::fromLatin1(service.baseAddress())));

    const QString trayMes = QDir(work).filePath(kTrayMessageFileName);
    writeTrayMessageFile(trayMes, "START", std::nullopt);
    QProcess client;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("ORVEL_USER_DIR", user);
    env.insert("ORVEL_UNATTENDED", "1");
    // The service's own lines say what the client asks; its traces would repeat them.
    env.insert("QT_LOGGING_RULES", "default.debug=false");
    client.setProcessEnvironment(env);
    client.setWorkingDirectory(work);
    client.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const QStringList values = {"TrayTask",      kTaskCode, "10", "offline-video-analysis",
                                "file:" + video, "0"};
    say(QStringLiteral("Starting the client's hidden analysis: OrvelZethClient %1")
            .arg(values.join(' ')));
    client.start(QDir(programFolder).filePath("OrvelZethClient"), values);
    if (!client.waitForStarted(10000)) {
        say(QStringLiteral("The client did not start: %1").arg(client.errorString()));
        return 1;
    }

    TrayMessage last;
    int shownTens = 0;
    QDeadlineTimer deadline(10 * 60 * 1000);
    while (client.state() != QProcess::NotRunning && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        client.waitForFinished(50);
        TrayMessage message;
        if (readTrayMessageFile(trayMes, &message) &&
            (message.word != last.word || message.number != last.number)) {
            // A line per ten percent is enough to watch it move.
            const int percent = message.number.value_or(0);
            if (message.word == "PROCESS" && percent / 10 > shownTens) {
                shownTens = percent / 10;
                say(QStringLiteral("Progress: %1%").arg(percent));
            }
            last = message;
        }
    }
    if (client.state() != QProcess::NotRunning) {
        client.kill();
        client.waitForFinished(5000);
        say(QStringLiteral("The analysis took too long and was stopped."));
        return 1;
    }
    readTrayMessageFile(trayMes, &last);
    if (last.word != "END" || last.number != 100) {
        say(QStringLiteral("The analysis ended without a report (%1 %2, exit code %3).")
                .arg(QString::fromLatin1(last.word))
                .arg(last.number.value_or(-1))
                .arg(client.exitCode()));
        return 1;
    }
    say(QStringLiteral("Analysis finished. Report:"));
    std::printf("%s\n", last.text.constData());
    say(QStringLiteral("Logs of the run: %1").arg(user));
    return 0;
}
