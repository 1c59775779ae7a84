/*
 * Follows a peg transfer run frame by frame and decides when it is finished, whether it was
 * completed and with which status. update turns the detector's peg lists into a history of rows,
 * whose consensus yields put-downs, lifts and the phase, and then stores the frame as a record.
 * Events are judged from these records with a delay, so that what came after a frame can be
 * weighed too; carryState tells between them how the object is carried. checkOrder then tests the
 * events and detectFall the records. The order inside update matters, since the later steps read
 * what the earlier ones left.
 */
#include "detectors/peg/peg_transfer_judge.h"

#include "detectors/peg/detect_peg_transfer.h"
#include "scoring/tool_path_history.h"
#include "vision/checked_int.h"
#include "vision/geometry.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace vc {

namespace {

constexpr int kEventRecords = 40;  // the window plus the frames judged late
// With n records the one judged is n - 21, which leaves 20 newer ones to look ahead in. At 40
// records that is record 19, with records 0 to 19 as its window.
constexpr int kJudgeLag = 21;
constexpr int kWindow = 20;
constexpr float kStillForLost = 5.0f;  // seconds an object lies still to count as lost
constexpr float kMovedForLost = 7.5f;
constexpr int kDropScore = 12;

cv::Point centreOf(const cv::Rect& r) { return {r.x + r.width / 2, r.y + r.height / 2}; }

float distance(cv::Point a, cv::Point b) {
    const float dx = static_cast<float>(a.x - b.x), dy = static_cast<float>(a.y - b.y);
    return std::sqrt(dx * dx + dy * dy);
}

bool sideOfPeg(int peg, int side) { return side == 1 ? peg < kPegsPerSide : peg >= kPegsPerSide; }

}  // namespace

PegTransferJudge::PegTransferJudge() = default;

// The side the objects are being taken from: a run started on side 1 gives 1 in the first half and
// 2 once they have moved to side 2. It is -1 while the start side is unknown and when the run is
// done.
int PegTransferJudge::activeSide() const {
    if ((startSide == 1 && phase == kFirstHalf) || (startSide == 2 && phase == kMovedToSide1))
        return 1;
    if ((startSide == 2 && phase == kFirstHalf) || (startSide == 1 && phase == kMovedToSide2))
        return 2;
    return -1;
}

// ---- the pegs over time ----

PegRow PegTransferJudge::colourRow(bool withEmpty) const {
    // Later lists overwrite earlier ones: a peg in both colour lists becomes colour A, and
    // withEmpty lets an empty sighting replace a colour. A peg in no list keeps 0, which sideFull
    // reads as not filled.
    PegRow row{};
    const DetectPegTransfer& d = *detector;
    for (int p : d.pegsWithColourB)
        if (p >= 0 && p < kPegCount)
            row[static_cast<size_t>(p)] = kPegColourB;
    for (int p : d.pegsWithColourA)
        if (p >= 0 && p < kPegCount)
            row[static_cast<size_t>(p)] = kPegColourA;
    if (withEmpty)
        for (int p : d.pegsSeenEmpty)
            if (p >= 0 && p < kPegCount)
                row[static_cast<size_t>(p)] = kPegEmpty;
    return row;
}

// All six pegs of the side must be filled and none of the other, so one row is never full for both
// sides.
bool PegTransferJudge::sideFull(const PegRow& row, int side) const {
    for (int p = 0; p < kPegCount; ++p) {
        const bool filled = row[static_cast<size_t>(p)] > 0;
        if (sideOfPeg(p, side) != filled)
            return false;
    }
    return true;
}

int PegTransferJudge::fullRows(int side) const {
    int n = 0;
    for (const PegRow& row : pegHistory)
        n += sideFull(row, side) ? 1 : 0;
    return n;
}

