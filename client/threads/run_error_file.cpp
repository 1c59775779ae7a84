/*
 * Writes a heading and a message to the error file in the working folder, either replacing its
 * content or adding to it.
 */
#include "client/threads/run_error_file.h"

#include <QDir>
#include <QFile>

#include <cstdio>

void writeErrorFile(const QString& workFolder, const char* heading, const QString& message,
                    bool append) {
    QFile file(QDir(workFolder).filePath(QString::fromLatin1(kErrorFileName)));
    const QIODevice::OpenMode mode = append ? QIODevice::Append : QIODevice::Truncate;
    // Failing to open the error file is passed over silently, so reporting a problem never stops
    // the caller.
    if (!file.open(QIODevice::WriteOnly | mode | QIODevice::Text))
        return;
    file.write(QByteArray(heading) + '\n' + message.toLocal8Bit() + '\n');
}

void reportUnopenedFile(const QString& workFolder, const QString& path, const QString& reason) {
    const QString message = QStringLiteral("cannot open %1: %2").arg(path, reason);
    std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
    // Appended, so several files failing in one run each keep their entry.
    writeErrorFile(workFolder, "run files", message, true);
}
