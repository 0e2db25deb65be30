#pragma once

// Marks what the app library exports to the program: the engine's entry points and nothing
// else. A Windows DLL exports the marked functions (and the program imports them); elsewhere
// the library hides every other symbol and shows these.
#if defined(_WIN32)
#  if defined(TAVLINO_ENGINE_BUILD)
#    define TAVLINO_ENGINE_API __declspec(dllexport)
#  else
#    define TAVLINO_ENGINE_API __declspec(dllimport)
#  endif
#else
#  define TAVLINO_ENGINE_API __attribute__((visibility("default")))
#endif
