#pragma once

#include <QString>
#include <QUrl>

class QWidget;

// The boxes, pages and file dialog through which the client meets the user.
// The program shows real ones; a run that nobody watches (the environment
// variable ORVEL_UNATTENDED set) and the tests answer them without a window.
// Every box text also goes to standard error, so a log keeps it.
class UserDialogs {
public:
    virtual ~UserDialogs() = default;

    // A warning box titled "Error" with one button "OK". Without a parent
    // it is a window of its own that stays above every other (the
    // full-screen topmost run window of a client already running included)
    // and takes the focus, so that it can be seen and answered.
    virtual void error(QWidget* parent, const QString& text);
    // The version notice; true for "Download now", false for "Later".
    virtual bool offerDownload(QWidget* parent);
    // Opens a page in the default browser.
    virtual void openUrl(const QUrl& url);
    // The save dialog without a filter; empty when the user gives no name.
    virtual QString saveFileName(QWidget* parent, const QString& caption,
                                 const QString& defaultName);
};

// Answers every box without showing it: "OK", "Later", no file name; pages
// are named on standard error and not opened.
class UnattendedDialogs : public UserDialogs {
public:
    void error(QWidget* parent, const QString& text) override;
    bool offerDownload(QWidget* parent) override;
    void openUrl(const QUrl& url) override;
    QString saveFileName(QWidget* parent, const QString& caption,
                         const QString& defaultName) override;
};

// The environment variable that selects UnattendedDialogs.
inline const char* const kUnattendedVariable = "ORVEL_UNATTENDED";
