#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <vector>

// The prepared lines of a CSV sheet, kept as UTF-8 in one buffer.
//
// Preparing: a leading byte-order mark is dropped; the text is split into lines at line
// feeds (at carriage returns when that gives a single line), and a carriage return
// ending a line is dropped (CR LF sheets). In every line from the third on, each comma
// inside a double-quoted stretch (a quote, anything but quotes, a quote) becomes "^",
// the importer's placeholder for a comma inside a cell; the quotes stay. The first line
// is the header; the second is left untouched.
struct CsvLines
{
    QByteArray data;
    std::vector<std::pair<qsizetype, qsizetype>> spans; // start and length of each line

    static CsvLines prepare(QByteArray text);
    static CsvLines fromLines(const QStringList &lines); // lines already prepared

    qsizetype size() const { return qsizetype(spans.size()); }
    QByteArrayView line(qsizetype i) const
    {
        return QByteArrayView(data.constData() + spans[size_t(i)].first, spans[size_t(i)].second);
    }
    QStringList toStringList() const;
};
