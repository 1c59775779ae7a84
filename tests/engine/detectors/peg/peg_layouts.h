// Boards drawn in different places, sizes, tilts and light, for the tests
// that must not depend on one picture.
#pragma once

#include "scenes/peg_board_scene.h"

#include <ostream>
#include <vector>

// Builds a table of named scenes for parameterised tests: each entry starts from a default scene,
// a small function changes what the case is about, and the result is stored by value. The board
// localisation test runs once per entry and uses the name as its test name, so names must be
// unique and hold just letters, digits or underscores.
struct BoardCase {
    const char* name;
    scenes::PegScene scene;
};

// GoogleTest finds this overload through the argument's type and prints the name instead of raw
// bytes.
inline void PrintTo(const BoardCase& c, std::ostream* os) { *os << c.name; }

inline std::vector<BoardCase> boardCases() {
    std::vector<BoardCase> cases;
    auto add = [&](const char* name, auto change) {
        // A fresh scene per call keeps one case's changes out of the next.
        scenes::PegScene s;
        change(s);
        cases.push_back({name, s});
    };
    // The localisation test compares this name to allow 1 px of error instead of 2, so renaming it
    // loosens that check.
    add("Checked", [](scenes::PegScene&) {});
    add("Mirrored", [](scenes::PegScene& s) { s.layout.mirrored = true; });
    add("MirroredOffCentre", [](scenes::PegScene& s) {
        s.layout.mirrored = true;
        s.layout.corner0 = {150.f, 30.f};
    });
    add("SteeperTilt", [](scenes::PegScene& s) {
        s.layout.tilt = 0.86;
        s.layout.corner0 = {140.f, 35.f};
    });
    add("FlatterTilt", [](scenes::PegScene& s) {
        s.layout.tilt = 0.95;
        s.layout.corner0 = {127.f, 25.f};
    });
    add("Smaller", [](scenes::PegScene& s) {
        s.layout.width = 520.0;
        s.layout.corner0 = {170.f, 50.f};
    });
    add("Larger", [](scenes::PegScene& s) {
        s.layout.width = 660.0;
        s.layout.corner0 = {97.f, 10.f};
    });
    add("ToTheLeft", [](scenes::PegScene& s) { s.layout.corner0 = {90.f, 40.f}; });
    add("ToTheRight", [](scenes::PegScene& s) { s.layout.corner0 = {160.f, 30.f}; });
    // A keystone other than 0 makes the localisation test skip its peg height and base checks.
    add("Keystone", [](scenes::PegScene& s) { s.layout.keystone = 0.06; });
    add("TurnedLeft", [](scenes::PegScene& s) { s.layout.rotationDeg = 2.0; });
    add("TurnedRight", [](scenes::PegScene& s) { s.layout.rotationDeg = -3.0; });
    add("LightFromLeft", [](scenes::PegScene& s) { s.lightX = -0.3; });
    add("LightFromBelow", [](scenes::PegScene& s) { s.lightY = 0.3; });
    add("Noise", [](scenes::PegScene& s) { s.noise = 3.0; });
    add("NoSurface", [](scenes::PegScene& s) { s.layout.surface = false; });
    add("InstrumentsBeside", [](scenes::PegScene& s) {
        s.instruments = {scenes::pegLeftInstrument(), scenes::pegRightInstrument()};
    });
    add("StartOnSide2", [](scenes::PegScene& s) { s.load = scenes::startLoad(2); });
    return cases;
}