void PegTransferJudge::detectStartSide() {
    if (!detector || !detector->boardCornersSet())
        return;
    if (!workAreaSet) {
        const DetectPegTransfer& d = *detector;
        std::vector<cv::Point> corners(d.boardCorners.begin(), d.boardCorners.end());
        corners.insert(corners.end(), d.baseCorners.begin(), d.baseCorners.end());
        const cv::Rect span = cv::boundingRect(corners);
        const int w = span.width - 1, h = span.height - 1;
        // boundingRect counts the last pixel too, hence the 1 taken off above. A span of 601 by
        // 401 gives margins of 48 and 32 and a work area of 504 by 336. It is computed anew on
        // each call until the board is found.
        const int mx = truncToInt(0.08 * w), my = truncToInt(0.08 * h);
        workArea = cv::Rect(span.x + mx, span.y + my, w - 2 * mx, h - 2 * my);
        workAreaSet = d.boardFound;
        if (!workAreaSet)
            return;
    }
    pushPegRow(colourRow(false));
    if (startSide == 0) {
        const int a = fullRows(1), b = fullRows(2);
        if (a >= 6 && b == 0)
            startSide = 1;
        else if (b >= 6 && a == 0)
            startSide = 2;
        else
            return;
    }
    // Undecided pegs are expected to be empty, so that pushPegRow can raise a put-down on them
    // later.
    computeConsensus();
    for (size_t p = 0; p < expectedState.size(); ++p)
        expectedState[p] = consensus[p] == kPegUndecided ? kPegEmpty : consensus[p];
}

// Turns a change of the consensus into at most one put-down and one lift per row. expectedState
// makes the two alternate on each peg: a put-down needs the peg expected empty, a lift needs it
// expected not empty.
void PegTransferJudge::pushPegRow(const PegRow& row) {
    // The rotation brings the oldest row to slot 0, where the new one replaces it.
    // computeConsensus and appendFrameRecord rely on slot 0 being the newest.
    std::rotate(pegHistory.rbegin(), pegHistory.rbegin() + 1, pegHistory.rend());
    pegHistory[0] = row;
    const PegRow previous = consensus;
    const int r = computeConsensus();
    occupied.fill(false);
    if (r > 0 && consensusResult > 0) {
        for (int p = 0; p < kPegCount; ++p) {
            const size_t i = static_cast<size_t>(p);
            if (previous[i] < 1 && consensus[i] > 0 && expectedState[i] == kPegEmpty &&
                putDownPlausible(p)) {
                putDownPeg = p;
                expectedState[i] = consensus[i];
                putDown = true;
                break;
            }
        }
        for (int p = 0; p < kPegCount; ++p) {
            const size_t i = static_cast<size_t>(p);
            if (previous[i] >= 0 && consensus[i] == kPegEmpty && expectedState[i] != kPegEmpty) {
                liftPeg = p;
                expectedState[i] = kPegEmpty;
                break;
            }
        }
        for (size_t i = 0; i < occupied.size(); ++i)
            occupied[i] = consensus[i] > 0;
    }
    if (r > 0)
        consensusResult = r;
}

// Tries the five newest rows for one that occurs at least 6 times in the history and returns its
// count. Otherwise it returns the number of pegs it turned empty, 0 if nothing changed. This
// second way only empties pegs: filling one takes a whole row that repeats.
int PegTransferJudge::computeConsensus() {
    for (size_t newest = 0; newest < 5; ++newest) {
        const int same =
            static_cast<int>(std::count(pegHistory.begin(), pegHistory.end(), pegHistory[newest]));
        if (same >= 6) {
            consensus = pegHistory[newest];
            return same;
        }
    }
    // No row stands for the frames: a peg empty in most of them is empty.
    int changed = 0;
    for (size_t p = 0; p < consensus.size(); ++p) {
        if (consensus[p] < 0)
            continue;
        int empty = 0;
        for (const PegRow& row : pegHistory)
            empty += row[p] == kPegEmpty ? 1 : 0;
        if (empty > 5) {
            consensus[p] = kPegEmpty;
            ++changed;
        }
    }
    return changed;
}

cv::Point PegTransferJudge::pegBase(int p) const {
    return detector->pegPosition(p) + cv::Point(0, detector->pegHeight);
}

int PegTransferJudge::boardHeight() const {
    return detector->boardCorners[3].y - detector->boardCorners[0].y;
}

// Records and samples are matched at their newest ends. With 120 samples and 100 records, record
// 99 is sample 119 and record 0 is sample 20; -1 means that the record has no sample.
int PegTransferJudge::sampleOf(int record) const {
    if (!history)
        return -1;
    const int k = history->size() - static_cast<int>(frameRecords.size()) + record;
    return k >= 0 && k < history->size() ? k : -1;
}

