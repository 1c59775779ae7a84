/*
 * Runs the scoring library through its C functions, which take a server as an untyped pointer.
 * Scripted or random FrameRecords go to drive(), which creates one server, passes it each record
 * in order and frees it, keeping one ServerResult per record. The tests compare these results with
 * expected numbers, with the same run through vc::RecogServer, and with runs on parallel threads.
 * Two further tests feed coordinates at the int limits and random field values. A server carries
 * state from record to record, so each run needs a fresh one and its records in frame order.
 */
#include "scoring/event_codes.h"
#include "visioncore/visioncore_api.h"
#include "record_script.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <random>
#include <thread>

using vc_test::RecordScript;

namespace {

// A generic-task run finished by the user on frame 150, and a cutting run
// that cuts, withdraws and succeeds.
std::vector<FrameRecord> templateRun() {
    return RecordScript()
        .left(1, 241, 100, 200, 10.0f, 3)
        .right(1, 241, 600, 200, 10.0f, -1, 1)
        .set(150, 400, &FrameRecord::finishRequested, 1)
        .build(160);
}

// The tips are last seen on frame 200, with the cut on 151 and a steady precision from 160. The
// remaining frames up to 899 are empty, which leaves the server time to see the tools as withdrawn
// and report success.
std::vector<FrameRecord> cuttingRun() {
    return RecordScript()
        .left(1, 201, 100, 200, 10.0f, 2)
        .right(1, 201, 600, 200, 12.0f, -1, 1)
        .set(0, 900, &FrameRecord::toolsReady, 1)
        .set(151, 900, &FrameRecord::taskStage, 1)
        .set(160, 900, &FrameRecord::precision, 0.75f)
        .build(900);
}

// One whole life of a server. A null server gives an empty vector, so callers notice a failed
// create by the size. The results are stored by value and stay usable after destroy.
std::vector<ServerResult> drive(GetRecogServerFn create, GetServerResFn evaluate,
                                FreeRecogServerFn destroy, int taskType,
                                const std::vector<FrameRecord>& records) {
    void* server = create(taskType, 0);
    std::vector<ServerResult> out;
    if (!server)
        return out;
    for (const FrameRecord& r : records)
        out.push_back(evaluate(server, r));
    destroy(server);
    return out;
}

// Stricter than comparing fields: 0.0 and -0.0 differ, and padding counts too. Two empty runs are
// equal, so a caller has to make sure elsewhere that a run produced results.
bool sameBytes(const std::vector<ServerResult>& a, const std::vector<ServerResult>& b) {
    return a.size() == b.size() &&
           std::memcmp(a.data(), b.data(), a.size() * sizeof(ServerResult)) == 0;
}

}  // namespace

