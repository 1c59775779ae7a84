// OrvelZethTray: sits in the notification area, starts the training client
// for launch requests and practice runs, and cleans up old client logs.
#include "platform/single_instance.h"
#include "tray/shell/main_window.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>

int main(int argc, char** argv) {
    // The tray and the client share one working folder; everything else is
    // named relative to it, so it is entered before anything else happens.
    if (argc > 1)
        QDir::setCurrent(QString::fromLocal8Bit(argv[1]));
    QCoreApplication::addLibraryPath(QStringLiteral("."));

    QApplication app(argc, argv);
    // Only "Quit" ends the tray; closing its last visible window does not.
    QApplication::setQuitOnLastWindowClosed(false);

    const TraySettings settings =
        loadTraySettings(QDir::currentPath(), QCoreApplication::applicationFilePath());

    platform::SingleInstanceLock lock(QStringLiteral("OrvelZethTray"));
    if (!lock.tryLock()) {
        QDesktopServices::openUrl(settings.siteUrl);
        return 0;
    }

    MainWindow window(settings);
    // Nothing else needs it on screen: the tray icon, the Log window and the
    // dialogs work with it hidden.
    if (showsMainWindow(currentDesktop()))
        window.show();
    return app.exec();
}
