/*
 * Writes trees of random files to disk and describes them as request paths plus a byte total. Both
 * builders finish in list(), which reads the tree back from disk, so the figures come from the
 * files found there and not from what was asked for. The generators have fixed seeds, so sizes and
 * contents repeat from run to run.
 */
#include "benchtree.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

namespace {

// Each pass draws a full chunk of 16384 values, even for a 200-byte file. Sizes drawn later come
// from the same generator, so changing the chunk size changes the rest of the tree.
void writeFile(const QString &path, qint64 size, QRandomGenerator &random)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    QByteArray chunk(64 * 1024, Qt::Uninitialized);
    for (qint64 left = size; left > 0;) {
        random.fillRange(reinterpret_cast<quint32 *>(chunk.data()), chunk.size() / 4);
        // The last chunk is cut to fit: 70000 bytes go out as 65536 and then 4464.
        const qint64 n = qMin<qint64>(left, chunk.size());
        file.write(chunk.constData(), n);
        left -= n;
    }
}

} // namespace

BenchTree BenchTree::list(const QString &root)
{
    BenchTree tree;
    tree.root = root;
    const QString content = root + "/app/2014";
    QDirIterator it(content, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = path.mid(content.size() + 1);
        // Keeps files exactly one folder deep: "design000/photo0.jpg" has one slash and stays,
        // while "a.jpg" and "a/b/c.jpg" are skipped.
        if (relative.count('/') != 1 || relative.section('/', -1).startsWith('.'))
            continue;
        tree.files << "/app/2014/" + relative;
        tree.bytes += quint64(it.fileInfo().size());
    }
    // Directory iteration has no fixed order; sorting gives the same list for the same files.
    tree.files.sort();
    return tree;
}

BenchTree BenchTree::sampleOrGenerated(const QString &sampleRoot, const QString &scratch)
{
    if (!sampleRoot.isEmpty() && QFileInfo(sampleRoot + "/app/2014").isDir()) {
        BenchTree tree = list(sampleRoot);
        // A sample with fewer than 20 usable files is passed over for the generated tree.
        if (tree.files.size() >= 20)
            return tree;
    }
    // A few hundred files shaped like a catalogue: many photos, thumbnails, some
    // videos and documents, and the database.
    QRandomGenerator random(42);
    const QString content = scratch + "/generated/app/2014/";
    for (int design = 0; design < 40; ++design) {
        const QString folder = content + QString("design%1/").arg(design, 3, 10, QChar('0'));
        for (int i = 0; i < 5; ++i)
            writeFile(folder + QString("photo%1.jpg").arg(i), random.bounded(30000, 300000),
                      random);
        for (int i = 0; i < 2; ++i)
            writeFile(folder + QString("thumb%1.jpg").arg(i), random.bounded(2000, 10000), random);
        // Designs 0, 3, ... 39 give 14 videos; the next test gives 8 documents.
        if (design % 3 == 0)
            writeFile(folder + "video.mp4", random.bounded(1000000, 4000000), random);
        if (design % 5 == 0)
            writeFile(folder + "drawing.pdf", random.bounded(200000, 1000000), random);
    }
    writeFile(content + "_database/orv-db.db", 900000, random);
    BenchTree tree = list(scratch + "/generated");
    tree.generated = true;
    return tree;
}

BenchTree BenchTree::manySmallFiles(const QString &scratch, int folders, int filesPerFolder,
                                    const QDateTime &modified)
{
    QRandomGenerator random(7);
    const QString content = scratch + "/inventory/app/2014/";
    for (int f = 0; f < folders; ++f) {
        const QString folder = content + QString("design%1/").arg(f, 4, 10, QChar('0'));
        for (int i = 0; i < filesPerFolder; ++i) {
            const QString path = folder + QString("file%1.jpg").arg(i, 3, 10, QChar('0'));
            writeFile(path, random.bounded(200, 2000), random);
            // setFileTime() needs an open file, and runs after the content is written because
            // writing would update the time again. ReadWrite keeps that content, where WriteOnly
            // alone would truncate it.
            QFile file(path);
            file.open(QIODevice::ReadWrite);
            file.setFileTime(modified, QFileDevice::FileModificationTime);
        }
    }
    return list(scratch + "/inventory");
}
