#include "byteranges.h"

#include <algorithm>

namespace ByteRanges {

Answer plan(httplib::Ranges &ranges, std::size_t fileSize)
{
    // Fitted as HTTP reads them: an end past the file is its last byte, a suffix longer
    // than the file is the whole file, a range that starts past the end is dropped.
    httplib::Ranges fitted;
    fitted.reserve(ranges.size());
    const auto last = ssize_t(fileSize) - 1;
    for (auto [first, end] : ranges) {
        if (first < 0) {
            if (end <= 0 || fileSize == 0)
                continue;
            first = std::max<ssize_t>(0, ssize_t(fileSize) - end);
            end = last;
        } else {
            if (first > last)
                continue;
            if (end < 0 || end > last)
                end = last;
            if (end < first)
                continue;
        }
        fitted.emplace_back(first, end);
    }
    if (fitted.empty()) {
        ranges.clear();
        return Answer::Unsatisfiable;
    }
    std::sort(fitted.begin(), fitted.end());
    httplib::Ranges merged;
    for (const auto &range : fitted) {
        if (!merged.empty() && range.first <= merged.back().second + 1 + ssize_t(PART_OVERHEAD)) {
            merged.back().second = std::max(merged.back().second, range.second);
        } else {
            merged.push_back(range);
        }
    }
    std::size_t bytes = 0;
    for (const auto &[first, end] : merged)
        bytes += std::size_t(end - first + 1) + (merged.size() > 1 ? PART_OVERHEAD : 0);
    if (merged.size() > MAX_PARTS || (merged.size() > 1 && bytes >= fileSize)) {
        ranges.clear();
        return Answer::WholeFile;
    }
    ranges = std::move(merged);
    return Answer::Parts;
}

} // namespace ByteRanges
