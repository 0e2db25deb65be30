#pragma once

#include <string>

// Opens the program's own modules: libraries beside the application code that hold what only
// some screens need (printed documents, spreadsheets, printers), so that the start pays for none
// of the libraries behind them. Plain C++ without the toolkit, so that the Windows host's tests
// build and run the very same loader.
namespace ModuleLoader {

// Paths are wide on Windows, as the system hands them out, and UTF-8 elsewhere.
#if defined(_WIN32)
using Path = std::wstring;
#else
using Path = std::string;
#endif

// The entry every module exports. Given the interface version its caller was built with, it
// gives the module's interface, or null when the module was built with another version.
inline constexpr const char *kEntry = "tavlino_module";
using Entry = void *(*)(int version);

// The folder of the library or program whose code holds `address`, with its trailing
// separator; empty when the system cannot tell.
Path folderOf(const void *address);

// Module `name`'s file: "<name>.dll" on Windows, "<name>.so" elsewhere.
Path fileName(const std::string &name);

struct Opened
{
    Entry entry = nullptr;
    // Why there is no entry, in words (UTF-8); empty when there is one.
    std::string error;
};

// Loads the module file `fileName(name)` from `folder` (ending with a separator) and looks up
// its entry. The module's own libraries are found beside it first. Every symbol is bound at
// once, so a module that lacks something fails here and not halfway through a job. A loaded
// module stays loaded for the life of the process: what it handed out may still be in use.
Opened open(const Path &folder, const std::string &name);

} // namespace ModuleLoader
