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
#include <QRegularExpression>
#include <QScreen>
#include <QUrl>

#include <algorithm>
#include <cstdio>

namespace {

constexpr int kTimerInterval = 500;
// The version is the number in the first five characters of version.txt.
constexpr int kVersionLength = 5;

const char* const kIconFiles[] = {"images/print.png", "images/stat.png", "images/save.png"};
constexpr int kIconSize = 40;

}  // namespace

Widget::Widget(const QStringList& arguments, const WidgetEnvironment& environment, QWidget* parent)
    : QWidget(parent), environment_(environment) {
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
    web_ = std::make_unique<WebServiceClient>(settings_.SERVICE_URL, environment_.serviceWait);
    createLogFolder();

    launch_ = takeCommandLine(arguments, settings_, optionsTaskName_);
    if (!appendLaunchLog(logFolder_, launch_.logLines))
        std::fprintf(stderr, "log_arg.txt cannot be written in %s\n",
                     QFile::encodeName(logFolder_).constData());

    if (launch_.mode == StartMode::OfflineChooser)
        startOffline();
    else
        startOnline();
}

Widget::~Widget() { offlineTimer_.stop(); }

QSize Widget::screenSize() const { return QSize(settings_.SCREEN_WIDTH, settings_.SCREEN_HEIGHT); }

int Widget::clientNumber() const { return leadingInt(settings_.CLIENT_ID); }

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
    if (!::readOptions(environment_.folder, settings_, files, &error)) {
        failStartUp(error);
        return false;
    }
    optionsTaskName_ = files.taskName;
    langTexts_ = files.langTexts;
    targetTexts_ = files.targetTexts;
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect geometry = screen->geometry();
        settings_.SCREEN_WIDTH = geometry.right() - geometry.left() + 1;
        settings_.SCREEN_HEIGHT = geometry.bottom() - geometry.top() + 1;
    }
    return true;
}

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
}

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
    web_->setSettings(&settings_);
    web_->reportRepeat(taskCode_);
    if (!checkVersion()) {
        failStartUp(QString());
        return;
    }
    runId_ = web_->startRun(clientNumber(), taskCode_).left(WebServiceClient::kRunIdLength);
    if (runId_ == "no") {
        failStartUp(QStringLiteral("No connection to the server..."));
        return;
    }
    target_ = web_->target(taskCode_);
    settings_.TIME_LIMIT = float(jsonDouble(target_, QStringLiteral("Timelimit")));
    statistics_ = web_->statistics(taskCode_);
    endInfo_ = web_->endInfo(taskCode_);
    settings_.CAM_NUMBER = web_->currentCameraIndex(clientNumber());
    beginTask();
}

void Widget::startOffline() {
    settings_.OFFLINE = true;
    settings_.CAM_NUMBER = 0;
    chooser_ = new OfflineGUI(environment_.folder);
    chooser_->setChoiceDelay(environment_.chooserDelay);
    chooser_->setMouseTracking(true);
    chooser_->setWindowFlags(Qt::FramelessWindowHint);
    chooser_->show();
    chooser_->startDrawing();
    connect(&offlineTimer_, &QTimer::timeout, this, &Widget::Timer_offline_events,
            Qt::UniqueConnection);
    offlineTimer_.start();
}

void Widget::Timer_offline_events() {
    eventLoopRuns_ = true;
    if (!chooser_)
        return;
    chooser_->raise();
    chooser_->activateWindow();
    if (chooser_->chosenCode() == 0)
        return;
    offlineTimer_.stop();
    taskCode_ = chooser_->chosenCode();
    // Only the extracorporeal suture is recognised offline; the other tiles
    // run as the generic timed task.
    settings_.TYPE_TASK = taskCode_ == 4 ? 4 : 500;
    target_[QStringLiteral("Timetarget")] = QString::number(chooser_->targetTime());
    target_[QStringLiteral("Timelimit")] = QString::number(chooser_->timeLimit());
    target_[QStringLiteral("Number_of_points")] = QString::number(chooser_->targetPoints());
    target_[QStringLiteral("ambidex")] = QString::number(chooser_->targetAmbidex());
    settings_.TIME_LIMIT = float(jsonDouble(target_, QStringLiteral("Timelimit")));
    // The chooser paints on this thread: nothing draws it any more once hidden.
    chooser_->deleteLater();
    chooser_.clear();
    beginTask();
}

void Widget::beginTask() {
    QCursor::setPos(0, 0);
    settings_.WIDTH_OF_SCREEN = std::clamp(settings_.WIDTH_OF_SCREEN, 0.5f, 0.98f);

    // The capture side comes with the capture thread; until then no source opens.
    const QSize frame;
    if (frame.width() <= 0 || frame.height() <= 0) {
        failStartUp(QStringLiteral("Cann't create capture from CAM"));
        return;
    }
    resize(screenSize());
    frameSize_ = QSize(std::max(frame.width(), 1280), std::max(frame.height(), 720));
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
    raise();
    activateWindow();
    move(0, 0);
    centerOnScreen();
    if (settings_.OFFLINE)
        show();
}

void Widget::centerOnScreen() {
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect placed = frameGeometry();
        placed.moveCenter(screen->geometry().center());
        move(placed.topLeft());
    }
}

void Widget::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape)
        emit exit();
    QWidget::keyPressEvent(event);
}

QString Widget::makeFileBaseName(const QString& name) {
    QString folded = name;
    if (!folded.isEmpty() && folded.at(0).isSpace())
        folded.remove(0, 1);
    // Trailing white space goes; a run of it between other characters becomes one "_".
    while (!folded.isEmpty() && folded.back().isSpace())
        folded.chop(1);
    folded.replace(QRegularExpression(QStringLiteral("\\s+")), QStringLiteral("_"));
    return QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) + '-' + folded +
           QStringLiteral("_001");
}