void PegTransferJudge::tipsAt(int record, cv::Point& left, cv::Point& right) const {
    left = right = cv::Point(-1, -1);
    const int k = sampleOf(record);
    if (k >= 0)
        history->interpolateGap(k, left, right);
}

// A put-down counts once the instruments have left the peg.
bool PegTransferJudge::putDownPlausible(int p) const {
    if (!history)
        return true;
    const cv::Point base = pegBase(p);
    // A hand is near when its tool axis passes within 0.2 board heights of the base and its tip
    // lies within 0.44: 60 and 132 px for a board 300 px high. Over the last 20 samples the first
    // hand may be near 4 times, the second 8 times.
    const float axisTol = 0.2f * static_cast<float>(boardHeight());
    const float nearTol = 2.2f * axisTol;
    int near[2] = {0, 0};
    const int n = history->size();
    for (int k = std::max(0, n - kWindow); k < n; ++k) {
        cv::Point tips[2];
        history->interpolateGap(k, tips[0], tips[1]);
        float axis[2];
        history->distanceToToolAxes(k, axis[0], axis[1], static_cast<float>(base.x),
                                    static_cast<float>(base.y));
        for (int hand = 0; hand < 2; ++hand)
            if (tips[hand].x >= 0 && axis[hand] < axisTol && distance(tips[hand], base) < nearTol)
                ++near[hand];
    }
    return near[0] <= 4 && near[1] <= 8;
}

void PegTransferJudge::update(int index, bool toolsIdle, float seconds) {
    putDownPeg = liftPeg = -1;
    putDown = false;
    if (finished || !detector)
        return;
    frameIndex = index;
    time = seconds;
    // Idle tools end the run, but this frame is still judged: updatePhase needs toolsIdle to close
    // a run in which objects are missing.
    finished = toolsIdle;
    if (time >= static_cast<float>(timeLimit)) {
        finished = true;
        completed = false;
        status = kTimeLimit;
    }
    // Instruments in view from the run's first frames are ready before the
    // board is located, so the start side is still unknown here: it is then
    // learnt now, from the same rows, and the phases follow from then on.
    if (startSide == 0) {
        if (detector->boardLocked())
            detectStartSide();
    } else if (phase != kDone) {
        updatePhase(toolsIdle);
    }
    appendFrameRecord();
    detectEvents();
    if (lostObjectCount < 3) {
        detectFall();
        if (lostObjectCount >= 3) {
            finished = true;
            completed = false;
            status = kTooManyLost;
        }
    }
}

// A run from side 1 enters kMovedToSide2 once side 2 is full in 3 rows of the history, and
// completes when side 1 is full again; from side 2 it is the mirror image. While the history holds
// full rows of both sides, nothing is decided.
void PegTransferJudge::updatePhase(bool toolsIdle) {
    pushPegRow(colourRow(true));
    const int a = fullRows(1), b = fullRows(2);
    if (a >= 3 && b == 0) {
        if (startSide == 2 && phase == kFirstHalf)
            phase = kMovedToSide1;
        if (phase == kMovedToSide2)
            complete(true);
    } else if (b >= 3 && a == 0) {
        if (startSide == 1 && phase == kFirstHalf)
            phase = kMovedToSide2;
        if (phase == kMovedToSide1)
            complete(true);
    } else if (a == 0 && b == 0 && consensusResult > 0) {
        // One side seen wholly bare while most objects stand on the other:
        // the objects not there are taken as lost on the way.
        int onSide[3] = {0, 0, 0}, bare[3] = {0, 0, 0};
        for (int p = 0; p < kPegCount; ++p)
            if (consensus[static_cast<size_t>(p)] > 0)
                ++onSide[pegSide(p)];
        for (int p : detector->pegsSeenEmpty)
            if (p >= 0 && p < kPegCount)
                ++bare[pegSide(p)];
        const int u = onSide[1], v = onSide[2];
        if (u == 0 && v > 3 && bare[1] == kPegsPerSide) {
            if (startSide == 1 && phase == kFirstHalf) {
                phase = kMovedToSide2;
                // Halfway the first missing object is free: 4 objects on the new side add 1
                // penalty, 5 add none. At the end each one counts, so 4 objects add 2 and raise
                // falls to at least 2.
                penaltyCount += std::max(0, 5 - v);
            } else if (startSide == 2 && phase == kMovedToSide1 && toolsIdle) {
                penaltyCount += 6 - v;
                complete(false);
                falls = std::max(falls, 6 - v);
            }
        } else if (v == 0 && u > 3 && bare[2] == kPegsPerSide) {
            if (startSide == 2 && phase == kFirstHalf) {
                phase = kMovedToSide1;
                penaltyCount += std::max(0, 5 - u);
            } else if (startSide == 1 && phase == kMovedToSide2 && toolsIdle) {
                penaltyCount += 6 - u;
                complete(false);
                falls = std::max(falls, 6 - u);
            }
        }
    }
}

