#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// One run of the application as a separate process, offscreen, pinned to the first
// `cpus` processors it may use, with its output captured and its resource use measured.
struct AppRun
{
    int exitCode = -1;
    QString out;
    QString err;
    qint64 wallMs = 0;
    qint64 peakRssKb = 0; // the process's maximum resident set
    qint64 cpuMs = 0;     // user and system time

    // When the process ended, in milliseconds from its start (as wallMs).
    qint64 exitMs() const { return wallMs; }
    // When the benchmark read each line of the process's standard error, in
    // milliseconds from the start: a mark's real time, without the start-up clock's
    // coarse start, so that "exitMs() - arrivalMs(LINE)" times what follows a mark.
    QList<QPair<QString, qint64>> errArrivals;

    // "timing: NAME N ms" lines of --timings; -1 when absent.
    qint64 timing(const QString &name) const;
    // When the "timing: NAME ..." line arrived; -1 when absent.
    qint64 arrivalMs(const QString &name) const;
};

// The application binary of this build and its sample catalogue.
QString corvellaBinary();
QString buildDir();

AppRun runApp(const QString &binary, const QStringList &arguments, int cpus);

// Writes a script file with the lines given and returns its path.
QString writeScript(const QString &dir, const QString &name, const QStringList &lines);
