/*
 * Tunes glibc's allocator and remembers, under one mutex, both the bounds last set and the ones
 * the program chose, so a temporary change can be ended by applying the program's choice again.
 */
#include "core/utils/large_blocks.h"

#include <mutex>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace LargeBlocks {

namespace {

// Documents are written on several threads at once.
std::mutex s_mutex;
std::optional<Bounds> s_applied;
std::optional<Bounds> s_process;

// The caller must already hold s_mutex: it is not recursive, so locking it here again would
// deadlock.
void applyLocked(Bounds bounds)
{
#if defined(__GLIBC__)
    mallopt(M_MMAP_THRESHOLD, bounds.mmapThreshold);
    mallopt(M_TRIM_THRESHOLD, bounds.trimThreshold);
    mallopt(M_TOP_PAD, bounds.topPad);
    mallopt(M_MXFAST, bounds.fastBlocks);
#endif
    s_applied = bounds;
}

} // namespace

void apply(Bounds bounds)
{
    const std::lock_guard lock(s_mutex);
    applyLocked(bounds);
}

std::optional<Bounds> applied()
{
    const std::lock_guard lock(s_mutex);
    return s_applied;
}

void setProcessBounds(Bounds bounds)
{
    const std::lock_guard lock(s_mutex);
    applyLocked(bounds);
    // Only this function writes s_process; a later apply() moves s_applied alone.
    s_process = bounds;
}

std::optional<Bounds> processBounds()
{
    const std::lock_guard lock(s_mutex);
    return s_process;
}

} // namespace LargeBlocks
