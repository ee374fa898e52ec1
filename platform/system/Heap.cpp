#include "platform/system/Heap.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

namespace vel {

namespace {

// Blocks below the mapping threshold come from the heap and are used again after being
// freed; blocks above it are mapped afresh, and faulted in afresh, every time.
constexpr int kMappingThreshold = 32 << 20;
// The room the heap takes whenever it grows: address space only until it is touched. Large
// enough for a document of thousands of pages, so that its memory lies in marked room.
constexpr int kRoom = 256 << 20;
constexpr uintptr_t kHugePage = 2 << 20;

bool prepared = false;
// The end of the heap's room already marked for huge pages. The system keeps a mark on
// the pages it was given for; room the heap takes later is new and unmarked.
uintptr_t markedUpTo = std::numeric_limits<uintptr_t>::max();

uintptr_t HeapEnd() {
    return reinterpret_cast<uintptr_t>(sbrk(0));
}

// Makes the heap take its room now unless it has it, and marks what is not marked yet.
void TakeRoom() {
    const uintptr_t before = HeapEnd();
    // Blocks the heap's free space cannot hold make it grow by a block and its room. Nothing
    // touches the blocks' insides, so the pages past their headers are still unmapped when
    // marked below. Free space below the top (left between blocks still in use) takes a few
    // blocks first; with more free space than the room, the heap needs no more.
    constexpr int kMostBlocks = kRoom / (kMappingThreshold / 2);
    void* blocks[kMostBlocks];
    int taken = 0;
    while (taken < kMostBlocks && HeapEnd() == before) {
        void* block = std::malloc(kMappingThreshold / 2);
        if (!block) break;
        blocks[taken++] = block;
        if (reinterpret_cast<uintptr_t>(block) > HeapEnd()) break; // mapped apart
    }
    const uintptr_t after = HeapEnd();
    if (taken == 0 || reinterpret_cast<uintptr_t>(blocks[taken - 1]) > after) {
        // The system would not give the room (strict accounting of address space, or no
        // contiguous heap): grow in ordinary steps rather than fail allocations for it.
        mallopt(M_TOP_PAD, 128 << 10);
    }
    const uintptr_t from = (std::min(markedUpTo, before) + kHugePage - 1) & ~(kHugePage - 1);
    const uintptr_t to = after & ~(kHugePage - 1);
    if (to > from)
        madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE); // a hint: may fail
    markedUpTo = after;
    while (taken > 0)
        std::free(blocks[--taken]);
}

} // namespace

void PrepareLargeHeap() {
    if (prepared) return;
    prepared = true;
    if (mallopt(M_MMAP_THRESHOLD, kMappingThreshold) == 0 || mallopt(M_TOP_PAD, kRoom) == 0)
        return;
    TakeRoom();
}

void ReleaseFreeHeapPages() {
    malloc_trim(0);
    if (prepared) TakeRoom();
}

} // namespace vel
