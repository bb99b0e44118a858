#include "recognition/hammingindex.h"

#include <algorithm>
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
        _entries.clear();
        return;
    }
    SplitMix64 rng{0x5EEDC0DEull};
    std::vector<std::uint8_t> pool;
    _bits.assign(size_t(_tables), {});
    for (int t = 0; t < _tables; ++t) {
        std::vector<std::uint8_t> &bits = _bits[size_t(t)];
        while (int(bits.size()) < _keyBits) {
            if (pool.empty()) {
                pool.resize(256);
                std::iota(pool.begin(), pool.end(), std::uint8_t(0));
                for (size_t i = pool.size() - 1; i > 0; --i)
                    std::swap(pool[i], pool[rng.next() % (i + 1)]);
            }
            const std::uint8_t b = pool.back();
            pool.pop_back();
            // After the first pass over all bits a table could draw one twice.
            if (std::find(bits.begin(), bits.end(), b) == bits.end())
                bits.push_back(b);
        }
    }
    const size_t buckets = size_t(1) << _keyBits;
    const size_t n = _descriptors.size();
    _offsets.assign(size_t(_tables), {});
    _entries.assign(size_t(_tables), {});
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
        std::vector<std::uint32_t> fill(offsets.begin(), offsets.end() - 1);
        for (size_t i = 0; i < n; ++i)
            entries[fill[keys[i]]++] = std::uint32_t(i);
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
        for (std::uint32_t e = offsets[key], end = offsets[key + 1]; e < end; ++e) {
            const std::uint32_t i = entries[e];
            if (_seen[i] == _stamp)
                continue;
            _seen[i] = _stamp;
            ++_measured;
            const int d = hammingDistance(q, _descriptors[i]);
            if (d <= maxDistance)
                hits.push_back({int(i), d});
        }
    }
}
