#pragma once

// How the C library's allocator is set up for this program, before anything is made.
//
// Result sets are made on the database worker as thousands of small blocks (every row a
// map of strings) and let go later on a pool thread (BackgroundRelease). With glibc's
// "fast bins", each of those frees is only parked in the worker's arena; the merging of
// tens of thousands of parked blocks then happens inside the worker's next larger
// request, which is the next search's own statement: measured, a search for a word that
// no design holds took 14-17 ms instead of 5 ms when it came after one that found 3,500
// designs. Without fast bins a freed block is merged at once, on the thread that lets it
// go, off the path of the next search. Elsewhere (other C libraries) nothing changes.
namespace AllocatorTuning {

void apply();

} // namespace AllocatorTuning
