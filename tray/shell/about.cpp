#include "tray/shell/about.h"

#include <QDesktopServices>
#include <QFile>
#include <QLabel>
#include <QPushButton>

QString readVersionText(const QString& versionFile, bool* readable) {
    QFile file(versionFile);
    const bool opened = file.open(QIODevice::ReadOnly | QIODevice::Text);
    if (readable)
        *readable = opened;
    if (!opened)
        return QString();
    // Room for five characters: "1.5\n" keeps its line break, "0.208\n" loses it.
    return QString::fromLocal8Bit(file.readLine(6));
}

about::about(const QString& siteName, const QUrl& siteUrl, const QString& versionFile,
             QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowMinimizeButtonHint),
      siteUrl_(siteUrl) {
    bool haveVersion = false;
    version_ = readVersionText(versionFile, &haveVersion);
    resize(400, 300);
    setWindowTitle(QStringLiteral("About"));
    label_ = new QLabel(this);
    label_->setGeometry(140, 120, 131, 16);
    label_->setTextFormat(Qt::RichText);
    // Without a version file the link shows the site's name alone.
    const QString shown =
        haveVersion ? siteName + QStringLiteral(" (Ver. ") + version_ + ')' : siteName;
    label_->setText(
        QStringLiteral("<a href=\"%1\">%2</a>")
            .arg(siteUrl_.toString(QUrl::FullyEncoded).toHtmlEscaped(), shown.toHtmlEscaped()));
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setGeometry(160, 250, 80, 23);
    connect(label_, &QLabel::linkActivated, this, &about::go_to_site);
    connect(ok, &QPushButton::clicked, this, &QWidget::hide);
}

QString about::labelText() const { return label_->text(); }

void about::go_to_site() { QDesktopServices::openUrl(siteUrl_); }
