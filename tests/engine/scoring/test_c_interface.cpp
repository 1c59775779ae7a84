#include "scoring/event_codes.h"
#include "visioncore/visioncore_api.h"
#include "record_script.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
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

std::vector<FrameRecord> cuttingRun() {
    return RecordScript()
        .left(1, 201, 100, 200, 10.0f, 2)
        .right(1, 201, 600, 200, 12.0f, -1, 1)
        .set(0, 900, &FrameRecord::toolsReady, 1)
        .set(151, 900, &FrameRecord::taskStage, 1)
        .set(160, 900, &FrameRecord::precision, 0.75f)
        .build(900);
}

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

bool sameBytes(const std::vector<ServerResult>& a, const std::vector<ServerResult>& b) {
    return a.size() == b.size() &&
           std::memcmp(a.data(), b.data(), a.size() * sizeof(ServerResult)) == 0;
}

}  // namespace

TEST(CInterface, LoadedByPathAndResolvedByName) {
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
        c.join();
        EXPECT_TRUE(sameBytes(cutThreaded, cutAlone));
        EXPECT_TRUE(sameBytes(cutThreaded2, cutAlone));
        EXPECT_TRUE(sameBytes(genericThreaded, genericAlone));
    }
}
