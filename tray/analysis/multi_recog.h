#pragma once

#include "tray/analysis/video_result.h"

#include <QByteArrayList>
#include <QList>
#include <QString>
#include <QWidget>

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTimer;
class recog_thread;

// The batch analysis window: deals the exercise videos of a folder to worker
// threads that run the engine themselves, collects their results every
// 2000 ms, shows them and exports them into a result workbook.
class multi_recog : public QWidget {
    Q_OBJECT
public:
    // `engineLibrary`: absolute path of the engine library the workers load.
    explicit multi_recog(const QString& engineLibrary, QWidget* parent = nullptr);
    // Stops the workers and waits for their threads.
    ~multi_recog() override;

    // A batch over `folder` with the number of workers in the spin box.
    void startBatch(const QString& folder);
    // Writes the results of the last batch; on failure the window says why
    // and keeps them for another try.
    bool exportTo(const QString& fileName);

    QString text() const;
    const QList<VideoResult>& results() const { return results_; }
    int workerCount() const { return static_cast<int>(workers_.size()); }
    const QList<recog_thread*>& workers() const { return workers_; }
    bool isRunning() const;
    // Every worker of the batch has ended its list.
    bool workersIdle() const;
    QSpinBox* threadsBox() const { return spinBox_; }
    QPushButton* importButton() const { return importButton_; }
    QProgressBar* progressBar() const { return progressBar_; }
    QLabel* progressLabel() const { return progressLabel_; }
    QTimer* collectTimer() const { return collectTimer_; }

public slots:
    void startRecog();
    void Process();
    void StopRecog();
    void ImportToFile();
    void ClearText();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void append(const QString& text);
    void redraw();
    void showProgress();
    // Share of the batch's videos analysed to their end, in per cent.
    int donePercent() const;
    void deleteWorkers();

    const QString engineLibrary_;
    QSpinBox* spinBox_ = nullptr;
    QPushButton* startButton_ = nullptr;
    QPushButton* stopButton_ = nullptr;
    QPushButton* importButton_ = nullptr;
    QPushButton* exitButton_ = nullptr;
    QProgressBar* progressBar_ = nullptr;
    QLabel* progressLabel_ = nullptr;
    QPlainTextEdit* view_ = nullptr;
    QTimer* collectTimer_ = nullptr;

    QList<recog_thread*> workers_;
    QList<VideoResult> results_;
    QByteArrayList failedFiles_;
    int videoCount_ = 0;
    int shownCount_ = 0;
};
