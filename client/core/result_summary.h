// The result-sheet values of a finished run, kept by the capture thread and
// shown by the result screen and the printed sheet, in the sheet's order. A
// value that a run's result does not set keeps what an earlier run left.
#pragma once

struct ResultSummary {
    int points = 0;
    int seconds = 0;
    int precisionPercent = 0;
    int falls = 0;
    int penalties = 0;
    int hint = 0;
    bool resultValid = false;
    bool rightHandPushes = false;
    float placement = 0.0f;
    int leftPath = 0;
    int scissorsPercent = 0;
    int leftPathShare = 0;
    float leftSpeed = 0.0f;
    float leftMaxSpeed = 0.0f;
    int rightPath = 0;
    int otherHandPercent = 0;
    int rightPathShare = 0;
    float rightSpeed = 0.0f;
    float rightMaxSpeed = 0.0f;
};
