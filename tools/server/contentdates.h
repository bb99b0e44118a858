#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string_view>

// Dates of the inventory comparison as minute keys: the number yyyyMMddhhmm of a local
// time. Devices send their dates as local time without seconds, so both sides are cut
// to the minute before they are compared.
namespace ContentDates {

// Parses a device date: "yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd HH:mm" (a "T" may stand for
// the space) or "MM/dd/yy HH:mm". Seconds are ignored. Empty for anything else.
std::optional<std::int64_t> parseDeviceDate(std::string_view text);

// The minute key of a file time in the server's local time zone.
std::int64_t minuteKey(std::time_t seconds);

} // namespace ContentDates
