#pragma once
// Reads what the stub client recorded (see stub_client/main.cpp).

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QThread>

#include <vector>

struct RecordedRun {
    QString workingFolder;
    QStringList arguments;
};

inline std::vector<RecordedRun> readRecordedRuns(const QString& folder) {
    std::vector<RecordedRun> runs;
    const QStringList names =
        QDir(folder).entryList({QStringLiteral("stub_run_*.txt")}, QDir::Files);
    for (const QString& name : names) {
        QFile file(QDir(folder).filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        QList<QByteArray> fields = file.readAll().split('\0');
        fields.removeLast();  // after the final separator
        RecordedRun run;
        run.workingFolder = QString::fromLocal8Bit(fields.value(0));
        for (int i = 1; i < fields.size(); ++i)
            run.arguments << QString::fromLocal8Bit(fields[i]);
        runs.push_back(run);
    }
    return runs;
}

// Waits (handling events) until `count` runs are recorded in `folder`; the
// deadline only guards against a start that never comes.
inline std::vector<RecordedRun> waitForRecordedRuns(const QString& folder, size_t count) {
    QDeadlineTimer deadline(30000);
    for (;;) {
        std::vector<RecordedRun> runs = readRecordedRuns(folder);
        if (runs.size() >= count || deadline.hasExpired())
            return runs;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(20);
    }
}