TEST(CInterface, LoadedByPathAndResolvedByName) {
    // RTLD_NOW resolves the library's function references at load, so a missing one fails here and
    // not at the first call. RTLD_LOCAL keeps its names out of the global scope, so they are
    // looked up through the handle.
    void* lib = dlopen(VISIONCORE_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    auto create = reinterpret_cast<GetRecogServerFn>(dlsym(lib, "getRecogServer"));
    auto evaluate = reinterpret_cast<GetServerResFn>(dlsym(lib, "getServerRes"));
    auto destroy = reinterpret_cast<FreeRecogServerFn>(dlsym(lib, "freeRecogServer"));
    ASSERT_NE(create, nullptr);
    ASSERT_NE(evaluate, nullptr);
    ASSERT_NE(destroy, nullptr);

    const auto results = drive(create, evaluate, destroy, 500, templateRun());
    ASSERT_EQ(results.size(), 160u);
    EXPECT_EQ(results[0].eventCode, vc::kTemplateStart);
    EXPECT_EQ(results[149].eventCode, 0);
    const ServerResult& s = results[150];
    EXPECT_EQ(s.eventCode, vc::kTemplateSuccess);
    // The first tip appears on frame 1 and the clock starts there, so frame 150 is 149 frames in.
    // The left tip has made 149 steps of 3 px, each 1.5 mm at a width of 10 px.
    EXPECT_NEAR(s.time, 149 / 30.0f, 1e-4);
    EXPECT_EQ(s.points, 96);
    EXPECT_NEAR(s.pathLeft, 149 * 1.5f, 1e-3);
    // Right: 1 px right-angle steps, sqrt(2) px at 10 px width.
    EXPECT_NEAR(s.pathRight, 149 * std::sqrt(2.0f) * 0.5f, 1e-2);

    // The same records through the class give the same bytes.
    EXPECT_TRUE(sameBytes(results, vc_test::runServer(500, templateRun())));

    // An unknown task type still gives a server, with nothing to report.
    const auto unknown = drive(create, evaluate, destroy, 42, templateRun());
    ASSERT_EQ(unknown.size(), 160u);
    for (const ServerResult& r : unknown)
        EXPECT_EQ(r.eventCode, 0);

    // A null server must be accepted by both calls: freeing it does nothing harmful, and
    // evaluating on it returns a result with event code 0.
    destroy(nullptr);
    FrameRecord any;
    std::memset(&any, 0, sizeof any);
    EXPECT_EQ(evaluate(nullptr, any).eventCode, 0);
    dlclose(lib);
}

TEST(CInterface, TwoServersOnTwoThreadsMatchOneAfterTheOther) {
    const auto cut = cuttingRun();
    const auto generic = templateRun();
    const auto cutAlone = drive(getRecogServer, getServerRes, freeRecogServer, 2, cut);
    const auto genericAlone = drive(getRecogServer, getServerRes, freeRecogServer, 500, generic);
    ASSERT_EQ(vc_test::firstCode(cutAlone, vc::kCutSuccess) > 0, true);

    // Each thread owns its server and writes only its own vector, while the records are shared and
    // only read. Two servers run the same task type, so state shared between servers of one type
    // would show as differing bytes. Repeating the round gives the threads more chances to
    // interleave.
    for (int round = 0; round < 3; ++round) {
        std::vector<ServerResult> cutThreaded, cutThreaded2, genericThreaded;
        std::thread a(
            [&] { cutThreaded = drive(getRecogServer, getServerRes, freeRecogServer, 2, cut); });
        std::thread b(
            [&] { cutThreaded2 = drive(getRecogServer, getServerRes, freeRecogServer, 2, cut); });
        std::thread c([&] {
            genericThreaded = drive(getRecogServer, getServerRes, freeRecogServer, 500, generic);
        });
        a.join();
        b.join();
        // The vectors may be read only after the joins.
        c.join();
        EXPECT_TRUE(sameBytes(cutThreaded, cutAlone));
        EXPECT_TRUE(sameBytes(cutThreaded2, cutAlone));
        EXPECT_TRUE(sameBytes(genericThreaded, genericAlone));
    }
}

TEST(CInterface, TipsAtTheEndsOfTheIntRangeAreScored) {
    // Left tips just below INT_MAX with a one-frame spike to (1, 1) on frame
    // 50, which the smoothing puts back between its neighbours; right tips
    // just above INT_MIN. The user finishes on frame 90.
    const auto records = RecordScript()
                             .on(0, 100,
                                 [](FrameRecord& r, int f) {
                                     r.tools.leftToolTipX = INT_MAX - f % 3;
                                     r.tools.leftToolTipY = INT_MAX - 1;
                                     r.tools.rightToolTipX = INT_MIN + f % 2;
                                     r.tools.rightToolTipY = INT_MIN;
                                     r.tools.pixelWidthLeft = 10.0f;
                                     r.tools.pixelWidthRight = 10.0f;
                                 })
                             .on(50, 51,
                                 [](FrameRecord& r, int) {
                                     // Edits apply in the order written, so this one overrides the
                                     // left tip on frame 50 and leaves the width and the right tip
                                     // as set above.
                                     r.tools.leftToolTipX = 1;
                                     r.tools.leftToolTipY = 1;
                                 })
                             .set(90, 100, &FrameRecord::finishRequested, 1)
                             .build(100);
    for (int task : {1, 2, 3, 4, 5, 6, 500}) {
        SCOPED_TRACE(task);
        const auto results = drive(getRecogServer, getServerRes, freeRecogServer, task, records);
        ASSERT_EQ(results.size(), records.size());
        for (const ServerResult& s : results) {
            EXPECT_FALSE(std::isnan(s.pathLeft));
            EXPECT_FALSE(std::isnan(s.speedLeft));
        }
    }
    // The C functions return only results, so the smoothed samples are read from a server made
    // through the class.
    vc::RecogServer server(500);
    for (const FrameRecord& r : records)
        server.evaluate(r);
    const ToolSample& spike = server.history().smoothed()[50];
    EXPECT_EQ(spike.leftToolTipX, INT_MAX);
    // Both neighbours have Y at INT_MAX - 1, yet INT_MAX is expected. A float cannot hold INT_MAX
    // - 1 and rounds it to 2147483648, one past the int range, so the value has to be held at the
    // top.
    EXPECT_EQ(spike.leftToolTipY, INT_MAX);
}

TEST(CInterface, HostileRecordsGiveResultsForEveryTaskType) {
    // Any bytes a caller may send: tips over the whole int range, widths and
    // times that are negative, zero, huge, infinite or NaN, random flags.
    std::mt19937 random(24);
    std::uniform_int_distribution<int> anyInt(INT_MIN, INT_MAX);
    std::uniform_int_distribution<int> byte(0, 255);
    const float oddFloats[] = {0.0f, -1.0f, 1e-30f, 1e30f, -1e30f, INFINITY, -INFINITY, NAN, 5.0f};
    auto oddFloat = [&] {
        // Values 0 to 8 pick a listed float; 9 to 11, about a quarter of the draws, give a random
        // value within about 2.1 million either side of zero.
        const int k = byte(random) % 12;
        return k < 9 ? oddFloats[k] : static_cast<float>(anyInt(random)) / 1000.0f;
    };
    for (int task : {1, 2, 3, 4, 5, 6, 500, 0, -1}) {
        SCOPED_TRACE(task);
        void* server = getRecogServer(task, 0);
        ASSERT_NE(server, nullptr);
        for (int f = 0; f < 600; ++f) {
            FrameRecord r;
            std::memset(&r, 0, sizeof r);
            // Most frames look like a run, so the evaluators get past their start.
            const bool hostile = byte(random) < 64;
            int32_t* ints = &r.tools.leftToolTipX;
            // Fills eight int32 values from leftToolTipX on, so it depends on the coordinates
            // lying next to each other in ToolSample. On an ordinary frame each still has a 1 in
            // 16 chance of a random value, which touches about 40% of those frames.
            for (int k = 0; k < 8; ++k)
                ints[k] = hostile || byte(random) < 16 ? anyInt(random) : 100 + f % 50;
            r.tools.pixelWidthLeft = hostile ? oddFloat() : 10.0f;
            r.tools.pixelWidthRight = hostile ? oddFloat() : 12.0f;
            r.tools.elementTime = hostile ? oddFloat() : f / 30.0f;
            r.seconds = hostile ? oddFloat() : f / 30.0f;
            r.exerciseReady = 1;
            r.toolsReady = 1;
            r.motion = static_cast<uint8_t>(byte(random));
            r.timeTarget = hostile ? anyInt(random) : 60;
            r.taskStage = hostile ? anyInt(random) : (f > 300 ? 1 : 0);
            r.precision = hostile ? oddFloat() : 0.5f;
            r.placement = hostile ? oddFloat() : 1.0f;
            r.taskFlag = static_cast<uint8_t>(hostile ? byte(random) : 0);
            r.taskStatus = hostile ? anyInt(random) : 0;
            // Multiplying by 257 repeats the byte in both halves, so the counter reaches from 0 to
            // 65535.
            r.penaltyCount = static_cast<uint16_t>(byte(random) * 257);
            r.falls = static_cast<uint8_t>(byte(random));
            r.toolsIdle = static_cast<uint8_t>(hostile && byte(random) < 8);
            // Finish requests start only at frame 551, so a run has time to develop first. Aborts
            // are rare, about one frame in 256.
            r.finishRequested = static_cast<uint8_t>(f > 550 && byte(random) < 32);
            r.abortRequested = static_cast<uint8_t>(hostile && byte(random) < 4);
            // The result is dropped: the call has to return for any record, whatever it reports.
            getServerRes(server, r);
        }
        freeRecogServer(server);
    }
}
