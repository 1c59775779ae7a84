#pragma once

#include "visioncore/visioncore_api.h"

#include <QLibrary>
#include <QString>

// The engine library's C interface, loaded at run time from an absolute path
// (a bare name would let the library search pick up some other file) and its
// three functions resolved by name.
class EngineLibrary {
public:
    explicit EngineLibrary(const QString& path);
    EngineLibrary(const EngineLibrary&) = delete;
    EngineLibrary& operator=(const EngineLibrary&) = delete;

    // True when all three functions were found; otherwise error() says why.
    bool isUsable() const { return createServer && evaluate && freeServer; }
    const QString& error() const { return error_; }

    GetRecogServerFn createServer = nullptr;
    GetServerResFn evaluate = nullptr;
    FreeRecogServerFn freeServer = nullptr;

private:
    QLibrary library_;
    QString error_;
};

// Frees the scoring server at the end of its video, whatever ends it.
class ScoringServer {
public:
    ScoringServer(const EngineLibrary& engine, int taskType)
        : engine_(engine), server_(engine.createServer(taskType, 0)) {}
    ~ScoringServer() { engine_.freeServer(server_); }
    ScoringServer(const ScoringServer&) = delete;
    ScoringServer& operator=(const ScoringServer&) = delete;

    bool isValid() const { return server_ != nullptr; }
    ServerResult evaluate(const FrameRecord& record) { return engine_.evaluate(server_, record); }

private:
    const EngineLibrary& engine_;
    void* server_;
};
