// Draws the pictures of the client's working folder: the three result-screen
// icons and the offline chooser's exercise tiles, plain and highlighted.
//   orvel_make_workdir_images FOLDER
// writes them into FOLDER (client/workdir/images in the source tree).
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <cstdio>
#include <functional>

namespace {

constexpr int kIconSize = 40;
// The sketch field that tile() cuts from this size is 216 by 89 pixels with its corner at (6, 6).
// The sketches mix offsets from that field's edges with fixed distances, so a change here moves
// some parts of a sketch and not others.
constexpr int kTileWidth = 228;
constexpr int kTileHeight = 127;
// Grey of the result screen's icons; the client shows an icon wherever its
// grey level is above 50, so the background stays black.
const QColor kIconInk(235, 235, 235);

// The null format lets Qt choose the encoder from the name's suffix. JPEG gets quality 92, the
// rest Qt's default of -1. A failure is reported here with its path, so main only has to carry the
// result on.
bool save(const QImage& image, const QString& folder, const QString& name) {
    const QString path = QDir(folder).filePath(name);
    const bool ok = image.save(path, nullptr, name.endsWith(".jpg") ? 92 : -1);
    if (!ok)
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    return ok;
}

// `draw` starts with the round grey pen and no brush, so its shapes are outlines until it sets
// one. That brush then fills all that follows, which is why the outlines have to come first.
QImage icon(const std::function<void(QPainter&)>& draw) {
    QImage image(kIconSize, kIconSize, QImage::Format_RGB888);
    image.fill(Qt::black);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(kIconInk, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    draw(p);
    return image;
}

// Coordinates are pixels of the 40 by 40 icon. With no brush the three outlines show through each
// other; the brush is set last so that just the small lamp is filled.
void printer(QPainter& p) {
    p.drawRect(QRectF(12, 5, 16, 10));  // paper in
    p.drawRoundedRect(QRectF(5, 14, 30, 14), 3, 3);
    p.drawRect(QRectF(12, 23, 16, 12));  // sheet out
    p.drawLine(QLineF(15, 28, 25, 28));
    p.drawLine(QLineF(15, 31, 23, 31));
    p.setBrush(kIconInk);
    p.drawEllipse(QPointF(30, 18), 1.2, 1.2);
}

void statistics(QPainter& p) {
    p.drawLine(QLineF(5, 35, 35, 35));
    p.setBrush(kIconInk);
    const double heights[] = {10, 18, 14, 25};
    // Each bar is 4 wide, 7 from the next, and hangs from its height down to y 33, two above the
    // base line. The last one, i = 3, spans x 29 to 33 and y 8 to 33.
    for (int i = 0; i < 4; ++i)
        p.drawRect(QRectF(8 + i * 7, 33 - heights[i], 4, heights[i]));
}

void disk(QPainter& p) {
    QPainterPath body;
    body.moveTo(6, 6);
    body.lineTo(29, 6);
    body.lineTo(34, 11);
    body.lineTo(34, 34);
    body.lineTo(6, 34);
    body.closeSubpath();
    p.drawPath(body);
    p.drawRect(QRectF(12, 6, 14, 9));
    p.drawRect(QRectF(11, 21, 18, 13));
}

// One exercise tile: a sketch of the exercise above its name.
struct Tile {
    // Becomes the number in the picture's file name: code 3 gives task_3.jpg and task_3_a.jpg. It
    // must be unique, or a later tile overwrites an earlier one.
    int code;
    const char* name;
    // Draws inside the given field, in image coordinates. It may leave pen and brush as it likes,
    // since tile() restores the painter afterwards.
    std::function<void(QPainter&, const QRectF&)> sketch;
};

// `spread` is half the gap between the two shaft ends. In tile()'s field the middle is (114,
// 50.5), so a spread of 30 ends the shafts at x 84 and 144, y 56.5, and the light jaws lean 5
// pixels inwards from there. The exercise sketches call this last so that the instruments lie over
// the scene; the pen is left changed.
void instruments(QPainter& p, const QRectF& field, double spread) {
    p.setPen(QPen(QColor(30, 30, 30), 5, Qt::SolidLine, Qt::RoundCap));
    const double mid = field.center().x();
    p.drawLine(QPointF(field.left() + 8, field.bottom()),
               QPointF(mid - spread, field.center().y() + 6));
    p.drawLine(QPointF(field.right() - 8, field.bottom()),
               QPointF(mid + spread, field.center().y() + 6));
    p.setPen(QPen(QColor(190, 190, 190), 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(mid - spread, field.center().y() + 6),
               QPointF(mid - spread + 5, field.center().y() - 2));
    p.drawLine(QPointF(mid + spread, field.center().y() + 6),
               QPointF(mid + spread - 5, field.center().y() - 2));
}

void pegBoard(QPainter& p, const QRectF& f) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(236, 236, 228));
    p.drawRoundedRect(f.adjusted(24, 6, -24, -8), 4, 4);
    // Two groups of six pegs, 92 apart; i % 3 is the column and i / 3 the row. In tile()'s field
    // the left group has x 46, 70 and 94, and y 26 and 52.
    for (int side = 0; side < 2; ++side)
        for (int i = 0; i < 6; ++i) {
            const double x = f.left() + 40 + side * 92 + (i % 3) * 24;
            const double y = f.top() + 20 + (i / 3) * 26;
            p.setBrush(QColor(90, 90, 90));
            p.drawEllipse(QPointF(x, y), 3, 3);
            // Rings sit on the left pegs except the lower middle one, and on the upper middle peg
            // at the right, as if one had been carried across.
            if ((side == 0 && i != 4) || (side == 1 && i == 1)) {
                p.setBrush(QColor(200, 40, 40));
                QPolygonF ring;
                ring << QPointF(x, y - 9) << QPointF(x - 8, y + 6) << QPointF(x + 8, y + 6);
                p.drawPolygon(ring);
                // The hole is a dot in the board's colour, so the two colours have to change
                // together.
                p.setBrush(QColor(236, 236, 228));
                p.drawEllipse(QPointF(x, y + 1), 2.5, 2.5);
            }
        }
    instruments(p, f, 30);
}

// The base is drawn before the three posts, which reach about 7 pixels into it and so seem to
// stand on it.
void loop(QPainter& p, const QRectF& f) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(220, 210, 190));
    p.drawRect(f.adjusted(20, f.height() * 0.55, -20, -6));
    for (int i = 0; i < 3; ++i) {
        const double x = f.left() + 60 + i * 54;
        p.setBrush(QColor(240, 235, 220));
        p.drawRoundedRect(QRectF(x - 7, f.top() + 12, 14, f.height() * 0.5), 6, 6);
        p.setBrush(QColor(210, 30, 40));
        p.drawRect(QRectF(x - 7, f.top() + 30, 14, 4));
    }
    p.setPen(QPen(QColor(250, 250, 250), 2));
    p.setBrush(Qt::NoBrush);
    // Centred on the middle post, whose offset is 60 + 54 = 114. The line after it starts at 125,
    // the right end of the ellipse 11 wide to each side.
    p.drawEllipse(QPointF(f.left() + 114, f.top() + 36), 11, 5);
    p.drawLine(QPointF(f.left() + 125, f.top() + 36), QPointF(f.left() + 150, f.bottom() - 4));
    instruments(p, f, 26);
}