// A wholly filled side also clears the penalty gathered halfway, since the objects are all there
// after all.
void PegTransferJudge::complete(bool fullSide) {
    phase = kDone;
    completed = true;
    status = kCompleted;
    if (fullSide)
        penaltyCount = 0;
}

void PegTransferJudge::appendFrameRecord() {
    JudgeFrameRecord r;
    r.held = detector->heldObjectFound;
    if (r.held)
        r.heldRect = detector->heldObjectRect;
    r.putDownPeg = putDownPeg;
    r.liftPeg = liftPeg;
    r.putDown = putDown;
    r.time = time;
    r.occupied = occupied;
    // This is the newest single row, not the consensus; lastQuietRecord does its own counting over
    // it.
    for (size_t p = 0; p < r.pegStates.size(); ++p)
        r.pegStates[p] = static_cast<int8_t>(pegHistory[0][p]);
    r.phaseActive = phase != kFirstHalf;
    frameRecords.push_back(r);
}

// ---- events, judged 21 frames late ----

bool PegTransferJudge::WindowHold::holds(int hand) const {
    // For an object 30 px wide the tip must on average be under 90 px from its centre and the tool
    // axis under 15 px. The -1 that windowHold gives for fewer than 5 tip sightings never holds.
    const float d = meanTipDistance[hand];
    return d > 0.0f && d < 3.0f * static_cast<float>(meanWidth[hand]) &&
           meanAxisDistance[hand] < static_cast<float>(meanWidth[hand] / 2);
}

// Sums over the records from first to end - 1 that have a held object. outside counts those whose
// rectangle does not touch the work area at all, and lastHeld ends as the newest rectangle. Tips
// and axes are counted apart, as either can be missing alone.
PegTransferJudge::WindowHold PegTransferJudge::windowHold(int first, int end) const {
    WindowHold w;
    int widthSum[2] = {0, 0};
    float tipSum[2] = {0.0f, 0.0f}, axisSum[2] = {0.0f, 0.0f};
    int axisCount[2] = {0, 0};
    for (int k = first; k < end; ++k) {
        const JudgeFrameRecord& r = frameRecords[static_cast<size_t>(k)];
        if (!r.held)
            continue;
        ++w.held;
        w.lastHeld = r.heldRect;
        if ((r.heldRect & workArea).empty())
            ++w.outside;
        const cv::Point c = centreOf(r.heldRect);
        cv::Point tips[2];
        tipsAt(k, tips[0], tips[1]);
        float axis[2] = {-1.0f, -1.0f};
        const int sample = sampleOf(k);
        if (sample >= 0)
            history->distanceToToolAxes(sample, axis[0], axis[1], static_cast<float>(c.x),
                                        static_cast<float>(c.y));
        for (int hand = 0; hand < 2; ++hand) {
            if (tips[hand].x >= 0) {
                ++w.tipCount[hand];
                widthSum[hand] += r.heldRect.width;
                tipSum[hand] += distance(tips[hand], c);
            }
            if (axis[hand] > -0.5f) {
                ++axisCount[hand];
                axisSum[hand] += axis[hand];
            }
        }
    }
    for (int hand = 0; hand < 2; ++hand) {
        const int n = w.tipCount[hand];
        w.meanTipDistance[hand] = n > 4 ? tipSum[hand] / static_cast<float>(n) : -1.0f;
        if (axisCount[hand] > 0)
            w.meanAxisDistance[hand] = axisSum[hand] / static_cast<float>(axisCount[hand]);
        // Without a tip there is no width to compare with; no hand holds then.
        w.meanWidth[hand] = n > 0 ? widthSum[hand] / n : 0;
    }
    return w;
}

