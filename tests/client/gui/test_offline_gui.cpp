// The offline chooser driven by synthetic mouse events: which tile lights up,
// which is chosen, and the targets read for it.
#include "client/gui/offline_gui.h"
#include "tests/client/gui/mouse.h"
#include "tests/client/gui/wait_until.h"
#include "tests/support/client_workdir.h"

#include <QTest>
#include <gtest/gtest.h>

namespace {

// Gives each test a fresh work folder and a chooser that is already shown and drawn, so a test
// only has to move or click and then look at the state.
class Chooser : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so no test meets a null
        // chooser.
        ASSERT_TRUE(workdir.valid());
        chooser = std::make_unique<OfflineGUI>(workdir.path());
        // With no delay the choice is through by the time click() has processed events, and the
        // click tests check right after it.
        chooser->setChoiceDelay(0);
        // move() sends moves with no button held, and Qt drops those for a widget that does not
        // track the mouse.
        chooser->setMouseTracking(true);
        chooser->show();
        chooser->startDrawing();
    }
    void move(QPoint p) { sendMouse(chooser.get(), QEvent::MouseMove, p, Qt::NoButton); }
    // Press and release fall on the same point; events still queued are then handled before the
    // test goes on.
    void click(QPoint p, Qt::MouseButton button = Qt::LeftButton) {
        sendMouse(chooser.get(), QEvent::MouseButtonPress, p, button);
        sendMouse(chooser.get(), QEvent::MouseButtonRelease, p, button);
        QCoreApplication::processEvents();
    }
    // Reads the canvas and not the screen, at the tile's centre, away from its edges.
    QColor shown(int tile) const {
        return chooser->canvas().pixelColor(OfflineGUI::tileRect(tile).center());
    }

    // Declared before chooser and so destroyed after it: the folder outlives the window that was
    // given its path.
    ClientWorkdir workdir;
    std::unique_ptr<OfflineGUI> chooser;
};

// JPEG does not keep colours exactly, so each channel may differ by up to 11: 100 against 111
// still passes, 112 does not.
bool near(const QColor& a, const QColor& b) {
    return std::abs(a.red() - b.red()) < 12 && std::abs(a.green() - b.green()) < 12 &&
           std::abs(a.blue() - b.blue()) < 12;
}

// Tiles run row by row, three to a row: tile 5 is in column 5 % 3 = 2 and row 5 / 3 = 1, so its
// corner is (510, 196). The codes follow no order and are listed one by one.
TEST(ChooserGrid, TilesLieOnTheGridWithTheirCodes) {
    const int xs[] = {18, 264, 510}, ys[] = {42, 196, 350};
    const int codes[] = {0, 1000003, 3, 1, 1000004, 5, 1000007, 4, 1000008};
    for (int k = 0; k < 9; ++k) {
        EXPECT_EQ(OfflineGUI::tileRect(k), QRect(xs[k % 3], ys[k / 3], 228, 127)) << k;
        EXPECT_EQ(OfflineGUI::tileCode(k), codes[k]) << k;
    }
}

TEST_F(Chooser, WindowIsTheCanvasSize) {
    EXPECT_EQ(chooser->size(), QSize(756, 540));
    EXPECT_EQ(chooser->canvas().pixelColor(5, 5), QColor(88, 120, 154));
}

// Hover: the tile under the pointer, its top-left corner inside, its right
// and bottom edges outside; tile 0 and the gaps light nothing.
struct HoverCase {
    // Becomes the last part of the test's name, so it must be unique and made of letters, digits
    // or underscores.
    const char* name;
    QPoint at;
    // 99 means that no tile is hovered.
    int tile;
};

class ChooserHover : public Chooser, public ::testing::WithParamInterface<HoverCase> {};

TEST_P(ChooserHover, LightsTheTileUnderThePointer) {
    move(QPoint(700, 500));  // start from nowhere
    move(GetParam().at);
    EXPECT_EQ(chooser->hoveredTile(), GetParam().tile);
}

// Tile 1 starts at (264, 42) and is 228 by 127, so its last pixel is (491, 168), while x = 492 or
// y = 169 is already outside. The point for tile 8 is likewise its last pixel: 510 + 227 = 737 and
// 350 + 126 = 476.
INSTANTIATE_TEST_SUITE_P(Points, ChooserHover,
                         ::testing::Values(HoverCase{"TileZero", QPoint(100, 100), 99},
                                           HoverCase{"Tile1Centre", QPoint(378, 105), 1},
                                           HoverCase{"Tile1TopLeft", QPoint(264, 42), 1},
                                           HoverCase{"Tile1RightEdge", QPoint(264 + 228, 100), 99},
                                           HoverCase{"Tile1BottomEdge", QPoint(300, 42 + 127), 99},
                                           HoverCase{"Tile1LastPixel", QPoint(264 + 227, 42 + 126),
                                                     1},
                                           HoverCase{"Tile5", QPoint(600, 250), 5},
                                           HoverCase{"Tile8", QPoint(737, 476), 8},
                                           HoverCase{"Margin", QPoint(5, 5), 99}),
                         [](const auto& info) { return std::string(info.param.name); });

