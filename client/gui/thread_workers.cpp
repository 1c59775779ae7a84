/*
 * Carries the main window's calls to the two threads it owns, one for capture and one for
 * recognition. Run control, drawing state and button geometry go to the capture thread, while
 * set-up, the log folder and the finish request reach both. The capture thread is given a plain
 * pointer to the recognition thread, which fixes the order of destruction. Sizes, pictures and
 * screen codes are translated here between Qt's types and the threads' own. Failures travel the
 * other way, as queued signals to the handler that the window set.
 */
#include "client/gui/thread_workers.h"

#include "client/gui/window_display.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

namespace {

// The icons as the capture thread composes them: 8-bit BGR.
cv::Mat toBgr(const QImage& image) {
    // The cv::Mat below borrows these pixels, so this image must stay alive until cvtColor has
    // filled a buffer of its own; the returned picture depends on neither.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    // The row length is passed on because QImage pads rows to a multiple of four bytes: 41 pixels
    // take 123 bytes but the rows lie 124 apart, and without it the picture would shear.
    cv::Mat wrapped(rgb.height(), rgb.width(), CV_8UC3, const_cast<uchar*>(rgb.constBits()),
                    size_t(rgb.bytesPerLine()));
    cv::Mat bgr;
    cv::cvtColor(wrapped, bgr, cv::COLOR_RGB2BGR);
    return bgr;
}

}  // namespace

ThreadWorkers::ThreadWorkers(const QString& workFolder)
    : recognition_(std::make_unique<recogThread>()), capture_(std::make_unique<Video_thread>()) {
    recognition_->setWorkFolder(workFolder);
    capture_->setWorkFolder(workFolder);
    capture_->setRecogThread(recognition_.get());
}

ThreadWorkers::~ThreadWorkers() {
    // The capture thread stops the recognition thread it drives: it goes first.
    capture_.reset();
    recognition_.reset();
}

void ThreadWorkers::setLogFolder(const QString& folder) {
    capture_->setLogFolder(folder);
    recognition_->setLogFolder(folder);
}

void ThreadWorkers::setupTask(const TaskSetup& setup) {
    // The recognition thread gets its two targets as plain numbers; texts, icons and service
    // answers go to the capture thread alone.
    recognition_->setSettings(setup.settings);
    recognition_->setTimeTarget(setup.timeTarget);
    recognition_->setNumberOfPoints(setup.points);
    std::array<cv::Mat, 3> icons;
    for (size_t i = 0; i < icons.size(); ++i)
        icons[i] = toBgr(setup.icons[i]);
    capture_->setupTask(setup.settings, setup.langTexts, setup.targetTexts, icons, setup.target,
                        setup.statistics, setup.endInfo);
    capture_->setServiceNotice(setup.serviceNotice);
}

QSize ThreadWorkers::openCapture(int* cameraChoice) {
    const cv::Size size = capture_->openCapture(cameraChoice);
    return QSize(size.width, size.height);
}

void ThreadWorkers::setFrameSize(const QSize& size) {
    capture_->setFrameSize(size.width(), size.height());
}

QRect ThreadWorkers::buttonRect(int index) const { return capture_->buttonRect(index); }

QRect ThreadWorkers::captionRect(int index) const { return capture_->captionRect(index); }

TaskWorkers::Screen ThreadWorkers::shownScreen() const {
    // A code without a case here reads as None, so a screen added to the capture thread needs its
    // own line before the window's hit tests can tell it apart.
    switch (capture_->shownScreen()) {
    case Video_thread::kRunningScreen: return Screen::Running;
    case Video_thread::kResultScreen: return Screen::Result;
    case Video_thread::kErrorScreen: return Screen::Error;
    case Video_thread::kPracticeScreen: return Screen::Practice;
    case Video_thread::kPauseScreen: return Screen::Pause;
    case Video_thread::kCameraChoiceScreen: return Screen::CameraChoice;
    default: return Screen::None;
    }
}

ScreenLayout ThreadWorkers::layout() const { return capture_->layout(); }

bool ThreadWorkers::cameraChoiceRects(QRect* first, QRect* second) const {
    return capture_->cameraChoiceRects(first, second);
}

void ThreadWorkers::setRun(const QByteArray& runId, WebServiceClient* service) {
    capture_->setRunId(runId);
    capture_->setWebServiceClient(service);
}

void ThreadWorkers::attachWindow(WindowDisplay* display) { capture_->attachWindow(display); }

void ThreadWorkers::startCapture() { capture_->start(); }

void ThreadWorkers::requestStop() { capture_->requestStop(); }

bool ThreadWorkers::waitStopped() { return capture_->waitStopped(); }

bool ThreadWorkers::recognitionFinished() const { return recognition_->isFinished(); }

bool ThreadWorkers::ended() const { return capture_->isEnded(); }

void ThreadWorkers::clearEnded() { capture_->clearEnded(); }

bool ThreadWorkers::paused() const { return capture_->isPaused(); }

void ThreadWorkers::setPaused(bool paused) { capture_->setPaused(paused); }

void ThreadWorkers::requestFinish() {
    capture_->requestFinish();
    recognition_->setFinishMark();
}

bool ThreadWorkers::cameraSupported() const { return capture_->cameraSupported(); }

bool ThreadWorkers::recordingOk() const { return capture_->recordingOk(); }

void ThreadWorkers::selectCamera(int index) { capture_->selectCamera(index); }

void ThreadWorkers::printResults() { capture_->printResults(); }

void ThreadWorkers::setHover(Hover hover) {
    // One button lights at a time, also when the pointer jumps between two.
    capture_->setNoHover();
    // None needs no call: the reset just above has already put the lights out.
    switch (hover) {
    case Hover::Pause: capture_->setPauseButtonHover(); break;
    case Hover::Finish: capture_->setFinishButtonHover(); break;
    case Hover::Cancel: capture_->setCancelButtonHover(); break;
    case Hover::None: break;
    }
}

void ThreadWorkers::setFailureHandler(std::function<void(const QString&)> handler) {
    // An earlier handler bound to context_ is dropped first, so a second call replaces it and one
    // failure is not shown twice.
    QObject::disconnect(capture_.get(), &Video_thread::failure, &context_, nullptr);
    // Queued delivery runs the handler when context_'s thread next processes events; a failure
    // raised while that thread sits in a blocking wait is therefore shown after the wait.
    QObject::connect(capture_.get(), &Video_thread::failure, &context_, std::move(handler),
                     Qt::QueuedConnection);
}
