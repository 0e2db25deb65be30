#pragma once

#include "core/modules/module_loader.h"

#include <string_view>

// Opens a module's entry (ModuleLoader::Entry), the one symbol a module shows: a Windows DLL
// exports it, and elsewhere the module hides everything else.
//   TAVLINO_MODULE_ENTRY(version) { ... return the interface, or null for another version; }
#if defined(_WIN32)
#define TAVLINO_MODULE_EXPORT __declspec(dllexport)
#else
#define TAVLINO_MODULE_EXPORT __attribute__((visibility("default")))
#endif
#define TAVLINO_MODULE_ENTRY(version) extern "C" TAVLINO_MODULE_EXPORT void *tavlino_module(int version)

static_assert(std::string_view(ModuleLoader::kEntry) == "tavlino_module", "the loader looks up the entry by this name");