// Pictures go by code, not by tile number: tile 2 shows picture 3. The move to tile 0 checks two
// things, that tile 0 has no highlight and that tile 2 loses its own.
TEST_F(Chooser, HoveredTileShowsItsHighlightedPicture) {
    EXPECT_TRUE(near(shown(2), ClientWorkdir::pictureColour(3, false)));
    move(OfflineGUI::tileRect(2).center());
    EXPECT_TRUE(near(shown(2), ClientWorkdir::pictureColour(3, true)));
    EXPECT_TRUE(near(shown(1), ClientWorkdir::pictureColour(1000003, false)));
    move(OfflineGUI::tileRect(0).center());
    EXPECT_TRUE(near(shown(0), ClientWorkdir::pictureColour(0, false)));
    EXPECT_TRUE(near(shown(2), ClientWorkdir::pictureColour(3, false)));
}

class ChooserClick : public Chooser, public ::testing::WithParamInterface<int> {};

TEST_P(ChooserClick, ChoosesTheTileAndReadsItsTargets) {
    const int tile = GetParam();
    const int code = OfflineGUI::tileCode(tile);
    // Written after SetUp has built and drawn the chooser, so the test passes only if the targets
    // are read at the click. Four different values would show up swapped keys, and 45s must read
    // as 45.
    workdir.write(QStringLiteral("texts/target.txt"),
                  QByteArray("TIMELIMIT") + QByteArray::number(code) + "=301\nTIMETARGET" +
                      QByteArray::number(code) + "=45s\nTARGETPOINTS" + QByteArray::number(code) +
                      "=77\nAMBIDEX" + QByteArray::number(code) + "=12\n");
    click(OfflineGUI::tileRect(tile).center());
    EXPECT_EQ(chooser->pressedTile(), tile);
    EXPECT_EQ(chooser->chosenCode(), code);
    EXPECT_EQ(chooser->timeLimit(), 301);
    EXPECT_EQ(chooser->targetTime(), 45);
    EXPECT_EQ(chooser->targetPoints(), 77);
    EXPECT_EQ(chooser->targetAmbidex(), 12);
    EXPECT_TRUE(chooser->isHidden());
}

// Range leaves out its end, so this covers tiles 1 to 8; tile 0 cannot be chosen and has its own
// test below.
INSTANTIATE_TEST_SUITE_P(Tiles, ChooserClick, ::testing::Range(1, 9));

TEST_F(Chooser, ClicksOnTileZeroOutsideOrWithTheRightButtonChooseNothing) {
    click(OfflineGUI::tileRect(0).center());
    click(QPoint(5, 5));
    click(QPoint(264 + 228, 100));  // right edge of tile 1
    click(OfflineGUI::tileRect(4).center(), Qt::RightButton);
    EXPECT_EQ(chooser->chosenCode(), 0);
    // Tile 0 has code 0 as well, so chosenCode alone could not tell a choice of tile 0 from no
    // choice; pressedTile can.
    EXPECT_EQ(chooser->pressedTile(), 99);
    EXPECT_TRUE(chooser->isVisible());
}

TEST_F(Chooser, MissingTargetKeyReadsAsZero) {
    // The shipped table without the time limit of code 4 (tile 7).
    workdir.write(QStringLiteral("texts/target.txt"), "TIMETARGET4=150\nTARGETPOINTS4=100\n");
    click(OfflineGUI::tileRect(7).center());
    EXPECT_EQ(chooser->chosenCode(), 4);
    EXPECT_EQ(chooser->timeLimit(), 0);
    EXPECT_EQ(chooser->targetTime(), 150);
    // AMBIDEX4 is absent from the text too.
    EXPECT_EQ(chooser->targetAmbidex(), 0);
}

TEST_F(Chooser, TheFirstChoiceStands) {
    // The delay leaves the first choice pending while the second click arrives; with 0 it would be
    // over before that click.
    chooser->setChoiceDelay(50);
    click(OfflineGUI::tileRect(1).center());
    click(OfflineGUI::tileRect(8).center());
    ASSERT_TRUE(waitUntil([this] { return chooser->chosenCode() != 0; }));
    // The code of tile 1; had the second click won, it would be 1000008.
    EXPECT_EQ(chooser->chosenCode(), 1000003);
}

TEST_F(Chooser, MissingPicturesStillGiveTilesToClick) {
    workdir.remove(QStringLiteral("images/task_5.jpg"));
    workdir.remove(QStringLiteral("images/task_5_a.jpg"));
    // SetUp has already drawn with the pictures in place, so the chooser must draw again to notice
    // that they are gone.
    chooser->startDrawing();
    const QColor plain = shown(5);
    move(OfflineGUI::tileRect(5).center());
    // Only a difference is asked for: hovering must stay visible without a picture, whatever
    // colours stand in for it.
    EXPECT_NE(shown(5), plain);
    click(OfflineGUI::tileRect(5).center());
    EXPECT_EQ(chooser->chosenCode(), 5);
}

}  // namespace
