#pragma once
// Monotonic clock since the first call.

#include <cstdint>

namespace kv {

uint64_t ticks_usec();
uint64_t ticks_msec();

} // namespace kv
