/*
 * Checks the helpers that read a number from the start of a text and cut a text to a given room.
 * Unreadable input gives zero, not an error.
 */
#include "client/core/field_text.h"

#include <gtest/gtest.h>

namespace {

// Values beyond the int range stop at its ends. The lowest is written as a subtraction because
// 2147483648 does not fit an int.
TEST(FieldText, LeadingIntReadsLikeTheCLibrary) {
    const struct {
        QByteArray text;
        int value;
    } cases[] = {{"42", 42},
                 {"  7x", 7},
                 {"-12", -12},
                 {"+3", 3},
                 {"", 0},
                 {"abc", 0},
                 {"1000004", 1000004},
                 {"99999999999", 2147483647},
                 {"-99999999999", -2147483647 - 1},
                 {"12.9", 12}};
    for (const auto& c : cases)
        EXPECT_EQ(leadingInt(c.text), c.value) << c.text.constData();
}

// An exponent without digits is dropped, so "1e" gives 1, and a comma ends the number.
TEST(FieldText, LeadingDoubleIgnoresTheLocaleAndTrailingText) {
    const struct {
        QByteArray text;
        double value;
    } cases[] = {{"300", 300.0},   {"12.5abc", 12.5}, {" -0.25", -0.25}, {".5", 0.5},
                 {"1e3s", 1000.0}, {"1e", 1.0},       {"2,5", 2.0},      {"", 0.0},
                 {"x1", 0.0},      {"-", 0.0},        {"1.", 1.0}};
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(leadingDouble(c.text), c.value) << c.text.constData();
}

TEST(FieldText, FitToRoomKeepsRoomMinusOneCharacters) {
    EXPECT_EQ(fitToRoom("abcdef", 6, "t"), "abcde");
    EXPECT_EQ(fitToRoom("abcde", 6, "t"), "abcde");
    // Room zero means no limit.
    EXPECT_EQ(fitToRoom("abcdef", 0, "t"), "abcdef");
    EXPECT_EQ(leadingDigitCount("1000004abc"), 7);
    EXPECT_EQ(leadingDigitCount("x1"), 0);
}

}  // namespace
