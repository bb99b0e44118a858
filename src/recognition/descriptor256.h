#pragma once

#include <bit>
#include <cstdint>

// A 256-bit binary feature descriptor (ORB), as four 64-bit words.
struct Descriptor256
{
    std::uint64_t w[4];
};

inline int hammingDistance(const Descriptor256 &a, const Descriptor256 &b)
{
    return std::popcount(a.w[0] ^ b.w[0]) + std::popcount(a.w[1] ^ b.w[1]) +
           std::popcount(a.w[2] ^ b.w[2]) + std::popcount(a.w[3] ^ b.w[3]);
}
