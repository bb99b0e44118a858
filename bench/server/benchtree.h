#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>

// Content trees for the benchmark: the sample catalogue when it has been generated,
// else a tree of mixed sizes made here; and a tree of many small files for the
// comparison.
struct BenchTree
{
    QString root;      // the folder holding app/2014/
    QStringList files; // request paths, "/app/2014/folder/file"
    std::uint64_t bytes = 0;
    bool generated = false;

    static BenchTree sampleOrGenerated(const QString &sampleRoot, const QString &scratch);
    static BenchTree manySmallFiles(const QString &scratch, int folders, int filesPerFolder,
                                    const QDateTime &modified);
    static BenchTree list(const QString &root);
};
