// The pictures that the working folder ships: the result screen's icons and
// the offline chooser's tiles.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>

namespace {

// A file that is absent or cannot be decoded gives a null image and no error, so callers check
// isNull first.
QImage runImage(const QString& name) {
    return QImage(QDir(QStringLiteral(ORVEL_RUN_DIR)).filePath("images/" + name));
}

TEST(WorkdirImages, IconsAreLightGlyphsOnBlack) {
    // The client shows an icon wherever its grey level is above 50.
    for (const char* name : {"print.png", "stat.png", "save.png"}) {
        SCOPED_TRACE(name);
        const QImage icon = runImage(name);
        ASSERT_FALSE(icon.isNull());
        EXPECT_EQ(icon.size(), QSize(40, 40));
        // Counts the pixels the client would show. Of 1600, more than 60 and fewer than 800 must
        // pass, which rejects both a blank icon and a mostly light one.
        int shown = 0;
        for (int y = 0; y < icon.height(); ++y)
            for (int x = 0; x < icon.width(); ++x)
                shown += qGray(icon.pixel(x, y)) > 50;
        EXPECT_GT(shown, 60);
        EXPECT_LT(shown, 40 * 40 / 2);
        // Two opposite corners stand for the background, which has to stay at or below the
        // threshold.
        EXPECT_LE(qGray(icon.pixel(0, 0)), 50);
        EXPECT_LE(qGray(icon.pixel(39, 39)), 50);
    }
}

TEST(WorkdirImages, EveryChooserTileHasItsPictures) {
    const QSize tile(228, 127);
    // The title tile has no highlighted partner, so it is checked apart from the coded ones.
    const QImage title = runImage("task_0.jpg");
    ASSERT_FALSE(title.isNull());
    EXPECT_EQ(title.size(), tile);
    for (int code : {1000003, 3, 1, 1000004, 5, 1000007, 4, 1000008}) {
        SCOPED_TRACE(code);
        const QImage plain = runImage(QStringLiteral("task_%1.jpg").arg(code));
        const QImage highlighted = runImage(QStringLiteral("task_%1_a.jpg").arg(code));
        ASSERT_FALSE(plain.isNull());
        ASSERT_FALSE(highlighted.isNull());
        EXPECT_EQ(plain.size(), tile);
        EXPECT_EQ(highlighted.size(), tile);
        // The highlighted picture is the brighter one.
        qint64 plainSum = 0, highlightedSum = 0;
        for (int y = 0; y < tile.height(); ++y)
            for (int x = 0; x < tile.width(); ++x) {
                plainSum += qGray(plain.pixel(x, y));
                highlightedSum += qGray(highlighted.pixel(x, y));
            }
        // Compares totals over 228 x 127 pixels, so single pixels may be darker as long as the
        // whole picture is brighter.
        EXPECT_GT(highlightedSum, plainSum);
    }
}

}  // namespace
