/*
 * Runs a real EchoServer on a free port and talks to it over WebSocket to check what it echoes,
 * what it refuses and which lines it queues. A request is up to four fields joined by "*+*". A
 * request that is taken is echoed and queues "run" and then "Message received:", while a refused
 * one gets kRefusedAnswer and queues nothing. The listening line and disconnect lines share that
 * queue, so tests often drain it before the step they check. Answers come through the event loop,
 * so the tests wait for them before reading the server's fields.
 */
#include "tray/shell/echo_server.h"

#include "tests/tray/shell/ws_test_client.h"

#include <QNetworkInterface>
#include <QTcpSocket>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace {

const char* const kSite = "https://training.example.org";

EchoServerSettings testSettings() {
    EchoServerSettings s;
    // Port 0 lets the system pick a free port, so tests do not clash with each other or with a
    // running program. Clients must ask server->port() for the real one.
    s.port = 0;
    // The slash is added on purpose: browsers send an origin without one, and the setting must
    // match all the same.
    s.allowedOrigins = QStringList{QString::fromLatin1(kSite) + "/"};
    return s;
}

// Takes lines until the server answers "0", its sign for an empty queue. The lines are gone
// afterwards, so a second call returns only newer ones.
QStringList drain(EchoServer& server) {
    QStringList lines;
    for (QString line = server.takeMessage(); line != "0"; line = server.takeMessage())
        lines << line;
    return lines;
}

class EchoServerTest : public ::testing::Test {
protected:
    // A failed ASSERT here returns from this helper only; the calling test goes on.
    void start(const EchoServerSettings& s = testSettings()) {
        server = std::make_unique<EchoServer>(s, false);
        ASSERT_TRUE(server->isListening());
        ASSERT_NE(server->port(), 0);
    }
    // Belongs to the fixture, which GoogleTest makes anew for each test, so no queue carries over.
    // It also outlives the clients, which are locals of the test bodies.
    std::unique_ptr<EchoServer> server;
};

TEST_F(EchoServerTest, EchoesATextAndKeepsItsFields) {
    start();
    EXPECT_EQ(drain(*server),
              QStringList{QStringLiteral("Echoserver listening on port %1").arg(server->port())});

    WsTestClient client;
    ASSERT_TRUE(client.open(server->port()));
    const QString message = QStringLiteral(R"(Peg transfer*+*1000004*+*7*+*Jo "Q" Näme)");
    client.socket->sendTextMessage(message);
    ASSERT_TRUE(client.waitForTexts(1));
    EXPECT_EQ(client.text(0), message);
    EXPECT_EQ(server->taskName(), "Peg transfer");
    EXPECT_EQ(server->taskId(), "1000004");
    EXPECT_EQ(server->clientId(), "7");
    EXPECT_EQ(server->clientName(), QStringLiteral(R"(Jo "Q" Näme)"));
    EXPECT_EQ(drain(*server), (QStringList{"run", "Message received:" + message}));
    EXPECT_EQ(server->takeMessage(), "0");

    client.socket->close();
    ASSERT_TRUE(client.waitForDisconnect());
    // The server notices the close in its own turn of the event loop, which
    // may come late on a busy machine.
    QStringList lines;
    // Drained lines are added up over the polls, since a line taken in one poll would not come
    // back in the next.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            lines += drain(*server);
            return !lines.isEmpty();
        },
        20000));
    EXPECT_EQ(lines, QStringList{"socketDisconnected"});
}

TEST_F(EchoServerTest, EchoesBinaryWithoutARequest) {
    start();
    drain(*server);
    WsTestClient client;
    ASSERT_TRUE(client.open(server->port()));
    client.socket->sendTextMessage("a*+*1*+*2*+*b");
    ASSERT_TRUE(client.waitForTexts(1));
    drain(*server);
    // The length is given because the zero byte would otherwise end the data: 13 characters, the
    // zero and 0xff make 15. The content has the form of a request with four fields, yet the
    // fields must stay those of the text before.
    const QByteArray bytes("c*+*9*+*9*+*d\0\xff", 15);
    client.socket->sendBinaryMessage(bytes);
    ASSERT_TRUE(client.binaries.wait(20000));
    EXPECT_EQ(client.binaries.at(0).at(0).toByteArray(), bytes);
    EXPECT_EQ(server->taskName(), "a");
    EXPECT_EQ(server->clientName(), "b");
    EXPECT_EQ(server->takeMessage(), "0");
}

