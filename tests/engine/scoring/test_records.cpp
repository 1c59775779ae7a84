#include "visioncore/records.h"

#include <gtest/gtest.h>

#include <cstring>

// The data file of a run is raw FrameRecords: copying the bytes must copy the record.
TEST(Records, FrameRecordRoundTripsThroughBytes) {
    FrameRecord a;
    std::memset(&a, 0, sizeof a);
    a.tools.leftToolTipX = 120;
    a.tools.pixelWidthRight = 22.5f;
    a.seconds = 3.25f;
    a.falls = 2;
    a.abortRequested = 1;
    unsigned char bytes[sizeof(FrameRecord)];
    std::memcpy(bytes, &a, sizeof a);
    EXPECT_EQ(bytes[86], 2);
    EXPECT_EQ(bytes[91], 1);
    FrameRecord b;
    std::memcpy(&b, bytes, sizeof b);
    EXPECT_EQ(b.tools.leftToolTipX, 120);
    EXPECT_FLOAT_EQ(b.tools.pixelWidthRight, 22.5f);
    EXPECT_FLOAT_EQ(b.seconds, 3.25f);
}
