/*
 * Runs the client's main window: it reads the options, starts a run online or through the offline
 * chooser, and turns mouse and key events into requests to the worker threads. Both start paths
 * fill the same settings and target and meet in beginTask(), which sets up the workers, opens the
 * capture and calls startProcessing(). A timer then polls the workers' flags, and stopProcessing()
 * or onceMore() ends the run by asking the threads to stop and waiting for them. These waits block
 * the GUI thread. Start-up failures go through failStartUp().
 */
#include "client/gui/widget.h"

#include "client/core/field_text.h"
#include "client/core/options.h"
#include "client/gui/offline_gui.h"
#include "platform/crash_handler.h"
#include "platform/user_paths.h"

#include <QCursor>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalBlocker>
#include <QThread>
#include <QRegularExpression>
#include <QScreen>
#include <QUrl>

#include <algorithm>
#include <cstdio>

namespace {

// Milliseconds between polls, for the run's timer and the offline chooser's alike.
constexpr int kTimerInterval = 500;
// The version is the number in the first five characters of version.txt.
constexpr int kVersionLength = 5;

// The order is that of TaskSetup::icons: print, statistics, save.
const char* const kIconFiles[] = {"images/print.png", "images/stat.png", "images/save.png"};
constexpr int kIconSize = 40;

}  // namespace

// The order of the steps matters: the options supply the service address for the web client, and
// the workers must exist before createLogFolder() hands them the folder. A failed step returns
// early with quitRequested_ set, so no run is started and the members made later stay null.
Widget::Widget(const QStringList& arguments, const WidgetEnvironment& environment, QWidget* parent)
    : QWidget(parent), environment_(environment) {
    // A dialogs object given by the environment wins and stays owned by its giver; otherwise the
    // environment variable decides between the two built-in ones.
    dialogs_ = environment_.dialogs ? environment_.dialogs
               : qEnvironmentVariableIsEmpty(kUnattendedVariable)
                   ? &realDialogs_
                   : static_cast<UserDialogs*>(&unattended_);
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    setWindowTitle(QStringLiteral("Orvel.Zeth"));
    taskTimer_.setInterval(kTimerInterval);
    offlineTimer_.setInterval(kTimerInterval);

    if (!readOptions())
        return;
    if (!loadIcons()) {
        failStartUp(QStringLiteral("Cann't load icon file"));
        return;
    }
    // Without a factory workers_ stays null. The start-up then goes on as far as beginTask(),
    // which ends it for want of a frame.
    if (environment_.makeWorkers)
        workers_ = environment_.makeWorkers();
    web_ = std::make_unique<WebServiceClient>(settings_.SERVICE_URL, environment_.serviceWait);
    createLogFolder();

    launch_ = takeCommandLine(arguments, settings_, optionsTaskName_);
    if (!appendLaunchLog(logFolder_, launch_.logLines))
        std::fprintf(stderr, "log_arg.txt cannot be written in %s\n",
                     QFile::encodeName(logFolder_).constData());

    if (workers_) {
        connect(this, &Widget::pauseHover, this,
                [this] { workers_->setHover(TaskWorkers::Hover::Pause); });
        connect(this, &Widget::cancelHover, this,
                [this] { workers_->setHover(TaskWorkers::Hover::Cancel); });
        connect(this, &Widget::finishHover, this,
                [this] { workers_->setHover(TaskWorkers::Hover::Finish); });
        connect(this, &Widget::noHover, this,
                [this] { workers_->setHover(TaskWorkers::Hover::None); });
        // The capture thread's failures are shown here, once each.
        workers_->setFailureHandler([this](const QString& text) { dialogs_->error(this, text); });
    }

    if (launch_.mode == StartMode::OfflineChooser)
        startOffline();
    else
        startOnline();
}

Widget::~Widget() {
    offlineTimer_.stop();
    // The chooser is a window of its own, without a parent: it goes with us.
    delete chooser_.data();
    // After a failed start-up there is no run to stop. In other cases the threads must have
    // finished before the members they were lent, such as the web client, the texts and the
    // display, are destroyed.
    if (!quitRequested_ && workers_) {
        // Nothing listens any more: leaving is what destroys us.
        const QSignalBlocker quiet(this);
        stopProcessing();
    }
}

QSize Widget::screenSize() const { return QSize(settings_.SCREEN_WIDTH, settings_.SCREEN_HEIGHT); }