TEST_F(EchoServerTest, AcceptsLocalProgramsAndTheSiteButNoOtherBrowserOrigin) {
    start();
    // Scheme, host and port must all match. Letter case does not count, and 443 is the default
    // port of https, so naming it changes nothing. A host that merely begins with the site's name
    // is another host.
    struct {
        const char* origin;
        bool accepted;
    } const cases[] = {
        {"", true},  // no Origin header: a local program
        {"https://training.example.org", true},
        {"HTTPS://Training.Example.org:443", true},
        {"https://evil.example", false},
        {"http://training.example.org", false},
        {"https://training.example.org:8443", false},
        {"https://training.example.org.evil.example", false},
        {"null", false},  // sandboxed pages and local files
    };
    for (const auto& c : cases) {
        drain(*server);
        WsTestClient client(QString::fromLatin1(c.origin));
        EXPECT_EQ(client.open(server->port()), c.accepted) << c.origin;
        QStringList lines = drain(*server);
        lines.removeAll("socketDisconnected");  // the client of the case before
        if (c.accepted) {
            client.socket->sendTextMessage("x");
            EXPECT_TRUE(client.waitForTexts(1)) << c.origin;
        } else {
            // Nothing for the log window: refusals must not crowd out requests.
            EXPECT_EQ(lines, QStringList{}) << c.origin;
        }
    }
}

TEST_F(EchoServerTest, ClosesOnAnOversizedMessageWithoutARequest) {
    EchoServerSettings s = testSettings();
    s.maxMessageSize = 64;
    start(s);
    WsTestClient client;
    ASSERT_TRUE(client.open(server->port()));
    const QString fits(64, 'a');
    client.socket->sendTextMessage(fits);
    ASSERT_TRUE(client.waitForTexts(1));
    EXPECT_EQ(client.text(0), fits);
    drain(*server);

    // The text is 65 + 12 = 77 characters, over the limit of 64, and otherwise a valid request.
    // Had it been taken, taskId would be "1" and "run" would be queued, which the checks below
    // rule out.
    client.socket->sendTextMessage(QString(65, 'b') + "*+*1*+*2*+*x");
    ASSERT_TRUE(client.waitForDisconnect());
    EXPECT_EQ(client.socket->closeCode(), QWebSocketProtocol::CloseCodeTooMuchData);
    EXPECT_EQ(client.texts.count(), 1);
    EXPECT_EQ(server->taskName(), fits);
    EXPECT_EQ(server->taskId(), "");
    EXPECT_FALSE(drain(*server).contains("run"));
}

TEST_F(EchoServerTest, RefusesRequestsOnceTheQueueIsFull) {
    EchoServerSettings s = testSettings();
    s.maxQueuedLines = 7;  // the listening line and three requests
    start(s);
    WsTestClient client;
    ASSERT_TRUE(client.open(server->port()));
    // The queue is not drained first, so the listening line counts: 1 + 3 * 2 = 7 lines after the
    // third request. The fourth and fifth find no room.
    for (int i = 1; i <= 5; ++i)
        client.socket->sendTextMessage(QStringLiteral("task%1*+*%1").arg(i));
    ASSERT_TRUE(client.waitForTexts(5));
    // Only what was taken is echoed; the launching page learns of the rest.
    EXPECT_EQ(client.text(2), "task3*+*3");
    EXPECT_EQ(client.text(3), kRefusedAnswer);
    EXPECT_EQ(client.text(4), kRefusedAnswer);
    EXPECT_EQ(server->taskName(), "task3");
    const QStringList lines = drain(*server);
    EXPECT_EQ(lines.size(), 7);
    EXPECT_EQ(lines.count("run"), 3);

    // Once the log window has taken the lines, requests queue again.
    client.socket->sendTextMessage("task6*+*6");
    ASSERT_TRUE(client.waitForTexts(6));
    EXPECT_EQ(client.text(5), "task6*+*6");
    EXPECT_EQ(server->taskName(), "task6");
}

