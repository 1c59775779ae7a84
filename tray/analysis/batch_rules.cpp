/*
 * Holds the fixed rules of a batch as pure functions: which paths are videos, which exercise a
 * path belongs to, and what an event code means. Failure codes live in one table that the error
 * text, the message key and the failure test all look up, so a new code needs a single entry. No
 * state is kept between calls.
 */
#include "tray/analysis/batch_rules.h"

#include <climits>
#include <initializer_list>

bool hasVideoExtension(const QByteArray& path) {
    // The match is case-sensitive, so "a.AVI" is not taken for a video.
    for (const char* extension : {".avi", ".mov", ".wmv", ".mp4"})
        if (path.contains(extension))
            return true;
    return false;
}

int exerciseNumber(const QByteArray& path) {
    const int at = path.indexOf("FLS");
    if (at < 0)
        return 0;
    int i = at + 3;
    if (i < path.size() && path[i] == '-')
        ++i;
    // Held to INT_MAX at each digit, so a long run of digits cannot overflow: the next step still
    // fits 64 bits. "FLS-3_a" gives 3, "FLS12" gives 12.
    long long number = 0;
    for (; i < path.size() && path[i] >= '0' && path[i] <= '9'; ++i)
        number = qMin<long long>(number * 10 + (path[i] - '0'), INT_MAX);
    return static_cast<int>(number);
}

bool hasExerciseDetector(int exercise) { return exercise >= 1 && exercise <= 6; }

bool isBatchSuccessCode(int code) {
    switch (code) {
    case 1002:
    case 2002:
    case 3002:
    case 4002:
    case 5002:
    case 6002:
    case 52: return true;
    default: return false;
    }
}

// A code counts as a failure exactly when it has an error text, so each table entry needs one; the
// message key may be null.
bool isBatchFailureCode(int code) { return statusErrorText(code) != nullptr; }

namespace {

// The failure codes: the batch's error text and the client's language key
// (the single-video window's) of each.
struct Failure {
    std::initializer_list<int> codes;
    const char* errorText;
    const char* messageKey;
};

const Failure kFailures[] = {
    {{53, 1003, 2003, 3003, 4003, 5003, 6003}, "Error: Time limit ", "MESSAGE_ERRORTIMELIMIT"},
    {{1004, 2004, 3004, 4010, 5010, 6004},
     "Error: Time limit lose instr 10 sec",
     "MESSAGE_LOSEINSTR"},
    {{1005}, "Error 2 objects error", "MESSAGE_2OBJECT"},
    {{1006}, "Error task fails", "MESSAGE_TAKFAIL"},
    {{1007}, "Error No change instr", "MESSAGE_NOCHANGEINSTR"},
    {{1008}, "Error Wrong instr get peg", "MESSAGE_WRONGINSTRGET"},
    {{1009}, "Error Wrong instr up peg", "MESSAGE_WRONGINSTRUP"},
    {{1010}, "Error Too many lost pegs", "MESSAGE_LOSTPEG"},
    {{4007}, "Error White strip lose", nullptr},
};

// The first match wins, so a code must stand in one entry only. The pointer returned stays valid,
// as the table is static.
const Failure* failure(int code) {
    for (const Failure& f : kFailures)
        for (int c : f.codes)
            if (c == code)
                return &f;
    return nullptr;
}

}  // namespace

const char* statusErrorText(int code) {
    const Failure* f = failure(code);
    return f ? f->errorText : nullptr;
}

const char* failureMessageKey(int code) {
    const Failure* f = failure(code);
    return f ? f->messageKey : nullptr;
}

const char* taskLine(int exercise) {
    switch (exercise) {
    case 1: return "Task 1 PEG TRANSFER\n";
    case 2: return "Task 2 CUTTING\n";
    case 3: return "Task 3 ENDOLOOP\n";
    case 4: return "Task 4 EXTRAC SUTURE\n";
    case 5: return "Task 5 INTRAC SUTURE\n";
    case 6: return "Task 6 CIRCLE CUTTING\n";
    default: return nullptr;
    }
}