int Widget::clientNumber() const { return leadingInt(settings_.CLIENT_ID); }

// An empty text ends the start-up without a box, as after the user chose the download. The signal
// is held back while the constructor is still at work, because nobody can be connected to it yet;
// quitRequested_ carries the news instead. When the offline timer leads here, the event loop runs
// and exit() is emitted.
void Widget::failStartUp(const QString& text) {
    if (!text.isEmpty())
        dialogs_->error(this, text);
    quitRequested_ = true;
    if (eventLoopRuns_)
        emit exit();
}

bool Widget::readOptions() {
    OptionFiles files;
    QString error;
    // The leading :: picks the free function; the member of the same name would hide it.
    if (!::readOptions(environment_.folder, settings_, files, &error)) {
        failStartUp(error);
        return false;
    }
    optionsTaskName_ = files.taskName;
    langTexts_ = files.langTexts;
    targetTexts_ = files.targetTexts;
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect geometry = screen->geometry();
        // QRect::right() is left + width - 1, so one is added back: a screen from 0 to 1919 is
        // 1920 wide.
        settings_.SCREEN_WIDTH = geometry.right() - geometry.left() + 1;
        settings_.SCREEN_HEIGHT = geometry.bottom() - geometry.top() + 1;
    }
    return true;
}

// Stops at the first icon that cannot be read; the constructor then ends the start-up, so a partly
// filled array is not used.
bool Widget::loadIcons() {
    const QDir folder(environment_.folder);
    for (size_t i = 0; i < icons_.size(); ++i) {
        QImage icon(folder.filePath(QString::fromLatin1(kIconFiles[i])));
        if (icon.isNull())
            return false;
        // The result screen places each icon in a 40 x 40 square.
        icons_[i] =
            icon.convertToFormat(QImage::Format_RGB888)
                .scaled(kIconSize, kIconSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    return true;
}

// Called at start-up and again by onceMore(), so that a repeated run writes into a folder of its
// own. "First" means that no folder has been made so far: if the first attempt failed, the next
// one that works becomes the crash folder.
void Widget::createLogFolder() {
    const bool first = logFolder_.isEmpty();
    logFolder_ = platform::createRunLogFolder(platform::userFolder(), QDateTime::currentDateTime());
    // Crash reports take the first run's files, from the moment the folder
    // exists: a crash during the rest of the start-up keeps its launch log.
    if (first)
        platform::setCrashRunFolder(logFolder_);
    if (logFolder_.isEmpty())
        std::fprintf(stderr, "The run's log folder cannot be made under %s\n",
                     QFile::encodeName(platform::userFolder()).constData());
    if (workers_)
        workers_->setLogFolder(logFolder_);
}

// True lets the start-up go on, which includes the answer "Later"; false means the installer page
// was opened and the program should end.
bool Widget::checkVersion() {
    QFile file(QDir(environment_.folder).filePath(QStringLiteral("version.txt")));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        // Without a version of our own there is nothing to compare.
        std::fprintf(stderr, "version.txt cannot be read; the version is not checked\n");
        return true;
    }
    const double local = leadingDouble(file.read(kVersionLength));
    if (web_->remoteVersion() <= local)
        return true;
    if (!dialogs_->offerDownload(this))
        return true;
    dialogs_->openUrl(QUrl(web_->installerAddress()));
    return false;
}

void Widget::startOnline() {
    settings_.OFFLINE = false;
    taskCode_ = launch_.taskCode;
    settings_.TYPE_TASK = taskTypeForCode(taskCode_);
    // Must come before the calls below: the web client takes the client identifier from these
    // settings and stores the end-information answer in them.
    web_->setSettings(&settings_);
    web_->reportRepeat(taskCode_);
    if (!checkVersion()) {
        failStartUp(QString());
        return;
    }
    // A refusal is shorter than nine characters, so the cut leaves "no" intact. A call that got no
    // answer gives an empty id, which is not a refusal: the run goes on and the missing answer is
    // counted below.
    runId_ = web_->startRun(clientNumber(), taskCode_).left(WebServiceClient::kRunIdLength);
    if (runId_ == "no") {
        failStartUp(QStringLiteral("No connection to the server..."));
        return;
    }
    target_ = web_->target(taskCode_);
    // Read through jsonDouble(), so a missing entry gives a limit of 0.
    settings_.TIME_LIMIT = float(jsonDouble(target_, QStringLiteral("Timelimit")));
    statistics_ = web_->statistics(taskCode_);
    endInfo_ = web_->endInfo(taskCode_);
    settings_.CAM_NUMBER = web_->currentCameraIndex(clientNumber());
    // Must come after the last start-up call, to count them all, and before beginTask(), which
    // copies the notice into the set-up.
    if (web_->unansweredCalls() > 0)
        noteUnansweredService();
    beginTask();
}

// Keeps a short notice for the information line and writes a longer one to the log, ending for
// example in "to 2 of 6 start-up calls: the run goes on without its answers". A log that cannot be
// opened or takes fewer bytes than given sends the line to standard error instead.
void Widget::noteUnansweredService() {
    serviceNotice_ = QByteArrayLiteral("No answer from the service");
    const QByteArray line = serviceNotice_ + " (" + settings_.SERVICE_URL + ") to " +
                            QByteArray::number(web_->unansweredCalls()) + " of " +
                            QByteArray::number(web_->sentCalls()) +
                            " start-up calls: the run goes on without its answers\n";
    QFile log(QDir(logFolder_).filePath(QStringLiteral("log_client.txt")));
    if (!log.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text) ||
        log.write(line) != line.size())
        std::fprintf(stderr, "%s", line.constData());
}

