/*
 * Hands out one interface per module, loading it on first use. Each accessor keeps its own atomic
 * slot; while that is empty, the call goes on to load, which finds the module's file, opens it and
 * asks its entry for the interface under the registry's lock. A failure throws before anything is
 * stored, so the next call starts afresh.
 */
#include "core/modules/modules.h"

#include "core/modules/documents_module.h"
#include "core/modules/module_loader.h"
#include "core/modules/printers_module.h"
#include "core/modules/spreadsheets_module.h"

#include <QDir>
#include <QFile>

#include <atomic>
#include <map>
#include <mutex>
#include <string>

namespace Modules {

namespace {

struct Registry
{
    // Guards both the folder and the map, and stays held during a whole load, so two threads
    // cannot open modules at once.
    std::mutex mutex;
    // Empty: beside the code that holds this file.
    ModuleLoader::Path folder;
    std::map<std::string, void *> loaded;
};

Registry &registry()
{
    static Registry registry;
    return registry;
}

ModuleLoader::Path loaderPath(const QString &folder)
{
    const QString absolute = QDir::toNativeSeparators(QDir(folder).absolutePath() + QLatin1Char('/'));
#if defined(_WIN32)
    return absolute.toStdWString();
#else
    return QFile::encodeName(absolute).toStdString();
#endif
}

void *load(const char *name, int version)
{
    Registry &modules = registry();
    const std::lock_guard<std::mutex> lock(modules.mutex);
    if (const auto found = modules.loaded.find(name); found != modules.loaded.end())
        return found->second;
    const QString module = QString::fromLatin1(name);
    // The address of a function defined here leads to the library or program that contains this
    // code, wherever the process was started from.
    const ModuleLoader::Path folder =
        modules.folder.empty() ? ModuleLoader::folderOf(reinterpret_cast<const void *>(&registry)) : modules.folder;
    if (folder.empty())
        throw ModuleMissingError(module, QStringLiteral("the program cannot tell which folder it lies in"));
    const ModuleLoader::Opened opened = ModuleLoader::open(folder, name);
    if (!opened.entry)
        throw ModuleMissingError(module, QString::fromStdString(opened.error));
    void *const loaded = opened.entry(version);
    // A module of another build would read and write its objects with another layout.
    if (!loaded)
        throw ModuleMissingError(module, QStringLiteral("it belongs to another version of the program"));
    modules.loaded.emplace(name, loaded);
    return loaded;
}

// Every call of a module goes through here: after the first, one atomic read.
template<typename Module>
Module &cached(std::atomic<Module *> &slot, const char *name)
{
    // Acquire pairs with the release below, so a thread that sees the pointer also sees the
    // interface fully set up. Threads that find the slot empty together all get the same pointer
    // from load's map.
    if (Module *module = slot.load(std::memory_order_acquire))
        return *module;
    auto *module = static_cast<Module *>(load(name, Module::kVersion));
    slot.store(module, std::memory_order_release);
    return *module;
}

} // namespace

DocumentsModule &documents()
{
    static std::atomic<DocumentsModule *> slot{nullptr};
    return cached(slot, kDocuments);
}

SpreadsheetsModule &spreadsheets()
{
    static std::atomic<SpreadsheetsModule *> slot{nullptr};
    return cached(slot, kSpreadsheets);
}

PrintersModule &printers()
{
    static std::atomic<PrintersModule *> slot{nullptr};
    return cached(slot, kPrinters);
}

void setFolder(const QString &folder)
{
    Registry &modules = registry();
    const std::lock_guard<std::mutex> lock(modules.mutex);
    // Affects only modules not loaded yet, since load looks in its map before it looks at the
    // folder.
    modules.folder = loaderPath(folder);
}

} // namespace Modules
