/*
 * Keeps a sheet as one byte buffer with a start and length for each line. Preparing finds the line
 * ends first and then replaces quoted commas in place, byte for byte, so the spans stay valid.
 * Lines that are already prepared are joined into the same form with their commas untouched.
 */
#include "content/csvlines.h"

#include <cstring>

namespace {

// Goes from one pair of quotes to the next: in a,"b,c",d only the comma between b and c changes.
void protectQuotedCommas(char *c, const char *end)
{
    while (c < end) {
        c = static_cast<char *>(memchr(c, '"', size_t(end - c)));
        if (!c)
            return;
        char *close = static_cast<char *>(memchr(c + 1, '"', size_t(end - c - 1)));
        if (!close)
            return; // an unmatched quote opens no stretch
        for (char *inside = c + 1; inside < close; ++inside) {
            if (*inside == ',')
                *inside = '^';
        }
        c = close + 1;
    }
}

} // namespace

CsvLines CsvLines::prepare(QByteArray text)
{
    if (text.startsWith("\xEF\xBB\xBF"))
        text.remove(0, 3);
    CsvLines lines;
    const char *begin = text.constData();
    const qsizetype size = text.size();
    const bool feeds = memchr(begin, '\n', size_t(size)) != nullptr;
    const char separator = feeds ? '\n' : '\r';
    lines.spans.reserve(size_t(size / 64 + 2));
    qsizetype start = 0;
    for (;;) {
        const char *found =
            static_cast<const char *>(memchr(begin + start, separator, size_t(size - start)));
        const qsizetype end = found ? found - begin : size;
        qsizetype length = end - start;
        if (feeds && length > 0 && begin[end - 1] == '\r')
            --length;
        // Text that ends with a separator gets a last, empty line: "a", line feed, "b", line feed
        // gives lengths 1, 1 and 0.
        lines.spans.emplace_back(start, length);
        if (!found)
            break;
        start = end + 1;
    }
    // Spans are offsets, not pointers, so they still hold after the move.
    lines.data = std::move(text);
    if (lines.spans.size() > 2) {
        char *data = lines.data.data();
        for (size_t i = 2; i < lines.spans.size(); ++i) {
            char *line = data + lines.spans[i].first;
            protectQuotedCommas(line, line + lines.spans[i].second);
        }
    }
    return lines;
}

CsvLines CsvLines::fromLines(const QStringList &lines)
{
    CsvLines out;
    out.spans.reserve(size_t(lines.size()));
    for (const QString &line : lines) {
        const QByteArray utf8 = line.toUtf8();
        // The start is the buffer's size before the append; no separator is stored between lines.
        out.spans.emplace_back(out.data.size(), utf8.size());
        out.data.append(utf8);
    }
    return out;
}

QStringList CsvLines::toStringList() const
{
    QStringList out;
    out.reserve(size());
    for (qsizetype i = 0; i < size(); ++i)
        out.append(QString::fromUtf8(line(i)));
    return out;
}
