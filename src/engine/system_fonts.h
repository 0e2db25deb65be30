#pragma once

#include <thread>

// The engine's answer to the system's font-change notice, and its early reading of the system's
// font configuration.
namespace SystemFonts {

// Starts reading the system's font configuration on a thread of its own; the thread returned
// ends when it is read. Reading it takes tens of milliseconds of files and caches, and the
// toolkit's font database waits for it: started before the toolkit and joined before the first
// font is registered, it is read while the toolkit starts up. Where the toolkit reads no such
// configuration (Windows) the thread returned is none.
std::thread readAhead();

// Reads the system's fonts again, so that fonts installed or removed while the program runs
// are seen; the application's own fonts stay registered.
void reload();

} // namespace SystemFonts
