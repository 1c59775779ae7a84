// The peg-transfer referee. It learns on which side the six objects start,
// follows the pegs' states through a ten-frame consensus, recognises the
// first half (all objects moved over) and the end (all moved back), judges
// lifts, hand-overs, put-downs and drops 21 frames late with the hand that
// did each, and stops the exercise on the time limit, an order error or a
// third lost object. It reads the peg detector and the run's tool path
// history; it writes back to the detector only the objects found lying lost.
#pragma once

#include "detectors/peg/peg_board_model.h"

#include <opencv2/core.hpp>

#include <array>
#include <cstdint>
#include <vector>

namespace vc {

class DetectPegTransfer;
class ToolPathHistory;

// Peg states.
constexpr int kPegUndecided = 0;
constexpr int kPegColourB = 1;
constexpr int kPegColourA = 2;
constexpr int kPegEmpty = -10;

using PegRow = std::array<int, kPegCount>;

// One per update: what the detector and the consensus said of that frame.
struct JudgeFrameRecord {
    bool held = false;
    cv::Rect heldRect;  // zeros when nothing is held
    int putDownPeg = -1;
    int liftPeg = -1;
    bool putDown = false;
    float time = 0.0f;
    std::array<bool, kPegCount> occupied{};
    std::array<int8_t, kPegCount> pegStates{};  // the newest row of the history
    bool phaseActive = false;
};

struct JudgeEvent {
    enum Kind : uint8_t { kLift = 0, kPutDown = 1, kDrop = 2, kPickUp = 3, kHalfDone = 4 };
    enum Hand : uint8_t { kLeft = 0, kRight = 1 };
    // The peg of a drop, a pick-up and the half.
    static constexpr int8_t kDropPeg = 20, kPickUpPeg = 30, kHalfPeg = 40;

    uint8_t kind;
    uint8_t hand;
    int8_t peg;
    int32_t frame;  // index of the frame record judged
    float time;
    uint8_t uncertain;  // lifts: the hand was decided with doubt
};

class PegTransferJudge {
public:
    enum Status {
        kCompleted = 0,
        kTimeLimit = 100,
        kRunning = 101,
        kSameHandAcross = 102,
        kWrongPlacingHand = 104,
        kTooManyLost = 105,
    };
    enum Phase { kFirstHalf = 0, kMovedToSide1 = 1, kMovedToSide2 = 2, kDone = 10 };
    enum Carry {
        kNotCarried = 0,
        kLiftedLeft = 1,
        kLiftedRight = 2,
        kHeldLeft = 3,   // after a hand-over
        kHeldRight = 4,  // after a hand-over
        kDropped = 10,   // added to the state of a dropped object
    };
    static constexpr int kStatusTextSize = 256;
    static constexpr int kHistoryRows = 10;

    PegTransferJudge();

    // The side whose objects are now to be moved, -1 when none is.
    int activeSide() const;
    // While the board is ready and the instruments are not.
    void detectStartSide();
    // Once per frame once the instruments are ready. While the start side is
    // not known yet (the instruments were ready before the board was
    // located), a locked board's frame serves to learn it instead.
    void update(int frameIndex, bool toolsIdle, float seconds);

    // The hand at peg p when it was last taken or placed: 0 undecided, 1
    // left, 2 right, 11 and 12 the same with doubt.
    int handAtPeg(int p) const;
    // The newest frame record before which peg p stood occupied, -1 for none.
    int lastQuietRecord(int p) const;

    void clearStatusText() { statusText[0] = '\0'; }

    int timeLimit = 600;
    float time = 0.0f;
    int frameIndex = 0;
    bool finished = false;
    bool completed = false;
    int status = kRunning;
    DetectPegTransfer* detector = nullptr;  // not owned; the run's peg detector
    ToolPathHistory* history = nullptr;     // not owned; one sample per frame
    int startSide = 0;
    int phase = kFirstHalf;
    bool workAreaSet = false;
    cv::Rect workArea{0, 0, 0, 0};
    std::array<PegRow, kHistoryRows> pegHistory{};  // newest row first
    PegRow consensus{};
    int putDownPeg = -1;
    int liftPeg = -1;
    bool putDown = false;
    int consensusResult = -1;
    std::vector<JudgeFrameRecord> frameRecords;
    std::vector<JudgeEvent> events;
    int carryState = kNotCarried;
    cv::Rect dropRect{0, 0, 0, 0};
    int cooldown = 0;
    int downDoubt = 0;
    int dropSuspicion = 0;
    int lastLiftPeg = -1;
    int falls = 0;
    char statusText[kStatusTextSize] = {};
    int lostObjectCount = 0;
    int penaltyCount = 0;
    std::array<bool, kPegCount> occupied{};
    PegRow expectedState{};

private:
    // How the instruments held the object over the judged window.
    struct WindowHold {
        int held = 0;
        cv::Rect lastHeld;
        int outside = 0;
        int tipCount[2] = {0, 0};  // left, right
        float meanTipDistance[2] = {-1.0f, -1.0f};
        float meanAxisDistance[2] = {10000.0f, 10000.0f};
        int meanWidth[2] = {0, 0};
        bool holds(int hand) const;
    };

    PegRow colourRow(bool withEmpty) const;
    void pushPegRow(const PegRow& row);
    int computeConsensus();
    bool putDownPlausible(int p) const;
    void updatePhase(bool toolsIdle);
    void complete(bool fullSide);
    void appendFrameRecord();

    void detectEvents();
    WindowHold windowHold(int first, int end) const;
    void judgePutDown(int e);
    void judgeLift(int e);
    void judgeHandOver(const WindowHold& w);
    void judgeDrop(int e, const WindowHold& w);
    void judgePickUp(int e, const WindowHold& w);
    void detectFall();
    void checkOrder();

    void addEvent(JudgeEvent::Kind kind, JudgeEvent::Hand hand, int peg, int record,
                  bool uncertain = false);
    void setStatusText(const char* text);
    void appendStatusText(const char* text);

    cv::Point pegBase(int p) const;
    int boardHeight() const;
    // The history sample of frame record k, -1 when the history has none.
    int sampleOf(int record) const;
    void tipsAt(int record, cv::Point& left, cv::Point& right) const;
    bool sideFull(const PegRow& row, int side) const;
    int fullRows(int side) const;
};

}  // namespace vc
