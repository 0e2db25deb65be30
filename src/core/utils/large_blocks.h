#pragma once

#include <cstddef>
#include <optional>

// Where the process's allocator draws the line between blocks it keeps in its heaps and blocks it
// maps from the system and hands back when freed. The program sets it once for the whole process;
// code that moves it for a while (a long document being written keeps its large buffers) puts
// back what the program chose rather than a value of its own.
namespace LargeBlocks {

struct Bounds
{
    int mmapThreshold = 0; // blocks of this size and more are mapped from the system
    int trimThreshold = 0; // free memory past this at the heap's top goes back to the system
    // Room a heap takes beyond what it is asked for, and keeps when it is trimmed; glibc's own
    // unless set.
    int topPad = kAllocatorTopPad;
    // The largest block a heap keeps, once freed, on a quick list that is only merged with its
    // neighbours when a larger block is asked for (0: none is); glibc's own unless set.
    int fastBlocks = kAllocatorFastBlocks;

    // glibc's own top pad and quick-list limit.
    static constexpr int kAllocatorTopPad = 128 * 1024;
    static constexpr int kAllocatorFastBlocks = 64 * int(sizeof(std::size_t)) / 4;

    friend bool operator==(const Bounds &, const Bounds &) = default;
};

// Sets `bounds` on the allocator (glibc's; elsewhere only remembered).
void apply(Bounds bounds);

// What `apply` last set, or nothing while the allocator moves its own bounds.
std::optional<Bounds> applied();

// Applies `bounds` as the program's choice for the whole process.
void setProcessBounds(Bounds bounds);

// What `setProcessBounds` last set, or nothing when the program left the allocator to itself.
std::optional<Bounds> processBounds();

} // namespace LargeBlocks
