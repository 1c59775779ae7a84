#pragma once

#include <QImage>
#include <QRect>
#include <QString>
#include <QWidget>

#include <array>

// The offline task chooser: a small frameless window with a 3 x 3 grid of
// picture tiles, one per exercise. A click on a tile reads that exercise's
// targets from texts/target.txt and hides the window; the main window's
// offline timer then takes chosenCode() and begins the task.
class OfflineGUI : public QWidget {
    Q_OBJECT

public:
    static constexpr int kNone = 99;
    static constexpr int kTileCount = 9;
    static constexpr int kCanvasWidth = 756;
    static constexpr int kCanvasHeight = 540;
    static constexpr int kTileWidth = 228;
    static constexpr int kTileHeight = 127;

    // Pictures from <folder>/images, targets from <folder>/texts/target.txt.
    explicit OfflineGUI(const QString& folder = QStringLiteral("."), QWidget* parent = nullptr);

    // Task code of tile k (tile 0 holds no exercise: code 0).
    static int tileCode(int tile);
    // Where tile k lies in the window.
    static QRect tileRect(int tile);

    // Fixes the size, centres the window on the primary screen's available
    // area and loads the pictures.
    void startDrawing();

    int hoveredTile() const { return hoveredTile_; }
    int pressedTile() const { return pressedTile_; }
    int chosenCode() const { return chosenCode_; }
    int timeLimit() const { return timeLimit_; }
    int targetTime() const { return targetTime_; }
    int targetPoints() const { return targetPoints_; }
    int targetAmbidex() const { return targetAmbidex_; }

    // Milliseconds between the click and the choice (1000; tests pass 0).
    void setChoiceDelay(int ms) { choiceDelay_ = ms; }

    // The canvas as it is painted now.
    QImage canvas() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    // The first (or with `last`, the last) of tiles 1 to 8 that holds `p`.
    static int tileAt(const QPoint& p, bool last);
    void choose(int tile);
    QImage picture(int code, bool highlighted) const;

    QString folder_;
    std::array<QImage, kTileCount> plain_;
    std::array<QImage, kTileCount> highlighted_;
    int hoveredTile_ = kNone;
    int pressedTile_ = kNone;
    int chosenCode_ = 0;
    bool choosing_ = false;
    int choiceDelay_ = 1000;
    int timeLimit_ = 0;
    int targetTime_ = 0;
    int targetPoints_ = 0;
    int targetAmbidex_ = 0;
};
