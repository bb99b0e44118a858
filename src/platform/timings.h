#pragma once

#include <QString>

// Start-up milestones for --timings: "timing: NAME N ms" on stderr, counted from the
// moment the process started.
class Timings
{
public:
    static void setEnabled(bool enabled);
    static qint64 sinceStart();
    static void mark(const QString &name);
};
