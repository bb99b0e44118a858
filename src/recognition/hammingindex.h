#pragma once

#include "recognition/descriptor256.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Finds the stored descriptors within a Hamming distance of a query descriptor.
//
// Hashed (the default): locality-sensitive hashing by bit sampling. Each of `tables`
// tables keys every descriptor by `keyBits` of its 256 bits (the tables take disjoint
// bits while there are bits left), and a query looks only at the descriptors sharing
// its key in some table, then measures those exactly. Each table's bits are chosen over
// the stored descriptors, one at a time, as the bit that leaves the fewest of them
// sharing a bucket: correlated bits would crowd the descriptors into few buckets. Two descriptors d
// bits apart share a table's key with probability (1 - d/256)^keyBits, so near neighbours are found
// with high probability and far ones are rarely even looked at. With 12 tables of 10-bit keys a
// point 30 bits away is found about 98 % of the time, one 50 bits away about three times in four.
//
// Exhaustive (hashing disabled): every stored descriptor is measured; exact.
//
// Each table keeps its own copy of the descriptors, bucket by bucket, so that a query
// reads each bucket in one sweep: 150 references of 300 points take about 17 MB with 12
// tables, and a frame's 300 queries measure a few hundred thousand of them, most only
// by their first half.
//
// Descriptors are added in groups (one per reference); the tables are rebuilt on the
// first query after a change, in one counting-sort pass.
class HammingIndex
{
public:
    struct Hit
    {
        int index; // position of the stored descriptor, in order of adding
        int distance;
    };

    static constexpr int MIN_KEY_BITS = 4;
    static constexpr int MAX_KEY_BITS = 20;
    static constexpr int MAX_TABLES = 16;

    void configure(int tables, int keyBits, bool hashed);
    int tables() const { return _tables; }
    int keyBits() const { return _keyBits; }
    bool isHashed() const { return _hashed; }

    void clear();
    // Appends descriptors; returns the index of the first.
    int add(const std::vector<Descriptor256> &descriptors);
    int size() const { return int(_descriptors.size()); }
    const Descriptor256 &descriptor(int index) const { return _descriptors[size_t(index)]; }

    // Builds the tables now rather than at the next query.
    void build();

    // Appends to hits the stored descriptors found within maxDistance of query; each at
    // most once, in no set order.
    void query(const Descriptor256 &query, int maxDistance, std::vector<Hit> &hits);

    // The number of stored descriptors the queries so far have looked at (for benchmarks).
    std::uint64_t measured() const { return _measured; }

private:
    std::uint32_t keyOf(const Descriptor256 &d, int table) const;
    void chooseKeyBits();

    int _tables = 12;
    int _keyBits = 10;
    bool _hashed = true;
    bool _built = false;
    std::vector<Descriptor256> _descriptors;
    // Per table: the bit positions of its key.
    std::vector<std::vector<std::uint8_t>> _bits;
    // Per table: bucket start offsets (2^keyBits + 1) into that table's entries, and the
    // entries bucket by bucket: a copy of each descriptor (a bucket is measured in one
    // sequential sweep) and its index. The copy is kept in two halves of 128 bits: most
    // stored descriptors are already too far on the first half, so a query reads the
    // second half of few of them (the sweep is bound by memory, not by counting bits).
    struct Half
    {
        std::uint64_t w[2];
    };
    std::vector<std::vector<std::uint32_t>> _offsets;
    std::vector<std::vector<Half>> _firstHalves;
    std::vector<std::vector<Half>> _secondHalves;
    std::vector<std::vector<std::uint32_t>> _entries;
    std::vector<std::uint32_t> _seen;
    std::uint32_t _stamp = 0;
    std::uint64_t _measured = 0;
};
