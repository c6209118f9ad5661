// What the allocator tells of the heap: a block held counts as in use, and once freed it is
// no longer in use (the allocator keeps it free or gives it back).

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "engine/platform/process_memory.h"

namespace kv {
namespace {

// The block escapes through here, so that the compiler keeps the allocation.
char* volatile g_block = nullptr;

TEST(ProcessMemory, TheHeapCountsABlockInUseWhileItIsHeld) {
    const ProcessMemory::Heap before = ProcessMemory::heap();
    if (before.in_use == 0 && before.free == 0) GTEST_SKIP() << "the allocator gives no figures here";
    // Sizes on both sides of the allocator's own heap/mapped-block divide.
    for (const size_t bytes : {size_t(48) << 10, size_t(8) << 20}) {
        const ProcessMemory::Heap start = ProcessMemory::heap();
        char* block = static_cast<char*>(std::malloc(bytes));
        ASSERT_NE(block, nullptr);
        std::memset(block, 1, bytes);
        g_block = block;
        const ProcessMemory::Heap held = ProcessMemory::heap();
        EXPECT_GE(held.in_use - start.in_use, int64_t(bytes)) << bytes;
        std::free(g_block);
        const ProcessMemory::Heap after = ProcessMemory::heap();
        EXPECT_LE(after.in_use, held.in_use - int64_t(bytes)) << bytes;
        EXPECT_GE(after.free, 0) << bytes;
    }
}

} // namespace
} // namespace kv
