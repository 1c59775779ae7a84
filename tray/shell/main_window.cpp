#include "tray/shell/main_window.h"

#include "platform/autostart.h"
#include "platform/compositing.h"
#include "platform/log_cleanup.h"
#include "tray/shell/about.h"
#include "tray/shell/log.h"
#include "tray/analysis/multi_recog.h"
#include "tray/analysis/recog.h"
#include "tray/shell/start_client.h"

#include <QAction>
#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QGraphicsDropShadowEffect>
#include <QMenu>
#include <QMessageBox>
#include <QSystemTrayIcon>
#include <QTimer>

#include <cstdio>

// The icon lives in the static library, whose resource registration the
// linker would otherwise drop. (Q_INIT_RESOURCE must stand outside any
// namespace.)
static void loadResources() {
    static const bool loaded = [] {
        Q_INIT_RESOURCE(tray);
        return true;
    }();
    (void)loaded;
}

DesktopFacts currentDesktop() {
    DesktopFacts facts;
    facts.platform = QGuiApplication::platformName();
    if (facts.platform == QLatin1String("xcb"))
        facts.compositing = platform::x11CompositingManagerRunning();
    return facts;
}

bool showsMainWindow(const DesktopFacts& facts) {
    const QString& name = facts.platform;
    if (name == QLatin1String("xcb"))
        return facts.compositing;
    return name.startsWith(QLatin1String("wayland")) || name == QLatin1String("windows") ||
           name == QLatin1String("cocoa") || name == QLatin1String("direct2d");
}

MainWindow::MainWindow(const TraySettings& settings, QWidget* parent)
    : QMainWindow(parent), settings_(settings) {
    loadResources();
    chek_logs();

    resize(500, 500);
    setWindowOpacity(1);
    setCentralWidget(new QWidget(this));
    setWindowTitle(QStringLiteral("About"));

    log_ = new Log(settings_.server);
    about_ = new about(settings_.siteName, settings_.siteUrl, settings_.versionFile);
    recog_ = new Recog(clientProgram(), QDir::currentPath());
    multiRecog_ = new multi_recog(settings_.engineLibrary);

    setTrayIconActions();
    showTrayIcon();
    setFormStyle();

    clientTimer_ = new QTimer(this);
    connect(clientTimer_, &QTimer::timeout, this, &MainWindow::timer_overflow);
    clientTimer_->start(1000);
    logsTimer_ = new QTimer(this);
    connect(logsTimer_, &QTimer::timeout, this, &MainWindow::chek_logs);
    logsTimer_->start(43200000);
}

MainWindow::~MainWindow() {
    for (StartClient* starter : qAsConst(starters_)) {
        if (!starter)
            continue;
        starter->wait();
        delete starter;
    }
    delete recog_;
    delete multiRecog_;
    delete log_;
    delete about_;
}

void MainWindow::setTrayIconActions() {
    trayMenu_ = new QMenu(this);
    autorunAction_ = trayMenu_->addAction(QStringLiteral("Autorun"));
    autorunAction_->setCheckable(true);
    autorunAction_->setChecked(
        !platform::autostartExec(QString::fromLatin1(kAutostartName)).isEmpty());
    connect(autorunAction_, &QAction::toggled, this, &MainWindow::autoRun_slot);
    connect(trayMenu_->addAction(QStringLiteral("Log")), &QAction::triggered, this,
            &MainWindow::showLog);
    connect(trayMenu_->addAction(QStringLiteral("Recognize")), &QAction::triggered, this,
            &MainWindow::showRecog);
    connect(trayMenu_->addAction(QStringLiteral("MRecognize")), &QAction::triggered, this,
            &MainWindow::showMultiRecog);
    connect(trayMenu_->addAction(QStringLiteral("Empty Task")), &QAction::triggered, this,
            &MainWindow::emptyTask);
    connect(trayMenu_->addAction(QStringLiteral("About")), &QAction::triggered, this,
            &MainWindow::showAbout);
    connect(trayMenu_->addAction(QStringLiteral("Quit")), &QAction::triggered, this,
            &MainWindow::quitApp);
}

void MainWindow::showTrayIcon() {
    trayIcon_ = new QSystemTrayIcon(QIcon(QStringLiteral(":/images/abc.png")), this);
    trayIcon_->setContextMenu(trayMenu_);
    trayIcon_->show();
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        // An icon nobody can see would leave Quit, Log and About out of reach.
        const QString notice = QString::fromLatin1(kNoTrayNotice);
        std::fprintf(stderr, "%s\n", qPrintable(notice));
        log_->addText(notice);
        log_->showInPlaceOfTray(trayMenu_);
    }
}

void MainWindow::setFormStyle() {
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(9);
    shadow->setColor(QColor(0, 0, 0, 160));
    shadow->setOffset(4, 4);
    centralWidget()->setGraphicsEffect(shadow);
}

void MainWindow::autoRun_slot(bool checked) {
    // Failures are not reported: the menu entry simply shows the wish.
    const QString name = QString::fromLatin1(kAutostartName);
    if (checked)
        platform::writeAutostart(name, QStringLiteral("OrvelZethTray"), settings_.programPath,
                                 {settings_.programFolder});
    else
        platform::removeAutostart(name);
}

void MainWindow::quitApp() {
    if (QMessageBox::warning(this, QStringLiteral("Quit"), QStringLiteral("Do you want to exit?"),
                             QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok)
        QCoreApplication::quit();
}

void MainWindow::showAbout() { about_->show(); }

void MainWindow::showLog() { log_->show(); }

void MainWindow::showRecog() { recog_->show(); }

void MainWindow::showMultiRecog() { multiRecog_->show(); }

void MainWindow::timer_overflow() {
    if (!log_->takeRunRequest())
        return;
    startClient(
        launchCommand({log_->taskName(), log_->taskId(), log_->clientId(), log_->clientName()}));
}

void MainWindow::chek_logs() {
    platform::cleanUpLogFolders(settings_.logBaseFolder, QDate::currentDate());
}

void MainWindow::emptyTask() { startClient(practiceRunCommand()); }

QString MainWindow::clientProgram() const {
    QString first;
    for (const QString& folder : settings_.clientFolders) {
        const QString candidate =
            QDir(folder).absoluteFilePath(QString::fromLatin1(kClientProgramName));
        const QFileInfo info(candidate);
        if (info.isFile() && info.isExecutable())
            return candidate;
        if (first.isEmpty())
            first = candidate;
    }
    return first;
}

void MainWindow::startClient(const ClientCommand& command) {
    // Cutting a value would start a run for another task or user than asked.
    if (!command.fits()) {
        log_->addText(
            QStringLiteral("Command line too long (%1 characters, at most %2), client not started")
                .arg(command.text.size())
                .arg(kMaxClientCommandLine));
        return;
    }
    log_->addText(command.text);
    log_->addText(command.text);
    auto* starter = new StartClient(clientProgram(), command.arguments, QDir::currentPath());
    starters_.removeAll(nullptr);
    starters_ << starter;
    starter->start();
    log_->addText(command.text);
}
