#pragma once

#include <QUrl>
#include <QWidget>

class QLabel;

// The about box: the service's site name and the program version as a link
// to the site.
class about : public QWidget {
    Q_OBJECT
public:
    // `versionFile` is read once, here.
    about(const QString& siteName, const QUrl& siteUrl, const QString& versionFile,
          QWidget* parent = nullptr);

    QString versionText() const { return version_; }
    QString labelText() const;

public slots:
    void go_to_site();

private:
    QUrl siteUrl_;
    QString version_;
    QLabel* label_ = nullptr;
};

// The first line of the file without its line break, at most five characters;
// empty when the file cannot be read, which `readable` tells apart from an
// empty file.
QString readVersionText(const QString& versionFile, bool* readable = nullptr);