// Makes no service call, so the run id, statistics and end information stay empty. The chooser has
// no signal for its choice; the timer started at the end polls for it.
void Widget::startOffline() {
    settings_.OFFLINE = true;
    settings_.CAM_NUMBER = 0;
    chooser_ = new OfflineGUI(environment_.folder);
    chooser_->setChoiceDelay(environment_.chooserDelay);
    // Without tracking, Qt reports moves only while a button is held, and the tiles could not
    // light up under a resting pointer.
    chooser_->setMouseTracking(true);
    chooser_->setWindowFlags(Qt::FramelessWindowHint);
    chooser_->show();
    chooser_->raise();
    chooser_->activateWindow();
    chooser_->startDrawing();
    connect(&offlineTimer_, &QTimer::timeout, this, &Widget::Timer_offline_events,
            Qt::UniqueConnection);
    offlineTimer_.start();
}

void Widget::Timer_offline_events() {
    // A timer tick proves that the event loop runs, so a failure in beginTask() from here on is
    // signalled with exit().
    eventLoopRuns_ = true;
    if (!chooser_)
        return;
    // Kept in front while the user works with it, but the focus is never
    // taken back from another window: taking it from another program every
    // half second closes that program's open menus (the tray's among them).
    // The window still counts as active for a moment after it lost the
    // focus, so only the stacking is touched here.
    if (chooser_->isActiveWindow())
        chooser_->raise();
    // Code 0 stands for "nothing chosen yet", so the timer simply tries again at its next tick.
    if (chooser_->chosenCode() == 0)
        return;
    // Stopped before beginTask(), so a later tick cannot begin the task twice.
    offlineTimer_.stop();
    taskCode_ = chooser_->chosenCode();
    // Only the extracorporeal suture is recognised offline; the other tiles
    // run as the generic timed task.
    settings_.TYPE_TASK = taskCode_ == 4 ? 4 : 500;
    // Stored as strings, since jsonInt() and jsonDouble() read strings: a target time of 300 kept
    // as a JSON number would come back as 0.
    target_[QStringLiteral("Timetarget")] = QString::number(chooser_->targetTime());
    target_[QStringLiteral("Timelimit")] = QString::number(chooser_->timeLimit());
    target_[QStringLiteral("Number_of_points")] = QString::number(chooser_->targetPoints());
    target_[QStringLiteral("ambidex")] = QString::number(chooser_->targetAmbidex());
    settings_.TIME_LIMIT = float(jsonDouble(target_, QStringLiteral("Timelimit")));
    // The chooser paints on this thread: nothing draws it any more once hidden.
    chooser_->deleteLater();
    // The deletion itself waits for the event loop; clearing the pointer now makes the delete in
    // the destructor act on null.
    chooser_.clear();
    beginTask();
}

