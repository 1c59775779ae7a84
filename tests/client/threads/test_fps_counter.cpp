#include "client/threads/fps_counter.h"

#include <gtest/gtest.h>

namespace {

TEST(FpsCounter, CountsTheLastSecondAndAveragesTheReadings) {
    qint64 now = 0;
    FpsCounter counter([&] { return now; });
    // Before any reading the average counts one empty reading.
    EXPECT_EQ(counter.takeAverage(), 0);
    // After an average with no reading since, 0 and no division by zero.
    EXPECT_EQ(counter.takeAverage(), 0);

    for (int i = 0; i < 30; ++i, now += 33)
        counter.tick();
    EXPECT_EQ(counter.framesLastSecond(), 30);  // stamps 0..957, now 990
    now = 1000;
    EXPECT_EQ(counter.framesLastSecond(), 29);  // the stamp at 0 is a second old
    now = 2500;
    EXPECT_EQ(counter.framesLastSecond(), 0);
    EXPECT_EQ(counter.takeAverage(), (30 + 29 + 0) / 3);
    EXPECT_EQ(counter.takeAverage(), 0);
}

}  // namespace
