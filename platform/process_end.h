#pragma once

#include <QString>

namespace platform {

// Ends the process `pid` when it is still one of the current user's processes
// running the executable `program` (an absolute path): SIGTERM first, SIGKILL
// when it has not ended after `graceMs`. Signals go by kill(2), no shell.
// True when no such process runs any more.
bool endProcess(qint64 pid, const QString& program, int graceMs = 1000);

// Whether `pid` is a live process of the current user running `program`.
bool processRuns(qint64 pid, const QString& program);

// Ends, as endProcess does, every process of the current user whose
// executable is `program`; the calling process is never among them. Returns
// how many processes were asked to end.
int endProgramProcesses(const QString& program, int graceMs = 1000);

}  // namespace platform
