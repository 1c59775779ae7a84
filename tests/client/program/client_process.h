#pragma once

#include "tests/support/client_workdir.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <memory>
#include <vector>

// Starts the real client in a working folder of its own, offscreen, with the
// per-user folder and the lock folder in temporary folders and every box
// answered on standard error. While it waits, the test's event loop runs, so
// a test service in this process answers the client.
class ClientProcesses {
public:
    ClientProcesses() {
        QFile suppressions(home.filePath("lsan.supp"));
        if (suppressions.open(QIODevice::WriteOnly))
            suppressions.write("leak:libqoffscreen.so\n");
    }
    ~ClientProcesses() {
        for (auto& client : clients)
            if (client->state() != QProcess::NotRunning) {
                client->kill();
                client->waitForFinished(10000);
            }
    }

    bool valid() const { return user.isValid() && runtime.isValid() && home.isValid(); }

    QProcess& start(const ClientWorkdir& workdir, const QStringList& values,
                    const QProcessEnvironment& extra = QProcessEnvironment()) {
        auto client = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("ORVEL_UNATTENDED", "1");
        env.insert("ORVEL_USER_DIR", user.path());
        env.insert("XDG_RUNTIME_DIR", runtime.path());
        env.insert("HOME", home.path());
        env.insert("LSAN_OPTIONS", "suppressions=" + home.filePath("lsan.supp"));
        for (const QString& key : extra.keys())
            env.insert(key, extra.value(key));
        client->setProcessEnvironment(env);
        client->setWorkingDirectory(workdir.path());
        client->start(CLIENT_PROGRAM_PATH, values);
        client->waitForStarted(10000);
        clients.push_back(std::move(client));
        return *clients.back();
    }

    // Waits with the event loop running; false when the client still runs.
    static bool finish(QProcess& client, int ms = 60000) {
        QDeadlineTimer deadline(ms);
        while (client.state() != QProcess::NotRunning && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            client.waitForFinished(10);
        }
        return client.state() == QProcess::NotRunning;
    }

    // Waits, events running, until `done` holds or the client ends.
    template <class Condition>
    static bool waitFor(QProcess& client, Condition done, int ms = 60000) {
        QDeadlineTimer deadline(ms);
        while (!done()) {
            if (client.state() == QProcess::NotRunning || deadline.hasExpired())
                return done();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            client.waitForFinished(10);
        }
        return true;
    }

    // The run's log folders under the per-user folder.
    QStringList logFolders() const {
        return QDir(user.path()).entryList({"logs*"}, QDir::Dirs | QDir::NoDotAndDotDot);
    }
    QString logFile(const QString& name) const {
        const QStringList folders = logFolders();
        return folders.isEmpty() ? QString()
                                 : QDir(user.path()).filePath(folders.last() + '/' + name);
    }

    QTemporaryDir user, runtime, home;
    std::vector<std::unique_ptr<QProcess>> clients;
};
