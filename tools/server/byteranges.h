#pragma once

#include <httplib.h>

#include <cstddef>

// The byte ranges of a request, made safe to send for a file of a given size. HTTP lets
// a client ask for the same bytes many times over ("bytes=0-,0-,0-,..."); sent as
// asked, a header of a few kilobytes would make the reply many times the file. Here
// the ranges are fitted to the file, overlapping and nearly touching ones are merged,
// and a request whose parts would together cost at least the whole file, or that asks
// for more than MAX_PARTS separate parts, gets the whole file instead.
namespace ByteRanges {

enum class Answer {
    Parts,         // send ranges (206), in ascending order
    WholeFile,     // ignore the ranges and send the file (200)
    Unsatisfiable, // no range lies inside the file (416)
};

// Separate parts a multipart reply may hold.
constexpr std::size_t MAX_PARTS = 16;
// Bytes a part header of a multipart reply takes, about: parts closer than this are
// cheaper sent as one.
constexpr std::size_t PART_OVERHEAD = 100;

// Rewrites ranges (as httplib parsed them: -1 for a missing end or, with the first
// value -1, a suffix length) into the ranges to send.
Answer plan(httplib::Ranges &ranges, std::size_t fileSize);

} // namespace ByteRanges
