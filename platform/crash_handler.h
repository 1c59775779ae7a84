#pragma once

#include <QString>
#include <QStringList>

namespace platform {

// What a crash report says about the program; the texts go into the report
// file and travel with the report when it is sent.
struct CrashReportInfo {
    QString appName;
    QString appVersion;
    QString emailSubject;
    QString emailTo;
};

// Name of the report file that the handler writes into each crash folder.
inline const char* const kCrashReportFileName = "crash_report.txt";

// Installs a handler for the fatal signals (SIGSEGV, SIGBUS, SIGFPE, SIGILL,
// SIGABRT, SIGTRAP, SIGSYS). On a crash it makes one folder under
// `crashBase`, copies into it each of `runFiles` that exists in the run
// folder (see setCrashRunFolder), writes a short report (program, version,
// signal, a backtrace) and then lets the signal end the process as it would
// have. Every path and buffer is prepared here: the handler itself only
// makes system calls and never allocates. Returns false with *error set when
// the handler cannot be installed. One handler per process.
bool installCrashHandler(const QString& crashBase, const CrashReportInfo& info,
                         const QStringList& runFiles, QString* error = nullptr);

// Takes the handler out again (the signals get their default action).
void uninstallCrashHandler();

// The folder whose files a crash report receives; `folder` ends in a
// separator. Longer than 511 bytes in the file-name encoding: ignored.
void setCrashRunFolder(const QString& folder);

// The crash folders that wait under `crashBase`, oldest first.
QStringList pendingCrashFolders(const QString& crashBase);

}  // namespace platform
