#pragma once

#include "client/gui/widget.h"
#include "tests/client/gui/recording_dialogs.h"
#include "tests/support/client_workdir.h"
#include "tests/support/test_http_service.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

// A main window's surroundings: the local test service with the answers of
// an opened run for client 7 and task 1, a working folder pointed at it, a
// per-user folder of its own and boxes that answer as the test says.
class WidgetTestBase : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(service.listening());
        ASSERT_TRUE(user.isValid());
        qputenv("ORVEL_USER_DIR", user.path().toLocal8Bit());
        workdir = std::make_unique<ClientWorkdir>(service.baseAddress());
        ASSERT_TRUE(workdir->valid());
        service.answer("/setup/version", "1.0");
        service.answer("/add_orvel/runtask/start/7/1/", "RUN42");
    }
    void TearDown() override { qunsetenv("ORVEL_USER_DIR"); }

    WidgetEnvironment environment() {
        WidgetEnvironment environment;
        environment.folder = workdir->path();
        environment.dialogs = &dialogs;
        environment.serviceWait = 1000;
        environment.chooserDelay = 0;
        return environment;
    }

    TestHttpService service;
    QTemporaryDir user;
    std::unique_ptr<ClientWorkdir> workdir;
    RecordingDialogs dialogs;
};
