#include "tray/shell/client_command.h"
#include "tray/shell/launch_request.h"

#include <gtest/gtest.h>

namespace {

TEST(LaunchRequest, SplitsAtTheSeparator) {
    struct {
        const char* text;
        const char* taskName;
        const char* taskId;
        const char* clientId;
        const char* clientName;
    } const cases[] = {
        {"Peg transfer*+*1*+*17*+*Anna Lee", "Peg transfer", "1", "17", "Anna Lee"},
        {"Empty Task", "Empty Task", "", "", ""},
        {"a*+*b", "a", "b", "", ""},
        {"a*+*b*+*c*+*d*+*dropped*+*too", "a", "b", "c", "d"},
        {"*+**+**+*", "", "", "", ""},
        {"a*+b*+", "a*+b*+", "", "", ""},      // a pair at the very end stays
        {"a**+*b*+**c", "a*", "b", "*c", ""},  // separators are found left to right
        {"", "", "", "", ""},
    };
    for (const auto& c : cases) {
        const LaunchRequest r = LaunchRequest::parse(QString::fromUtf8(c.text));
        EXPECT_EQ(r.taskName, QString::fromUtf8(c.taskName)) << c.text;
        EXPECT_EQ(r.taskId, QString::fromUtf8(c.taskId)) << c.text;
        EXPECT_EQ(r.clientId, QString::fromUtf8(c.clientId)) << c.text;
        EXPECT_EQ(r.clientName, QString::fromUtf8(c.clientName)) << c.text;
    }
}

TEST(ClientCommand, QuotesEachValueAsOneArgument) {
    struct {
        const char* value;
        const char* quoted;
    } const cases[] = {
        {"plain", R"("plain")"},
        {"two words", R"("two words")"},
        {"", R"("")"},
        {R"(say "hi")", R"("say \"hi\"")"},
        {R"(back\slash)", R"("back\slash")"},
        {R"(tail\)", R"("tail\\")"},
        {R"(a\"b)", R"("a\\\"b")"},
        {R"(a\\"b)", R"("a\\\\\"b")"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(quoteCommandLineValue(QString::fromUtf8(c.value)).toStdString(),
                  std::string(c.quoted));
}

TEST(ClientCommand, BuildsThePracticeRunAndTheLaunchCommand) {
    const ClientCommand practice = practiceRunCommand();
    EXPECT_EQ(practice.arguments, (QStringList{"Empty Task", "0", "0", "localuser"}));
    EXPECT_EQ(practice.text.toStdString(), R"(OrvelZethClient "Empty Task" 0 0 localuser)");

    const ClientCommand launch = launchCommand({"Peg", "1000004", "7", R"(Jo "Q" Name)"});
    EXPECT_EQ(launch.arguments, (QStringList{"Peg", "1000004", "7", R"(Jo "Q" Name)"}));
    EXPECT_EQ(launch.text.toStdString(), R"(OrvelZethClient "Peg" "1000004" "7" "Jo \"Q\" Name")");
}

TEST(ClientCommand, FitsUpTo299Characters) {
    // OrvelZethClient "" "" "" "" is 27 characters.
    const int around = launchCommand({"", "", "", ""}).text.size();
    EXPECT_EQ(around, 27);
    const ClientCommand exact =
        launchCommand({"", "", "", QString(kMaxClientCommandLine - around, 'x')});
    EXPECT_EQ(exact.text.size(), 299);
    EXPECT_TRUE(exact.fits());
    const ClientCommand over =
        launchCommand({"", "", "", QString(kMaxClientCommandLine - around + 1, 'x')});
    EXPECT_FALSE(over.fits());
}

}  // namespace