void PegTransferJudge::detectEvents() {
    const int n = static_cast<int>(frameRecords.size());
    if (n < kEventRecords)
        return;
    const int e = n - kJudgeLag;
    const int startCarry = carryState;
    // The change of phase becomes an event of its own, after which checkOrder suspends its rules.
    // It belongs to no hand; kLeft only fills the field.
    if (frameRecords[static_cast<size_t>(e)].phaseActive &&
        !frameRecords[static_cast<size_t>(e - 1)].phaseActive)
        addEvent(JudgeEvent::kHalfDone, JudgeEvent::kLeft, JudgeEvent::kHalfPeg, e);

    // The 20 records that end with the one judged.
    const WindowHold w = windowHold(n - kEventRecords, e + 1);
    if (cooldown > 0)
        --cooldown;
    // The order counts: judgePutDown may free the carry and set the cooldown that judgeLift tests,
    // and judgeDrop names the hand that judgeHandOver has settled.
    judgePutDown(e);
    judgeLift(e);
    judgeHandOver(w);
    judgeDrop(e, w);
    judgePickUp(e, w);

    if (carryState != startCarry) {
        const bool afterFall = startCarry >= kDropped;
        switch (carryState) {
        case kLiftedLeft: setStatusText("Up left hand"); break;
        case kLiftedRight: setStatusText("Up right hand"); break;
        case kHeldLeft:
            setStatusText(afterFall ? "Pick up after the fall" : "From right to left");
            break;
        case kHeldRight:
            setStatusText(afterFall ? "Pick up after the fall" : "From left to right");
            break;
        default:
            if (carryState > kDropped && carryState < 2 * kDropped)
                setStatusText("falls");
            break;
        }
    }
    checkOrder();
}

void PegTransferJudge::judgePutDown(int e) {
    const JudgeFrameRecord& r = frameRecords[static_cast<size_t>(e)];
    if (carryState <= kNotCarried || !r.putDown)
        return;
    // A lift right after it means the object never stayed on the peg.
    for (size_t k = static_cast<size_t>(e) + 1; k < frameRecords.size(); ++k)
        if (frameRecords[k].liftPeg >= 0)
            return;
    if (lastLiftPeg >= 0 && r.occupied[static_cast<size_t>(lastLiftPeg)])
        downDoubt = 1;
    setStatusText("Detail down (detect sub)");
    const int peg = r.putDownPeg;
    JudgeEvent::Hand hand = JudgeEvent::kLeft;
    auto handHere = [&] {
        const int h = handAtPeg(peg);
        return h > 10 ? h - 10 : h;
    };
    if (carryState == kLiftedLeft || carryState == kLiftedRight) {
        const int h = handHere();
        // The numbers matter here: the lifted states equal handAtPeg's 1 and 2, and the held
        // states lie 2 above them. Lifted left and placed by hand 2 thus becomes 4, held right.
        if (h != carryState) {
            // The other hand placed it (or no hand can be told): handed over.
            carryState = h + 2;
            appendStatusText("- transfer");
        }
    }
    if (carryState == kLiftedLeft || carryState == kLiftedRight) {
        if (carryState == kLiftedRight)
            hand = JudgeEvent::kRight;
        if (downDoubt == 0) {
            carryState = kNotCarried;
            appendStatusText("- wrong hand down");
        } else {
            ++downDoubt;
            appendStatusText("- wrong hand down doubt");
            carryState = kNotCarried;
            cooldown = 10;
            if (downDoubt > 2)
                downDoubt = 0;
        }
    } else {
        const int h = handHere();
        if (h == 2 || (h == 0 && carryState != kHeldLeft))
            hand = JudgeEvent::kRight;
        carryState = kNotCarried;
        // The cooldown was already counted down for this frame, so 10 keeps judgeLift away now and
        // for the next nine frames.
        cooldown = 10;
        downDoubt = 0;
    }
    addEvent(JudgeEvent::kPutDown, hand, peg, e);
}

