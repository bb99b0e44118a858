/*
 * Prints named marks to stderr with the milliseconds since the process began, a moment worked out
 * once and then kept.
 */
#include "platform/timings.h"

#include <QDateTime>
#include <QFile>
#include <cstdio>
#include <unistd.h>

namespace {
bool g_enabled = false;

// Wall-clock time at which this process started: from /proc where there is one, else
// the first call.
qint64 processStartMs()
{
    static const qint64 start = [] {
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        QFile stat(QStringLiteral("/proc/self/stat"));
        QFile uptime(QStringLiteral("/proc/uptime"));
        if (!stat.open(QIODevice::ReadOnly) || !uptime.open(QIODevice::ReadOnly))
            return now;
        const QByteArray s = stat.readAll();
        // The program's name stands in brackets and may itself contain spaces or brackets, so
        // fields are counted after the last one: index 0 is the third field, index 19 the start
        // time in clock ticks since boot.
        const int close = s.lastIndexOf(')');
        const QList<QByteArray> fields = s.mid(close + 2).split(' ');
        const double up = uptime.readAll().split(' ').value(0).toDouble();
        const long hz = sysconf(_SC_CLK_TCK);
        if (fields.size() < 20 || hz <= 0 || up <= 0)
            return now;
        const double startedAfterBoot = fields.at(19).toDouble() / double(hz);
        // With 5000 ticks at 100 a second and an uptime of 52.5 s, the start lies 2500 ms before
        // now.
        return now - qint64((up - startedAfterBoot) * 1000.0);
    }();
    return start;
}
} // namespace

void Timings::setEnabled(bool enabled)
{
    g_enabled = enabled;
    // Fixes the start early, for systems where it is the first call that counts.
    processStartMs();
}

qint64 Timings::sinceStart()
{
    return QDateTime::currentMSecsSinceEpoch() - processStartMs();
}

void Timings::mark(const QString &name)
{
    if (!g_enabled)
        return;
    std::fprintf(stderr, "timing: %s %lld ms\n", name.toUtf8().constData(),
                 static_cast<long long>(sinceStart()));
    std::fflush(stderr);
}
