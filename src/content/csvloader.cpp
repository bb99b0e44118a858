#include "content/csvloader.h"

#include <QFile>
#include <QFutureWatcher>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

namespace {

struct Loaded
{
    bool ok = false;
    QStringList rows;
    QString error;
};

void protectQuotedCommas(QString &line)
{
    QChar *c = line.data();
    const QChar *end = c + line.size();
    while (c < end) {
        if (*c != QLatin1Char('"')) {
            ++c;
            continue;
        }
        QChar *close = c + 1;
        while (close < end && *close != QLatin1Char('"'))
            ++close;
        if (close == end)
            return; // an unmatched quote opens no stretch
        for (QChar *inside = c + 1; inside < close; ++inside) {
            if (*inside == QLatin1Char(','))
                *inside = QLatin1Char('^');
        }
        c = close + 1;
    }
}

} // namespace

bool CSVLoader::readText(const QString &csvFile, QString *text, QString *error)
{
    QFile file(csvFile);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("cannot read %1: %2").arg(csvFile, file.errorString());
        return false;
    }
    QByteArray bytes = file.readAll();
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    *text = QString::fromUtf8(bytes);
    return true;
}

QStringList CSVLoader::prepareLines(const QString &text)
{
    QStringList lines = text.split(QLatin1Char('\n'));
    if (lines.size() == 1)
        lines = text.split(QLatin1Char('\r'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QString &line = lines[i];
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (i >= 2 && line.contains(QLatin1Char('"')))
            protectQuotedCommas(line);
    }
    return lines;
}

void CSVLoader::loadCSV(const QString &csvFile)
{
    _file = csvFile;
    _rows.clear();
    _error.clear();
    const quint64 generation = ++_generation;
    auto *watcher = new QFutureWatcher<Loaded>(this);
    connect(watcher, &QFutureWatcher<Loaded>::finished, this, [this, watcher, generation] {
        const Loaded loaded = watcher->result();
        watcher->deleteLater();
        if (generation != _generation)
            return;
        if (!loaded.ok) {
            _error = loaded.error;
            emit failed(_error);
            return;
        }
        _rows = loaded.rows;
        emit complete();
    });
    watcher->setFuture(QtConcurrent::run([csvFile] {
        Loaded loaded;
        QString text;
        loaded.ok = readText(csvFile, &text, &loaded.error);
        if (loaded.ok)
            loaded.rows = prepareLines(text);
        return loaded;
    }));
}
