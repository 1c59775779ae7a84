// The peg board in its own plane (model units, y downward): the tops of the 12
// pegs, the board outline and, per peg, the other pegs of its side in the
// order they lend their axis to a peg whose own axis was not seen.
#pragma once

#include <opencv2/core/types.hpp>

#include <array>

namespace vc {

constexpr int kPegCount = 12;
constexpr int kPegsPerSide = 6;

// Pegs 0 to 5 are side 1 (two columns of three), 6 to 11 side 2 (a hexagon
// with pegs 8 and 9 at its top and bottom).
inline int pegSide(int peg) { return peg < kPegsPerSide ? 1 : 2; }
inline bool pegsOnDifferentSides(int a, int b) {
    return (a < kPegsPerSide && b >= kPegsPerSide) || (b < kPegsPerSide && a >= kPegsPerSide);
}

inline const std::array<cv::Point2f, kPegCount> kPegModel = {{{200, 200},
                                                              {200, 378},
                                                              {200, 556},
                                                              {483, 200},
                                                              {483, 378},
                                                              {483, 556},
                                                              {685, 258},
                                                              {685, 498},
                                                              {845, 126},
                                                              {845, 630},
                                                              {1005, 258},
                                                              {1005, 498}}};

// The model pegs that the match places first: the corner, the top and the
// bottom of the point cloud.
constexpr int kCornerPeg = 0;
constexpr int kTopPeg = 8;
constexpr int kBottomPeg = 9;

inline const std::array<cv::Point2f, 4> kBoardModelCorners = {
    {{100, 50}, {1100, 50}, {1100, 700}, {100, 700}}};

using PegNeighbourTable = std::array<std::array<int, kPegsPerSide - 1>, kPegCount>;

// For a board matched the right way round.
constexpr PegNeighbourTable kPegNeighboursDirect = {{{1, 2, 3, 4, 5},
                                                     {0, 2, 3, 4, 5},
                                                     {1, 0, 5, 4, 3},
                                                     {4, 5, 0, 1, 2},
                                                     {3, 5, 0, 1, 2},
                                                     {3, 4, 0, 1, 2},
                                                     {7, 8, 9, 10, 11},
                                                     {6, 8, 9, 10, 11},
                                                     {9, 6, 10, 7, 11},
                                                     {8, 7, 11, 6, 10},
                                                     {11, 8, 9, 6, 7},
                                                     {10, 9, 8, 7, 6}}};

// For a board matched in the mirrored pass.
constexpr PegNeighbourTable kPegNeighboursMirrored = {{{1, 2, 3, 4, 5},
                                                       {0, 2, 3, 4, 5},
                                                       {3, 0, 1, 4, 5},
                                                       {2, 0, 1, 4, 5},
                                                       {5, 2, 3, 0, 1},
                                                       {4, 2, 3, 0, 1},
                                                       {7, 8, 9, 10, 11},
                                                       {6, 8, 9, 10, 11},
                                                       {6, 7, 9, 10, 11},
                                                       {10, 11, 6, 7, 8},
                                                       {9, 11, 6, 7, 8},
                                                       {10, 9, 8, 7, 6}}};

}  // namespace vc
