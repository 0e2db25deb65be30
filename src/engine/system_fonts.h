#pragma once

// The engine's answer to the system's font-change notice.
namespace SystemFonts {

// Reads the system's fonts again, so that fonts installed or removed while the program runs
// are seen; the application's own fonts stay registered.
void reload();

} // namespace SystemFonts
