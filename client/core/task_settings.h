#pragma once

#include <QByteArray>

// Service address used when options.cfg names none.
inline const char* const kDefaultServiceUrl = "http://orvel-zeth.example";
// Recipient named in crash reports when options.cfg names none.
inline const char* const kDefaultCrashReportEmail = "support@orvel-zeth.example";

// The client's settings record: read from options.cfg, then replaced field
// by field by the command line and the service. The main window holds one;
// each worker thread gets its own copy before a task begins.
//
// Text fields hold 8-bit text and never more than their room minus one
// characters (the room counts a terminating zero, as the files' readers do).
struct TaskSettings {
    static constexpr int kLangRoom = 5;
    static constexpr int kCameraRoom = 200;
    static constexpr int kServerIpRoom = 16;
    static constexpr int kClientNameRoom = 60;
    static constexpr int kClientIdRoom = 6;
    static constexpr int kServiceUrlRoom = 200;

    QByteArray LANG;    // name of the language file under texts/
    QByteArray CAMERA;  // "file:" and a path names a video file; else the cameras
    int CAM_WIDTH = 0;
    int CAM_HEIGHT = 0;
    int CAM_NUMBER = 0;    // camera given by the service: 1, 2, or 0 to let the user choose
    int SCREEN_WIDTH = 0;  // primary screen, filled by the window (it has the screen)
    int SCREEN_HEIGHT = 0;
    float WIDTH_OF_SCREEN = 0.0f;
    QByteArray SERVER_IP;    // checked for its form and kept; no connection uses it
    QByteArray CLIENT_NAME;  // the user's name shown and printed
    QByteArray CLIENT_ID;    // the client identifier in the service's addresses
    int TYPE_TASK = 0;
    bool DEBUG_ORVEL = false;
    bool SYSTEM_DEBUG = false;
    bool DRAW_FPS = false;
    bool EMPTY_TASK = false;  // practice run without recognition
    float TIME_LIMIT = 0.0f;  // seconds
    bool SAVEDATADEBUG = false;
    bool VIDEO_MODE = false;  // hidden analysis of a video file
    bool GRAY_LINE = false;   // cut 40-pixel bands off the top and bottom of each frame
    bool OFFLINE = false;     // task chosen in the offline chooser; no service
    QByteArray endInfo;       // raw answer of the service's end-information request

    // Base address of the service's web server ("http://host[:port]", no
    // trailing slash), from SERVICE_URL.
    QByteArray SERVICE_URL;
    // E-mail recipient named in crash reports, from CRASH_REPORT_EMAIL.
    QByteArray CRASH_REPORT_EMAIL;

    // The capture treats CAMERA as a video file when its first character is
    // "f" and its fifth ":".
    bool cameraIsFile() const { return CAMERA.size() >= 5 && CAMERA[0] == 'f' && CAMERA[4] == ':'; }
};
