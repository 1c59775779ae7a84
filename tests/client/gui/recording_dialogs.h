/*
 * Answers at once from preset fields, so no box opens and no test waits for a user. Errors and
 * opened addresses are kept in call order, while the save fields hold only the latest call.
 */
#pragma once

#include "client/gui/user_dialogs.h"

#include <QStringList>
#include <QUrl>

// Answers the client's boxes as a test says and keeps what was shown.
class RecordingDialogs : public UserDialogs {
public:
    void error(QWidget*, const QString& text) override { errors << text; }
    bool offerDownload(QWidget*) override {
        ++versionNotices;
        return download;
    }
    void openUrl(const QUrl& url) override { opened << url; }
    QString saveFileName(QWidget*, const QString& caption, const QString& defaultName) override {
        saveCaption = caption;
        saveDefault = defaultName;
        return saveAnswer;
    }

    // Doubles as the user's answer: false declines the offer, which is still counted in
    // versionNotices.
    bool download = false;
    QString saveAnswer;
    QStringList errors;
    QList<QUrl> opened;
    int versionNotices = 0;
    QString saveCaption;
    QString saveDefault;
};
