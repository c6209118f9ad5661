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

    // What the game asks of the allocator (LARGE_BLOCK_BYTES): from that size up, a block is
    // mapped from the system on its own and given back to it when freed, instead of being cut
    // from the heap. The C library's own threshold rises to the largest block freed so far, and
    // then a streamed chunk's large arrays come from the heap and leave holes in it, which the
    // allocator keeps when the chunk goes and cannot always fill with the next chunk's.
    static constexpr int64_t LARGE_BLOCK_BYTES = 256 * 1024;
    // Sets that threshold for the whole process (fixed from then on); false where the allocator
    // has no such setting or refuses the size.
    static bool map_large_blocks(int64_t bytes);
};

} // namespace kv
