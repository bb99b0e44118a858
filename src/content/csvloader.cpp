/*
 * Reads and prepares a sheet on a pool thread, then hands the result back on the loader's own
 * thread. The background task uses only a copied path and a static function, so it shares no
 * members with the loader. The lines are stored before complete() is emitted, so a listener can
 * read them in its slot; a superseded load emits nothing.
 */
#include "content/csvloader.h"

#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {
struct Loaded
{
    bool ok = false;
    CsvLines lines;
    QString error;
};
} // namespace

// On failure *lines is left as it was; error may be null, lines may not.
bool CSVLoader::readSheet(const QString &csvFile, CsvLines *lines, QString *error)
{
    auto fail = [&](const QString &why) {
        if (error)
            *error = QStringLiteral("cannot read %1: %2").arg(csvFile, why);
        return false;
    };
    QFile file;
#ifdef Q_OS_UNIX
    // Opened without waiting, so that a pipe with no writer does not block, and checked
    // on the open file, so that what is read is what was checked.
    const int fd =
        ::open(QFile::encodeName(csvFile).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return fail(QString::fromLocal8Bit(std::strerror(errno)));
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return fail(QStringLiteral("not a regular file"));
    }
    if (st.st_size > MAX_SHEET_BYTES) {
        ::close(fd);
        return fail(QStringLiteral("%1 bytes, more than the %2 a sheet may have")
                        .arg(qint64(st.st_size))
                        .arg(MAX_SHEET_BYTES));
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // Once this succeeds the QFile closes the descriptor; until then each failing path must close
    // it.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return fail(file.errorString());
    }
#else
    file.setFileName(csvFile);
    const QFileInfo info(csvFile);
    // A missing file passes this test, so that open() below supplies the reason.
    if (info.exists() && !info.isFile())
        return fail(QStringLiteral("not a regular file"));
    if (info.size() > MAX_SHEET_BYTES)
        return fail(QStringLiteral("%1 bytes, more than the %2 a sheet may have")
                        .arg(info.size())
                        .arg(MAX_SHEET_BYTES));
    if (!file.open(QIODevice::ReadOnly))
        return fail(file.errorString());
#endif
    // A file that grows while it is read is cut off at the limit and refused.
    const QByteArray bytes = file.read(MAX_SHEET_BYTES + 1);
    if (bytes.size() > MAX_SHEET_BYTES)
        return fail(QStringLiteral("more than the %1 bytes a sheet may have").arg(MAX_SHEET_BYTES));
    // A failed read can look like an empty or short file, so only the error state tells them
    // apart.
    if (file.error() != QFileDevice::NoError)
        return fail(file.errorString());
    *lines = CsvLines::prepare(bytes);
    return true;
}

QStringList CSVLoader::prepareLines(const QString &text)
{
    return CsvLines::prepare(text.toUtf8()).toStringList();
}

void CSVLoader::loadCSV(const QString &csvFile)
{
    // Cleared at once, so lines() is empty during the load and after a failure.
    _lines = CsvLines();
    // Each load keeps its own number: if load 2 starts while load 1 runs, load 1 finds 1 != 2 and
    // its result is dropped.
    const quint64 generation = ++_generation;
    auto *watcher = new QFutureWatcher<Loaded>(this);
    connect(watcher, &QFutureWatcher<Loaded>::finished, this, [this, watcher, generation] {
        Loaded loaded = watcher->result();
        // Comes before the generation test, so the watcher of a superseded load is freed too.
        watcher->deleteLater();
        if (generation != _generation)
            return;
        if (!loaded.ok) {
            emit failed(loaded.error);
            return;
        }
        _lines = std::move(loaded.lines);
        emit complete();
    });
    // The future is set after connect(), so the finished signal cannot be missed.
    watcher->setFuture(QtConcurrent::run([csvFile] {
        Loaded loaded;
        loaded.ok = readSheet(csvFile, &loaded.lines, &loaded.error);
        return loaded;
    }));
}
