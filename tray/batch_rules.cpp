#include "tray/batch_rules.h"

#include <climits>

bool hasVideoExtension(const QByteArray& path) {
    for (const char* extension : {".avi", ".mov", ".wmv", ".mp4"})
        if (path.contains(extension))
            return true;
    return false;
}

// Reads the digits after the first "FLS", with or without one hyphen: "FLS-12x" gives 12 and
// "FLS3" gives 3. No "FLS", or no digit after it, gives 0, which hasExerciseDetector refuses.
int exerciseNumber(const QByteArray& path) {
    const int at = path.indexOf("FLS");
    if (at < 0)
        return 0;
    int i = at + 3;
    if (i < path.size() && path[i] == '-')
        ++i;
    long long number = 0;
    // Capping at INT_MAX after each digit keeps the next product within long long, however many
    // digits follow.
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

bool isBatchFailureCode(int code) { return statusErrorText(code) != nullptr; }

const char* statusErrorText(int code) {
    switch (code) {
    case 53:
    case 1003:
    case 2003:
    case 3003:
    case 4003:
    case 5003:
    case 6003: return "Error: Time limit ";
    case 1004:
    case 2004:
    case 3004:
    case 4010:
    case 5010:
    case 6004: return "Error: Time limit lose instr 10 sec";
    case 1005: return "Error 2 objects error";
    case 1006: return "Error task fails";
    case 1007: return "Error No change instr";
    case 1008: return "Error Wrong instr get peg";
    case 1009: return "Error Wrong instr up peg";
    case 1010: return "Error Too many lost pegs";
    case 4007: return "Error White strip lose";
    default: return nullptr;
    }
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
