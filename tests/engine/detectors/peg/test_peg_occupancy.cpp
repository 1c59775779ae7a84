// Which pegs carry an object of either colour and which stand bare, on drawn
// boards of many placements and loads; the scan's limits; the tips pulled
// back past an object in the jaws.
#include "peg_layouts.h"
#include "peg_rig.h"

#include "detectors/peg/peg_occupancy.h"

#include <opencv2/imgproc.hpp>

namespace {

using scenes::PegObject;

void expectLists(const vc::DetectPegTransfer& d, const ExpectedLists& e) {
    EXPECT_EQ(listed(d.pegsWithColourA), e.colourA);
    EXPECT_EQ(listed(d.pegsWithColourB), e.colourB);
    EXPECT_EQ(listed(d.pegsSeenEmpty), e.empty);
}

class PegListsOnDrawnBoards : public ::testing::TestWithParam<BoardCase> {};

TEST_P(PegListsOnDrawnBoards, ListTheDrawnLoad) {
    scenes::PegScene scene = GetParam().scene;
    PegRig rig;
    for (int i = 0; i < 21; ++i) {
        scene.noiseSeed = static_cast<std::uint64_t>(i + 1);
        rig.feed(scene.render());
        if (rig.detector.boardCornersSet())
            expectLists(rig.detector, expectedLists(scene.load));
    }
    EXPECT_TRUE(rig.detector.boardLocked());
}

INSTANTIATE_TEST_SUITE_P(DrawnBoards, PegListsOnDrawnBoards, ::testing::ValuesIn(boardCases()),
                         [](const auto& info) { return std::string(info.param.name); });

struct LoadCase {
    const char* name;
    scenes::PegLoad load;
};

void PrintTo(const LoadCase& c, std::ostream* os) { *os << c.name; }

scenes::PegLoad loadOf(std::initializer_list<std::pair<int, PegObject>> objects) {
    scenes::PegLoad l = scenes::emptyLoad();
    for (const auto& [peg, o] : objects)
        l[static_cast<size_t>(peg)] = o;
    return l;
}

std::vector<LoadCase> loadCases() {
    using O = PegObject;
    return {
        {"StartSide1", scenes::startLoad(1)},
        {"StartSide2", scenes::startLoad(2)},
        {"HalfWayOver",
         loadOf({{0, O::A}, {1, O::A}, {4, O::B}, {7, O::A}, {9, O::B}, {11, O::B}})},
        {"EmptyBoard", scenes::emptyLoad()},
        {"FiveObjects", loadOf({{0, O::A}, {2, O::A}, {3, O::B}, {4, O::B}, {5, O::B}})},
        // A fourth object of one colour: the first three are listed, the
        // fourth is neither listed with its colour nor seen bare.
        {"FourOfColourA",
         loadOf({{0, O::A}, {1, O::A}, {2, O::A}, {3, O::B}, {6, O::A}, {10, O::B}})},
        {"FourOfColourB",
         loadOf({{1, O::B}, {3, O::B}, {5, O::B}, {8, O::B}, {9, O::A}, {11, O::A}})},
    };
}

class PegListsForLoads : public ::testing::TestWithParam<LoadCase> {};

TEST_P(PegListsForLoads, ListTheDrawnLoad) {
    scenes::PegScene scene;
    PegRig rig;
    rig.feedMany(scene.render(), 20);
    ASSERT_TRUE(rig.detector.boardLocked());
    scene.load = GetParam().load;
    rig.feed(scene.render());
    expectLists(rig.detector, expectedLists(scene.load));
}

INSTANTIATE_TEST_SUITE_P(Loads, PegListsForLoads, ::testing::ValuesIn(loadCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PegLists, FourthObjectOfAColourIsUndecided) {
    scenes::PegScene scene;
    scene.load = loadCases()[5].load;  // A on 0, 1, 2 and 6
    PegRig rig;
    rig.feedMany(scene.render(), 20);
    const vc::DetectPegTransfer& d = rig.detector;
    EXPECT_EQ(listed(d.pegsWithColourA), (std::vector<int>{0, 1, 2}));
    const auto empty = listed(d.pegsSeenEmpty);
    EXPECT_EQ(std::count(empty.begin(), empty.end(), 6), 0);
}

TEST(PegLists, NoListsAndNoTipChangeBeforeTheBoardIsFound) {
    PegRig rig;
    const cv::Mat blank = scenes::Scene().render();
    rig.feed(blank, RigTool{{301, 303}, {201, 403}}, RigTool{{551, 302}, {651, 402}});
    EXPECT_TRUE(listed(rig.detector.pegsWithColourA).empty());
    EXPECT_TRUE(listed(rig.detector.pegsWithColourB).empty());
    EXPECT_TRUE(listed(rig.detector.pegsSeenEmpty).empty());
    EXPECT_EQ(rig.context.leftTip, cv::Point(301, 303));
    EXPECT_EQ(rig.context.rightTip, cv::Point(551, 302));
}

// Quarter-size images for the scan alone: a dark peg axis at column 50,
// rows 20 to 36, on a bright board.
struct QuarterImages {
    QuarterImages()
        : dark(120, 213, CV_8UC1, cv::Scalar(0)),
          maskA(dark.size(), CV_8UC1, cv::Scalar(0)),
          maskB(dark.size(), CV_8UC1, cv::Scalar(0)),
          grey(dark.size(), CV_8UC1, cv::Scalar(210)) {
        cv::rectangle(dark, cv::Point(49, 20), cv::Point(51, 36), cv::Scalar(255), cv::FILLED);
        cv::rectangle(grey, cv::Point(49, 20), cv::Point(51, 36), cv::Scalar(30), cv::FILLED);
    }
    vc::PegScanImages images() const { return {dark, maskA, maskB, grey}; }
    cv::Mat dark, maskA, maskB, grey;
};

TEST(PegScan, BarePegCountsDarkAndBareRows) {
    QuarterImages q;
    const auto n = vc::scanPegOccupancy(q.images(), {200, 80}, {2, 0.f, 200.f}, 68);
    EXPECT_EQ(n.darkRows, 17);
    EXPECT_EQ(n.colourARows, 0);
    EXPECT_EQ(n.colourBRows, 0);
    EXPECT_GT(n.bareRows, 0);
}

TEST(PegScan, ObjectRowsNeedTheColourOnBothSides) {
    QuarterImages q;
    // Colour A across the peg from row 27 on.
    cv::rectangle(q.maskA, cv::Point(44, 27), cv::Point(55, 40), cv::Scalar(255), cv::FILLED);
    auto n = vc::scanPegOccupancy(q.images(), {200, 80}, {2, 0.f, 200.f}, 68);
    EXPECT_GT(n.colourARows, 0);
    EXPECT_EQ(n.bareRows, 0);
    // Only on the left of the axis: no row counts.
    q.maskA.setTo(0);
    cv::rectangle(q.maskA, cv::Point(40, 27), cv::Point(48, 40), cv::Scalar(255), cv::FILLED);
    n = vc::scanPegOccupancy(q.images(), {200, 80}, {2, 0.f, 200.f}, 68);
    EXPECT_EQ(n.colourARows, 0);
}

TEST(PegScan, PegAtTheBorderOrReachingBelowTheImageIsUndecided) {
    QuarterImages q;
    cv::rectangle(q.maskA, cv::Point(0, 0), cv::Point(212, 119), cv::Scalar(255), cv::FILLED);
    // Within 4 quarter pixels of the left or right border, or a peg whose
    // quarter height ends below the last row.
    for (const cv::Point top : {cv::Point(12, 80), cv::Point(837, 80), cv::Point(400, 420)}) {
        const auto n = vc::scanPegOccupancy(q.images(), top, vc::noPegLine(), 68);
        EXPECT_EQ(n.darkRows + n.colourARows + n.colourBRows + n.bareRows, 0) << top;
    }
    // The same peg one step inside is scanned.
    const auto n = vc::scanPegOccupancy(q.images(), {400, 400}, vc::noPegLine(), 68);
    EXPECT_GT(n.colourARows, 0);
}

TEST(PegScan, PegWithoutAxisScansBelowItsTop) {
    QuarterImages q;
    const auto n = vc::scanPegOccupancy(q.images(), {200, 80}, vc::noPegLine(), 68);
    EXPECT_EQ(n.darkRows, 17);
    EXPECT_GT(n.bareRows, 0);
}

TEST(PegTips, TipFromAboveMovesBackPastTheObjectInItsJaws) {
    // An instrument reaching down from the top edge with an object of colour
    // A below its dark shaft: the tip moves up to where the object ends.
    scenes::PegScene scene;
    PegRig rig;
    rig.feedMany(scene.render(), 20);
    cv::Mat f = scene.render();
    cv::rectangle(f, cv::Point(780, 200), cv::Point(803, 283), scenes::PegColours::objectA(),
                  cv::FILLED);
    rig.feed(f, RigTool{{792, 300}, {792, 100}});
    EXPECT_EQ(rig.context.leftTip.x, 792);
    EXPECT_EQ(rig.context.leftTip.y, 196);
}

TEST(PegTips, TipsAreRoundedDownToAMultipleOfFour) {
    scenes::PegScene scene;
    PegRig rig;
    rig.feedMany(scene.render(), 20);
    rig.feed(scene.render(), RigTool{{303, 338}, {203, 402}}, RigTool{{555, 301}, {655, 401}});
    EXPECT_EQ(rig.context.leftTip, cv::Point(300, 336));
    EXPECT_EQ(rig.context.rightTip, cv::Point(552, 300));
}

TEST(PegTips, TipAtTheRightBorderReadsNothingBeyondTheMask) {
    // Full-size x 853 is quarter column 213, one past the mask of an
    // 854-wide frame. Colour at column 0 of every row would be read there by
    // a scan that ran off the row's end.
    scenes::PegScene scene;
    PegRig rig;
    rig.feedMany(scene.render(), 20);
    cv::Mat f = scene.render();
    cv::rectangle(f, cv::Point(0, 0), cv::Point(7, 479), scenes::PegColours::objectA(), cv::FILLED);
    rig.feed(f, RigTool{{853, 400}, {853, 200}}, RigTool{{852, 401}, {850, 100}});
    EXPECT_EQ(rig.context.leftTip, cv::Point(852, 400));
    EXPECT_EQ(rig.context.rightTip, cv::Point(852, 400));
}

}  // namespace
