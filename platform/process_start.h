#pragma once

#include <QString>
#include <QStringList>

namespace platform {

// Starts `program` (an absolute path to an executable file) with `arguments`,
// each handed over as one argument, in `workingFolder`, without waiting for it
// and without a shell in between. A folder that cannot be entered is a
// failure, as is a program that cannot be run. On failure returns false and,
// when `error` is given, says why.
bool startProgram(const QString& program, const QStringList& arguments,
                  const QString& workingFolder, qint64* pid = nullptr, QString* error = nullptr);

}  // namespace platform