void Widget::beginTask() {
    QCursor::setPos(0, 0);
    // Done before the settings are copied into the set-up, so the threads get the limited value:
    // 0.3 becomes 0.5 and 1.0 becomes 0.98.
    settings_.WIDTH_OF_SCREEN = std::clamp(settings_.WIDTH_OF_SCREEN, 0.5f, 0.98f);

    QSize frame;
    if (workers_) {
        TaskWorkers::TaskSetup setup;
        setup.settings = settings_;
        setup.timeTarget = jsonInt(target_, QStringLiteral("Timetarget"));
        setup.points = jsonInt(target_, QStringLiteral("Number_of_points"));
        // Lent, not copied: the texts are members of this window and must outlive the threads' use
        // of them.
        setup.langTexts = &langTexts_;
        setup.targetTexts = &targetTexts_;
        setup.icons = icons_;
        setup.target = target_;
        setup.statistics = statistics_;
        setup.endInfo = endInfo_;
        setup.serviceNotice = serviceNotice_;
        workers_->setupTask(setup);
        frame = workers_->openCapture(&cameraChoice_);
    }
    // A default QSize is -1 x -1, so missing workers end here as well; the code below may
    // therefore use workers_ without a test.
    if (frame.width() <= 0 || frame.height() <= 0) {
        failStartUp(QStringLiteral("Cann't create capture from CAM"));
        return;
    }
    resize(screenSize());
    display_.resize(screenSize());
    // Each side is raised on its own: 640 x 480 becomes 1280 x 720, and 1920 x 480 becomes 1920 x
    // 720.
    frameSize_ = QSize(std::max(frame.width(), 1280), std::max(frame.height(), 720));
    workers_->setFrameSize(frameSize_);
    // Copied once, after the frame size is set, and used by the hit tests of later runs too; a
    // change of the frame size would require reading them again.
    for (size_t i = 0; i < buttonRects_.size(); ++i) {
        buttonRects_[i] = workers_->buttonRect(int(i));
        captionRects_[i] = workers_->captionRect(int(i));
    }

    // Changing window flags hides a window that is already visible, so the offline path shows it
    // further down.
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
    raise();
    activateWindow();
    move(0, 0);
    centerOnScreen();

    // Set before the capture thread starts. onceMore() does not come through here, so a repeated
    // run keeps this run id.
    workers_->setRun(runId_, web_.get());
    startProcessing();
    if (settings_.OFFLINE) {
        show();
        workers_->attachWindow(&display_);
    }
}

// Centres on the whole screen, not on the part left free by task bars, so a window of the screen's
// size starts at its top left corner.
void Widget::centerOnScreen() {
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect placed = frameGeometry();
        placed.moveCenter(screen->geometry().center());
        move(placed.topLeft());
    }
}

QRect Widget::button(int index) const { return buttonRects_[size_t(index)]; }

// Takes a point in frame coordinates. For buttons without a caption the second rectangle is empty,
// and insideRect() finds no point in an empty one.
bool Widget::onDrawnButton(int index, const QPoint& inFrame) const {
    return insideRect(button(index), inFrame) || insideRect(captionRects_[size_t(index)], inFrame);
}

// Blocks the GUI thread until the capture thread, and on request the recognition thread, has
// finished; timers and queued failures wait meanwhile. A running thread must have been asked to
// stop or be ending by itself, or the loop goes on.
void Widget::waitForWorkers(bool recognition) {
    // The threads never need this one to finish: polling is safe here.
    while (!workers_->waitStopped()) {}
    // Unlike waitStopped(), this query does not sleep, so the pause keeps the loop from using a
    // whole processor core.
    while (recognition && !workers_->recognitionFinished())
        QThread::msleep(100);
}

void Widget::startProcessing() {
    if (!workers_)
        return;
    waitForWorkers(false);
    // Opens the source afresh for each run, after the previous capture thread has let go. The
    // returned size is not needed, as the layout was fixed in beginTask(), but the camera choice
    // is renewed.
    workers_->openCapture(&cameraChoice_);
    workers_->startCapture();
    // One connection for every run: Timer_events runs once per tick.
    if (!timerConnected_) {
        connect(&taskTimer_, &QTimer::timeout, this, &Widget::Timer_events);
        timerConnected_ = true;
    }
    taskTimer_.start();
}

// The timer stops first, because the ended flag stays set and a later tick would stop the run a
// second time. exit() comes last, when the threads have finished and their files can be relied on
// as closed by them.
void Widget::stopProcessing() {
    taskTimer_.stop();
    if (workers_) {
        workers_->requestStop();
        waitForWorkers(true);
    }
    emit exit();
}

