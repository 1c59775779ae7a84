#include "client/core/web_service_client.h"

#include "client/core/command_line.h"
#include "client/core/field_text.h"
#include "tests/support/test_http_service.h"

#include <gtest/gtest.h>

#include <QEventLoop>
#include <QThread>

namespace {

// A service that answers is given far more than a loopback answer needs, so
// a loaded machine cannot turn a slow answer into an empty one; only the
// client that meets a silent or late service waits briefly.
constexpr qint64 kAnswerWait = 30000;
constexpr qint64 kShortWait = 200;

class WebService : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(service.listening());
        settings.CLIENT_ID = "7";
        client.setSettings(&settings);
        impatient.setSettings(&settings);
    }
    QByteArray path(const QString& url) const {
        return url.toLatin1().mid(service.baseAddress().size());
    }

    TestHttpService service;
    TaskSettings settings;
    WebServiceClient client{service.baseAddress(), kAnswerWait};
    WebServiceClient impatient{service.baseAddress(), kShortWait};
};

TEST_F(WebService, OnlineStartAsksInOrderWithTheTaskCode) {
    // A launch with task code 1000004 runs the generic task, yet every
    // address carries the code.
    const LaunchValues launch =
        takeCommandLine({"OrvelZethClient", "Timed", "1000004", "7"}, settings, "");
    ASSERT_EQ(taskTypeForCode(settings.TYPE_TASK), 500);
    const int code = launch.taskCode;
    settings.VIDEO_MODE = true;
    service.answer("/add_orvel/repeat/10/1000004/", "ok");
    service.answer("/setup/version", "2.5");
    service.answer("/add_orvel/runtask/start/7/1000004/", "RUN42");
    service.answer(
        "/add_orvel/target/7/1000004/",
        R"([{"Timelimit":"300","Timetarget":"120","Number_of_points":"80","ambidex":"50"}])");
    service.answer("/add_orvel/stat/7/1000004/",
                   R"([{"attempt":"1","time":"95"},{"attempt":"2","time":"90"}])");
    service.answer("/add_orvel/endinfo/7/1000004/",
                   R"({"lang":"rus","course":"Basics","attempt":"2"})");
    service.answer("/add_orvel/cam/7/", R"([{"current_cam_no":"2"}])");

    client.reportRepeat(code);
    EXPECT_FLOAT_EQ(client.remoteVersion(), 2.5f);
    EXPECT_EQ(client.startRun(leadingInt(settings.CLIENT_ID), code), "RUN42");
    const QJsonObject target = client.target(code);
    EXPECT_DOUBLE_EQ(jsonDouble(target, "Timelimit"), 300.0);
    EXPECT_EQ(jsonInt(target, "Timetarget"), 120);
    EXPECT_EQ(jsonInt(target, "Number_of_points"), 80);
    const QJsonArray stat = client.statistics(code);
    ASSERT_EQ(stat.size(), 2);
    EXPECT_EQ(jsonText(stat[1].toObject(), "time"), "90");
    const QJsonObject endInfo = client.endInfo(code);
    EXPECT_EQ(jsonText(endInfo, "lang"), "rus");
    EXPECT_EQ(settings.endInfo, R"({"lang":"rus","course":"Basics","attempt":"2"})");
    EXPECT_EQ(client.currentCameraIndex(leadingInt(settings.CLIENT_ID)), 2);

    EXPECT_EQ(service.requests(),
              (QList<QByteArray>{"/add_orvel/repeat/10/1000004/", "/setup/version",
                                 "/add_orvel/runtask/start/7/1000004/",
                                 "/add_orvel/target/7/1000004/", "/add_orvel/stat/7/1000004/",
                                 "/add_orvel/endinfo/7/1000004/", "/add_orvel/cam/7/"}));
}

TEST_F(WebService, CameraAndTargetAnswersLoseTheirFirstAndLastByte) {
    const struct {
        QByteArray answer;
        int camera;
    } cases[] = {{R"([{"current_cam_no":"2"}])", 2},
                 {R"([{"current_cam_no":2}])", 0},  // a JSON number reads as empty
                 {R"([{"current_cam_no":"x"}])", 0},
                 {R"({"current_cam_no":"2"})", 0},         // not wrapped: the cut breaks it
                 {"[{\"current_cam_no\":\"3\"}]\r\n", 3},  // a line break is no wrapper
                 {"[]", 0},
                 {"x", 0},
                 {"", 0}};
    for (const auto& c : cases) {
        service.answer("/add_orvel/cam/7/", c.answer);
        EXPECT_EQ(client.currentCameraIndex(7), c.camera) << c.answer.constData();
        EXPECT_EQ(client.lastAnswer(), c.answer);
    }
    service.answer("/add_orvel/target/7/3/", R"(["Timelimit":"300"])");
    EXPECT_EQ(client.target(3).value("Timelimit").toString(), "");
    service.answer("/add_orvel/target/7/3/", R"(x{"Timelimit":"300","ambidex":2}x)");
    const QJsonObject target = client.target(3);
    EXPECT_DOUBLE_EQ(jsonDouble(target, "Timelimit"), 300.0);
    EXPECT_EQ(jsonInt(target, "ambidex"), 0);
    // The statistics and the end information are read whole.
    service.answer("/add_orvel/stat/7/3/", R"([{"points":"5"}])");
    EXPECT_EQ(client.statistics(3).size(), 1);
    service.answer("/add_orvel/stat/7/3/", "not json");
    EXPECT_TRUE(client.statistics(3).isEmpty());
}

