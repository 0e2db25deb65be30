#pragma once

#include <cstddef>

class QThreadPool;

// The threads that build the till's catalogue and free the old one. They run below the event
// loop's priority, so that a build of a large catalogue never keeps the window from painting:
// the loop takes a core whenever it has work, and the build has every other cycle.
namespace CatalogWorkers {

// Whole builds, and the freeing of what a build replaced. Jobs of either pool still running when
// the application object goes are waited for there.
QThreadPool &builds();
// The parts of one build, which a build waits for.
QThreadPool &parts();

// Puts the calling thread below the loop's priority, once; a thread of either pool calls it as
// a job starts. Nothing to do where the pools' own priority already says so.
void lowerThisThread();

// Hands the heap's free pages back to the system. The workers free a whole catalogue in their
// own allocator arenas, which keep what they freed for themselves; called once such a freeing is
// done. Nothing to do where the allocator returns memory by itself.
void returnFreedMemory();
// The same on a worker of builds(), for a caller whose result need not wait for it: handing the
// pages of a whole catalogue back takes a while.
void returnFreedMemorySoon();

// What the heap has handed out and not had back, over every arena, and the blocks the catalogue
// keeps its products and tables in (held_blocks.h); 0 where the allocator does not say. Taken before a freeing, it tells returnMemoryFreedSince how much that freeing let go.
std::size_t heldBytes();
// Hands the free pages back to the system when the heap holds at least `kMuchFreed` less than it
// did at `before`. Handing back a little costs more than it saves: the pages go to the system
// and back in the next allocations (page faults on the loop), and every core running the
// program is stopped to forget them.
void returnMemoryFreedSince(std::size_t before);
inline constexpr std::size_t kMuchFreed = std::size_t(16) << 20;

} // namespace CatalogWorkers