TEST_F(EchoServerTest, ABurstOfRefusedPagesLeavesRoomForARealRequest) {
    EchoServerSettings s = testSettings();
    s.maxQueuedLines = 7;
    start(s);
    for (int i = 0; i < 12; ++i) {  // more lines than the queue holds
        WsTestClient page(QStringLiteral("https://evil.example"));
        ASSERT_FALSE(page.open(server->port()));
    }
    WsTestClient client;
    ASSERT_TRUE(client.open(server->port()));
    client.socket->sendTextMessage("Peg transfer*+*1*+*7*+*Jo");
    ASSERT_TRUE(client.waitForTexts(1));
    EXPECT_EQ(client.text(0), "Peg transfer*+*1*+*7*+*Jo");
    EXPECT_EQ(server->taskName(), "Peg transfer");
    EXPECT_EQ(drain(*server),
              (QStringList{QStringLiteral("Echoserver listening on port %1").arg(server->port()),
                           "run", "Message received:Peg transfer*+*1*+*7*+*Jo"}));
}

TEST_F(EchoServerTest, RefusedPagesAreLoggedNowAndThen) {
    QStringList debugLines;
    // A lambda converts to the plain function pointer that Qt wants only if it captures nothing.
    // It can still reach a static variable, hence this pointer to the local list.
    static QStringList* sink = nullptr;
    sink = &debugLines;
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& text) { *sink << text; });
    {
        EchoServerSettings s = testSettings();
        // One hour in milliseconds, far longer than the test runs, so only the first of the five
        // refusals is logged, with a count of 1.
        s.refusalLogInterval = 3600 * 1000;
        EchoServer debugServer(s, true);
        for (int i = 0; i < 5; ++i) {
            WsTestClient page(QStringLiteral("https://evil.example"));
            // EXPECT and not ASSERT: an early return would leave the handler installed with a
            // pointer to a list that no longer exists.
            EXPECT_FALSE(page.open(debugServer.port()));
        }
        EXPECT_EQ(debugServer.takeMessage(),
                  QStringLiteral("Echoserver listening on port %1").arg(debugServer.port()));
        EXPECT_EQ(debugServer.takeMessage(), "0");
    }
    // Restored only after the block has destroyed the server, so that messages from its shutdown
    // still reach the list.
    qInstallMessageHandler(previous);
    const QStringList refused = debugLines.filter("Connection refused for origin");
    EXPECT_EQ(refused,
              QStringList{"Connection refused for origin https://evil.example (1 refused so far)"});
}

TEST_F(EchoServerTest, RefusesValuesThatLookLikeOptions) {
    start();
    drain(*server);
    WsTestClient client;
    ASSERT_TRUE(client.open(server->port()));
    client.socket->sendTextMessage("Peg transfer*+*1*+*7*+*Jo");
    ASSERT_TRUE(client.waitForTexts(1));
    drain(*server);
    // A request is refused if one of its four fields begins with '-'; the first four cases try
    // each position in turn. Blanks are not trimmed, so " -reverse" begins with a blank and
    // passes.
    struct {
        const char* message;
        bool refused;
    } const cases[] = {
        {"-platformpluginpath*+*/tmp/x*+*7*+*Jo", true},
        {"Peg*+*-reverse*+*7*+*Jo", true},
        {"Peg*+*1*+*-stylesheet=/tmp/a.qss*+*Jo", true},
        {"Peg*+*1*+*7*+*-session", true},
        {"-", true},
        {"Peg-transfer*+*1*+*7*+*Jo-Ann", false},  // a '-' inside a value is no option
        {" -reverse*+*1*+*7*+*Jo", false},
        {"Peg*+*1*+*7*+*Jo*+*-dropped", false},  // text after a fourth separator goes nowhere
    };
    int answers = 1;
    for (const auto& c : cases) {
        const QString message = QString::fromUtf8(c.message);
        client.socket->sendTextMessage(message);
        ASSERT_TRUE(client.waitForTexts(++answers)) << c.message;
        const QStringList lines = drain(*server);
        if (c.refused) {
            EXPECT_EQ(client.text(answers - 1), kRefusedAnswer) << c.message;
            // Still the name from the request sent before the loop. Accepted cases change it, so
            // refused cases must stay ahead of them in the table.
            EXPECT_EQ(server->taskName(), "Peg transfer") << c.message;
            EXPECT_EQ(lines, QStringList{}) << c.message;
        } else {
            EXPECT_EQ(client.text(answers - 1), message);
            EXPECT_EQ(lines, (QStringList{"run", "Message received:" + message}));
        }
    }
}

