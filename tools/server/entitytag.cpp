/*
 * Builds quoted tags from digests and compares them with the values of conditional headers.
 * If-None-Match goes through a small list parser that ignores weakness; If-Range needs plain
 * equality, quotes included.
 */
#include "entitytag.h"

namespace EntityTag {

namespace {

bool isSpace(char c)
{
    return c == ' ' || c == '\t';
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && isSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

// Characters allowed between the quotes of an entity tag.
bool isTagChar(unsigned char c)
{
    // Leaves out control characters, the space, the quote (0x22) and DEL, and lets bytes from 0x80
    // up through; the parameter is unsigned so that these do not turn negative.
    return c == 0x21 || (c >= 0x23 && c != 0x7f);
}

} // namespace

std::string ofDigest(std::string_view sha256Hex)
{
    std::string tag;
    tag.reserve(sha256Hex.size() + 2);
    tag += '"';
    tag += sha256Hex;
    tag += '"';
    return tag;
}

bool noneMatchHits(std::string_view headerValue, std::string_view tag)
{
    const std::string_view value = trimmed(headerValue);
    if (value == "*")
        return true;
    // The opaque part of the file's tag, without its quotes.
    const std::string_view want = tag.size() >= 2 ? tag.substr(1, tag.size() - 2) : tag;
    std::size_t pos = 0;
    bool hit = false;
    while (pos < value.size()) {
        while (pos < value.size() && (isSpace(value[pos]) || value[pos] == ','))
            ++pos;
        if (pos == value.size())
            break;
        if (value.compare(pos, 2, "W/") == 0)
            pos += 2;
        if (pos >= value.size() || value[pos] != '"')
            return false;
        const std::size_t start = ++pos;
        while (pos < value.size() && value[pos] != '"') {
            if (!isTagChar(static_cast<unsigned char>(value[pos])))
                return false;
            ++pos;
        }
        if (pos == value.size())
            return false; // no closing quote
        // The scan goes on after a hit because a later syntax error voids the whole value: for the
        // tag "abc", the value W/"abc", "def" hits, but "abc", def returns false at the unquoted
        // d.
        hit = hit || value.substr(start, pos - start) == want;
        ++pos;
        while (pos < value.size() && isSpace(value[pos]))
            ++pos;
        if (pos < value.size() && value[pos] != ',')
            return false;
    }
    return hit;
}

bool rangeStillValid(std::string_view headerValue, std::string_view tag)
{
    return trimmed(headerValue) == tag;
}

} // namespace EntityTag
