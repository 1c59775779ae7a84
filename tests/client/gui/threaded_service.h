#pragma once

#include "tests/support/test_http_service.h"

#include <QMetaObject>
#include <QThread>

#include <memory>

// The local test service on a thread of its own, for tests whose GUI thread
// blocks while a worker thread talks to the service (the main window waits
// for the capture thread in 100 ms polls; the capture thread's calls must
// still be answered meanwhile).
class ThreadedService {
    template <class F>
    void run(F f) {
        QMetaObject::invokeMethod(anchor_, f, Qt::BlockingQueuedConnection);
    }
    template <class F>
    auto value(F f) -> decltype(f()) {
        decltype(f()) out{};
        run([&] { out = f(); });
        return out;
    }

public:
    ThreadedService() {
        thread_.start();
        anchor_->moveToThread(&thread_);
        run([this] { service_ = std::make_unique<TestHttpService>(); });
    }
    ~ThreadedService() {
        run([this] { service_.reset(); });
        // The anchor goes with the thread's last events.
        QMetaObject::invokeMethod(
            anchor_, [a = anchor_] { delete a; }, Qt::BlockingQueuedConnection);
        thread_.quit();
        thread_.wait();
    }

    QByteArray baseAddress() {
        return value([this] { return service_->baseAddress(); });
    }
    bool listening() {
        return value([this] { return service_->listening(); });
    }
    void answer(const QByteArray& path, const QByteArray& body) {
        run([&] { service_->answer(path, body); });
    }
    // Closes the connection without any answer.
    void closeOn(const QByteArray& path) {
        run([&] { service_->closeOn(path); });
    }
    QList<QByteArray> requests() {
        return value([this] { return service_->requests(); });
    }
    void clearRequests() {
        run([this] { service_->clearRequests(); });
    }

private:
    QThread thread_;
    QObject* anchor_ = new QObject;
    std::unique_ptr<TestHttpService> service_;
};
