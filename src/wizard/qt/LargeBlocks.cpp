#include "wizard/qt/LargeBlocks.h"

#include <cstdlib> // tells whether the C library is glibc

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace wizard {

void MapLargeBlocks() {
#if defined(__GLIBC__)
    // Setting the threshold also stops glibc from moving it.
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
#endif
}

} // namespace wizard