// More refused requests than the queue holds, from one program: none of
// them takes a line, and the good one after them is taken.
TEST_F(EchoServerTest, RefusedRequestsQueueNothing) {
    EchoServerSettings s = testSettings();
    s.maxQueuedLines = 7;
    start(s);
    drain(*server);
    WsTestClient client;
    ASSERT_TRUE(client.open(server->port()));
    for (int i = 0; i < 20; ++i)
        client.socket->sendTextMessage(QStringLiteral("Peg*+*-%1*+*7*+*Jo").arg(i));
    client.socket->sendTextMessage("Peg transfer*+*1*+*7*+*Jo");
    ASSERT_TRUE(client.waitForTexts(21));
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(client.text(i), kRefusedAnswer) << i;
    EXPECT_EQ(client.text(20), "Peg transfer*+*1*+*7*+*Jo");
    EXPECT_EQ(drain(*server), (QStringList{"run", "Message received:Peg transfer*+*1*+*7*+*Jo"}));
}

// Each "run" line hands over the fields of its own message, however many
// messages came after it.
TEST_F(EchoServerTest, EachRunLineCarriesItsOwnRequest) {
    start();
    drain(*server);
    WsTestClient client;
    ASSERT_TRUE(client.open(server->port()));
    // Both requests are answered before a line is taken, so by then the server's own fields are
    // those of the second. The first "run" must bring its fields from the queue.
    client.socket->sendTextMessage("first*+*1*+*11*+*one");
    client.socket->sendTextMessage("second*+*2*+*22*+*two");
    ASSERT_TRUE(client.waitForTexts(2));
    struct {
        const char* line;
        const char* fields;  // of the request taken with the line
    } const expected[] = {
        {"run", "first|1|11|one"},
        {"Message received:first*+*1*+*11*+*one", ""},
        {"run", "second|2|22|two"},
        {"Message received:second*+*2*+*22*+*two", ""},
        {"0", ""},
    };
    for (const auto& e : expected) {
        // Filled with "x" to show whether takeMessage wrote to it. An empty fields entry in the
        // table stands for "x|x|x|x".
        LaunchRequest request{"x", "x", "x", "x"};
        const QString line = server->takeMessage(&request);
        EXPECT_EQ(line, e.line);
        const QString fields =
            QStringList{request.taskName, request.taskId, request.clientId, request.clientName}
                .join('|');
        // Lines other than "run" leave the request untouched.
        EXPECT_EQ(fields, *e.fields ? QString(e.fields) : QString("x|x|x|x")) << e.line;
    }
}

TEST_F(EchoServerTest, ListensOnLoopbackOnly) {
    start();
    QHostAddress external;
    for (const QHostAddress& a : QNetworkInterface::allAddresses())
        if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback())
            external = a;
    if (external.isNull())
        GTEST_SKIP() << "no address but loopback";
    QTcpSocket socket;
    // The spy is set up before connecting, so an error raised at once is not missed.
    QSignalSpy errors(&socket, &QAbstractSocket::errorOccurred);
    socket.connectToHost(external, server->port());
    ASSERT_TRUE(errors.wait(20000));
    EXPECT_EQ(socket.error(), QAbstractSocket::ConnectionRefusedError);
}

TEST_F(EchoServerTest, APortInUseQueuesNothing) {
    start();
    EchoServerSettings s = testSettings();
    s.port = server->port();
    EchoServer second(s, false);
    EXPECT_FALSE(second.isListening());
    // Not even a listening line is queued when the port could not be opened.
    EXPECT_EQ(second.takeMessage(), "0");
}

}  // namespace
