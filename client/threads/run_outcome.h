#pragma once

#include "client/core/key_value_file.h"
#include "client/core/result_summary.h"
#include "visioncore/records.h"

#include <QByteArray>

// What the capture thread makes of the engine's event codes and of the
// result that finishes a task.

// Codes that become the run's message code for this task type (failures
// shown in the information line and, for time limits, on the error screen).
bool isMessageCode(int taskType, int code);
// 53, 1003, 2003, ...: a code whose last decimal digit is 3.
bool isTimeLimitCode(int code);
// The success codes that finish a task (52 and x002).
bool isSuccessCode(int code);
// The language key of the information line's message, or null ("OK").
const char* messageTextKey(int code);
// The information line's message: the language text, or "OK".
QByteArray messageText(const KeyValueFile& texts, int code);

// The statistics sent to the service, values joined by "+": ten for the
// precision cutting (the precision seventh), eleven for every other task.
QByteArray statisticString(int taskType, const ServerResult& result);

// The result-sheet values of a finished task; a value the result does not
// set keeps what `summary` held.
void fillResultSummary(ResultSummary& summary, const ServerResult& result);
