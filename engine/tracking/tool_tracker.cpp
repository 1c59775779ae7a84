#include "tracking/tool_tracker.h"

#include "vision/checked_int.h"
#include "vision/mask_line_tests.h"
#include "vision/profile_sampling.h"
#include "tracking/shaft_edges.h"
#include "tracking/suture_tool_finder.h"
#include "tracking/tip_edge_search.h"
#include "tracking/tip_profile_search.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <functional>

namespace vc {

namespace {

// Rays climb from the borders at these slopes (rows per column, quarter size).
constexpr float kRaySlopes[3] = {0.15f, 0.35f, 0.55f};
constexpr int kMaxCandidates = 500;
constexpr uchar kCuttingShaftGrey = 64;
constexpr int kAdaptiveBlock = 15;
constexpr double kAdaptiveOffset = 5.0;
// Below this a width would make a millimetre scale of nonsense.
constexpr float kMinUsableWidth = 0.5f;
constexpr int kBrightnessSamples = 100;

struct ShaftCandidate {
    int x1, y1, x2, y2;  // the end with the smaller x first
    float length;
};

// The tool fields of one side of the frame context.
struct ToolSide {
    bool& found;
    int& kind;
    float& tipWidth;
    std::vector<int>& kindSamples;
    unsigned char& tipSeen;
    ShaftSegment& shaft;
    cv::Point& tip;
    cv::Point& upPoint;
    std::array<LineEquation, 2>& edgeLines;
    float& brightness;
    int& brightnessCount;
    std::vector<cv::Point>& tipPath;
};

ToolSide toolSide(FrameContext& c, int side) {
    if (side == kLeftSide)
        return {c.leftToolFound,
                c.leftToolKind,
                c.leftTipWidth,
                c.leftKindSamples,
                c.leftTipSeen,
                c.leftShaft,
                c.leftTip,
                c.leftUpPoint,
                c.leftEdgeLines,
                c.leftShaftBrightness,
                c.leftBrightnessCount,
                c.leftTipPath};
    return {c.rightToolFound,
            c.rightToolKind,
            c.rightTipWidth,
            c.rightKindSamples,
            c.rightTipSeen,
            c.rightShaft,
            c.rightTip,
            c.rightUpPoint,
            c.rightEdgeLines,
            c.rightShaftBrightness,
            c.rightBrightnessCount,
            c.rightTipPath};
}

int toRow(int bottomEntry, int height, int y) { return bottomEntry == 1 ? height - 1 - y : y; }

// The other coordinate of a line at v: the column at row v when walking
// along y, the row at column v when walking along x.
bool lineAt(const LineEquation& l, bool alongX, float v, float& out) {
    const bool direct = alongX ? l.kind == 1 : l.kind == 2;
    if (direct)
        out = l.k * v + l.b;
    else if (std::fabs(l.k) > 1e-6f)
        out = (v - l.b) / l.k;
    else
        return false;
    return std::isfinite(out);
}

// The rays' segment covers the shaft only near the border, and edge lines
// fitted there miss a tip far up the image by pixels. So the edges are
// traced once more along the axis of the first fit, from the segment's start
// to just before the axis leaves the dark shaft, and fitted again; the first lines
// stay when the second fit fails or the shaft reaches no further.
void retraceAlongAxis(const cv::Mat& mask, bool alongX, int side, cv::Point first, cv::Point second,
                      LineEquation& line1, LineEquation& line2,
                      const std::function<void(cv::Point, cv::Point)>& traceAndFit,
                      int bottomEntry) {
    auto axisAt = [&](int v, cv::Point& p) {
        float u1 = 0.f, u2 = 0.f;
        if (!lineAt(line1, alongX, static_cast<float>(v), u1) ||
            !lineAt(line2, alongX, static_cast<float>(v), u2))
            return false;
        const int u = roundToInt((u1 + u2) * 0.5f);
        p = alongX ? cv::Point(v, u) : cv::Point(u, v);
        return true;
    };
    auto onShaft = [&](cv::Point p) {
        return p.x >= 0 && p.y >= 0 && p.x < mask.cols && p.y < mask.rows &&
               mask.at<uchar>(toRow(bottomEntry, mask.rows, p.y), p.x) == 0;
    };
    // The shaft runs on away from the entry edge: up the rows, and along x to
    // the right for the left instrument, to the left for the right one (whose
    // walk along x starts at its inner end).
    const int dir = alongX && side == kRightSide ? -1 : 1;
    const int border = alongX ? (dir > 0 ? first.x : second.x) : first.y;
    const int reached = alongX ? (dir > 0 ? second.x : first.x) : second.y;
    const int limit = alongX ? mask.cols : mask.rows;
    int end = reached;
    cv::Point p;
    while (end + dir >= 0 && end + dir < limit && axisAt(end + dir, p) && onShaft(p))
        end += dir;
    // Stop short of the tip face by the shaft's width there, so that no scan
    // meets the face instead of a long edge.
    cv::Point tipEnd, borderEnd;
    if (!axisAt(end, tipEnd))
        return;
    const float x = static_cast<float>(tipEnd.x), y = static_cast<float>(tipEnd.y);
    end -= dir * (roundToInt(pointLineDistance(line1, x, y) + pointLineDistance(line2, x, y)) + 2);
    if ((end - reached) * dir <= 0 || !axisAt(border, borderEnd) || !axisAt(end, tipEnd))
        return;
    const LineEquation old1 = line1, old2 = line2;
    if (dir > 0)
        traceAndFit(borderEnd, tipEnd);
    else
        traceAndFit(tipEnd, borderEnd);
    if (line1.kind == 0 || line2.kind == 0) {
        line1 = old1;
        line2 = old2;
    }
}

}  // namespace

// Candidate shafts of one side, longest first, bounded like the fixed arrays
// they replace.
struct ShaftCandidates {
    std::array<ShaftCandidate, kMaxCandidates> items;
    int count = 0;