void Widget::Timer_events() {
    eventLoopRuns_ = true;
    if (!workers_->recordingOk()) {
        dialogs_->error(this, QStringLiteral("Cann't record video"));
        stopProcessing();
        return;
    }
    if (!workers_->cameraSupported()) {
        dialogs_->error(this, QStringLiteral("Your cam not supported"));
        stopProcessing();
        return;
    }
    // The ended flag is tested first because waitStopped() costs 100 ms. While the result screen
    // is up the run has ended but its thread still draws, so the window stays open until that
    // thread finishes.
    if (workers_->ended() && workers_->waitStopped())
        stopProcessing();
}

void Widget::mouseMoveEvent(QMouseEvent* event) {
    if (!workers_)
        return;
    // One layout serves both mappings. With a 1920 x 1080 screen and a 1280 x 720 frame the canvas
    // is 1280 x 936 and starts at (320, 72), the frame at (320, 144); window point (420, 244) is
    // then (100, 172) on the canvas and (100, 100) in the frame.
    const ScreenLayout screen = layout();
    QRect first, second;
    // Previews are drawn in frame coordinates: tested there.
    const bool choosing = workers_->cameraChoiceRects(&first, &second);
    const QPoint inFrame = screen.toFrame(event->pos());
    setCursor(choosing && (insideRect(first, inFrame) || insideRect(second, inFrame))
                  ? Qt::PointingHandCursor
                  : Qt::ArrowCursor);
    // The run buttons are gone once the run has ended, so no hover is reported then.
    if (workers_->ended())
        return;
    const QPoint inCanvas = screen.toCanvas(event->pos());
    if (insideRect(button(TaskWorkers::Cancel), inCanvas))
        emit cancelHover();
    else if (insideRect(button(TaskWorkers::Pause), inCanvas))
        emit pauseHover();
    else if (insideRect(button(TaskWorkers::Finish), inCanvas))
        emit finishHover();
    else
        emit noHover();
}

// A click is offered to the camera choice first, then to the buttons of the running or the ended
// state, and the first match takes it. A click on the stop-and-save button is used up even when
// the task is not an empty one, so it does not reach pause or finish.
void Widget::mousePressEvent(QMouseEvent* event) {
    if (!workers_ || event->button() != Qt::LeftButton)
        return;
    const ScreenLayout screen = layout();
    const QPoint inCanvas = screen.toCanvas(event->pos());
    const QPoint inFrame = screen.toFrame(event->pos());

    if (cameraChoice_ == 2 && settings_.CAM_NUMBER == 0) {
        // The stored rectangles are the starting values for the case that cameraChoiceRects()
        // leaves them unset.
        QRect first = button(TaskWorkers::FirstCamera), second = button(TaskWorkers::SecondCamera);
        workers_->cameraChoiceRects(&first, &second);
        for (int camera : {0, 1})
            if (insideRect(camera == 0 ? first : second, inFrame)) {
                // Marks the choice as made, so later clicks go to the run buttons; the return
                // below keeps this click from hitting one as well.
                cameraChoice_ = 1;
                workers_->selectCamera(camera);
                return;
            }
    }

    if (!workers_->ended()) {
        const TaskWorkers::Screen shown = workers_->shownScreen();
        // The error and practice screens draw cancel on the frame, where only
        // its caption shows; the pause screen draws RESUME there.
        const bool cancelDrawn =
            shown == TaskWorkers::Screen::Error || shown == TaskWorkers::Screen::Practice;
        if (insideRect(button(TaskWorkers::Cancel), inCanvas) ||
            (cancelDrawn && insideRect(captionRects_[TaskWorkers::Cancel], inFrame))) {
            // The threads still run at this point; the destructor stops them when the window is
            // destroyed.
            emit exit();
        } else if (workers_->paused() && shown == TaskWorkers::Screen::Pause &&
                   onDrawnButton(TaskWorkers::Resume, inFrame)) {
            workers_->setPaused(false);
        } else if (onDrawnButton(TaskWorkers::StopAndSave, inFrame)) {
            // Drawn on the frame by the practice screen, unlike the run buttons.
            if (settings_.EMPTY_TASK) {
                // The stop is asked for before the save dialog opens, so the capture thread can
                // finish its files while the user picks a name.
                workers_->requestStop();
                saveResults();
                emit exit();
            }
        } else if (insideRect(button(TaskWorkers::Pause), inCanvas)) {
            workers_->setPaused(!workers_->paused());
        } else if (insideRect(button(TaskWorkers::Finish), inCanvas)) {
            workers_->requestFinish();
        }
    } else {
        if (insideRect(button(TaskWorkers::Exit), inFrame)) {
            stopProcessing();
        } else if (insideRect(button(TaskWorkers::PrintIcon), inFrame)) {
            workers_->printResults();
        } else if (insideRect(button(TaskWorkers::StatisticsIcon), inFrame)) {
            // The browser could not come in front of a topmost window. Changing the flag hides the
            // window, hence the show() that follows.
            setWindowFlag(Qt::WindowStaysOnTopHint, false);
            show();
            dialogs_->openUrl(QUrl(web_->statisticsPageAddress(taskCode_)));
        } else if (insideRect(button(TaskWorkers::OnceMore), inFrame)) {
            onceMore();
        }
    }
    setCursor(Qt::ArrowCursor);
}

