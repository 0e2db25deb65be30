#pragma once

class QThreadPool;

// The threads that build the till's catalogue and free the old one. They run below the event
// loop's priority, so that a build of a large catalogue never keeps the window from painting:
// the loop takes a core whenever it has work, and the build has every other cycle.
namespace CatalogWorkers {

// Whole builds, and the freeing of what a build replaced.
QThreadPool &builds();
// The parts of one build, which a build waits for.
QThreadPool &parts();

// Puts the calling thread below the loop's priority, once; a thread of either pool calls it as
// a job starts. Nothing to do where the pools' own priority already says so.
void lowerThisThread();

} // namespace CatalogWorkers
