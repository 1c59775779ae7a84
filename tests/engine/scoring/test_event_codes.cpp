/*
 * Checks the event codes against a table of every code and its message text. The same table serves
 * two tests: one looks up each code's message, the other counts how many codes are starts,
 * successes and finals. A separate list holds numbers that must not be codes. A new code therefore
 * needs a table row and, depending on its kind, a changed count.
 */
#include "scoring/event_codes.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// An empty text is still a valid row: 1017 and 2007, for example, are codes without a message.
struct Message {
    int code;
    const char* text;
};

// The messages as the status drawing shows them, spelling included.
const Message kMessages[] = {
    {50, "Start Template Task"},
    {52, "Success"},
    {53, "Error: Time limit "},
    {1000, "Start Peg Transfer"},
    {1001, "Half of exercise complited"},
    {1002, "Success"},
    {1003, "Error: Time limit "},
    {1004, "Error: Time limit lose instr 10 sec"},
    {1005, "Error 2 objects error"},
    {1006, "Error task fails"},
    {1007, "Error No change instr"},
    {1008, "Error Wrong instr get peg"},
    {1009, "Error Wrong instr up peg"},
    {1010, "Error Too many lost pegs"},
    {1011, "Error 2 objects error"},
    {1012, "Error task fails"},
    {1013, "Error No change instr"},
    {1014, "Error Wrong instr get peg"},
    {1015, "Error Wrong instr up peg"},
    {1016, "Error Too many lost pegs"},
    {1017, ""},
    {2000, "Start Pattern Cut"},
    {2001, "Put a circle on a blank space and remove tools"},
    {2002, "Success"},
    {2003, "Error: Time limit "},
    {2004, "Error: Time limit lose instr 10 sec"},
    {2005, "Error: The detachment of the napkin"},
    {2006, "Error: The detachment of the napkin"},
    {2007, ""},
    {3000, "Start Endo Loop"},
    {3001, "Endo Loop - cut thread!"},
    {3002, "Success"},
    {3003, "Error: Time limit "},
    {3004, "Error: Time limit lose instr 10 sec"},
    {3005, ""},
    {4000, "Start Extracorporeal Suture"},
    {4002, "Success"},
    {4003, "Error: Time limit "},
    {4004, "Knot #1 detected"},
    {4005, "Knot #2 detected"},
    {4006, "Knot #3 detected"},
    {4007, "Error White strip lose"},
    {4008, ""},
    {4009, ""},
    {4010, "Error: Time limit lose instr 10 sec"},
    {5000, "Start Intracorporeal Suture"},
    {5002, "Success"},
    {5003, "Error: Time limit "},
    {5004, "Knot #1 detected"},
    {5005, "Knot #2 detected"},
    {5006, "Knot #3 detected"},
    {5007, "Error White strip lose"},
    {5008, ""},
    {5009, ""},
    {5010, "Error: Time limit lose instr 10 sec"},
};

}  // namespace

TEST(EventCodes, EveryCodeHasItsMessage) {
    for (const Message& m : kMessages) {
        EXPECT_TRUE(vc::isEventCode(m.code)) << m.code;
        // Wrapped in std::string so that the characters are compared, not the pointers.
        EXPECT_EQ(std::string(vc::eventMessage(m.code)), m.text) << m.code;
    }
}

TEST(EventCodes, NumbersOutsideTheSetHaveNoMessage) {
    // Task type 6 reports with the cutting block; 1 and 51 were never codes.
    for (int code :
         {0, 1, 51, 54, 999, 1018, 2008, 3006, 4001, 4011, 5001, 5011, 6002, 6003, 6004, -1}) {
        // The message alone cannot tell an unknown number from a code with an empty text, so
        // isEventCode is checked too. Numbers such as 51 and 4001 lie between real codes, so a
        // plain range test would not do.
        EXPECT_FALSE(vc::isEventCode(code)) << code;
        // EXPECT_STREQ treats null and "" as different, so an unknown number must give an empty
        // string.
        EXPECT_STREQ(vc::eventMessage(code), "") << code;
    }
}

TEST(EventCodes, KindsOfCodes) {
    int starts = 0, successes = 0, finals = 0;
    for (const Message& m : kMessages) {
        // Each predicate returns a bool, which adds 0 or 1.
        starts += vc::isStartCode(m.code);
        successes += vc::isSuccessCode(m.code);
        finals += vc::isFinalCode(m.code);
    }
    EXPECT_EQ(starts, 6);
    EXPECT_EQ(successes, 6);
    // 6 successes, 1004, 1011..1017, 2004, 2006, 2007, 3004, 3005, 4008..4010, 5008..5010.
    EXPECT_EQ(finals, 6 + 1 + 7 + 3 + 2 + 3 + 3);
    // The text does not show whether a code ends the run: 1005 and 1011 share one message, but
    // only 1011 is final. The total of 25 would also miss one code swapped for another, so these
    // lists pin down single codes.
    for (int step : {1001, 1005, 1010, 2001, 2005, 3001, 4004, 4007, 5006, 5007, 53, 1003})
        EXPECT_FALSE(vc::isFinalCode(step)) << step;
    for (int final : {1004, 1011, 1016, 1017, 2007, 3005, 4008, 4010, 5008, 5010})
        EXPECT_TRUE(vc::isFinalCode(final)) << final;
}
