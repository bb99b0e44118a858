#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

// Decoding of application/x-www-form-urlencoded bodies.
namespace FormDecoder {

// "+" becomes a space and "%XX" its byte. Empty for a broken escape.
std::optional<std::string> decodeComponent(std::string_view text);

// The variables of a form body; the first value wins when a name repeats. Empty when
// any name or value has a broken escape.
std::optional<std::map<std::string, std::string>> decodeForm(std::string_view body);

} // namespace FormDecoder