void suturePad(QPainter& p, const QRectF& f, bool knotOutside) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(232, 190, 170));
    p.drawRoundedRect(f.adjusted(28, 8, -28, -10), 6, 6);
    p.setBrush(QColor(250, 250, 250));
    p.drawRect(QRectF(f.left() + 40, f.center().y() - 4, f.width() - 80, 8));
    p.setPen(QPen(QColor(120, 40, 40), 2));
    p.drawLine(QPointF(f.center().x(), f.top() + 16), QPointF(f.center().x(), f.bottom() - 18));
    p.setPen(QPen(QColor(40, 40, 160), 2));
    p.setBrush(Qt::NoBrush);
    // Qt counts arc angles in sixteenths of a degree, so this is the upper half of the ellipse.
    // Its right end, 14 right of the centre and 29 below the field's top, is where the thread path
    // starts; move both together.
    p.drawArc(QRectF(f.center().x() - 14, f.top() + 18, 28, 22), 0, 180 * 16);
    QPainterPath thread;
    // Both curves leave from the arc's end. With `knotOutside` the thread runs off to the field's
    // lower right corner, otherwise it curls back beside the slit.
    thread.moveTo(f.center().x() + 14, f.top() + 29);
    if (knotOutside)
        thread.cubicTo(f.right() - 40, f.top() + 10, f.right() - 10, f.bottom(), f.right() - 4,
                       f.bottom() - 4);
    else
        thread.cubicTo(f.center().x() + 40, f.top() + 60, f.center().x() - 30, f.top() + 70,
                       f.center().x() - 10, f.top() + 40);
    p.drawPath(thread);
    instruments(p, f, 34);
}

