/*
 * Shows the client's message boxes, browser pages and save dialog, or answers them without a
 * window for unattended runs. Both classes write box texts to standard error through one helper
 * before they answer. The real boxes hold their caller in a nested event loop until the user
 * responds; the unattended ones return at once with a fixed answer.
 */
#include "client/gui/user_dialogs.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <cstdio>

namespace {

void toStandardError(const QString& line) {
    std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
    // Flushed at once, so the line is already in the log while a box is still waiting for its
    // answer.
    std::fflush(stderr);
}

const char* const kOldVersion = "Old version";
const char* const kUpgrade = "You need to upgrade the program.";

}  // namespace

void UserDialogs::error(QWidget* parent, const QString& text) {
    toStandardError(QStringLiteral("Error: ") + text);
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Error"), text, QMessageBox::Ok, parent);
    if (!parent) {
        // No window of ours keeps it in sight: it keeps itself above the rest.
        box.setWindowFlags(box.windowFlags() | Qt::WindowStaysOnTopHint);
        // Fires once exec() runs its event loop and the box is on the screen; raising it earlier
        // would act on a hidden window. The box is also the timer's context, so the captured
        // reference is not used after the box is gone.
        QTimer::singleShot(0, &box, [&box] {
            box.raise();
            box.activateWindow();
        });
    }
    box.exec();
}

bool UserDialogs::offerDownload(QWidget* parent) {
    toStandardError(QStringLiteral("%1: %2").arg(kOldVersion, kUpgrade));
    QMessageBox box(parent);
    box.setIcon(QMessageBox::Warning);
    box.setText(QString::fromLatin1(kOldVersion));
    box.setInformativeText(QString::fromLatin1(kUpgrade));
    QPushButton* download = box.addButton(QObject::tr("Download now"), QMessageBox::AcceptRole);
    box.addButton(QObject::tr("Later"), QMessageBox::RejectRole);
    box.setWindowFlags(box.windowFlags() | Qt::WindowStaysOnTopHint);
    box.exec();
    // Leaving the box by Escape counts as "Later".
    return box.clickedButton() == download;
}

void UserDialogs::openUrl(const QUrl& url) { QDesktopServices::openUrl(url); }

QString UserDialogs::saveFileName(QWidget* parent, const QString& caption,
                                  const QString& defaultName) {
    return QFileDialog::getSaveFileName(parent, caption, defaultName);
}

void UnattendedDialogs::error(QWidget*, const QString& text) {
    toStandardError(QStringLiteral("Error: ") + text);
}

bool UnattendedDialogs::offerDownload(QWidget*) {
    toStandardError(QStringLiteral("%1: %2 (answered: Later)").arg(kOldVersion, kUpgrade));
    return false;
}

void UnattendedDialogs::openUrl(const QUrl& url) {
    toStandardError(QStringLiteral("Page not opened (unattended): ") + url.toString());
}

QString UnattendedDialogs::saveFileName(QWidget*, const QString&, const QString&) {
    // An empty name makes Widget::saveResults() skip the copying, just as a cancelled dialog does.
    return QString();
}