// A lift for which no hand can be told leaves carryState as it is, so a put-down that follows it
// is not judged either.
void PegTransferJudge::judgeLift(int e) {
    if (carryState != kNotCarried || cooldown != 0)
        return;
    lastLiftPeg = -1;
    const int v = frameRecords[static_cast<size_t>(e)].liftPeg;
    if (v < 0)
        return;
    lastLiftPeg = v;
    appendStatusText("- up detect sub");
    const int r = handAtPeg(v);
    const int h = r % 10;
    if (h > 0) {
        carryState = h;
        addEvent(JudgeEvent::kLift, h == 2 ? JudgeEvent::kRight : JudgeEvent::kLeft, v, e, r >= 10);
    }
}

// The carry changes hands only when the other hand holds the object and the first one does not, or
// is farther away. The second test cannot undo the first, as it needs the distances the other way
// round.
void PegTransferJudge::judgeHandOver(const WindowHold& w) {
    const bool left = w.holds(0), right = w.holds(1);
    const float dl = w.meanTipDistance[0], dr = w.meanTipDistance[1];
    if ((carryState == kLiftedLeft || carryState == kHeldLeft) && right && (!left || dl > dr))
        carryState = kHeldRight;
    if ((carryState == kLiftedRight || carryState == kHeldRight) && left && (!right || dr > dl))
        carryState = kHeldLeft;
}

void PegTransferJudge::judgeDrop(int e, const WindowHold& w) {
    // Suspicious is an object seen in at least 19 of the 20 records, with a tip seen in 19 too,
    // held by no hand and outside the work area in more than 10. Such a frame adds 2 and 1 is
    // taken back per frame, so 12 of them in a row reach kDropScore.
    if (carryState > kNotCarried && carryState < kDropped && w.held >= 19 &&
        (w.tipCount[0] > 18 || w.tipCount[1] > 18) && !w.holds(0) && !w.holds(1) && w.outside > 10)
        dropSuspicion += 2;
    if (dropSuspicion > 0)
        --dropSuspicion;
    if (dropSuspicion >= kDropScore) {
        addEvent(JudgeEvent::kDrop, carryState % 2 == 0 ? JudgeEvent::kRight : JudgeEvent::kLeft,
                 JudgeEvent::kDropPeg, e);
        // The former state stays readable: its parity still tells the hand, and judgePickUp
        // subtracts kDropped to resume the carry. This needs kDropped to be even.
        carryState += kDropped;
        ++falls;
        dropRect = w.lastHeld;
        dropSuspicion = 0;
    }
}

void PegTransferJudge::judgePickUp(int e, const WindowHold& w) {
    if (!(carryState > kDropped && carryState < 2 * kDropped) || w.held < 1)
        return;
    // The corner must move by more than the object's width from where it was dropped, so jitter in
    // the detection is not taken for a pick-up.
    const float moved = distance(dropRect.tl(), w.lastHeld.tl());
    if (!(moved > static_cast<float>(dropRect.width)))
        return;
    // One pick-up, however many frames pass before a hand is seen to hold
    // the object.
    if (events.empty() || events.back().kind != JudgeEvent::kPickUp)
        addEvent(JudgeEvent::kPickUp, JudgeEvent::kLeft, JudgeEvent::kPickUpPeg, e);
    const bool left = w.holds(0), right = w.holds(1);
    const float dl = w.meanTipDistance[0], dr = w.meanTipDistance[1];
    // Picked up by the hand that dropped it, the carry goes on; by the other
    // hand it is an error of the trainee, but the carry stays dropped.
    if (left && (!right || dr > dl)) {
        if (carryState % 2 == 1)
            carryState -= kDropped;
        else
            setStatusText("Wrong hand up");
    }
    if (right && (!left || dl > dr)) {
        if (carryState % 2 == 0)
            carryState -= kDropped;
        else
            setStatusText("Wrong hand up");
    }
}

