#pragma once
// What the system and the allocator say about this process's memory.

#include <cstdint>

namespace kv {

class ProcessMemory {
public:
    // What the heap allocator holds: the bytes in live blocks (mapped blocks included) and the
    // bytes it keeps but no block uses (freed, not yet given back). Resident memory that grows
    // while `in_use` does not is the allocator's doing (its free space in holes it cannot give
    // back), not the program's. Zeros where the allocator cannot tell (another C library, a
    // sanitizer's allocator).
    struct Heap {
        int64_t in_use = 0;
        int64_t free = 0;
    };

    // Resident memory of the process in bytes: the resident pages of /proc/self/statm where the
    // system has it, else the peak resident size getrusage reports; 0 when neither answers.
    static int64_t resident_bytes();
    static Heap heap();
};

} // namespace kv