void stopwatch(QPainter& p, const QRectF& f, int number) {
    const QPointF c = f.center() + QPointF(0, 2);
    const double r = f.height() * 0.36;
    p.setPen(QPen(QColor(245, 245, 245), 3));
    p.setBrush(QColor(60, 80, 100));
    p.drawEllipse(c, r, r);
    p.drawLine(c + QPointF(0, -r), c + QPointF(0, -r - 6));
    p.drawLine(c + QPointF(-6, -r - 6), c + QPointF(6, -r - 6));
    p.drawLine(c, c + QPointF(0, -r * 0.75));
    // Each number turns the short hand 75 degrees further clockwise from twelve; the -90 puts zero
    // at the top, as y grows downwards. Number 1 gives -15 degrees, just above three o'clock, and
    // 2 gives 60.
    const double angle = (number * 75 - 90) * M_PI / 180.0;
    p.drawLine(c, c + QPointF(std::cos(angle), std::sin(angle)) * r * 0.6);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(16);
    font.setBold(true);
    p.setFont(font);
    p.drawText(QRectF(f.right() - 52, f.top() + 4, 44, 22), Qt::AlignCenter,
               QString::number(number));
}

QImage tile(const Tile& t, bool highlighted) {
    QImage image(kTileWidth, kTileHeight, QImage::Format_RGB888);
    image.fill(highlighted ? QColor(74, 118, 160) : QColor(44, 62, 80));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The field ends at y 95, which leaves the strip below it for the name.
    const QRectF field(6, 6, kTileWidth - 12, kTileHeight - 38);
    p.setPen(Qt::NoPen);
    p.setBrush(highlighted ? QColor(58, 92, 60) : QColor(36, 56, 40));
    p.drawRoundedRect(field, 5, 5);
    // The clip keeps shafts and threads inside the field. Without the restore it would also cut
    // away the name and the highlight frame, which lie outside.
    p.save();
    p.setClipRect(field);
    t.sketch(p, field);
    p.restore();
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(15);
    font.setBold(true);
    p.setFont(font);
    p.setPen(highlighted ? QColor(255, 230, 120) : QColor(240, 240, 240));
    p.drawText(QRectF(0, kTileHeight - 32, kTileWidth, 30), Qt::AlignCenter,
               QString::fromUtf8(t.name));
    if (highlighted) {
        p.setPen(QPen(QColor(255, 210, 60), 4));
        p.setBrush(Qt::NoBrush);
        // The 4 pixel pen is centred on a rectangle 2 pixels in, so the frame covers the outermost
        // 4 pixels and none of it is cut off.
        p.drawRect(QRectF(2, 2, kTileWidth - 4, kTileHeight - 4));
    }
    return image;
}

QImage titleTile() {
    QImage image(kTileWidth, kTileHeight, QImage::Format_RGB888);
    image.fill(QColor(88, 120, 154));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(24);
    font.setBold(true);
    p.setFont(font);
    p.setPen(QColor(255, 255, 255));
    p.drawText(QRectF(0, 16, kTileWidth, 40), Qt::AlignCenter, QStringLiteral("OrvelZeth"));
    // The painter holds its own copy of the font, so the smaller size takes effect only through
    // the second setFont.
    font.setPixelSize(14);
    font.setBold(false);
    p.setFont(font);
    p.drawText(QRectF(8, 60, kTileWidth - 16, 50), Qt::AlignCenter | Qt::TextWordWrap,
               QStringLiteral("Choose an exercise"));
    return image;
}

}  // namespace

int main(int argc, char** argv) {
    // Has to come before the application object, which picks its platform plugin when it is
    // constructed; offscreen needs no display. The object itself is needed for drawing text.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // Checked after the application is made, since Qt takes the options it knows out of argc and
    // argv.
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "cannot make %s\n", argv[1]);
        return 1;
    }
    // The && chain stops at the first picture that cannot be written; those already written stay
    // in the folder.
    bool ok = save(icon(printer), folder, "print.png") &&
              save(icon(statistics), folder, "stat.png") && save(icon(disk), folder, "save.png");

    const Tile tiles[] = {
        {1000003, "Timed exercise 1", [](QPainter& p, const QRectF& f) { stopwatch(p, f, 1); }},
        {3, "Ligating loop", loop},
        {1, "Peg transfer", pegBoard},
        {1000004, "Timed exercise 2", [](QPainter& p, const QRectF& f) { stopwatch(p, f, 2); }},
        {5, "Intracorporeal suture", [](QPainter& p, const QRectF& f) { suturePad(p, f, false); }},
        {1000007, "Timed exercise 3", [](QPainter& p, const QRectF& f) { stopwatch(p, f, 3); }},
        {4, "Extracorporeal suture", [](QPainter& p, const QRectF& f) { suturePad(p, f, true); }},
        {1000008, "Timed exercise 4", [](QPainter& p, const QRectF& f) { stopwatch(p, f, 4); }},
    };
    ok = ok && save(titleTile(), folder, "task_0.jpg");
    // After a failure the loop still runs, but `ok` is tested first, so nothing more is drawn or
    // saved.
    for (const Tile& t : tiles)
        ok = ok && save(tile(t, false), folder, QStringLiteral("task_%1.jpg").arg(t.code)) &&
             save(tile(t, true), folder, QStringLiteral("task_%1_a.jpg").arg(t.code));
    return ok ? 0 : 1;
}
