// On-frame texts of the client's debug overlay: the message of an event code
// with the start drawings of the exercise field, and a running time stamp.
#pragma once

#include <opencv2/core.hpp>

namespace vc {

class Recognizer;

// Draws the code's message in red near the top of `image` (the caller's
// pixels). `scale` converts analysed-frame pixels into pixels of `image` for
// the start drawings, which come from the run's exercise detector; without
// one only the message is drawn.
void drawEventStatus(cv::Mat image, int eventCode, const Recognizer& recognizer, float scale);

// The axis of every peg that has one, from its foot up to its top, in blue;
// nothing before the peg detector exists.
void drawPegLines(const Recognizer& recognizer, cv::Mat image, float scale);

// "Time: <seconds>" in yellow at the top of `image`.
void drawElapsedTime(cv::Mat image, float seconds);

}  // namespace vc
