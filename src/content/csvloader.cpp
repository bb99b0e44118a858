#include "content/csvloader.h"

#include <QFile>
#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>

namespace {
struct Loaded
{
    bool ok = false;
    CsvLines lines;
    QString error;
};
} // namespace

bool CSVLoader::readSheet(const QString &csvFile, CsvLines *lines, QString *error)
{
    QFile file(csvFile);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("cannot read %1: %2").arg(csvFile, file.errorString());
        return false;
    }
    *lines = CsvLines::prepare(file.readAll());
    return true;
}

QStringList CSVLoader::prepareLines(const QString &text)
{
    return CsvLines::prepare(text.toUtf8()).toStringList();
}

void CSVLoader::loadCSV(const QString &csvFile)
{
    _lines = CsvLines();
    const quint64 generation = ++_generation;
    auto *watcher = new QFutureWatcher<Loaded>(this);
    connect(watcher, &QFutureWatcher<Loaded>::finished, this, [this, watcher, generation] {
        Loaded loaded = watcher->result();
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
    watcher->setFuture(QtConcurrent::run([csvFile] {
        Loaded loaded;
        loaded.ok = readSheet(csvFile, &loaded.lines, &loaded.error);
        return loaded;
    }));
}
