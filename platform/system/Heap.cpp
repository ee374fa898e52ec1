#include "platform/system/Heap.h"

#include <cstdint>
#include <cstdlib>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

namespace vel {

void PrepareLargeHeap() {
    // Blocks below the mapping threshold come from the heap and are used again after being
    // freed; blocks above it are mapped afresh, and faulted in afresh, every time.
    constexpr int kMappingThreshold = 32 << 20;
    constexpr int kStep = 64 << 20;
    constexpr uintptr_t kHugePage = 2 << 20;
    static bool prepared = false;
    if (prepared) return;
    prepared = true;
    if (mallopt(M_MMAP_THRESHOLD, kMappingThreshold) == 0 || mallopt(M_TOP_PAD, kStep) == 0) return;
    // One block the heap's top cannot hold makes it grow by a step now. Nothing touches the
    // block's inside, so the pages past its header are still unmapped when marked below.
    const auto before = reinterpret_cast<uintptr_t>(sbrk(0));
    void* block = std::malloc(kMappingThreshold / 2);
    const auto after = reinterpret_cast<uintptr_t>(sbrk(0));
    const uintptr_t from = (before + kHugePage - 1) & ~(kHugePage - 1);
    const uintptr_t to = after & ~(kHugePage - 1);
    if (block && to > from)
        madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE); // a hint: may fail
    std::free(block);
}

} // namespace vel
