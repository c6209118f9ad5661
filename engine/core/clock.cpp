/*
 * Reads the steady clock for elapsed time and the POSIX CPU clocks for processor time.
 */
#include "engine/core/clock.h"

#include <chrono>
#include <ctime>

namespace kv {

namespace {
// Set during static initialization, so ticks count from about program start, and changes to the
// system time do not move them.
const auto g_start = std::chrono::steady_clock::now();

double cpu_clock_msec(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return double(t.tv_sec) * 1000.0 + double(t.tv_nsec) / 1e6;
}
} // namespace

uint64_t ticks_usec() {
    return uint64_t(
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - g_start).count());
}

uint64_t ticks_msec() { return ticks_usec() / 1000; }

double process_cpu_msec() { return cpu_clock_msec(CLOCK_PROCESS_CPUTIME_ID); }

double thread_cpu_msec() { return cpu_clock_msec(CLOCK_THREAD_CPUTIME_ID); }

} // namespace kv
