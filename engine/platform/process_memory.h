#pragma once
// What the system says about this process's memory.

#include <cstdint>

namespace kv {

class ProcessMemory {
public:
    // Resident memory of the process in bytes: the resident pages of /proc/self/statm where the
    // system has it, else the peak resident size getrusage reports; 0 when neither answers.
    static int64_t resident_bytes();
};

} // namespace kv
