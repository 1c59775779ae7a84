/*
 * Holds the fixed table that ties each event code to its English message and its final mark, and
 * answers queries about codes. eventMessage, isEventCode and isFinalCode go through find, while
 * isStartCode and isSuccessCode compare against their own lists. A new exercise therefore needs
 * its rows in the table and its codes in both lists.
 */
#include "scoring/event_codes.h"

#include <cstddef>

namespace vc {

namespace {

struct CodeInfo {
    int code;
    const char* message;
    // Kept apart from the text because codes can share a message: 1005 and 1011 both report two
    // objects, but of these just 1011 is final.
    bool final;
};

// Each of these texts serves more than one row, so an edit changes the message of several codes.
const char kSuccess[] = "Success";
const char kTimeLimit[] = "Error: Time limit ";
const char kLostInstr[] = "Error: Time limit lose instr 10 sec";
const char kNapkin[] = "Error: The detachment of the napkin";
const char kStrip[] = "Error White strip lose";
const char kKnot1[] = "Knot #1 detected";
const char kKnot2[] = "Knot #2 detected";
const char kKnot3[] = "Knot #3 detected";
const char kTwoObjects[] = "Error 2 objects error";
const char kTaskFails[] = "Error task fails";
const char kNoChange[] = "Error No change instr";
const char kWrongGet[] = "Error Wrong instr get peg";
const char kWrongUp[] = "Error Wrong instr up peg";
const char kTooManyLost[] = "Error Too many lost pegs";

// The whole code set. The lost-instrument message names 10 s for every task,
// also where the limit is 7 or 80 s.
constexpr CodeInfo kCodes[] = {
    {kTemplateStart, "Start Template Task", false},
    {kTemplateSuccess, kSuccess, true},
    {kTemplateTimeLimit, kTimeLimit, false},

    {kPegStart, "Start Peg Transfer", false},
    {kPegHalfDone, "Half of exercise complited", false},
    {kPegSuccess, kSuccess, true},
    {kPegTimeLimit, kTimeLimit, false},
    {kPegToolsLost, kLostInstr, true},
    {kPegTwoObjects, kTwoObjects, false},
    {kPegTaskFails, kTaskFails, false},
    {kPegNoChange, kNoChange, false},
    {kPegWrongGet, kWrongGet, false},
    {kPegWrongUp, kWrongUp, false},
    {kPegTooManyLost, kTooManyLost, false},
    {kPegTwoObjectsFinal, kTwoObjects, true},
    {kPegTaskFailsFinal, kTaskFails, true},
    {kPegNoChangeFinal, kNoChange, true},
    {kPegWrongGetFinal, kWrongGet, true},
    {kPegWrongUpFinal, kWrongUp, true},
    {kPegTooManyLostFinal, kTooManyLost, true},
    {kPegAbort, "", true},

    {kCutStart, "Start Pattern Cut", false},
    {kCutCircleCut, "Put a circle on a blank space and remove tools", false},
    {kCutSuccess, kSuccess, true},
    {kCutTimeLimit, kTimeLimit, false},
    {kCutToolsLost, kLostInstr, true},
    {kCutNapkinLooseOld, kNapkin, false},
    {kCutNapkinLoose, kNapkin, true},
    {kCutAbort, "", true},

    {kLoopStart, "Start Endo Loop", false},
    {kLoopThreadCut, "Endo Loop - cut thread!", false},
    {kLoopSuccess, kSuccess, true},
    {kLoopTimeLimit, kTimeLimit, false},
    {kLoopToolsLost, kLostInstr, true},
    {kLoopAbort, "", true},

    {kExtraStart, "Start Extracorporeal Suture", false},
    {kExtraSuccess, kSuccess, true},
    {kExtraTimeLimit, kTimeLimit, false},
    {kExtraKnot1, kKnot1, false},
    {kExtraKnot2, kKnot2, false},
    {kExtraKnot3, kKnot3, false},
    {kExtraStripLost, kStrip, false},
    {kExtraStripLostFinal, "", true},
    {kExtraAbort, "", true},
    {kExtraToolsLost, kLostInstr, true},

    {kIntraStart, "Start Intracorporeal Suture", false},
    {kIntraSuccess, kSuccess, true},
    {kIntraTimeLimit, kTimeLimit, false},
    {kIntraKnot1, kKnot1, false},
    {kIntraKnot2, kKnot2, false},
    {kIntraKnot3, kKnot3, false},
    {kIntraStripLost, kStrip, false},
    {kIntraStripLostFinal, "", true},
    {kIntraAbort, "", true},
    {kIntraToolsLost, kLostInstr, true},
};

const CodeInfo* find(int code) {
    // The scan stops at the first match, so a second row for the same code would never be reached;
    // 0 has no row and gives null.
    for (const CodeInfo& info : kCodes) {
        if (info.code == code)
            return &info;
    }
    return nullptr;
}

}  // namespace

const char* eventMessage(int code) {
    const CodeInfo* info = find(code);
    // The result is never null, so it can go straight to a formatter. Abort codes such as 1017
    // also give an empty text, so emptiness does not prove a code unknown.
    return info ? info->message : "";
}

bool isEventCode(int code) { return find(code) != nullptr; }

bool isStartCode(int code) {
    // A code listed here also needs a row in the table, or isEventCode would reject it.
    return code == kTemplateStart || code == kPegStart || code == kCutStart || code == kLoopStart ||
           code == kExtraStart || code == kIntraStart;
}

bool isSuccessCode(int code) {
    return code == kTemplateSuccess || code == kPegSuccess || code == kCutSuccess ||
           code == kLoopSuccess || code == kExtraSuccess || code == kIntraSuccess;
}

bool isFinalCode(int code) {
    const CodeInfo* info = find(code);
    // An unknown code counts as not final, and the null test must come before the field is read.
    return info && info->final;
}

}  // namespace vc
