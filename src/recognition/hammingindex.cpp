#include "recognition/hammingindex.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

// A fixed generator so that the same references give the same tables on every run and
// platform (std::shuffle's use of a distribution is not portable).
struct SplitMix64
{
    std::uint64_t state;
    std::uint64_t next()
    {
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
};

} // namespace

void HammingIndex::configure(int tables, int keyBits, bool hashed)
{
    _tables = std::clamp(tables, 1, MAX_TABLES);
    _keyBits = std::clamp(keyBits, MIN_KEY_BITS, MAX_KEY_BITS);
    _hashed = hashed;
    _built = false;
}

void HammingIndex::clear()
{
    _descriptors.clear();
    _built = false;
}

int HammingIndex::add(const std::vector<Descriptor256> &descriptors)
{
    const int first = size();
    _descriptors.insert(_descriptors.end(), descriptors.begin(), descriptors.end());
    _built = false;
    return first;
}

std::uint32_t HammingIndex::keyOf(const Descriptor256 &d, int table) const
{
    std::uint32_t key = 0;
    const std::vector<std::uint8_t> &bits = _bits[size_t(table)];
    for (size_t j = 0; j < bits.size(); ++j) {
        const int b = bits[j];
        key |= std::uint32_t((d.w[b >> 6] >> (b & 63)) & 1u) << j;
    }
    return key;
}

void HammingIndex::build()
{
    _built = true;
    _seen.assign(_descriptors.size(), 0);
    _stamp = 0;
    if (!_hashed) {
        _bits.clear();
        _offsets.clear();
        _bucketed.clear();
        _entries.clear();
        return;
    }
    // Keys made of bits that are as often 0 as 1 over the stored descriptors spread them
    // most evenly over the buckets, and a query then measures fewest. ORB's bits are
    // chosen for that over photographs in general; over one catalogue some are not.
    const size_t n = _descriptors.size();
    std::vector<int> ones(256, 0);
    for (const Descriptor256 &d : _descriptors) {
        for (int b = 0; b < 256; ++b)
            ones[size_t(b)] += int((d.w[b >> 6] >> (b & 63)) & 1u);
    }
    std::vector<std::uint8_t> ranked(256);
    std::iota(ranked.begin(), ranked.end(), std::uint8_t(0));
    std::stable_sort(ranked.begin(), ranked.end(), [&](std::uint8_t a, std::uint8_t b) {
        return std::abs(2 * ones[a] - int(n)) < std::abs(2 * ones[b] - int(n));
    });
    SplitMix64 rng{0x5EEDC0DEull};
    const size_t wanted = std::min<size_t>(256, size_t(_tables) * size_t(_keyBits));
    std::vector<std::uint8_t> chosen(ranked.begin(), ranked.begin() + std::ptrdiff_t(wanted));
    for (size_t i = chosen.size() - 1; i > 0; --i)
        std::swap(chosen[i], chosen[rng.next() % (i + 1)]);
    std::vector<std::uint8_t> pool;
    _bits.assign(size_t(_tables), {});
    for (int t = 0; t < _tables; ++t) {
        std::vector<std::uint8_t> &bits = _bits[size_t(t)];
        while (int(bits.size()) < _keyBits) {
            if (pool.empty()) {
                // First the chosen bits, disjoint between tables; past them (more than
                // 256 key bits in all) tables draw again from every bit.
                if (!chosen.empty()) {
                    pool = std::move(chosen);
                    chosen.clear();
                    std::reverse(pool.begin(), pool.end());
                } else {
                    pool = ranked;
                    for (size_t i = pool.size() - 1; i > 0; --i)
                        std::swap(pool[i], pool[rng.next() % (i + 1)]);
                }
            }
            const std::uint8_t b = pool.back();
            pool.pop_back();
            if (std::find(bits.begin(), bits.end(), b) == bits.end())
                bits.push_back(b);
        }
    }
    const size_t buckets = size_t(1) << _keyBits;
    _offsets.assign(size_t(_tables), {});
    _entries.assign(size_t(_tables), {});
    _bucketed.assign(size_t(_tables), {});
    std::vector<std::uint32_t> keys(n);
    for (int t = 0; t < _tables; ++t) {
        std::vector<std::uint32_t> &offsets = _offsets[size_t(t)];
        std::vector<std::uint32_t> &entries = _entries[size_t(t)];
        offsets.assign(buckets + 1, 0);
        for (size_t i = 0; i < n; ++i) {
            keys[i] = keyOf(_descriptors[i], t);
            ++offsets[keys[i] + 1];
        }
        for (size_t b = 0; b < buckets; ++b)
            offsets[b + 1] += offsets[b];
        entries.resize(n);
        std::vector<Descriptor256> &bucketed = _bucketed[size_t(t)];
        bucketed.resize(n);
        std::vector<std::uint32_t> fill(offsets.begin(), offsets.end() - 1);
        for (size_t i = 0; i < n; ++i) {
            const std::uint32_t at = fill[keys[i]]++;
            entries[at] = std::uint32_t(i);
            bucketed[at] = _descriptors[i];
        }
    }
}

void HammingIndex::query(const Descriptor256 &q, int maxDistance, std::vector<Hit> &hits)
{
    if (!_built)
        build();
    const size_t n = _descriptors.size();
    if (!_hashed) {
        for (size_t i = 0; i < n; ++i) {
            const int d = hammingDistance(q, _descriptors[i]);
            if (d <= maxDistance)
                hits.push_back({int(i), d});
        }
        _measured += n;
        return;
    }
    if (++_stamp == 0) {
        std::fill(_seen.begin(), _seen.end(), 0);
        _stamp = 1;
    }
    for (int t = 0; t < _tables; ++t) {
        const std::uint32_t key = keyOf(q, t);
        const std::vector<std::uint32_t> &offsets = _offsets[size_t(t)];
        const std::uint32_t *entries = _entries[size_t(t)].data();
        const Descriptor256 *bucketed = _bucketed[size_t(t)].data();
        const std::uint32_t begin = offsets[key];
        const std::uint32_t end = offsets[key + 1];
        _measured += end - begin;
        for (std::uint32_t e = begin; e < end; ++e) {
            const int d = hammingDistance(q, bucketed[e]);
            if (d <= maxDistance) {
                // A near neighbour usually shares several tables' keys: measured again,
                // reported once.
                const std::uint32_t i = entries[e];
                if (_seen[i] != _stamp) {
                    _seen[i] = _stamp;
                    hits.push_back({int(i), d});
                }
            }
        }
    }
}