    void insert(const ShaftCandidate& c) {
        if (count == kMaxCandidates)
            return;
        int pos = count;
        while (pos > 0 && items[pos - 1].length < c.length)
            --pos;
        std::move_backward(items.begin() + pos, items.begin() + count, items.begin() + count + 1);
        items[pos] = c;
        ++count;
    }
};

ToolTracker::ToolTracker(FrameContext* context, int bottomEntry, const ExerciseFlags& exerciseFlags)
    : bottomEntry(bottomEntry), context(context), exerciseFlags(exerciseFlags) {
    FrameContext& c = *context;
    c.toolFrameCount = 0;
    c.leftToolFound = c.rightToolFound = false;
    c.leftToolKind = c.rightToolKind = kToolKindUnknown;
    c.leftTipWidth = c.rightTipWidth = -10.0f;
    c.leftKindSamples.clear();
    c.rightKindSamples.clear();
    c.leftTipSeen = c.rightTipSeen = 0;
    c.leftShaft = c.rightShaft = ShaftSegment{};
    c.leftTip = c.rightTip = cv::Point(-1, -1);
    c.leftUpPoint = c.rightUpPoint = cv::Point(-1, -1);
    c.leftEdgeLines = c.rightEdgeLines = std::array<LineEquation, 2>{};
    c.leftShaftBrightness = c.rightShaftBrightness = 0.0f;
    c.leftBrightnessCount = c.rightBrightnessCount = 0;
    c.toolMode = 0;
    c.toolSeen = 0;
    c.leftTipPath.clear();
    c.rightTipPath.clear();
}

bool ToolTracker::cuttingTask() const {
    return exerciseFlags[kFlagCircle] || exerciseFlags[kFlagTwoCircle];
}

bool ToolTracker::loopTask() const { return exerciseFlags[kFlagEndoLoop]; }

bool ToolTracker::sutureTask() const {
    return exerciseFlags[kFlagIntracorporeal] || exerciseFlags[kFlagExtracorporeal];
}

void ToolTracker::trackTools() {
    FrameContext& c = *context;
    const cv::Mat& quarter = c.quarterGray;
    if (!quarter.empty()) {
        cv::Mat mask;
        if (cuttingTask())
            cv::threshold(quarter, mask, kCuttingShaftGrey, 255, cv::THRESH_BINARY_INV);
        else
            cv::adaptiveThreshold(quarter, mask, 255, cv::ADAPTIVE_THRESH_MEAN_C,
                                  cv::THRESH_BINARY_INV, kAdaptiveBlock, kAdaptiveOffset);

        const int w = mask.cols;
        const int h = mask.rows;
        const int rayLength = static_cast<int>(0.8 * w);
        const int sideSpan = static_cast<int>(0.7 * h);
        const int minReach = static_cast<int>(0.1 * h);
        const int flatLimit = static_cast<int>(0.15 * w);
        auto white = [&](int x, int e) {
            return mask.at<uchar>(toRow(bottomEntry, h, e), x) == 255;
        };

        ShaftCandidates candidates[2];
        for (int i = 0; i < sideSpan + rayLength; ++i) {
            for (int side = kLeftSide; side <= kRightSide; ++side) {
                const int dir = side == kLeftSide ? 1 : -1;
                const bool onEntryEdge = i >= sideSpan;
                const int sx = onEntryEdge
                                   ? (side == kLeftSide ? i - sideSpan : w - 1 - (i - sideSpan))
                                   : (side == kLeftSide ? 0 : w - 1);
                const int sy = onEntryEdge ? 0 : sideSpan - i;
                if (sx < 0 || sx >= w || !white(sx, sy))
                    continue;
                for (int k = 0; k < 3; ++k) {
                    const float s = kRaySlopes[k];
                    if (k == 0 && onEntryEdge && i - sideSpan > flatLimit)
                        continue;
                    const int lastRow = static_cast<int>(rayLength * s + 0.5f) + sy;
                    if (lastRow <= 0 || lastRow >= h)
                        continue;
                    int j = 1;
                    for (;; ++j) {
                        const int x = sx + dir * j;
                        if (x < 0 || x > w - 1) {
                            --j;
                            break;
                        }
                        if (!white(x, sy + static_cast<int>(j * s + 0.5f)) || j >= rayLength - 1)
                            break;
                    }
                    if (j < minReach)
                        continue;
                    const cv::Point start(sx, sy);
                    const cv::Point end(sx + dir * j, sy + static_cast<int>(j * s + 0.5f));
                    const cv::Point lo = start.x <= end.x ? start : end;
                    const cv::Point hi = start.x <= end.x ? end : start;
                    candidates[side].insert(
                        {lo.x, lo.y, hi.x, hi.y, static_cast<float>(cv::norm(end - start))});
                }
            }
        }

        for (int side = kLeftSide; side <= kRightSide; ++side)
            selectShafts(mask, candidates[side], side);

        if (c.leftToolFound || c.rightToolFound) {
            locateTips(c.gray);
            ++c.toolFrameCount;
        }
    }
    appendTipPaths();
}

void ToolTracker::selectShafts(const cv::Mat& mask, const ShaftCandidates& candidates, int side) {
    if (candidates.count == 0)
        return;
    ToolSide t = toolSide(*context, side);
    const int w = mask.cols;
    const int h = mask.rows;
    const float longest = candidates.items[0].length;
    for (int i = 0; i < candidates.count; ++i) {
        const ShaftCandidate& cand = candidates.items[i];
        if (cand.length * 1.8f < longest)
            break;
        const LineEquation line =
            lineThroughPoints(static_cast<float>(cand.x1), static_cast<float>(cand.y1),
                              static_cast<float>(cand.x2), static_cast<float>(cand.y2));
        float bx, by;
        if (side == kLeftSide) {
            if (line.b >= 0.0f && line.b < static_cast<float>(h)) {
                bx = 0.0f;
                by = line.b;
            } else if (std::fabs(line.k) < 0.001f) {
                continue;
            } else {
                bx = -line.b / line.k;
                by = 0.0f;
            }
        } else {
            const float yRight = line.k * static_cast<float>(w - 1) + line.b;
            if (yRight >= 0.0f) {
                bx = static_cast<float>(w - 1);
                by = yRight;
            } else if (std::fabs(line.k) < 0.001f) {
                continue;
            } else {
                bx = -line.b / line.k;
                by = 0.0f;
            }
        }
        const cv::Point border(roundToInt(bx), roundToInt(by));
        const cv::Point inner =
            side == kLeftSide ? cv::Point(cand.x2, cand.y2) : cv::Point(cand.x1, cand.y1);
        if (isLineContinuous(mask, line, inner.x, inner.y, border.x, border.y, bottomEntry)) {
            t.found = true;
            t.shaft = {border.x * 4, border.y * 4, inner.x * 4, inner.y * 4};
        }
    }
}

void ToolTracker::appendTipPaths() {
    FrameContext& c = *context;
    for (int side : {kRightSide, kLeftSide}) {
        ToolSide t = toolSide(c, side);
        if (t.found) {
            c.toolSeen = 1;
            t.tipPath.push_back(t.tip.x < 0 ? cv::Point(-1, -1) : t.tip);
        } else {
            t.tipPath.emplace_back(-1, -1);
        }
    }
}

void ToolTracker::resetLoopKinds() {
    FrameContext& c = *context;
    const bool anyKnown = c.leftToolKind != kToolKindUnknown || c.rightToolKind != kToolKindUnknown;
    const bool anyDark = c.leftToolKind == kToolKindDark || c.rightToolKind == kToolKindDark;
    if (kindResetArmed && threadCut && anyKnown && !anyDark)
        kindResetArmed = false;
    if (!kindResetArmed && threadCut) {
        kindResetArmed = true;
        c.leftTipSeen = c.rightTipSeen = 0;
        c.leftToolKind = c.rightToolKind = kToolKindUnknown;
        c.leftKindSamples.clear();
        c.rightKindSamples.clear();
    }
}

void ToolTracker::locateTips(const cv::Mat& gray) {
    if (gray.empty())
        return;
    if (loopTask())
        resetLoopKinds();
    locateTip(gray, kLeftSide);
    locateTip(gray, kRightSide);

    FrameContext& c = *context;
    if (loopTask() && c.leftToolKind == c.rightToolKind && c.leftToolKind != kToolKindUnknown)
        c.leftToolKind = c.rightToolKind = kToolKindUnknown;
}

void ToolTracker::locateTip(const cv::Mat& gray, int side) {
    FrameContext& c = *context;
    ToolSide t = toolSide(c, side);
    if (!t.found || t.shaft.borderY == t.shaft.innerY)
        return;
    const int w = gray.cols;
    const int h = gray.rows;
    const cv::Point border(t.shaft.borderX, t.shaft.borderY);
    const cv::Point inner(t.shaft.innerX, t.shaft.innerY);

    // The shaft mask's threshold follows the shaft's own brightness, so that
    // a dark shaft on a darker-than-usual field still separates.
    int threshold = 128;
    if (border.y < h - 1 && inner.y < h - 1) {
        auto image = [&](cv::Point p, int further) {
            return cv::Point(p.x, toRow(bottomEntry, h, p.y + further));
        };
        const std::vector<float> profile = sampleQuadMeanProfile(
            gray, image(border, 0), image(inner, 0), image(border, 1), image(inner, 1));
        const float v = profile.empty() ? 0.0f : profile[0];
        if (t.brightnessCount == 0) {
            t.brightness = v;
            t.brightnessCount = 1;
        } else if (t.brightnessCount < kBrightnessSamples) {
            t.brightness = (t.brightnessCount * t.brightness + v) / (t.brightnessCount + 1);
            ++t.brightnessCount;
        } else {
            t.brightness = (kBrightnessSamples * t.brightness + v) / (kBrightnessSamples + 1);
        }
        if (t.brightness + 30.0f < 128.0f)
            threshold = std::max(static_cast<int>(t.brightness) + 30, 80);
    }
    cv::Mat mask;
    cv::threshold(gray, mask, threshold, 255, cv::THRESH_BINARY);

    const cv::Point a = border.y < inner.y ? border : inner;
    const cv::Point b = border.y < inner.y ? inner : border;
    const int rows = b.y - a.y + 1;
    const int run = side == kLeftSide ? b.x - a.x + 1 : a.x - b.x + 1;
    bool alongX = exerciseFlags[kFlagPegTransfer] && run > rows;

    LineEquation line1, line2;
    cv::Point first, second;
    std::function<void(cv::Point, cv::Point)> traceAndFitBetween;
    auto traceAndFit = [&] {
        // Walking along x always runs from the smaller to the larger x.
        first = side == kRightSide && alongX ? b : a;
        second = side == kRightSide && alongX ? a : b;
        traceAndFitBetween(first, second);
    };
    traceAndFitBetween = [&](cv::Point from, cv::Point to) {
        std::vector<cv::Point> e1, e2;
        traceStripEdges(mask, e1, e2, c.toolMode, bottomEntry, from, to, static_cast<int>(0.3 * w),
                        alongX);
        line1 = fitEdgeLine(alongX, e1, from, to);
        line2 = fitEdgeLine(alongX, e2, from, to);
        if (side == kLeftSide && alongX && line1.kind == 1 && line2.kind == 1 && line2.b > line1.b)
            std::swap(line1, line2);
    };
    traceAndFit();
    // A flat shaft entering through the side border can cross every row of
    // its segment at the border before its far edge begins: the row scans
    // then never meet that edge. Across columns they do.
    if ((line1.kind == 0 || line2.kind == 0) && !alongX && c.toolMode == 0 && run > rows) {
        alongX = true;
        traceAndFit();
    }
    if (line1.kind != 0 && line2.kind != 0)
        retraceAlongAxis(mask, alongX, side, first, second, line1, line2, traceAndFitBetween,
                         bottomEntry);
    // Consumers read the edge lines in image rows, found tip or not.
    auto imageLine = [&](const LineEquation& l) {
        return bottomEntry == 1 && (l.kind == 1 || l.kind == 2) ? flipLineVertically(l, h) : l;
    };
    t.edgeLines = {imageLine(line1), imageLine(line2)};
    const bool haveLines = line1.kind != 0 && line2.kind != 0;

    // The loop's kind is learnt from the shaft's own brightness, lines or
    // not: a shaft brighter than the mask threshold (the knot pusher) leaves
    // no edges in the mask at all.
    if (loopTask() && t.kind == kToolKindUnknown) {
        t.kindSamples.push_back(classifySegmentBrightness(gray, bottomEntry, a, b));
        const size_t m = t.kindSamples.size();
        if (m > 5 && std::all_of(t.kindSamples.end() - 5, t.kindSamples.end(),
                                 [&](int v) { return v == t.kindSamples.back(); }))
            t.kind = t.kindSamples.back();
    }

    cv::Point up = t.upPoint;
    cv::Point tip = kNoTip;
    if (haveLines) {
        // The knot pusher is searched in the work mask only when that mask is
        // of this frame: the loop detector leaves it after the tracker ran, so
        // after a change of frame size it still has the old size, and its
        // pixels would be read with this frame's edge lines.
        const bool workMaskUsable =
            !c.workMask.empty() && c.workMask.type() == CV_8UC1 && c.workMask.size() == gray.size();
        if (loopTask() && t.kind == kToolKindKnotPusher && workMaskUsable)
            tip = findTipBySobel(line1, line2, up, t.tipWidth, bottomEntry, side, c.workMask);
        else if (!cuttingTask())
            tip = findTipByProfile(line1, line2, up, bottomEntry, side, gray);
        else
            tip = findTipByThreshold(line1, line2, up, t.tipWidth, bottomEntry, side, gray);
    }

    if (loopTask() && t.tipSeen == 0) {
        if (tip.x < 0)
            t.kind = kToolKindUnknown;
        else
            t.tipSeen = 1;
    }

    // A search that finds nothing leaves the tip absent as (-1, -1), the
    // marker the tip paths and their statistics test for.
    if (tip.x < 0)
        return;
    t.tip = {tip.x, toRow(bottomEntry, h, tip.y)};
    t.upPoint = {up.x, toRow(bottomEntry, h, up.y)};
}

void ToolTracker::trackToolsSuture() {
    FrameContext& c = *context;
    c.leftToolFound = c.rightToolFound = false;
    c.leftTip.x = c.rightTip.x = -1;
    if (c.frame.empty())
        return;
    c.updateRedMask();
    if (!c.calibrationEdgeMask.empty())
        c.updateMaskEdges();
    // Until the suture detector has calibrated there is no edge mask, and the
    // frame leaves no trace in the tip paths.
    if (c.edgeMask.empty())
        return;
    cv::Mat copy = c.edgeMask.clone();
    findSutureTools(copy);
}

void ToolTracker::findSutureTools(cv::Mat& mask) {
    FrameContext& c = *context;
    const cv::Size frame = mask.size();
    const float w = static_cast<float>(frame.width);
    const float h = static_cast<float>(frame.height);

    std::vector<std::vector<cv::Point>> contours;
    std::vector<cv::Vec4i> hierarchy;
    cv::findContours(mask, contours, hierarchy, cv::RETR_TREE, cv::CHAIN_APPROX_SIMPLE);

    c.toolSeen = 0;
    struct Found {
        int count = 0;
        cv::RotatedRect box;
        SutureSegment segment;
        float shortSide = 0.0f;
    } found[2];
    for (const auto& contour : contours) {
        const cv::RotatedRect box = cv::minAreaRect(contour);
        const float longSide = std::max(box.size.width, box.size.height);
        const float shortSide = std::min(box.size.width, box.size.height);
        if (longSide < w / 6.0f || longSide > 0.95f * w || longSide < 0.1f * w ||
            shortSide > 0.2f * h || shortSide < 0.02f * h)
            continue;
        bool any = false;
        SutureSegment segment;
        if (leftToolFromBox(box, frame, segment)) {
            found[kLeftSide] = {found[kLeftSide].count + 1, box, segment, shortSide};
            any = true;
        }
        if (rightToolFromBox(box, frame, segment)) {
            found[kRightSide] = {found[kRightSide].count + 1, box, segment, shortSide};
            any = true;
        }
        // Both sides already ambiguous: nothing further can be reported.
        if (any && found[kLeftSide].count > 1 && found[kRightSide].count > 1)
            break;
    }

    // Two candidates on one side (two instruments, or one and its shadow)
    // report none there.
    for (int side : {kLeftSide, kRightSide}) {
        const Found& f = found[side];
        if (f.count != 1)
            continue;
        cv::Point tip = f.segment.b;
        float width = f.shortSide;
        cv::Point refined = tip;
        const int r = refineSutureTip(f.box, side == kLeftSide, refined, mask);
        if (r > 0 && r < f.shortSide) {
            tip = refined;
            width = static_cast<float>(r);
        }
        if (side == kLeftSide) {
            setSutureLeftTool(f.segment.a, tip, width);
        } else {
            c.rightToolFound = true;
            c.rightTip = tip;
            c.rightUpPoint = f.segment.a;
            c.rightTipWidth = width;
        }
    }
    if (found[kLeftSide].count == 1 || found[kRightSide].count == 1) {
        ++c.toolFrameCount;
        c.toolSeen = 1;
    }
    appendTipPaths();
}

void ToolTracker::setSutureLeftTool(cv::Point a, cv::Point b, float width) {
    FrameContext& c = *context;
    c.leftToolFound = true;
    c.leftTip = b;
    c.leftTipWidth = width;
    if (a.x < 0) {
        // Move the border end along the shaft onto the left border.
        const LineEquation line =
            lineThroughPoints(static_cast<float>(a.x), static_cast<float>(a.y),
                              static_cast<float>(b.x), static_cast<float>(b.y));
        const float y = line.kind == 1 ? line.b : -line.b / line.k;
        a = {0, roundToInt(y)};
    }
    c.leftUpPoint = a;
}

bool ToolTracker::toolShaft(int side, ShaftSegment& shaft,
                            std::array<LineEquation, 2>& edgeLines) const {
    ToolSide t = toolSide(*context, side);
    if (!t.found)
        return false;
    shaft = t.shaft;
    edgeLines = t.edgeLines;
    return true;
}

bool ToolTracker::leftToolShaft(ShaftSegment& shaft, std::array<LineEquation, 2>& edgeLines) const {
    return toolShaft(kLeftSide, shaft, edgeLines);
}

bool ToolTracker::rightToolShaft(ShaftSegment& shaft,
                                 std::array<LineEquation, 2>& edgeLines) const {
    return toolShaft(kRightSide, shaft, edgeLines);
}

bool ToolTracker::toolTip(int side, cv::Point& tip, cv::Point& upPoint, float& width) const {
    ToolSide t = toolSide(*context, side);
    if (t.tip.x < 0)
        return false;
    // A measured tip width counts only when it is a real width: the searches
    // leave -1.0 (nothing measured) and the tracker starts at -10.0.
    const bool measured = t.tipWidth > kMinUsableWidth;
    float wd;
    if (sutureTask()) {
        wd = t.tipWidth;
    } else if (loopTask() && t.kind == kToolKindKnotPusher && measured) {
        wd = t.tipWidth;
    } else {
        const float x = static_cast<float>(t.tip.x);
        const float y = static_cast<float>(t.tip.y);
        wd = pointLineDistance(t.edgeLines[0], x, y) + pointLineDistance(t.edgeLines[1], x, y);
        const float frameWidth = static_cast<float>(context->gray.cols);
        if (cuttingTask() && (wd <= 4.0f || wd >= 0.3f * frameWidth) && measured)
            wd = t.tipWidth;
    }
    if (!(wd > kMinUsableWidth))
        return false;
    tip = t.tip;
    upPoint = t.upPoint;
    width = wd;
    return true;
}

bool ToolTracker::leftToolTip(cv::Point& tip, cv::Point& upPoint, float& width) const {
    return toolTip(kLeftSide, tip, upPoint, width);
}

bool ToolTracker::rightToolTip(cv::Point& tip, cv::Point& upPoint, float& width) const {
    return toolTip(kRightSide, tip, upPoint, width);
}

}  // namespace vc