TEST_F(WebService, StatisticsLoseTheirSigns) {
    const struct {
        QByteArray statistics;
        QByteArray sent;
    } cases[] = {{"3.500000+-1.000000", "3.500000+0.000000"},
                 {"-100.000000+-12.500000+7", "000.000000+02.500000+7"},
                 {"1.000000+2", "1.000000+2"},
                 {"1.0/x?#", "1.0%2Fx%3F%23"}};
    for (const auto& c : cases) {
        service.clearRequests();
        client.putStatistic(7, "ab-c1", c.statistics);
        ASSERT_EQ(service.requests().size(), 1);
        // The run id keeps its "-": only the statistics are rewritten.
        EXPECT_EQ(service.requests()[0],
                  "/add_orvel/runtask/put_statistic/7/ab-c1/" + c.sent + "/");
    }
    EXPECT_EQ(WebServiceClient::withoutSigns("5-"), "5");
}

TEST_F(WebService, RefusalsAndAnswersThatAreDroppedOrKept) {
    service.refuse("/add_orvel/runtask/start/7/1/");
    EXPECT_EQ(client.startRun(7, 1), "no");
    service.refuse("/add_orvel/runtask/pauseoff/7/R1/");
    EXPECT_EQ(client.endPause(7, "R1"), "no");
    service.answer("/add_orvel/runtask/pauseoff/7/R1/", "no\r\n");
    EXPECT_EQ(client.endPause(7, "R1"), "no");
    service.answer("/add_orvel/runtask/pauseoff/7/R1/", "ok");
    EXPECT_EQ(client.endPause(7, "R1"), "ok");

    service.answer("/add_orvel/runtask/stop/7/R1/", "stopped");
    service.answer("/add_orvel/cam/7/2/", "stored");
    service.clearRequests();
    client.stopRun(7, "R1");
    client.reportCamera(7, 2);
    EXPECT_EQ(client.lastAnswer(), "ok");  // neither answer is kept
    EXPECT_EQ(service.requests(),
              (QList<QByteArray>{"/add_orvel/runtask/stop/7/R1/", "/add_orvel/cam/7/2/"}));

    service.clearRequests();
    client.reportRepeat(5);  // not a video analysis: nothing is sent
    EXPECT_TRUE(service.requests().isEmpty());
    settings.VIDEO_MODE = true;
    client.reportRepeat(5);
    EXPECT_EQ(service.requests(), QList<QByteArray>{"/add_orvel/repeat/10/5/"});

    service.answer("/setup/version", "new");
    EXPECT_FLOAT_EQ(client.remoteVersion(), 0.0f);
    service.answer("/setup/version", "1.25\n");
    EXPECT_FLOAT_EQ(client.remoteVersion(), 1.25f);
}

TEST_F(WebService, FailedOrLateAnswersAreEmpty) {
    // The service's own timer for the late answer starts after the client's
    // wait began and runs longer, so the wait always runs out first.
    service.neverAnswer("/add_orvel/runtask/start/7/1/");
    EXPECT_EQ(impatient.startRun(7, 1), "");
    service.setAnswer("/setup/version", TestHttpAnswer{"3.0", 200, int(kShortWait) * 4, false});
    EXPECT_FLOAT_EQ(impatient.remoteVersion(), 0.0f);
    service.closeOn("/add_orvel/cam/7/");
    EXPECT_EQ(client.currentCameraIndex(7), 0);
    service.setAnswer("/add_orvel/runtask/pauseoff/7/R/", TestHttpAnswer{"ok", 500});
    EXPECT_EQ(client.endPause(7, "R"), "");
    EXPECT_EQ(client.target(9), QJsonObject());  // unknown path: 404
    EXPECT_EQ(client.lastAnswer(), "");
    // Nothing is retried by the client. (Qt's transport itself sends a GET
    // once more when the connection drops before any answer.)
    QList<QByteArray> requests = service.requests();
    requests.removeAll("/add_orvel/cam/7/");
    EXPECT_EQ(requests,
              (QList<QByteArray>{"/add_orvel/runtask/start/7/1/", "/setup/version",
                                 "/add_orvel/runtask/pauseoff/7/R/", "/add_orvel/target/7/9/"}));
    service.answer("/setup/version", "3.0");
    EXPECT_FLOAT_EQ(client.remoteVersion(), 3.0f);
}