// Returns 1 for the left hand, 2 for the right, 10 more when uncertain, and 0 when neither can be
// told. It reads 20 records from before the event: of 200 records, 150 to 169 when no quiet record
// is found, or 135 to 154 for a quiet record 185.
int PegTransferJudge::handAtPeg(int p) const {
    const cv::Point base = pegBase(p);
    const float boardH = static_cast<float>(boardHeight());
    const int n = static_cast<int>(frameRecords.size());
    const int quiet = lastQuietRecord(p);
    const int m = quiet > 0 ? quiet : n;

    std::vector<cv::Point> points[2];
    float sum[2] = {0.0f, 0.0f};
    int count[2] = {0, 0};
    for (int i = 0; i < 20; ++i) {
        const int k = m - 50 + i;
        cv::Point tips[2] = {{-1, -1}, {-1, -1}};
        if (k >= 0 && k < n)
            tipsAt(k, tips[0], tips[1]);
        for (int hand = 0; hand < 2; ++hand) {
            float d = 0.0f;
            if (tips[hand].x >= 0) {
                d = distance(tips[hand], base);
                if (d < boardH) {
                    ++count[hand];
                    sum[hand] += d;
                }
            }
            points[hand].emplace_back(i, truncToInt(d + 0.5));
        }
    }
    // A hand needs at least 9 sightings within one board height of the base to have a mean; -1
    // marks that it has none.
    const float ml = count[0] > 8 ? sum[0] / static_cast<float>(count[0]) : -1.0f;
    const float mr = count[1] > 8 ? sum[1] / static_cast<float>(count[1]) : -1.0f;

    int result = 0;
    if (ml > 0.0f && mr > 0.0f) {
        const float rel = std::fabs(ml - mr) / boardH;
        if (rel < 0.7f) {
            // The hand coming towards the peg is the one whose distance falls.
            const float kl = fitLineToContour(points[0], 1).k;
            const float kr = fitLineToContour(points[1], 1).k;
            const float dk = std::fabs(kl - kr);
            if (std::min(std::fabs(kl), std::fabs(kr)) < 2.0f && dk > 0.17f) {
                if (rel > 0.45f && dk < 0.33f)
                    result = mr > ml ? 11 : 12;
                else if (std::fabs(kr) > std::fabs(kl))
                    result = kr < 0.0f ? 11 : 0;
                else
                    result = kl < 0.0f ? 12 : 0;
            }
        }
    }
    if (result == 0) {
        // The nearer hand wins, as uncertain when its distance is more than half the other's: 40
        // against 100 gives 1, 60 against 100 gives 11. A hand whose rival has no mean is certain.
        if (ml > -0.5f && (mr > ml || mr < -0.5f))
            result = mr > 0.0f && ml / mr > 0.5f ? 11 : 1;
        if (mr > -0.5f && (ml > mr || ml < -0.5f))
            result = ml > 0.0f && mr / ml > 0.5f ? 12 : 2;
    }
    return result;
}

// Finds the newest record that ends a run of 39 in which the peg was filled in at least 36. With
// 200 records it tries 188 down to 48; -1 makes handAtPeg count from the end of the list.
int PegTransferJudge::lastQuietRecord(int p) const {
    const int n = static_cast<int>(frameRecords.size());
    // Only whole windows of 39 records count: near the start of the run a
    // window cut at record 1 holds too few records to show the peg empty,
    // and would make a peg that never held an object look quiet.
    const int last = std::max(n - 152, 39);
    for (int e = n - 12; e >= last; --e) {
        int notOn = 0;
        for (int k = e; k >= e - 38; --k)
            if (frameRecords[static_cast<size_t>(k)].pegStates[static_cast<size_t>(p)] < 1)
                ++notOn;
        if (notOn < 4)
            return e;
    }
    return -1;
}

// Goes back from the newest record to see whether the object has stayed in place, its centre
// moving less than a tenth of its width (4 px for 40). The first still record over 5 seconds back
// decides: 150 still records tolerate 14 moved ones, but not 15. A moved record over 7.5 seconds
// back ends the search with no loss.
void PegTransferJudge::detectFall() {
    const int n = static_cast<int>(frameRecords.size());
    if (n < kEventRecords)
        return;
    const JudgeFrameRecord& last = frameRecords.back();
    if (!last.held)
        return;
    const cv::Point c = centreOf(last.heldRect);
    int moved = 0, still = 0;
    for (int k = n - 2; k >= 0; --k) {
        const JudgeFrameRecord& r = frameRecords[static_cast<size_t>(k)];
        if (!r.held)
            continue;
        const float dt = last.time - r.time;
        if (distance(c, centreOf(r.heldRect)) >= 0.1f * static_cast<float>(last.heldRect.width)) {
            ++moved;
            if (dt > kMovedForLost)
                return;
        } else {
            ++still;
            if (dt > kStillForLost) {
                if (moved * 10 < still) {
                    detector->fallRects.push_back(last.heldRect);
                    ++detector->fallCount;
                    ++lostObjectCount;
                }
                return;
            }
        }
    }
}

