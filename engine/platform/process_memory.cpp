/*
 * Reads memory figures from the system and from glibc's allocator, and sets that allocator's
 * mapping threshold.
 */
#include "engine/platform/process_memory.h"

#include <cstdint>
#include <cstdio>

#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <sys/resource.h>
#include <unistd.h>

namespace kv {

int64_t ProcessMemory::resident_bytes() {
    if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
        long long size = 0, resident = 0;
        const int read = std::fscanf(f, "%lld %lld", &size, &resident);
        std::fclose(f);
        const long page = sysconf(_SC_PAGESIZE);
        // statm counts pages: 500 resident pages of 4096 bytes give 2048000.
        if (read == 2 && resident >= 0 && page > 0) return int64_t(resident) * int64_t(page);
    }
    struct rusage usage {};
    // Linux reports ru_maxrss in kilobytes, hence the factor.
    if (getrusage(RUSAGE_SELF, &usage) == 0 && usage.ru_maxrss > 0) return int64_t(usage.ru_maxrss) * 1024;
    return 0;
}

ProcessMemory::Heap ProcessMemory::heap() {
    Heap h;
#if defined(__GLIBC__)
    const struct mallinfo2 info = mallinfo2();
    // uordblks leaves out the blocks mapped on their own, so hblkhd adds them.
    h.in_use = int64_t(info.uordblks + info.hblkhd);
    h.free = int64_t(info.fordblks);
#endif
    return h;
}

bool ProcessMemory::map_large_blocks(int64_t bytes) {
#if defined(__GLIBC__)
    // mallopt takes an int, so a larger size is refused before the cast could change it.
    if (bytes <= 0 || bytes > int64_t(INT32_MAX)) return false;
    return mallopt(M_MMAP_THRESHOLD, int(bytes)) == 1;
#else
    (void)bytes;
    return false;
#endif
}

} // namespace kv
