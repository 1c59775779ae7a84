#pragma once
// The scripted engine library's values and control functions (see
// scripted_engine.cpp).

#include "visioncore/records.h"

#define SCRIPTED_EXPORT __attribute__((visibility("default")))

#include <cstring>

// What a scripted server returns for a code: the code with the same values
// every time, so a report shows known numbers.
inline ServerResult scriptedResult(int code) {
    ServerResult r;
    std::memset(&r, 0, sizeof r);
    r.eventCode = static_cast<uint16_t>(code);
    r.time = 63.4f;
    r.points = 87;
    r.precision = 0.876f;
    r.pathLeft = 1234.4f;
    r.pathRight = 567.6f;
    r.speedLeft = 12.34f;
    r.maxSpeedLeft = 56.78f;
    r.speedRight = 9.87f;
    r.maxSpeedRight = 65.43f;
    r.usageShare = 0.25f;
    r.usageTimeShare = 0.5f;
    r.taskValue1 = 2.0f;
    r.taskValue2 = 1.0f;
    return r;
}

extern "C" {
typedef void (*ScriptedResetFn)();
typedef void (*ScriptedSetCodeFn)(int taskType, int call, int code);
typedef void (*ScriptedSetThrowFn)(int taskType, int call);
typedef void (*ScriptedSetGateFn)(int taskType, int closed);
typedef int (*ScriptedCountFn)();
typedef int (*ScriptedRecordsFn)(int taskType, FrameRecord* out, int room);
}
