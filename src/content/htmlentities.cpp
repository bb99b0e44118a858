/*
 * Replaces character references in one pass from left to right. decode() copies text up to an
 * ampersand, lets decodeAt() try a reference there, and copies the ampersand itself when that
 * returns 0. Numeric references are computed and named ones looked up in the sorted table; both
 * end in appendCodePoint(), which settles invalid and legacy codes. Decoded output is not scanned
 * again, so "&amp;lt;" yields "&lt;".
 */
#include "content/htmlentities.h"

#include "content/htmlentitytable.h"

#include <algorithm>
#include <cstring>

namespace {

// Must not be smaller than the longest name in the table, or that entry could not be found. It
// also sizes the name buffer in decodeAt().
constexpr int kLongestName = 31;

// Binary search: strcmp() must order names as the table does, or entries are missed. The match is
// case-sensitive.
const HtmlEntityTable::Entry *findNamed(const char *name)
{
    const auto *begin = HtmlEntityTable::entries;
    const auto *end = begin + HtmlEntityTable::count;
    const auto *it = std::lower_bound(begin, end, name, [](const auto &entry, const char *key) {
        return std::strcmp(entry.name, key) < 0;
    });
    if (it != end && std::strcmp(it->name, name) == 0)
        return it;
    return nullptr;
}

// Call only with 0x80 to 0x9F, since code - 0x80 is the index: 0x80 gives U+20AC, the euro sign.
// The five unassigned codes map to themselves.
char32_t windows1252(char32_t code)
{
    static const char16_t high[32] = {
        0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x8D,   0x017D, 0x8F,   0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};
    return high[code - 0x80];
}

void appendCodePoint(QString &out, char32_t code)
{
    if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        code = 0xFFFD;
    else if (code >= 0x80 && code <= 0x9F)
        code = windows1252(code);
    // Codes above 0xFFFF take two UTF-16 units: 0x1F600 becomes 0xD83D 0xDE00.
    if (QChar::requiresSurrogates(code)) {
        out.append(QChar(QChar::highSurrogate(code)));
        out.append(QChar(QChar::lowSurrogate(code)));
    } else {
        out.append(QChar(char16_t(code)));
    }
}

// Tries a reference at text[at] == '&'. On success appends the character(s) and returns
// the length consumed; returns 0 when there is no reference there.
qsizetype decodeAt(QStringView text, qsizetype at, QString &out)
{
    const qsizetype n = text.size();
    qsizetype i = at + 1;
    if (i < n && text[i] == QLatin1Char('#')) {
        ++i;
        const bool hex = i < n && (text[i] == QLatin1Char('x') || text[i] == QLatin1Char('X'));
        if (hex)
            ++i;
        const qsizetype digitsStart = i;
        char32_t code = 0;
        bool overflow = false;
        for (; i < n; ++i) {
            const char16_t c = text[i].unicode();
            int digit;
            if (c >= u'0' && c <= u'9')
                digit = c - u'0';
            else if (hex && c >= u'a' && c <= u'f')
                digit = c - u'a' + 10;
            else if (hex && c >= u'A' && c <= u'F')
                digit = c - u'A' + 10;
            else
                break;
            // Past U+10FFFF the value stops growing, so a long run of digits cannot wrap round to
            // a valid code. The remaining digits are still consumed.
            if (!overflow) {
                code = code * (hex ? 16 : 10) + char32_t(digit);
                if (code > 0x10FFFF)
                    overflow = true;
            }
        }
        if (i == digitsStart)
            return 0;
        if (i < n && text[i] == QLatin1Char(';'))
            ++i;
        // 0x110000 lies just above the valid range, so appendCodePoint() writes U+FFFD for it.
        appendCodePoint(out, overflow ? char32_t(0x110000) : code);
        return i - at;
    }

    char name[kLongestName + 1];
    int length = 0;
    for (; i < n && length <= kLongestName; ++i) {
        const char16_t c = text[i].unicode();
        const bool alnum =
            (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
        if (!alnum)
            break;
        // Reached at the 32nd letter or digit, before it could take the place kept for the
        // terminator.
        if (length == kLongestName)
            return 0;
        name[length++] = char(c);
    }
    if (length == 0 || i >= n || text[i] != QLatin1Char(';'))
        return 0;
    name[length] = '\0';
    const HtmlEntityTable::Entry *entry = findNamed(name);
    if (!entry)
        return 0;
    appendCodePoint(out, entry->first);
    if (entry->second)
        appendCodePoint(out, entry->second);
    // Counts the ampersand, the name and the semicolon: for "&amp;" at 0, i is 4 and 5 is
    // returned.
    return i + 1 - at;
}

} // namespace

namespace HtmlEntities {

QString decode(const QString &text)
{
    const qsizetype first = text.indexOf(QLatin1Char('&'));
    if (first < 0)
        return text;
    QString out;
    out.reserve(text.size());
    out.append(QStringView(text).left(first));
    const QStringView view(text);
    qsizetype i = first;
    while (i < view.size()) {
        if (view[i] == QLatin1Char('&')) {
            const qsizetype used = decodeAt(view, i, out);
            if (used > 0) {
                i += used;
                continue;
            }
        }
        out.append(view[i]);
        ++i;
    }
    return out;
}

} // namespace HtmlEntities
