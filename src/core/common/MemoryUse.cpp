#include "common/MemoryUse.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace qv {

void keepFreedMemoryForReuse()
{
#if defined(__GLIBC__)
    // No separate mappings for large blocks, and up to 512 MB of freed memory kept at the top
    // of the heap before it is returned.
    mallopt(M_MMAP_MAX, 0);
    mallopt(M_TRIM_THRESHOLD, 512 * 1024 * 1024);
#endif
}

} // namespace qv
