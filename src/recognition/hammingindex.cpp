#include "recognition/hammingindex.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <numeric>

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

void HammingIndex::chooseKeyBits()
{
    const size_t n = _descriptors.size();
    // An even spread of the sample stands for the whole store.
    constexpr size_t SAMPLE = 2048;
    const size_t step = std::max<size_t>(1, n / SAMPLE);
    std::vector<const Descriptor256 *> sample;
    for (size_t i = 0; i < n; i += step)
        sample.push_back(&_descriptors[i]);
    std::vector<int> ones(256, 0);
    for (const Descriptor256 *d : sample) {
        for (int b = 0; b < 256; ++b)
            ones[size_t(b)] += int((d->w[b >> 6] >> (b & 63)) & 1u);
    }
    const int m = int(sample.size());
    std::vector<std::uint8_t> ranked(256);
    std::iota(ranked.begin(), ranked.end(), std::uint8_t(0));
    std::stable_sort(ranked.begin(), ranked.end(), [&](std::uint8_t a, std::uint8_t b) {
        return std::abs(2 * ones[a] - m) < std::abs(2 * ones[b] - m);
    });
    // Bits far from balanced cannot spread anything; they are never candidates.
    const size_t candidates = std::min<size_t>(256, std::max<size_t>(size_t(_keyBits) * 2, 160));
    std::vector<bool> used(256, false);
    std::vector<std::uint32_t> key(sample.size());
    std::vector<std::uint32_t> count;
    _bits.assign(size_t(_tables), {});
    const auto bitOf = [](const Descriptor256 *d, int b) {
        return std::uint32_t((d->w[b >> 6] >> (b & 63)) & 1u);
    };
    for (int t = 0; t < _tables; ++t) {
        std::vector<std::uint8_t> &bits = _bits[size_t(t)];
        std::fill(key.begin(), key.end(), 0u);
        // Once every candidate has served a table, bits may serve again.
        size_t free = 0;
        for (size_t c = 0; c < candidates; ++c)
            free += used[ranked[c]] ? 0 : 1;
        if (free < size_t(_keyBits))
            std::fill(used.begin(), used.end(), false);
        while (int(bits.size()) < _keyBits) {
            const size_t buckets = size_t(1) << (bits.size() + 1);
            std::uint64_t bestCollisions = ~std::uint64_t(0);
            int best = -1;
            for (size_t c = 0; c < candidates; ++c) {
                const int b = ranked[c];
                if (used[size_t(b)] || std::find(bits.begin(), bits.end(), b) != bits.end())
                    continue;
                count.assign(buckets, 0);
                for (size_t i = 0; i < sample.size(); ++i)
                    ++count[(key[i] << 1) | bitOf(sample[i], b)];
                std::uint64_t collisions = 0;
                for (std::uint32_t k : count)
                    collisions += std::uint64_t(k) * k;
                if (collisions < bestCollisions) {
                    bestCollisions = collisions;
                    best = b;
                }
            }
            if (best < 0)
                break;
            bits.push_back(std::uint8_t(best));
            used[size_t(best)] = true;
            for (size_t i = 0; i < sample.size(); ++i)
                key[i] = (key[i] << 1) | bitOf(sample[i], best);
        }
    }
}

void HammingIndex::build()
{
    _built = true;
    _seen.assign(_descriptors.size(), 0);
    _stamp = 0;
    if (!_hashed) {
        _bits.clear();
        _offsets.clear();
        _firstHalves.clear();
        _secondHalves.clear();
        _entries.clear();
        return;
    }
    // A query measures every stored descriptor that shares its key in some table, so the
    // keys should spread the stored descriptors as evenly over the buckets as they can.
    // Bits that are as often 0 as 1 help, but ORB's bits are correlated over one
    // catalogue, and ten balanced bits that go together fill few buckets. Each table's
    // bits are therefore chosen one by one, each the bit that leaves the fewest stored
    // descriptors sharing a bucket (over a sample), the tables taking disjoint bits
    // while enough are left.
    chooseKeyBits();
    const size_t n = _descriptors.size();
    const size_t buckets = size_t(1) << _keyBits;
    _offsets.assign(size_t(_tables), {});
    _entries.assign(size_t(_tables), {});
    _firstHalves.assign(size_t(_tables), {});
    _secondHalves.assign(size_t(_tables), {});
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
        std::vector<Half> &first = _firstHalves[size_t(t)];
        std::vector<Half> &second = _secondHalves[size_t(t)];
        first.resize(n);
        second.resize(n);
        std::vector<std::uint32_t> fill(offsets.begin(), offsets.end() - 1);
        for (size_t i = 0; i < n; ++i) {
            const std::uint32_t at = fill[keys[i]]++;
            entries[at] = std::uint32_t(i);
            first[at] = {{_descriptors[i].w[0], _descriptors[i].w[1]}};
            second[at] = {{_descriptors[i].w[2], _descriptors[i].w[3]}};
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
    // The buckets lie far apart in memory: all are asked for before the first is read,
    // so that their loads overlap.
    std::uint32_t keys[MAX_TABLES];
    for (int t = 0; t < _tables; ++t) {
        keys[t] = keyOf(q, t);
        const std::uint32_t at = _offsets[size_t(t)][keys[t]];
        __builtin_prefetch(_firstHalves[size_t(t)].data() + at);
        __builtin_prefetch(_entries[size_t(t)].data() + at);
    }
    for (int t = 0; t < _tables; ++t) {
        const std::uint32_t key = keys[t];
        const std::vector<std::uint32_t> &offsets = _offsets[size_t(t)];
        const std::uint32_t *entries = _entries[size_t(t)].data();
        const Half *first = _firstHalves[size_t(t)].data();
        const Half *second = _secondHalves[size_t(t)].data();
        const std::uint32_t begin = offsets[key];
        const std::uint32_t end = offsets[key + 1];
        _measured += end - begin;
        for (std::uint32_t e = begin; e < end; ++e) {
            const int near =
                std::popcount(q.w[0] ^ first[e].w[0]) + std::popcount(q.w[1] ^ first[e].w[1]);
            if (near > maxDistance)
                continue;
            const int d = near + std::popcount(q.w[2] ^ second[e].w[0]) +
                          std::popcount(q.w[3] ^ second[e].w[1]);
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
