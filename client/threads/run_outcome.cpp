/*
 * Sorts the engine's event codes and turns the result of a finished task into text and numbers.
 * The code tables decide whether a code becomes the run's message, marks a time limit or finishes
 * the task, and which language key it shows. The two result functions build the statistics line
 * for the service and fill the result sheet. The functions keep no state of their own, so the
 * caller holds the current code and the summary.
 */
#include "client/threads/run_outcome.h"

#include "scoring/event_codes.h"

#include <algorithm>
#include <cstdio>

// The task type decides which codes count, so the same code can be a message in one task and be
// ignored in another. The peg transfer accepts a whole range, the other tasks single codes, and an
// unknown type accepts none.
bool isMessageCode(int taskType, int code) {
    switch (taskType) {
    case TASK_PEG_TRANSFER: return code >= vc::kPegTimeLimit && code <= vc::kPegTooManyLost;
    case TASK_CUTTING:
    case TASK_TWO_CIRCLE:
        return code == vc::kCutTimeLimit || code == vc::kCutToolsLost || code == 6003 ||
               code == 6004;
    case TASK_ENDO_LOOP: return code == vc::kLoopTimeLimit || code == vc::kLoopToolsLost;
    case TASK_EXTRACORPOREAL:
        return code == vc::kExtraTimeLimit || code == vc::kExtraStripLost ||
               code == vc::kExtraToolsLost;
    case TASK_INTRACORPOREAL:
        return code == vc::kIntraTimeLimit || code == vc::kIntraStripLost ||
               code == vc::kIntraToolsLost;
    case TASK_TEMPLATE: return code == vc::kTemplateTimeLimit;
    default: return false;
    }
}

bool isTimeLimitCode(int code) {
    switch (code) {
    case 53:
    case 1003:
    case 2003:
    case 3003:
    case 4003:
    case 5003:
    case 6003: return true;
    default: return false;
    }
}

bool isSuccessCode(int code) {
    switch (code) {
    case 52:
    case 1002:
    case 2002:
    case 3002:
    case 4002:
    case 5002:
    case 6002: return true;
    default: return false;
    }
}

const char* messageTextKey(int code) {
    switch (code) {
    case 53:
    case 1003:
    case 2003:
    case 3003:
    case 6003: return "MESSAGE_ERRORTIMELIMIT";
    case 1004:
    case 2004:
    case 3004:
    case 6004: return "MESSAGE_LOSEINSTR";
    case 1005: return "MESSAGE_2OBJECT";
    case 1006: return "MESSAGE_TAKFAIL";
    case 1007: return "MESSAGE_NOCHANGEINSTR";
    case 1008: return "MESSAGE_WRONGINSTRGET";
    case 1009: return "MESSAGE_WRONGINSTRUP";
    case 1010: return "MMESSAGE_LOSTPEG";
    default: return nullptr;
    }
}

// A code without a key reads "OK". This covers 0, when nothing has happened yet, as well as
// success codes such as 52.
QByteArray messageText(const KeyValueFile& texts, int code) {
    const char* key = messageTextKey(code);
    return key ? texts.text(key, 256) : QByteArrayLiteral("OK");
}

QByteArray statisticString(int taskType, const ServerResult& r) {
    char buffer[300];
    // Both layouts agree up to the sixth value. The seventh is the precision here and taskValue1
    // in the other branch, which also appends taskValue2.
    if (taskType == TASK_CUTTING)
        std::snprintf(buffer, sizeof buffer, "%f+%f+%f+%f+%d+%f+%f+%f+%f+%f", r.speedLeft,
                      r.speedRight, r.maxSpeedLeft, r.maxSpeedRight, r.points, r.time, r.precision,
                      r.pathRight, r.pathLeft, r.usageShare);
    else
        std::snprintf(buffer, sizeof buffer, "%f+%f+%f+%f+%d+%f+%f+%f+%f+%f+%f", r.speedLeft,
                      r.speedRight, r.maxSpeedLeft, r.maxSpeedRight, r.points, r.time, r.taskValue1,
                      r.pathRight, r.pathLeft, r.usageShare, r.taskValue2);
    return QByteArray(buffer);
}

void fillResultSummary(ResultSummary& s, const ServerResult& r) {
    const int code = r.eventCode;
    const bool cutting = code == vc::kCutSuccess || code == 6002;
    s.points = r.points;
    s.seconds = static_cast<int>(r.time);
    if (cutting) {
        // Precision is cut down, not rounded: 0.879 becomes 87.
        s.precisionPercent = static_cast<int>(r.precision * 100.0f);
        // This share is rounded, and the other hand gets the remainder so that the two add up to
        // 100: 0.456 gives 46 and 54.
        s.scissorsPercent = static_cast<int>(r.usageShare * 100.0f + 0.5f);
        s.otherHandPercent = 100 - s.scissorsPercent;
    }
    if (code == vc::kPegSuccess) {
        s.falls = static_cast<int>(r.taskValue2);
        s.penalties = static_cast<int>(r.taskValue1);
    }
    s.hint = 0;
    s.resultValid = true;
    if (code == vc::kLoopSuccess)
        s.rightHandPushes = !r.leftIsKnotPusher;
    if (code == vc::kLoopSuccess || code == vc::kExtraSuccess || code == vc::kIntraSuccess)
        s.placement = r.taskValue1;
    s.leftPath = static_cast<int>(r.pathLeft);
    const float paths = r.pathRight + r.pathLeft;
    // Left 100 and right 300 give 25 here and 75 for the right hand below. When neither hand
    // moved, the test avoids a division by zero, and the shares become 0 and 100.
    s.leftPathShare =
        paths != 0.0f ? std::max(0, static_cast<int>(r.pathLeft * 100.0f / paths + 0.5f)) : 0;
    s.leftSpeed = r.speedLeft;
    s.leftMaxSpeed = r.maxSpeedLeft;
    s.rightPath = static_cast<int>(r.pathRight);
    s.rightPathShare = std::max(0, 100 - s.leftPathShare);
    s.rightSpeed = r.speedRight;
    s.rightMaxSpeed = r.maxSpeedRight;
}
