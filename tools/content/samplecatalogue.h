#pragma once

#include <QString>
#include <QStringList>

// The "sample" command: plans a catalogue and writes it as the application packages
// it, below OUT/app/2014/ (pictures, videos, drawings, recognition references) and
// OUT/config/ (the sheets), plus the printable pictures of the references in
// OUT/prints/. The files are drawn in parallel. A folder that already holds content
// not written by this command is refused rather than overwritten.
class SampleCatalogue
{
public:
    struct Options
    {
        QString outDir;
        int designs = 48;
        quint32 seed = 2016;
        int threads = 0; // 0: one per core
        // Every design gets a tile picture of its own, also in a catalogue large enough
        // to share art (for measuring lists whose pictures a cache cannot share).
        bool distinctPictures = false;
    };

    struct Report
    {
        int designs = 0;
        int files = 0;
        qint64 bytes = 0;
        qint64 planMs = 0;
        qint64 drawMs = 0;
        qint64 totalMs = 0;
        int threads = 0;
        // Time spent in each kind of file, summed over the threads.
        enum Kind { Pictures, Videos, Documents, References, KindCount };
        qint64 busyMs[KindCount] = {};
    };

    static bool write(const Options &options, Report *report, QString *error);

    // Marks a folder written by this command; only such folders are cleared again.
    static QString markerName() { return QStringLiteral(".corvella-sample"); }
};
