#pragma once

#include <QString>

// error.txt in the working folder holds the latest failure that a run met
// but went on after: the heading names the stream ("recog stream"), then the
// message, each on its own line.
inline const char* const kErrorFileName = "error.txt";

// The file is replaced, or with `append` added to.
void writeErrorFile(const QString& workFolder, const char* heading, const QString& message,
                    bool append = false);

// A run file that could not be opened is said once, on standard error and in
// error.txt, so a lost record does not go unnoticed; the run goes on without
// the file.
void reportUnopenedFile(const QString& workFolder, const QString& path, const QString& reason);
