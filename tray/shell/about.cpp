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
    // At most five characters of the first line; its line break is no part
    // of the version and would leave the closing parenthesis on a line of
    // its own, out of sight.
    QByteArray line = file.readLine(6);
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    return QString::fromLocal8Bit(line);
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
    label_->setTextFormat(Qt::RichText);
    // Without a version file the link shows the site's name alone.
    const QString shown =
        haveVersion ? siteName + QStringLiteral(" (Ver. ") + version_ + ')' : siteName;
    label_->setText(
        QStringLiteral("<a href=\"%1\">%2</a>")
            .arg(siteUrl_.toString(QUrl::FullyEncoded).toHtmlEscaped(), shown.toHtmlEscaped()));
    // Its place is for a small font; a larger one widens it rather than cut it.
    label_->setGeometry(140, 120, qMax(131, label_->sizeHint().width()),
                        qMax(16, label_->sizeHint().height()));
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setGeometry(160, 250, 80, 23);
    connect(label_, &QLabel::linkActivated, this, &about::go_to_site);
    connect(ok, &QPushButton::clicked, this, &QWidget::hide);
}

QString about::labelText() const { return label_->text(); }

void about::go_to_site() { QDesktopServices::openUrl(siteUrl_); }
