/*
 * Loads the engine library and resolves its three functions, stopping at the first step that fails
 * and keeping the reason in error_. After an early return the function pointers are still null, so
 * isUsable() is false.
 */
#include "tray/analysis/engine_library.h"

#include <QFileInfo>

EngineLibrary::EngineLibrary(const QString& path) {
    if (!QFileInfo(path).isAbsolute()) {
        error_ = QStringLiteral("Engine library path is not absolute: ") + path;
        return;
    }
    library_.setFileName(path);
    if (!library_.load()) {
        error_ = QStringLiteral("Engine library not loaded: ") + library_.errorString();
        return;
    }
    createServer = reinterpret_cast<GetRecogServerFn>(library_.resolve("getRecogServer"));
    evaluate = reinterpret_cast<GetServerResFn>(library_.resolve("getServerRes"));
    freeServer = reinterpret_cast<FreeRecogServerFn>(library_.resolve("freeRecogServer"));
    // resolve() gives null for a name it does not find, so one missing function is enough to make
    // the library unusable.
    if (!isUsable())
        error_ = QStringLiteral("Engine library ") + path +
                 QStringLiteral(" lacks getRecogServer, getServerRes or freeRecogServer");
}
