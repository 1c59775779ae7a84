// Synthetic frames of the two cutting exercises: a napkin with one or two
// marked circles, the fresh cut edges near a scissors tip, the hole left
// behind and the cut-out piece laid aside. Drawn 854 x 480, without noise.
#ifndef SCENES_CIRCLE_SCENE_H
#define SCENES_CIRCLE_SCENE_H

#include <opencv2/core.hpp>

namespace scenes {

struct CircleColours {
    static cv::Scalar napkin() { return cv::Scalar(200, 200, 200); }
    static cv::Scalar ink() { return cv::Scalar(30, 30, 30); }
    // What shows through the hole: lighter than the ink, darker than the napkin.
    static cv::Scalar hole() { return cv::Scalar(170, 170, 170); }
};

// Marked circle, 3 px ink: thin enough to survive the detector's line filter.
void drawMarkedCircle(cv::Mat& frame, cv::Point centre, int radius, int thickness = 3);

// Six short strokes at 45 degrees rising to the upper right, 2 px thick, in a
// staggered block whose lowest stroke starts at `origin`: what the new cut
// edges look like beside the scissors.
void drawCuttingStrokes(cv::Mat& frame, cv::Point origin);

// The mark drawn as an arc covering `markShare` of the circle (1.0: whole),
// the missing part centred on the lower left, away from both ends of the
// detector's sector array.
void drawMarkArc(cv::Mat& frame, cv::Point centre, int radius, double markShare, int thickness);

// The place the circle was cut from, with the part of the mark that stayed
// on the napkin's edge.
void drawHole(cv::Mat& frame, cv::Point centre, int radius, double markShare);

// The cut-out piece lying flat: its rim carries the rest of the mark.
void drawCutPiece(cv::Mat& frame, cv::Point centre, int radius, double markShare);

// The storyboard of one cutting run at 30 frames per second.
struct CircleCutScript {
    int task = 2;             // 2: one marked circle, 6: two
    int toolsFrom = 30;       // first frame with the left instrument in view
    int toolsUntil = 900;     // first frame without it
    int cutFrom = 850;        // cut edges appear near the tip in [cutFrom, cutUntil];
    int cutUntil = 880;       // -1 for a run that is never cut
    double markShare = 1.0;   // share of the mark on the hole's edge and on the piece
    int looseFrom = -1;       // from this frame the napkin has slid out of place
};

class CircleCutScene {
public:
    explicit CircleCutScene(const CircleCutScript& script);

    cv::Mat frame(int index) const;

    const CircleCutScript& script() const { return script_; }
    // The circle that is cut out (task 6: the upper one) and where its piece lies.
    cv::Point cutCentre() const { return cutCentre_; }
    int cutRadius() const { return cutRadius_; }
    cv::Point pieceCentre() const { return pieceCentre_; }
    cv::Point tip() const { return tip_; }
    bool toolsInView(int index) const;
    bool isCut(int index) const;

    static constexpr int kWidth = 854;
    static constexpr int kHeight = 480;

private:
    void drawNapkin(cv::Mat& frame, int index) const;

    CircleCutScript script_;
    cv::Point cutCentre_;
    int cutRadius_;
    cv::Point otherCentre_;  // task 6: the circle left in place
    cv::Point pieceCentre_;
    cv::Point tip_;
};

}  // namespace scenes

#endif
