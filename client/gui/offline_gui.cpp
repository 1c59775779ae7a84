/*
 * Draws the grid of exercise tiles, follows the mouse over it and turns one click into a task code
 * with its targets. startDrawing() loads the pictures that canvas() puts together at every paint.
 * Drawing and hit testing share tileRect(), so a tile is clicked where it is seen. A press starts
 * a timer, after which choose() reads the targets, publishes the code and hides the window.
 */
#include "client/gui/offline_gui.h"

#include "client/core/field_text.h"
#include "client/core/key_value_file.h"

#include <QDir>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>

namespace {

// Indexed by tile, row by row. The codes also form the picture names and the key endings in
// texts/target.txt, so changing one means changing those as well.
constexpr int kCodes[OfflineGUI::kTileCount] = {0, 1000003, 3, 1, 1000004, 5, 1000007, 4, 1000008};
// Keys and values of the target table have at most 49 characters.
constexpr int kTargetRoom = 50;

const QColor kCanvasColour(88, 120, 154);

}  // namespace

OfflineGUI::OfflineGUI(const QString& folder, QWidget* parent) : QWidget(parent), folder_(folder) {}

// An index outside the grid, kNone among them, gives 0, the same as the empty tile 0.
int OfflineGUI::tileCode(int tile) { return tile >= 0 && tile < kTileCount ? kCodes[tile] : 0; }

QRect OfflineGUI::tileRect(int tile) {
    // The grid's own arithmetic, truncations included: x 18, 264, 510 and
    // y 42, 196, 350.
    const int row = tile / 3, column = tile % 3;
    double yr = 42;
    for (int r = 0; r < row; ++r)
        yr = int(yr + 27.756);
    double xc = 18;
    for (int c = 0; c < column; ++c)
        xc = int(xc + 18.144);
    // For column 1, xc is int(18 + 18.144) = 36 and x is int(228.312 + 36) = 264. For row 2, yr
    // goes from 42 to 69 to 96 and y is int(254.88 + 96) = 350.
    const int x = int(column * kCanvasWidth * 0.302 + xc);
    const int y = int(row * kCanvasHeight * 0.236 + yr);
    return QRect(x, y, kTileWidth, kTileHeight);
}

void OfflineGUI::startDrawing() {
    setFixedSize(kCanvasWidth, kCanvasHeight);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.center() - QPoint(kCanvasWidth / 2, kCanvasHeight / 2));
    }
    for (int k = 0; k < kTileCount; ++k) {
        plain_[k] = picture(kCodes[k], false);
        // Tile 0 has no highlighted picture; canvas() tests k > 0 as well, so the null image is
        // not chosen.
        if (k > 0)
            highlighted_[k] = picture(kCodes[k], true);
    }
    update();
}

QImage OfflineGUI::picture(int code, bool highlighted) const {
    const QString name = highlighted ? QStringLiteral("images/task_%1_a.jpg").arg(code)
                                     : QStringLiteral("images/task_%1.jpg").arg(code);
    // The picture is stretched to the full tile size whatever its shape, so that it fills the
    // rectangle the hit test uses.
    QImage image(QDir(folder_).filePath(name));
    if (!image.isNull())
        return image.convertToFormat(QImage::Format_RGB888)
            .scaled(kTileWidth, kTileHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // A missing picture still leaves a tile to click: plain, with its code.
    QImage blank(kTileWidth, kTileHeight, QImage::Format_RGB888);
    blank.fill(highlighted ? QColor(150, 170, 190) : QColor(60, 80, 100));
    if (code != 0) {
        QPainter painter(&blank);
        painter.setPen(Qt::white);
        painter.drawText(blank.rect(), Qt::AlignCenter, QString::number(code));
    }
    return blank;
}

QImage OfflineGUI::canvas() const {
    QImage image(kCanvasWidth, kCanvasHeight, QImage::Format_RGB888);
    image.fill(kCanvasColour);
    QPainter painter(&image);
    for (int k = 0; k < kTileCount; ++k) {
        // When no tile is hovered, hoveredTile_ is kNone (99), which equals no index, so the plain
        // pictures are drawn.
        const QImage& tile = k == hoveredTile_ && k > 0 ? highlighted_[k] : plain_[k];
        if (!tile.isNull())
            painter.drawImage(tileRect(k).topLeft(), tile);
    }
    return image;
}

void OfflineGUI::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawImage(0, 0, canvas());
}

int OfflineGUI::tileAt(const QPoint& p, bool last) {
    int found = kNone;
    // Starting at 1 keeps tile 0 from being hovered or clicked. The tiles do not overlap (the
    // first column ends before x 246, the next starts at 264), so first and last match agree.
    for (int k = 1; k < kTileCount; ++k) {
        // QRect::contains takes the right and bottom edges as outside too.
        if (tileRect(k).contains(p)) {
            found = k;
            if (!last)
                break;
        }
    }
    return found;
}

void OfflineGUI::mouseMoveEvent(QMouseEvent* event) {
    const int tile = tileAt(event->pos(), true);
    if (tile != hoveredTile_) {
        hoveredTile_ = tile;
        update();
    }
}

void OfflineGUI::mousePressEvent(QMouseEvent* event) {
    pressedTile_ = kNone;
    if (event->button() == Qt::LeftButton && !choosing_) {
        const int tile = tileAt(event->pos(), false);
        if (tile != kNone) {
            pressedTile_ = tile;
            // Set at once, so further clicks during the pause start no second choice. The timer
            // gets the tile by value because another press puts pressedTile_ back to kNone, and
            // with this window as its context it does not fire once the window is destroyed.
            choosing_ = true;
            // The pause before the choice does not hold up the event loop.
            QTimer::singleShot(choiceDelay_, this, [this, tile] { choose(tile); });
        }
    }
    setCursor(Qt::ArrowCursor);
}

void OfflineGUI::choose(int tile) {
    // The tile comes from tileAt() and lies between 1 and 8, so the index needs no check.
    const int code = kCodes[tile];
    KeyValueFile targets(QDir(folder_).filePath(QStringLiteral("texts/target.txt")));
    // Joins name and code into one key: tile 1 reads "TIMELIMIT1000003". The longest key,
    // "TARGETPOINTS" with a seven-digit code, has 19 characters and stays within kTargetRoom.
    const auto read = [&targets, code](const char* key) {
        char value[kTargetRoom];
        targets.value(
            fitToRoom(QByteArray(key) + QByteArray::number(code), kTargetRoom, "key").constData(),
            value, sizeof value);
        return leadingInt(QByteArray(value));
    };
    timeLimit_ = read("TIMELIMIT");
    targetTime_ = read("TIMETARGET");
    targetPoints_ = read("TARGETPOINTS");
    targetAmbidex_ = read("AMBIDEX");
    // The main window's timer runs on this thread: it sees the code only
    // together with the four values.
    chosenCode_ = code;
    targets.clear();
    hide();
}
