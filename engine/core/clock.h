#pragma once
// Monotonic clock since the first call, and the processor time spent so far.

#include <cstdint>

namespace kv {

uint64_t ticks_usec();
uint64_t ticks_msec();
// Processor time of every thread of the process, and of the calling thread, in milliseconds.
double process_cpu_msec();
double thread_cpu_msec();

} // namespace kv
