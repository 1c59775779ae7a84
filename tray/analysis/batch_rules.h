#pragma once

#include <QByteArray>

// What a batch worker reads from a video's path and from the engine's event
// codes.

// The four extensions a batch video may carry, found anywhere in the path.
bool hasVideoExtension(const QByteArray& path);

// The number after the first "FLS" of the path, one "-" directly after it
// skipped; 0 without "FLS" or without a digit there.
int exerciseNumber(const QByteArray& path);

// The exercises the engine has a detector for (1 to 6).
bool hasExerciseDetector(int exercise);

// Codes that end a video's analysis: with the report, or with an error.
bool isBatchSuccessCode(int code);
bool isBatchFailureCode(int code);

// "Error: Time limit " and the like for a failure code; null for others.
const char* statusErrorText(int code);

// The language-text key ("MESSAGE_2OBJECT" and the like) of a code the
// client ends a run with; null for codes without one.
const char* failureMessageKey(int code);

// "Task 1 PEG TRANSFER\n" and the like; null for numbers without a task line.
const char* taskLine(int exercise);
