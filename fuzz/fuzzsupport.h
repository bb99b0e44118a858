#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

// Shared by the fuzz targets: each defines LLVMFuzzerTestOneInput, which libFuzzer
// calls with generated inputs and the replay driver with the files of a seed corpus.
namespace FuzzSupport {

// Logging from the code under test would cost more than the code itself on every
// input; warnings and debug output are dropped, a fatal message still aborts.
inline void silenceQtMessages()
{
    static const bool done = [] {
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &) {
            if (type == QtFatalMsg)
                std::abort();
        });
        return true;
    }();
    Q_UNUSED(done);
}

inline QByteArray bytes(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
}

// A broken promise of the code under test: reported by aborting, which libFuzzer and
// the replay test both count as a failure.
inline void require(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace FuzzSupport
