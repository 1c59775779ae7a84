/*
 * Runs a batch from the window's own thread by polling. startBatch lists the folder, deals the
 * videos to workers and starts a timer; at each tick Process takes finished results from the
 * workers, redraws the text and, once all workers are idle, ends the batch. The running timer is
 * what marks a batch as running, so a stop only makes the workers idle and leaves the closing
 * steps to the next tick. Workers are kept after the end, because the progress figures are read
 * from them, and are deleted when the next batch starts or the window is destroyed.
 */
#include "tray/analysis/multi_recog.h"

#include "tray/analysis/batch_listing.h"
#include "tray/analysis/recog_thread.h"
#include "tray/analysis/result_workbook.h"

#include <QCloseEvent>
#include <QFileDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QThread>
#include <QTimer>
#include <opencv2/core/utility.hpp>

multi_recog::multi_recog(const QString& engineLibrary, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      engineLibrary_(engineLibrary) {
    resize(400, 300);
    setWindowTitle(QStringLiteral("MultiRecognition"));
    // From the working folder (the tray's current folder), which the build
    // gives the tray icon's picture.
    setWindowIcon(QIcon(QStringLiteral("abc.png")));

    // The places are for a small font; a larger one widens the label (and
    // moves the spin box along) rather than cut it.
    auto* label = new QLabel(QStringLiteral("Threads:"), this);
    label->setGeometry(14, 21, qMax(50, label->sizeHint().width()),
                       qMax(20, label->sizeHint().height()));
    spinBox_ = new QSpinBox(this);
    // The outer qMax keeps the range valid whatever thread count is reported.
    spinBox_->setRange(1, qMax(1, QThread::idealThreadCount()));
    spinBox_->setGeometry(qMax(70, label->geometry().right() + 6), 20,
                          qMax(42, spinBox_->sizeHint().width()), 22);
    startButton_ = new QPushButton(QStringLiteral("START"), this);
    startButton_->setGeometry(170, 21, 75, 23);
    stopButton_ = new QPushButton(QStringLiteral("STOP"), this);
    stopButton_->setGeometry(170, 20, 71, 23);
    stopButton_->hide();
    // Videos done of all and per worker, updated at each collection: two
    // lines above the progress bar.
    progressLabel_ = new QLabel(this);
    const int twoLines = 2 * progressLabel_->fontMetrics().lineSpacing() + 2;
    // The label grows upwards so that it stays clear of the bar at 50: with a line spacing of 20
    // it is 42 high, starts at 6 and ends at 48.
    progressLabel_->setGeometry(252, qMax(0, 48 - twoLines), 146, qMax(34, twoLines));
    progressBar_ = new QProgressBar(this);
    progressBar_->setGeometry(10, 50, 381, 23);
    progressBar_->setTextVisible(false);
    progressBar_->setValue(0);
    view_ = new QPlainTextEdit(this);
    view_->setGeometry(10, 80, 381, 181);
    view_->setReadOnly(true);
    importButton_ = new QPushButton(QStringLiteral("Import"), this);
    importButton_->setGeometry(10, 266, 75, 20);
    importButton_->setEnabled(false);
    exitButton_ = new QPushButton(QStringLiteral("Exit"), this);
    exitButton_->setGeometry(300, 266, 91, 20);

    collectTimer_ = new QTimer(this);
    collectTimer_->setInterval(2000);
    connect(startButton_, &QPushButton::clicked, this, &multi_recog::startRecog);
    connect(stopButton_, &QPushButton::clicked, this, &multi_recog::StopRecog);
    connect(importButton_, &QPushButton::clicked, this, &multi_recog::ImportToFile);
    connect(exitButton_, &QPushButton::clicked, this, [this] {
        // Hidden first, since StopRecog blocks until the workers are idle. The text is cleared
        // last.
        hide();
        StopRecog();
        ClearText();
    });
    connect(collectTimer_, &QTimer::timeout, this, &multi_recog::Process);
}

multi_recog::~multi_recog() {
    // All workers are asked to stop before the first is waited for, so they wind down side by side
    // instead of one after another.
    for (recog_thread* worker : qAsConst(workers_))
        worker->requestStop();
    deleteWorkers();
}

void multi_recog::deleteWorkers() {
    // Each worker's destructor waits for its thread to end.
    qDeleteAll(workers_);
    workers_.clear();
}

QString multi_recog::text() const { return view_->toPlainText(); }

bool multi_recog::isRunning() const { return collectTimer_->isActive(); }

bool multi_recog::workersIdle() const {
    for (const recog_thread* worker : workers_)
        if (!worker->isIdle())
            return false;
    return true;
}

void multi_recog::append(const QString& text) {
    // insertPlainText writes at the cursor, which a click in the view can move even though it is
    // read-only.
    view_->moveCursor(QTextCursor::End);
    view_->insertPlainText(text);
}

void multi_recog::startRecog() {
    const QString folder = QFileDialog::getExistingDirectory(this, QStringLiteral("Open directory"),
                                                             QString(), QFileDialog::ShowDirsOnly);
    if (!folder.isEmpty())
        startBatch(folder);
}

void multi_recog::startBatch(const QString& folder) {
    // The timer runs until Process has seen every worker idle, so past this check no worker of the
    // last batch is still at work and deleting them does not hold up the window for long.
    if (isRunning())
        return;
    results_.clear();
    deleteWorkers();
    failedFiles_.clear();
    shownCount_ = 0;

    startButton_->hide();
    stopButton_->show();
    importButton_->setEnabled(false);
    progressBar_->setValue(0);
    // The last batch's results would pass for this one's while it has none
    // of its own.
    view_->clear();
    append(QStringLiteral("Starting video analysis. \n"));

    const TaskVideoListing listing = collectTaskVideos(folder);
    const QString pattern = folder + QStringLiteral("/*");
    if (!listing.listed && listing.missing)
        append(QStringLiteral("Directory ") + pattern + QStringLiteral(" does not exist \n"));
    else if (!listing.listed)
        append(QStringLiteral("Directory ") + pattern + QStringLiteral(" cannot be read: ") +
               listing.reason + QStringLiteral(" \n"));
    // Kept beyond this call because redraw clears the view and has to write these lines again.
    failedFiles_ = listing.failed;
    for (const QByteArray& name : qAsConst(failedFiles_))
        append(QStringLiteral("Failed file: ") + QString::fromLocal8Bit(name) + '\n');
    // The total for the percentages. It comes from the listing, not from results, so a stopped
    // batch stays below 100.
    videoCount_ = static_cast<int>(listing.names.size());
    if (listing.listed && videoCount_ == 0)
        append(QStringLiteral("No FLS-1 to FLS-6 video was found in ") + folder +
               QStringLiteral(" \n"));

    // One core per worker: the workers are the batch's parallelism, and
    // OpenCV's own threads would only compete with them.
    cv::setNumThreads(1);
    // Empty lists are dropped, so there may be fewer workers than the spin box asks for, and none
    // when the folder has no videos.
    for (const QByteArrayList& list :
         splitFilesForThreads(folder, listing.names, spinBox_->value())) {
        auto* worker = new recog_thread(list, engineLibrary_);
        workers_ << worker;
        worker->startWork();
    }
    // Started even without workers: the first tick then finds nothing busy and ends the batch in
    // the usual way, which brings the START button back.
    collectTimer_->start();
    showProgress();
}

void multi_recog::Process() {
    bool allIdle = true;
    for (recog_thread* worker : qAsConst(workers_)) {
        // Idleness is read before the result is taken. A worker that finishes in between still
        // counts as busy for this tick, so its last results are collected at the next one and not
        // lost.
        if (!worker->isIdle())
            allIdle = false;
        // One result per worker and tick while the batch runs; a worker that is faster than the
        // timer keeps the others until a later tick.
        if (std::optional<VideoResult> result = worker->takeResult())
            results_ << *result;
    }
    // Once every worker is done, whatever they still hold comes in at once.
    if (allIdle)
        for (recog_thread* worker : qAsConst(workers_))
            while (std::optional<VideoResult> result = worker->takeResult())
                results_ << *result;

    // Must come before the closing line is appended, because redraw clears the view and would wipe
    // it out.
    if (results_.size() != shownCount_)
        redraw();
    showProgress();
    if (allIdle) {
        collectTimer_->stop();
        append(QStringLiteral("Analisis is complete. \n"));
        // redraw sets the bar from the results collected; the final value comes from the videos
        // the workers carried to their end.
        progressBar_->setValue(donePercent());
        startButton_->show();
        stopButton_->hide();
        importButton_->setEnabled(shownCount_ != 0);
    }
}

void multi_recog::redraw() {
    view_->clear();
    append(QStringLiteral("Starting video analysis. \n"));
    for (const QByteArray& name : qAsConst(failedFiles_))
        append(QStringLiteral("Failed file: ") + QString::fromLocal8Bit(name) + '\n');
    shownCount_ = static_cast<int>(results_.size());
    const float perCent = static_cast<float>(videoCount_) / 100.0f;
    // Without videos perCent is 0 and the division is skipped. With 3 results of 8 videos, 3 /
    // 0.08 gives 37.5, shown as 37.
    const float done = perCent > 0.0f ? static_cast<float>(shownCount_) / perCent : 0.0f;
    progressBar_->setValue(qBound(0, static_cast<int>(done), 100));
    for (const VideoResult& result : qAsConst(results_))
        append(QString::fromLocal8Bit(result.text));
}

int multi_recog::donePercent() const {
    // A batch without videos did nothing; one that was stopped did its share.
    if (videoCount_ == 0)
        return 0;
    int done = 0;
    for (const recog_thread* worker : qAsConst(workers_))
        done += worker->videosDone();
    // Whole-number division rounds down, so 7 of 9 shows 77 and 100 appears only when all videos
    // are done.
    return done >= videoCount_ ? 100 : done * 100 / videoCount_;
}

void multi_recog::showProgress() {
    int done = 0, all = 0;
    QStringList perWorker;
    for (const recog_thread* worker : qAsConst(workers_)) {
        done += worker->videosDone();
        all += worker->videoCount();
        perWorker << QStringLiteral("%1/%2").arg(worker->videosDone()).arg(worker->videoCount());
    }
    // The figures per worker stay in the tool tip when their line would not
    // fit whole.
    const QString workers = perWorker.join(' ');
    QString shown = QStringLiteral("Videos %1 of %2").arg(done).arg(all);
    if (!workers.isEmpty() && progressLabel_->fontMetrics().horizontalAdvance(workers) <=
                                  progressLabel_->contentsRect().width())
        shown += '\n' + workers;
    progressLabel_->setText(shown);
    progressLabel_->setToolTip(workers);
}

void multi_recog::StopRecog() {
    // The requests go out to all workers before any wait, so the total wait is about that of the
    // slowest. The timer is left running: its next tick collects what is left and resets the
    // buttons.
    for (recog_thread* worker : qAsConst(workers_))
        worker->requestStop();
    // A worker notices the request at its next frame.
    for (recog_thread* worker : qAsConst(workers_))
        while (!worker->isIdle())
            worker->wait(100);
}

void multi_recog::ImportToFile() {
    const QString fileName = QFileDialog::getSaveFileName(
        this, QStringLiteral("Import file"), makeResultFileName(), QStringLiteral("*.xlsx"));
    if (!fileName.isEmpty())
        exportTo(fileName);
}

bool multi_recog::exportTo(const QString& fileName) {
    ResultWorkbook workbook;
    int row = 1, previousTask = 0;
    for (const VideoResult& result : qAsConst(results_)) {
        // Results stand in the order they were collected, so a task that comes up again after
        // another gets a new header. Tasks 1, 1, 2 start at rows 1, 4 and 5, and the next row is
        // 8: a result with a header takes three rows, one without takes one.
        const bool header = result.task != previousTask;
        workbook.writeResult(result.task, row, header, result.text);
        row += header ? 3 : 1;
        previousTask = result.task;
    }
    QString error;
    if (workbook.save(fileName, &error))
        return true;
    append(QStringLiteral("Cannot save the workbook ") + fileName + QStringLiteral(": ") + error +
           '\n');
    return false;
}

void multi_recog::ClearText() { view_->clear(); }

void multi_recog::closeEvent(QCloseEvent* event) {
    // Closing goes through the Exit button so that both ways stop the workers. The event is
    // ignored, which leaves the window hidden but alive.
    exitButton_->click();
    event->ignore();
}
