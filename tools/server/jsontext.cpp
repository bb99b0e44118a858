/*
 * Writes one string value into JSON text that the caller builds up piece by piece. appendString()
 * escapes what JSON requires, copies other ASCII as it is, and asks utf8Length() whether the
 * remaining bytes form a whole character to copy or must be replaced.
 */
#include "jsontext.h"

namespace JsonText {
namespace {

// Length of the valid UTF-8 sequence starting at text[i], or 0.
std::size_t utf8Length(std::string_view text, std::size_t i)
{
    const auto b = static_cast<unsigned char>(text[i]);
    std::size_t n = 0;
    // C0 and C1 could only start overlong forms, and 80 to BF only continue a sequence.
    if (b >= 0xC2 && b <= 0xDF)
        n = 2;
    else if (b >= 0xE0 && b <= 0xEF)
        n = 3;
    else if (b >= 0xF0 && b <= 0xF4)
        n = 4;
    else
        return 0;
    if (i + n > text.size())
        return 0;
    for (std::size_t k = 1; k < n; ++k) {
        if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
            return 0;
    }
    const auto b1 = static_cast<unsigned char>(text[i + 1]);
    if ((b == 0xE0 && b1 < 0xA0) || (b == 0xED && b1 > 0x9F) || (b == 0xF0 && b1 < 0x90) ||
        (b == 0xF4 && b1 > 0x8F))
        return 0; // overlong forms, surrogates, beyond U+10FFFF
    return n;
}

} // namespace

void appendString(std::string &out, std::string_view text)
{
    static const char hex[] = "0123456789abcdef";
    out += '"';
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        default:
            if (c < 0x20) {
                out += "\\u00";
                out += hex[c >> 4];
                out += hex[c & 15];
            } else if (c < 0x80) {
                out += char(c);
            } else if (const std::size_t n = utf8Length(text, i)) {
                out.append(text.substr(i, n));
                // The loop's own ++i steps over the last byte.
                i += n - 1;
            } else {
                // Only this byte is replaced; the next is examined afresh.
                out += "\xEF\xBF\xBD";
            }
        }
    }
    out += '"';
}

} // namespace JsonText
