#pragma once

#include <string>
#include <string_view>

// Writing JSON text directly: replies can list tens of thousands of files, and
// appending text keeps that linear.
namespace JsonText {

// Appends text as a quoted JSON string. Bytes that are not valid UTF-8 are replaced
// by U+FFFD so the reply always stays valid JSON.
void appendString(std::string &out, std::string_view text);

} // namespace JsonText
