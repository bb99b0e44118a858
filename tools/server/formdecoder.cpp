/*
 * Turns a raw form body into decoded names and values. decodeForm splits the body at "&" and each
 * piece at its first "=" before decodeComponent sees it, so an escaped "%26" or "%3D" stays data
 * and cannot act as a separator.
 */
#include "formdecoder.h"

namespace FormDecoder {
namespace {

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

std::optional<std::string> decodeComponent(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+') {
            out += ' ';
        } else if (c == '%') {
            // In "%4", i is 0 and 0 + 2 >= 2, so a short escape fails before text[i + 2] is read.
            if (i + 2 >= text.size())
                return std::nullopt;
            const int hi = hexValue(text[i + 1]);
            const int lo = hexValue(text[i + 2]);
            if (hi < 0 || lo < 0)
                return std::nullopt;
            out += char(hi * 16 + lo);
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

std::optional<std::map<std::string, std::string>> decodeForm(std::string_view body)
{
    std::map<std::string, std::string> vars;
    std::size_t pos = 0;
    // pos may equal the size after a trailing "&"; that gives an empty pair, which is skipped.
    while (pos <= body.size()) {
        std::size_t end = body.find('&', pos);
        if (end == std::string_view::npos)
            end = body.size();
        const std::string_view pair = body.substr(pos, end - pos);
        if (!pair.empty()) {
            // Without "=", eq is npos: the whole pair is the name and the value is empty.
            const std::size_t eq = pair.find('=');
            const auto name = decodeComponent(pair.substr(0, eq));
            const auto value = decodeComponent(eq == std::string_view::npos ? std::string_view()
                                                                            : pair.substr(eq + 1));
            if (!name || !value)
                return std::nullopt;
            vars.emplace(*name, *value);
        }
        pos = end + 1;
    }
    return vars;
}

} // namespace FormDecoder
