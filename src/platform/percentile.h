#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <iterator>

// The nearest-rank percentile of timing samples: the smallest sample at or below which
// the given share (0..1) of them lie. Share 0.5 is the median (the lower one of an even
// count), 1 the largest, 0 the smallest; no samples give 0. Works on any container of
// numbers (QList, std::vector) and sorts a copy of it.
template <typename Samples> double percentile(Samples samples, double share)
{
    const std::ptrdiff_t count = std::ssize(samples);
    if (count == 0)
        return 0;
    std::sort(std::begin(samples), std::end(samples));
    const std::ptrdiff_t rank = std::clamp<std::ptrdiff_t>(
        std::ptrdiff_t(std::ceil(share * double(count))) - 1, 0, count - 1);
    return double(*(std::begin(samples) + rank));
}
