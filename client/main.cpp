// OrvelZethClient: the training client. Started by the tray (or by hand) with
// up to six launch values; their number decides between the offline chooser,
// the training window and the hidden analysis of a video file.
#include "client/core/crash_report_sender.h"
#include "client/core/key_value_file.h"
#include "client/gui/thread_workers.h"
#include "client/gui/user_dialogs.h"
#include "client/gui/widget.h"
#include "client/threads/run_error_file.h"
#include "platform/crash_handler.h"
#include "platform/single_instance.h"
#include "platform/user_paths.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>

#include <cstdio>

namespace {

const char* const kAppName = "OrvelZethCient";
const char* const kAppVersion = "0.205";

// The run's files that a crash report takes, as they lie in the log folder.
const QStringList kCrashFiles = {
    QStringLiteral("log_arg.txt"),    QStringLiteral("image_orvelzeth_client.jpg"),
    QStringLiteral("log_client.txt"), QStringLiteral("log_client3.txt"),
    QStringLiteral("log_server.txt"), QStringLiteral("log_client2.txt"),
    QStringLiteral("log_vector.txt"), QStringLiteral("video_orvel!zeth_client.avi")};

QString crashBase() { return platform::userFolder() + QStringLiteral("/crashes"); }

QString crashRecipient() {
    const QByteArray named = KeyValueFile(QStringLiteral("options.cfg")).text("CRASH_REPORT_EMAIL");
    return QString::fromLocal8Bit(named.isEmpty() ? QByteArray(kDefaultCrashReportEmail) : named);
}

bool hasDisplay() {
    return !qEnvironmentVariableIsEmpty("DISPLAY") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
           !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
}

// A hidden analysis shows no window, and the tray that started it reads no
// box: what a box says goes to error.txt in the working folder as well, where
// the tray looks when the analysis did not start.
class HiddenAnalysisDialogs : public UserDialogs {
public:
    explicit HiddenAnalysisDialogs(UserDialogs& shown) : shown_(shown) {}
    void error(QWidget* parent, const QString& text) override {
        writeErrorFile(QDir::currentPath(), "hidden analysis", text);
        shown_.error(parent, text);
    }
    bool offerDownload(QWidget* parent) override { return shown_.offerDownload(parent); }
    void openUrl(const QUrl& url) override { shown_.openUrl(url); }
    QString saveFileName(QWidget* parent, const QString& caption,
                         const QString& defaultName) override {
        return shown_.saveFileName(parent, caption, defaultName);
    }

private:
    UserDialogs& shown_;
};

}  // namespace

int main(int argc, char** argv) {
    platform::CrashReportInfo info;
    info.appName = QString::fromLatin1(kAppName);
    info.appVersion = QString::fromLatin1(kAppVersion);
    info.emailSubject =
        QStringLiteral("Отчет об ошибке от %1 %2").arg(info.appName, info.appVersion);
    info.emailTo = crashRecipient();
    QString error;
    if (!platform::installCrashHandler(crashBase(), info, kCrashFiles, &error)) {
        std::printf("%s\n", error.toLocal8Bit().constData());
        return 0;
    }

    // Launch values are read from the untouched argv: Qt gets the program
    // name alone, so a value such as -platformpluginpath, -stylesheet or
    // -reverse is a value and never a Qt option.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const StartMode mode = startModeFor(arguments.size() - 1);
    // The hidden analysis draws nothing: it needs no display.
    if (mode == StartMode::HiddenAnalysis && !hasDisplay())
        qputenv("QT_QPA_PLATFORM", "offscreen");

    // Plugins next to the program, never from the working folder, which is
    // only shared data.
    QCoreApplication::addLibraryPath(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath());
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    QApplication app(qtArgc, qtArgv);

    UnattendedDialogs unattended;
    UserDialogs shown;
    UserDialogs& chosen = qEnvironmentVariableIsEmpty(kUnattendedVariable)
                              ? shown
                              : static_cast<UserDialogs&>(unattended);
    HiddenAnalysisDialogs hidden(chosen);
    UserDialogs& dialogs = mode == StartMode::HiddenAnalysis ? hidden : chosen;
    platform::SingleInstanceLock lock(QStringLiteral("OrvelZethClient"));
    if (!lock.tryLock()) {
        // Without a parent the box stays above the running client's
        // full-screen, topmost window.
        dialogs.error(nullptr, QStringLiteral("Application is already running!!!"));
        platform::uninstallCrashHandler();
        return 0;
    }

    WidgetEnvironment environment;
    environment.dialogs = &dialogs;
    environment.makeWorkers = [] { return std::make_unique<ThreadWorkers>(); };
    // The window hands its first log folder to the crash handler itself.
    Widget window(arguments, environment);
    window.setMouseTracking(true);
    if (window.quitRequested())
        return 1;
    // With two values or more the capture thread draws into this window,
    // shown only for a training run; the chooser shows itself.
    if (mode != StartMode::OfflineChooser) {
        if (mode == StartMode::Window)
            window.show();
        if (window.workers())
            window.workers()->attachWindow(window.display());
    }

    QObject::connect(&window, &Widget::exit, &app, &QCoreApplication::quit);
    CrashReportSender reports(window.settings().SERVICE_URL);
    reports.send(platform::pendingCrashFolders(crashBase()));
    const int result = app.exec();
    return window.quitRequested() ? 1 : result;
}
