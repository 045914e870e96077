#include "util/memory_return.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace kv {

void returnFreedMemory()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

} // namespace kv
