#pragma once

#include <QString>
#include <QStringList>

namespace platform {

// Autostart of a desktop program as a freedesktop autostart entry: the file
// <entryName>.desktop in $XDG_CONFIG_HOME/autostart (~/.config/autostart when
// the variable is unset or not absolute).
QString autostartFolder();
QString autostartFilePath(const QString& entryName);

// The value of an Exec key that starts `program` with `arguments`: every
// token quoted, with the Exec quoting and the string escapes of a desktop
// entry applied, so that a launcher hands each one over unchanged.
QString desktopExecValue(const QString& program, const QStringList& arguments);

bool writeAutostart(const QString& entryName, const QString& displayName, const QString& program,
                    const QStringList& arguments, QString* error = nullptr);
// True when the entry is gone afterwards (also when there was none).
bool removeAutostart(const QString& entryName);
// The raw Exec value of the entry; empty when there is no entry.
QString autostartExec(const QString& entryName);

}  // namespace platform
