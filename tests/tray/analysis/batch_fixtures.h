#pragma once
// Fixtures of the batch analysis tests: small rendered videos, the scripted
// engine library's controls and a workbook read back with openpyxl.

#include "scripted_engine/scripted_engine.h"

#include <QByteArray>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>

#include <dlfcn.h>

#include <vector>

// A lossless video of `frames` frames of a grey field with a dark square that
// moves, so consecutive frames differ.
inline bool writeTestVideo(const QString& path, int frames, cv::Size size = {160, 120}) {
    cv::VideoWriter writer(QFile::encodeName(path).toStdString(), cv::CAP_FFMPEG,
                           cv::VideoWriter::fourcc('F', 'F', 'V', '1'), 30.0, size);
    if (!writer.isOpened())
        return false;
    for (int i = 0; i < frames; ++i) {
        cv::Mat frame(size, CV_8UC3, cv::Scalar(190, 190, 190));
        cv::rectangle(frame, cv::Rect((i * 7) % qMax(1, size.width - 20), size.height / 3, 16, 16),
                      cv::Scalar(40, 40, 40), cv::FILLED);
        writer.write(frame);
    }
    writer.release();
    return QFile::exists(path);
}

inline bool writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The scripted engine library, reached through the handle the worker's own
// load also gets.
class ScriptedEngine {
public:
    ScriptedEngine() : handle_(dlopen(SCRIPTED_ENGINE_PATH, RTLD_NOW | RTLD_LOCAL)) {
        if (!handle_)
            return;
        reset = reinterpret_cast<ScriptedResetFn>(dlsym(handle_, "scriptedReset"));
        setCode = reinterpret_cast<ScriptedSetCodeFn>(dlsym(handle_, "scriptedSetCode"));
        setThrow = reinterpret_cast<ScriptedSetThrowFn>(dlsym(handle_, "scriptedSetThrow"));
        setGate = reinterpret_cast<ScriptedSetGateFn>(dlsym(handle_, "scriptedSetGate"));
        waiting = reinterpret_cast<ScriptedCountFn>(dlsym(handle_, "scriptedServersWaiting"));
        created = reinterpret_cast<ScriptedCountFn>(dlsym(handle_, "scriptedServersCreated"));
        live = reinterpret_cast<ScriptedCountFn>(dlsym(handle_, "scriptedServersLive"));
        recordsFn_ = reinterpret_cast<ScriptedRecordsFn>(dlsym(handle_, "scriptedRecords"));
        reset();
    }
    ~ScriptedEngine() {
        if (handle_)
            dlclose(handle_);
    }
    bool loaded() const {
        return handle_ && reset && setCode && setThrow && setGate && waiting && recordsFn_;
    }
    static QString path() { return QStringLiteral(SCRIPTED_ENGINE_PATH); }

    // The records the last server of the task type was given.
    std::vector<FrameRecord> records(int taskType) const {
        std::vector<FrameRecord> out(recordsFn_(taskType, nullptr, 0));
        recordsFn_(taskType, out.data(), static_cast<int>(out.size()));
        return out;
    }

    ScriptedResetFn reset = nullptr;
    ScriptedSetCodeFn setCode = nullptr;
    ScriptedSetThrowFn setThrow = nullptr;
    // A closed gate holds the servers of a task type at their first frame.
    ScriptedSetGateFn setGate = nullptr;
    ScriptedCountFn waiting = nullptr;  // servers held at a gate
    ScriptedCountFn created = nullptr;
    ScriptedCountFn live = nullptr;

private:
    void* handle_;
    ScriptedRecordsFn recordsFn_ = nullptr;
};

// A workbook's first sheet as openpyxl reads it: "cells" (by reference: value,
// type, horizontal, vertical), "merges" (sorted ranges) and "widths".
inline QJsonObject readWorkbook(const QString& path) {
    QProcess reader;
    reader.start(QStringLiteral(DEBIAN_PYTHON), {QStringLiteral(READ_WORKBOOK_SCRIPT), path});
    if (!reader.waitForFinished(60000) || reader.exitCode() != 0) {
        ADD_FAILURE() << "openpyxl could not read " << path.toStdString() << ": "
                      << reader.readAllStandardError().toStdString()
                      << " (Debian package python3-openpyxl)";
        return {};
    }
    return QJsonDocument::fromJson(reader.readAllStandardOutput()).object();
}
