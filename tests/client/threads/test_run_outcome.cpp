/*
 * Checks how a ServerResult turns into what a run reports: the statistics string, the fields of
 * the result sheet, and the message codes with their texts. One sample result, given a different
 * code per test, goes straight into the functions, so no thread or window takes part.
 */
#include "client/threads/run_outcome.h"
#include "tests/support/scripted_engine.h"

#include <gtest/gtest.h>

namespace {

// Every field gets a value of its own, so two swapped fields show up in the statistics string. The
// paths of 10 and 30 add up to 40, which gives shares of 25 and 75 percent.
ServerResult sample(int code) {
    ServerResult r = resultWithCode(code);
    r.speedLeft = 1.5f;
    r.speedRight = 2.5f;
    r.maxSpeedLeft = 3.0f;
    r.maxSpeedRight = -1.0f;
    r.points = 87;
    r.time = 95.25f;
    r.precision = 0.75f;
    r.pathRight = 30.0f;
    r.pathLeft = 10.0f;
    r.usageShare = 0.4f;
    r.taskValue1 = 2.0f;
    r.taskValue2 = 1.0f;
    return r;
}

// For task 2 the seventh place holds the precision, 0.75. For tasks 1 and 6 it holds taskValue1,
// 2.0, and taskValue2, 1.0, is appended as the eleventh value.
TEST(RunOutcome, StatisticsHoldTenValuesForPrecisionCuttingAndElevenOtherwise) {
    EXPECT_EQ(statisticString(2, sample(2002)),
              "1.500000+2.500000+3.000000+-1.000000+87+95.250000+0.750000+30.000000+10.000000+"
              "0.400000");
    const QByteArray pegs =
        "1.500000+2.500000+3.000000+-1.000000+87+95.250000+2.000000+30.000000+10.000000+"
        "0.400000+1.000000";
    EXPECT_EQ(statisticString(1, sample(1002)), pegs);
    // The two-circle cutting carries the task values, not the precision.
    EXPECT_EQ(statisticString(6, sample(6002)), pegs);
    EXPECT_EQ(statisticString(500, sample(52)).split('+').size(), 11);
}

TEST(RunOutcome, ResultSheetOfAPegTransfer) {
    ResultSummary s;
    s.precisionPercent = 42;  // left from an earlier run
    fillResultSummary(s, sample(1002));
    EXPECT_EQ(s.points, 87);
    EXPECT_EQ(s.seconds, 95);
    // The penalties come from taskValue1 and the falls from taskValue2.
    EXPECT_EQ(s.penalties, 2);
    EXPECT_EQ(s.falls, 1);
    EXPECT_EQ(s.precisionPercent, 42);
    EXPECT_TRUE(s.resultValid);
    EXPECT_EQ(s.leftPath, 10);
    EXPECT_EQ(s.rightPath, 30);
    EXPECT_EQ(s.leftPathShare, 25);
    EXPECT_EQ(s.rightPathShare, 75);
    EXPECT_FLOAT_EQ(s.rightMaxSpeed, -1.0f);
}

TEST(RunOutcome, ResultSheetOfCuttingLoopAndWithoutPaths) {
    ResultSummary s;
    fillResultSummary(s, sample(2002));
    EXPECT_EQ(s.precisionPercent, 75);
    // The usage share of 0.4 becomes 40 percent for the scissors, and the other hand gets the
    // remainder to 100.
    EXPECT_EQ(s.scissorsPercent, 40);
    EXPECT_EQ(s.otherHandPercent, 60);
    EXPECT_EQ(s.penalties, 0);

    ServerResult loop = sample(3002);
    loop.leftIsKnotPusher = 1;
    loop.taskValue1 = 1.25f;
    fillResultSummary(s, loop);
    EXPECT_FALSE(s.rightHandPushes);
    EXPECT_FLOAT_EQ(s.placement, 1.25f);

    ServerResult none = resultWithCode(52);
    fillResultSummary(s, none);
    // With no path lengths there is no sum to divide by: the left share is 0 and the right one is
    // still its complement.
    EXPECT_EQ(s.leftPathShare, 0);
    EXPECT_EQ(s.rightPathShare, 100);
}

TEST(RunOutcome, MessageCodesByTaskAndTheirTexts) {
    EXPECT_TRUE(isMessageCode(1, 1005));
    EXPECT_FALSE(isMessageCode(1, 1011));
    EXPECT_FALSE(isMessageCode(2, 1005));
    // Task 6 also accepts a code from the 2000 range.
    EXPECT_TRUE(isMessageCode(6, 2004));
    EXPECT_TRUE(isMessageCode(4, 4007));
    EXPECT_FALSE(isMessageCode(4, 4008));
    EXPECT_TRUE(isMessageCode(500, 53));
    for (int code : {53, 1003, 2003, 3003, 4003, 5003, 6003})
        EXPECT_TRUE(isTimeLimitCode(code)) << code;
    EXPECT_FALSE(isTimeLimitCode(1013));
    for (int code : {52, 1002, 2002, 3002, 4002, 5002, 6002})
        EXPECT_TRUE(isSuccessCode(code)) << code;
    EXPECT_FALSE(isSuccessCode(1004));

    KeyValueFile none;
    EXPECT_EQ(messageText(none, 0), "OK");
    EXPECT_EQ(messageText(none, 4007), "OK");
    EXPECT_STREQ(messageTextKey(1010), "MMESSAGE_LOSTPEG");
    EXPECT_STREQ(messageTextKey(6003), "MESSAGE_ERRORTIMELIMIT");
}

}  // namespace