// Runs through the whole event list for each judged frame. An event is tested with its neighbours
// on both sides, so the newest one waits until another follows. When several events break a rule,
// the last one sets the status.
void PegTransferJudge::checkOrder() {
    if (events.size() < 3)
        return;
    const bool side1Left = detector->pegPosition(10).x >= detector->pegPosition(0).x;
    int liftHand = events[0].hand;
    bool liftUncertain = events[0].uncertain != 0;
    // 0 is the normal state, a positive value lasts from the half event until an object has been
    // put down across the board, and -1 marks that put-down until the next event.
    int half = 0;
    for (size_t i = 1; i + 1 < events.size(); ++i) {
        const JudgeEvent& e = events[i];
        const JudgeEvent& p = events[i - 1];
        const JudgeEvent& q = events[i + 1];
        // A lift from the peg just put down on continues the same transfer, so the hand of the
        // earlier lift stays in force. Right after the exempt transfer it counts as a new lift.
        if (e.kind == JudgeEvent::kLift &&
            !(p.kind == JudgeEvent::kPutDown && p.peg == e.peg && half != -1)) {
            liftHand = e.hand;
            liftUncertain = e.uncertain != 0;
        }
        // The first transfer after the half is exempt from the order rules.
        if (half >= 1) {
            if (e.kind == JudgeEvent::kPutDown && p.kind == JudgeEvent::kLift &&
                pegsOnDifferentSides(e.peg, p.peg))
                half = -1;
            continue;
        }
        if (half == -1)
            half = 0;
        // Carrying across with one hand counts only if that hand was certain, the carry took over
        // 1.25 seconds and the next event lifts from another peg. An object taken up again from
        // the same peg is not judged yet.
        if (e.kind == JudgeEvent::kPutDown && p.kind == JudgeEvent::kLift && e.hand == liftHand &&
            !liftUncertain && e.time - p.time > 1.25f && q.kind == JudgeEvent::kLift &&
            q.peg != e.peg && pegsOnDifferentSides(e.peg, p.peg)) {
            finished = true;
            completed = false;
            status = kSameHandAcross;
        }
        if (e.kind == JudgeEvent::kPutDown) {
            // With side 1 on the left, the right hand must not place on pegs 0 to 5, nor the left
            // on 6 to 11. Lifting from peg 8 and placing on peg 2 with the right hand breaks this,
            // unless the next event is at peg 2 again.
            const bool right = e.hand == JudgeEvent::kRight;
            const bool farSide =
                side1Left ? (right && e.peg < kPegsPerSide) || (!right && e.peg >= kPegsPerSide)
                          : (right && e.peg >= kPegsPerSide) || (!right && e.peg < kPegsPerSide);
            if (farSide && q.peg != e.peg && p.peg != e.peg && pegsOnDifferentSides(p.peg, e.peg)) {
                finished = true;
                completed = false;
                status = kWrongPlacingHand;
            }
        }
        if (e.kind == JudgeEvent::kHalfDone)
            half = static_cast<int>(i);
    }
}

// The time comes from the event's own record, not from the later moment of judging, so checkOrder
// compares when things happened.
void PegTransferJudge::addEvent(JudgeEvent::Kind kind, JudgeEvent::Hand hand, int peg, int record,
                                bool uncertain) {
    events.push_back({kind, hand, static_cast<int8_t>(peg), record,
                      frameRecords[static_cast<size_t>(record)].time,
                      static_cast<uint8_t>(uncertain ? 1 : 0)});
}

void PegTransferJudge::setStatusText(const char* text) {
    statusText[0] = '\0';
    appendStatusText(text);
}

// The text is appended to over many frames: every append stops at the room
// that is left.
void PegTransferJudge::appendStatusText(const char* text) {
    const size_t used = std::strlen(statusText);
    // sizeof gives the capacity only while statusText is an array, and the 1 keeps room for the
    // terminating zero that strncat adds.
    const size_t room = sizeof statusText - 1 - used;
    std::strncat(statusText, text, room);
}

}  // namespace vc
