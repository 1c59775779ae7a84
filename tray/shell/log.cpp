#include "tray/shell/log.h"

#include <QCloseEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

Log::Log(const EchoServerSettings& settings, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowMinimizeButtonHint) {
    resize(400, 300);
    setWindowTitle(QStringLiteral("Log"));
    view_ = new QPlainTextEdit(this);
    view_->setGeometry(20, 10, 361, 261);
    exitButton_ = new QPushButton(QStringLiteral("Exit"), this);
    exitButton_->setGeometry(160, 270, 75, 23);

    server_ = new EchoServer(settings, true);
    timer_ = new QTimer(this);
    connect(timer_, &QTimer::timeout, this, &Log::timer_overflow);
    timer_->start(1000);
    connect(exitButton_, &QPushButton::clicked, this, &Log::leave);
}

Log::~Log() { delete server_; }

void Log::timer_overflow() {
    LaunchRequest request;
    const QString line = server_->takeMessage(&request);
    if (line == QLatin1String("run"))
        pending_.enqueue(request);
    if (line != QLatin1String("0"))
        addText(line);
}

bool Log::takeRunRequest() {
    if (pending_.isEmpty())
        return false;
    fields_ = pending_.dequeue();
    return true;
}

void Log::addText(const QString& text) {
    // One appended text is one line of the view, line break included.
    view_->moveCursor(QTextCursor::End);
    view_->insertPlainText(text + '\n');
}

QString Log::text() const { return view_->toPlainText(); }

void Log::showInPlaceOfTray(QMenu* menu) {
    if (!inPlaceOfTray_) {
        inPlaceOfTray_ = true;
        auto* bar = new QMenuBar(this);
        if (menu->title().isEmpty())
            menu->setTitle(QStringLiteral("Menu"));
        bar->addMenu(menu);
        const int barHeight = bar->sizeHint().height();
        bar->setGeometry(0, 0, width(), barHeight);
        for (QWidget* child : {static_cast<QWidget*>(view_), static_cast<QWidget*>(exitButton_)})
            child->move(child->x(), child->y() + barHeight);
        resize(width(), height() + barHeight);
        setWindowFlags(Qt::Window);
    }
    showNormal();
}

void Log::leave() {
    if (inPlaceOfTray_)
        showMinimized();
    else
        hide();
}

void Log::closeEvent(QCloseEvent* event) {
    if (!inPlaceOfTray_) {
        QWidget::closeEvent(event);
        return;
    }
    event->ignore();
    showMinimized();
}
