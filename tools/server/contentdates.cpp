/*
 * Reduces device date texts and file times to the same kind of integer, packed by key() from local
 * calendar fields, so that the two can be compared as plain numbers.
 */
#include "contentdates.h"

namespace ContentDates {
namespace {

// Reads exactly n digits at pos; false when one is missing.
bool digits(std::string_view text, std::size_t pos, std::size_t n, int &out)
{
    if (pos + n > text.size())
        return false;
    int v = 0;
    for (std::size_t i = pos; i < pos + n; ++i) {
        const char c = text[i];
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + (c - '0');
    }
    // Written only after all n digits have been read, so a failed call leaves out unchanged.
    out = v;
    return true;
}

bool plausible(int year, int month, int day, int hour, int minute)
{
    return year >= 1970 && month >= 1 && month <= 12 && day >= 1 && day <= 31 && hour >= 0 &&
           hour <= 23 && minute >= 0 && minute <= 59;
}

std::int64_t key(int year, int month, int day, int hour, int minute)
{
    // Two decimal places per field: 2024-03-05 14:07 becomes 202403051407, which needs 64 bits.
    // Keys order correctly, but their difference is not a number of minutes: 12:59 and 13:00 lie
    // 41 apart.
    return ((((std::int64_t(year) * 100 + month) * 100 + day) * 100 + hour) * 100) + minute;
}

} // namespace

std::optional<std::int64_t> parseDeviceDate(std::string_view text)
{
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    // The length is tested first, which keeps the fixed indexes up to 15 within the text.
    if (text.size() >= 16 && text[4] == '-') {
        // yyyy-MM-dd HH:mm[:ss]
        if (!digits(text, 0, 4, year) || !digits(text, 5, 2, month) || text[7] != '-' ||
            !digits(text, 8, 2, day) || (text[10] != ' ' && text[10] != 'T') ||
            !digits(text, 11, 2, hour) || text[13] != ':' || !digits(text, 14, 2, minute))
            return std::nullopt;
        // Seconds must be well formed, with 60 allowed for a leap second, yet they never reach the
        // key.
        if (text.size() != 16 &&
            (text.size() != 19 || text[16] != ':' || !digits(text, 17, 2, second) || second > 60))
            return std::nullopt;
    } else if (text.size() == 14 && text[2] == '/') {
        // MM/dd/yy HH:mm
        if (!digits(text, 0, 2, month) || text[5] != '/' || !digits(text, 3, 2, day) ||
            !digits(text, 6, 2, year) || text[8] != ' ' || !digits(text, 9, 2, hour) ||
            text[11] != ':' || !digits(text, 12, 2, minute))
            return std::nullopt;
        // Two digits cover 2000 to 2099: 24 becomes 2024.
        year += 2000;
    } else {
        return std::nullopt;
    }
    if (!plausible(year, month, day, hour, minute))
        return std::nullopt;
    return key(year, month, day, hour, minute);
}

std::int64_t minuteKey(std::time_t seconds)
{
    std::tm local{};
    localtime_r(&seconds, &local);
    return key(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min);
}

} // namespace ContentDates