TEST_F(WebService, IdentifiersOutsideTheSafeSetAreNeverSent) {
    for (const QByteArray& id : {QByteArray("7/x"), QByteArray("7?a"), QByteArray("7#"),
                                 QByteArray("a b"), QByteArray("..")}) {
        settings.CLIENT_ID = id;
        service.clearRequests();
        EXPECT_EQ(client.startRun(7, 1), "no") << id.constData();  // the run is refused
        EXPECT_TRUE(client.target(1).isEmpty());
        EXPECT_TRUE(client.statistics(1).isEmpty());
        EXPECT_TRUE(client.endInfo(1).isEmpty());
        EXPECT_TRUE(client.onceMoreRepeatAddress(id, 1).isEmpty());
        EXPECT_TRUE(service.requests().isEmpty()) << id.constData();
    }

    settings.CLIENT_ID = "Ab_9-";
    const struct {
        QByteArray answer;
        QByteArray result;
    } runIds[] = {{"R-1_x", "R-1_x"},
                  {"", ""},
                  {"12/../x", "no"},
                  {"1234 5", "no"},
                  {"123456789/x", "123456789/x"},  // the run id is nine characters
                  // White space around the answer is not part of it.
                  {"42\n", "42"},
                  {"R-1_x\r\n", "R-1_x"},
                  {"R-1_x ", "R-1_x"},
                  {" \tR-1_x\n\n", "R-1_x"},
                  {"no\n", "no"},
                  // Inside the identifier any other character still refuses it.
                  {"R-1\n_x", "no"},
                  {"R-1 _x\n", "no"},
                  {"R-1\x01_x", "no"}};
    for (const auto& r : runIds) {
        service.answer("/add_orvel/runtask/start/7/1/", r.answer);
        EXPECT_EQ(client.startRun(7, 1), r.result) << r.answer.constData();
    }
    service.clearRequests();
    client.stopRun(7, "R/1");
    client.putStatistic(7, "R?1", "1.0");
    EXPECT_EQ(client.endPause(7, "R#"), "");
    EXPECT_TRUE(service.requests().isEmpty());
    client.target(1);
    EXPECT_EQ(service.requests(), QList<QByteArray>{"/add_orvel/target/Ab_9-/1/"});
}

TEST(WebServiceDefaults, ServiceIsGivenThirtyFiveSeconds) {
    EXPECT_EQ(Network::RequestSender().maxWaitTime(), 35000);
    EXPECT_EQ(WebServiceClient().baseAddress(), kDefaultServiceUrl);
}

TEST_F(WebService, AddressesTheWindowUsesItself) {
    EXPECT_EQ(path(client.onceMoreRepeatAddress("7", 1000004)), "/add_orvel/repeat/7/1000004/");
    EXPECT_EQ(path(client.statisticsPageAddress(1000004)),
              "/run/tasks.php?task_no=1000004&query=1&on_stat=1");
    EXPECT_EQ(path(client.installerAddress()), "/setup/orvel-zeth.exe");
    // A URL that does not fit its room is not formed, nor sent.
    service.clearRequests();
    client.putStatistic(7, "R1", QByteArray(600, '1'));
    EXPECT_TRUE(service.requests().isEmpty());
    WebServiceClient longBase(QByteArray("http://h") + QByteArray(200, 'o') + ".example/");
    EXPECT_TRUE(longBase.statisticsPageAddress(1).isEmpty());
    EXPECT_FALSE(longBase.installerAddress().isEmpty());
    EXPECT_FALSE(longBase.baseAddress().endsWith('/'));
}

// The capture thread makes its later calls from its own thread, which runs
// no event loop of its own.
TEST_F(WebService, CallsFromAWorkerThread) {
    service.answer("/add_orvel/runtask/pauseoff/7/R1/", "ok");
    QByteArray answer;
    // The service belongs to this thread: the worker only gets its address.
    const QByteArray base = service.baseAddress();
    QThread* worker = QThread::create([&] {
        WebServiceClient threadClient(base, kAnswerWait);
        threadClient.setSettings(&settings);
        answer = threadClient.endPause(7, "R1");
    });
    QEventLoop loop;
    QObject::connect(worker, &QThread::finished, &loop, &QEventLoop::quit);
    worker->start();
    loop.exec();  // serves the service meanwhile
    worker->wait();
    delete worker;
    EXPECT_EQ(answer, "ok");
}

}  // namespace