// Ends the finished run completely before starting the next on the same workers, with the same
// task code and run id.
void Widget::onceMore() {
    taskTimer_.stop();
    workers_->requestStop();
    waitForWorkers(true);
    // Cleared after the wait, when the old thread can no longer set it; left set, the first tick
    // or click of the new run would treat it as over.
    workers_->clearEnded();
    // Offline runs use no service.
    if (!settings_.OFFLINE) {
        const QString address = web_->onceMoreRepeatAddress(settings_.CLIENT_ID, taskCode_);
        if (!address.isEmpty()) {
            // A sender of its own leaves the web client's call counts untouched. The answer is not
            // used, but the call may hold the window for up to the service wait.
            Network::RequestSender sender(environment_.serviceWait);
            sender.get(HttpRequest(address));
        }
    }
    // The pointer rests on ONCE_MORE, not on a run button: the button lit when
    // the last run ended must not come up lit in the new one.
    emit noHover();
    // Made before the start, since the workers use the folder for the runs that follow the call.
    createLogFolder();
    startProcessing();
}

// Copies the recording and the picture from the current log folder under the chosen name: "knot"
// gives knot.avi and knot.jpg. The caller must have requested the stop, or the wait inside would
// last as long as the run.
void Widget::saveResults() {
    const QString caption = QString::fromUtf8(langTexts_.text("SAVE", 256));
    const QString suggested =
        QDir(platform::userFolder())
            .filePath(makeFileBaseName(QString::fromLocal8Bit(launch_.TaskName)));
    const QString name = dialogs_->saveFileName(this, caption, suggested);
    // The capture thread may still be writing the recording (its stop call
    // to the service can take 35 s): copy only what it has finished.
    waitForWorkers(false);
    // Tested after the wait, so the capture thread has finished by the time the caller emits
    // exit(), even when no name was given.
    if (name.isEmpty())
        return;
    const QDir folder(logFolder_);
    // QFile::copy never overwrites an existing target.
    QFile::copy(folder.filePath(QStringLiteral("video_orvel!zeth_client.avi")),
                name + QStringLiteral(".avi"));
    QFile::copy(folder.filePath(QStringLiteral("image_orvelzeth_client.jpg")),
                name + QStringLiteral(".jpg"));
}

void Widget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    display_.paint(painter);
}

void Widget::keyPressEvent(QKeyEvent* event) {
    // Like the cancel button, this signals the wish to leave and does not itself stop the threads.
    if (event->key() == Qt::Key_Escape)
        emit exit();
    QWidget::keyPressEvent(event);
}

// Builds the suggested name from the day and the task name: " Knot  tying " gives
// yyyyMMdd-Knot_tying_001, with today's date in front. One leading blank is dropped; further ones
// are folded into a "_" by the replacement. An empty name leaves the date, "-" and "_001".
QString Widget::makeFileBaseName(const QString& name) {
    QString folded = name;
    if (!folded.isEmpty() && folded.at(0).isSpace())
        folded.remove(0, 1);
    // Trailing white space goes; a run of it between other characters becomes one "_".
    while (!folded.isEmpty() && folded.back().isSpace())
        folded.chop(1);
    folded.replace(QRegularExpression(QStringLiteral("\\s+")), QStringLiteral("_"));
    // The ending is fixed text, not a counter, so two saves of one task on the same day are
    // offered the same name.
    return QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) + '-' + folded +
           QStringLiteral("_001");
}
