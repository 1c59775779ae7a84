#include "platform/process_start.h"

#include <QFileInfo>
#include <QProcess>

namespace platform {

bool startProgram(const QString& program, const QStringList& arguments,
                  const QString& workingFolder, qint64* pid, QString* error) {
    const QFileInfo info(program);
    QString why;
    // A relative name would be looked up through PATH; the caller must say
    // exactly which file it means.
    if (!info.isAbsolute())
        why = QStringLiteral("not an absolute path: %1").arg(program);
    else if (!info.isFile() || !info.isExecutable())
        why = QStringLiteral("no executable file: %1").arg(program);
    else if (!QProcess::startDetached(program, arguments, workingFolder, pid))
        why = QStringLiteral("cannot start %1").arg(program);
    if (why.isEmpty())
        return true;
    if (error)
        *error = why;
    return false;
}

}  // namespace platform
