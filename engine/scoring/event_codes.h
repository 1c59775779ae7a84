// Event codes of a ServerResult: one block of a thousand per exercise (x000
// start, x002 success, the rest steps and errors); the generic timed task
// uses 50 to 53. The English messages are the texts of the engine's status
// drawing; callers map codes to their own language texts.
#pragma once

namespace vc {

enum EventCode : int {
    kEventNone = 0,

    kTemplateStart = 50,
    kTemplateSuccess = 52,
    kTemplateTimeLimit = 53,

    kPegStart = 1000,
    kPegHalfDone = 1001,
    kPegSuccess = 1002,
    kPegTimeLimit = 1003,
    kPegToolsLost = 1004,
    kPegTwoObjects = 1005,
    kPegTaskFails = 1006,
    kPegNoChange = 1007,
    kPegWrongGet = 1008,
    kPegWrongUp = 1009,
    kPegTooManyLost = 1010,
    kPegTwoObjectsFinal = 1011,
    kPegTaskFailsFinal = 1012,
    kPegNoChangeFinal = 1013,
    kPegWrongGetFinal = 1014,
    kPegWrongUpFinal = 1015,
    kPegTooManyLostFinal = 1016,
    kPegAbort = 1017,

    kCutStart = 2000,
    kCutCircleCut = 2001,
    kCutSuccess = 2002,
    kCutTimeLimit = 2003,
    kCutToolsLost = 2004,
    kCutNapkinLooseOld = 2005,
    kCutNapkinLoose = 2006,
    kCutAbort = 2007,

    kLoopStart = 3000,
    kLoopThreadCut = 3001,
    kLoopSuccess = 3002,
    kLoopTimeLimit = 3003,
    kLoopToolsLost = 3004,
    kLoopAbort = 3005,

    kExtraStart = 4000,
    kExtraSuccess = 4002,
    kExtraTimeLimit = 4003,
    kExtraKnot1 = 4004,
    kExtraKnot2 = 4005,
    kExtraKnot3 = 4006,
    kExtraStripLost = 4007,
    kExtraStripLostFinal = 4008,
    kExtraAbort = 4009,
    kExtraToolsLost = 4010,

    kIntraStart = 5000,
    kIntraSuccess = 5002,
    kIntraTimeLimit = 5003,
    kIntraKnot1 = 5004,
    kIntraKnot2 = 5005,
    kIntraKnot3 = 5006,
    kIntraStripLost = 5007,
    kIntraStripLostFinal = 5008,
    kIntraAbort = 5009,
    kIntraToolsLost = 5010,
};

// English message of a code; "" for 0, for codes without a message and for
// numbers that are no event code.
const char* eventMessage(int code);

// Whether the number belongs to the code set (0 excluded).
bool isEventCode(int code);

// The first code a server returns for a run.
bool isStartCode(int code);

// A success result carries the score.
bool isSuccessCode(int code);

// Results that carry the final metrics of the run: successes, time limits,
// instruments lost, final referee errors, napkin loose, aborts.
bool isFinalCode(int code);

}  // namespace vc
