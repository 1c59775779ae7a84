// Drives the peg-transfer referee frame by frame with a scripted detector
// state (the peg lists, the held object, the board of the checked layout)
// and a scripted tool path history, without images.
#pragma once

#include "detectors/peg/detect_peg_transfer.h"
#include "detectors/peg/peg_transfer_judge.h"
#include "scoring/tool_path_history.h"
#include "vision/frame_context.h"

#include "scenes/peg_board_scene.h"

#include <gtest/gtest.h>

#include <string>

// A tip with the second point of its shaft, as the tracker reports them.
struct ScriptTool {
    cv::Point tip{-1, -1};
    cv::Point up{-1, -1};
    bool present() const { return tip.x >= 0; }
};

// The left instrument's shaft rises to the right: its second point lies
// down to the left of the tip. The right one mirrored.
inline ScriptTool leftAt(cv::Point tip) { return {tip, tip + cv::Point(-100, 40)}; }
inline ScriptTool rightAt(cv::Point tip) { return {tip, tip + cv::Point(100, 40)}; }

struct JudgeRig {
    JudgeRig() : detector(&context) {
        // The checked board: model x 100..1100 onto 127..727, y 50..700 onto
        // 20..370, pegs 68 px tall.
        const double sx = 0.6, sy = 350.0 / 650.0;
        detector.homography = cv::Matx33d(sx, 0, 127 - 100 * sx, 0, sy, 20 - 50 * sy, 0, 0, 1);
        detector.boardCorners = {{{127, 20}, {727, 20}, {727, 370}, {127, 370}}};
        detector.baseCorners = {{{127, 88}, {727, 88}, {727, 438}, {127, 438}}};
        detector.pegHeight = 68;
        detector.boardRect = {127, 88, 600, 350};
        detector.boardCount = vc::DetectPegTransfer::kBoardLockFrames;
        detector.boardFound = true;
        judge.detector = &detector;
        judge.history = &history;
        setLoad(scenes::startLoad(1));
    }

    // The lists the detector would publish for this load: three of each
    // colour at most, the pegs without an object seen bare.
    void setLoad(const scenes::PegLoad& load) {
        detector.pegsWithColourA.fill(-1);
        detector.pegsWithColourB.fill(-1);
        detector.pegsSeenEmpty.fill(-1);
        size_t a = 0, b = 0, e = 0;
        for (int p = 0; p < 12; ++p) {
            const scenes::PegObject o = load[static_cast<size_t>(p)];
            if (o == scenes::PegObject::A && a < 3)
                detector.pegsWithColourA[a++] = p;
            else if (o == scenes::PegObject::B && b < 3)
                detector.pegsWithColourB[b++] = p;
            else if (o == scenes::PegObject::None)
                detector.pegsSeenEmpty[e++] = p;
        }
    }
    // Pegs neither listed with a colour nor seen bare (hidden by a hand).
    void hidePegs(std::initializer_list<int> pegs) {
        for (int p : pegs) {
            for (auto* list : {&detector.pegsWithColourA, &detector.pegsWithColourB})
                for (int& q : *list)
                    if (q == p)
                        q = -1;
            for (int& q : detector.pegsSeenEmpty)
                if (q == p)
                    q = -1;
        }
    }

    void setHeld(bool held, cv::Rect r = {}) {
        detector.heldObjectFound = held;
        detector.heldObjectRect = r;
    }

    // A frame before the instruments are ready.
    void waitFrame() {
        history.add(sample({}, {}));
        judge.detectStartSide();
        advance();
    }

    // A frame once they are: the history first, then the referee.
    void frame(ScriptTool left = {}, ScriptTool right = {}) {
        history.add(sample(left, right));
        judge.update(index, history.toolsIdle(), seconds());
        texts.push_back(judge.statusText);
        judge.clearStatusText();
        advance();
    }
    void frames(int n, ScriptTool left = {}, ScriptTool right = {}) {
        for (int i = 0; i < n; ++i)
            frame(left, right);
    }

    float seconds() const { return static_cast<float>(index / 30.0); }

    ToolSample sample(ScriptTool left, ScriptTool right) const {
        ToolSample s{};
        auto put = [](const ScriptTool& t, int32_t& x, int32_t& y, int32_t& ux, int32_t& uy,
                      float& w) {
            if (!t.present())
                return;
            x = t.tip.x;
            y = t.tip.y;
            ux = t.up.x;
            uy = t.up.y;
            w = 24.0f;
        };
        put(left, s.leftToolTipX, s.leftToolTipY, s.upLeftToolTipX, s.upLeftToolTipY,
            s.pixelWidthLeft);
        put(right, s.rightToolTipX, s.rightToolTipY, s.upRightToolTipX, s.upRightToolTipY,
            s.pixelWidthRight);
        s.elementTime = seconds();
        return s;
    }

    // The foot of a peg, where a hand lifts or places its object.
    cv::Point base(int peg) const {
        return detector.pegPosition(peg) + cv::Point(0, detector.pegHeight);
    }

    // Every status text handed on so far, in order, without empty ones.
    std::vector<std::string> handedTexts() const {
        std::vector<std::string> out;
        for (const std::string& t : texts)
            if (!t.empty())
                out.push_back(t);
        return out;
    }

    vc::FrameContext context;
    vc::DetectPegTransfer detector;
    vc::ToolPathHistory history;
    vc::PegTransferJudge judge;
    std::vector<std::string> texts;
    int index = 0;

private:
    void advance() { ++index; }
};
