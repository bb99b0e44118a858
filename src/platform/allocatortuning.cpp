#include "platform/allocatortuning.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace AllocatorTuning {

void apply()
{
#if defined(__GLIBC__)
    // The per-thread caches in front of the bins stay: the small blocks most often reused
    // keep their fast path.
    mallopt(M_MXFAST, 0);
#endif
}

} // namespace AllocatorTuning
