// The loader the app library opens its modules with (src/core/modules), built and run as on
// Windows: a DLL beside the code that asks for it, found by that code's own folder.
#include "core/modules/module_loader.h"
#include "host_test_support.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using hosttest::TempFolder;

constexpr const char *kStandin = "tavlino_standin_module";

// The folder of this test program, with its trailing separator.
std::wstring programFolder()
{
    wchar_t path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    const std::wstring full(path, length);
    return full.substr(0, full.find_last_of(L"\\/") + 1);
}

// Unloads a module the loader keeps, so that its folder can be removed.
void release(const std::wstring &file)
{
    if (HMODULE module = GetModuleHandleW(file.c_str()))
        FreeLibrary(module);
}

TEST(ModuleLoader, OpensTheModuleBesideTheCodeThatAsks)
{
    const std::wstring folder = ModuleLoader::folderOf(reinterpret_cast<const void *>(&programFolder));
    EXPECT_EQ(folder, programFolder());
    EXPECT_EQ(ModuleLoader::fileName(kStandin), L"tavlino_standin_module.dll");

    const ModuleLoader::Opened opened = ModuleLoader::open(folder, kStandin);
    ASSERT_NE(opened.entry, nullptr) << opened.error;
    EXPECT_TRUE(opened.error.empty());
    const int *interface = static_cast<const int *>(opened.entry(1));
    ASSERT_NE(interface, nullptr);
    EXPECT_EQ(*interface, 42);
    // A module of another build gives nothing to this one.
    EXPECT_EQ(opened.entry(2), nullptr);
}

TEST(ModuleLoader, OpensAModuleFromAFolderNamedInArabic)
{
    const TempFolder temp;
    const std::wstring folder = temp.file(L"\u062a\u0627\u0641\u0644\u064a\u0646\u0648") + L"\\";
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    const std::wstring copy = folder + ModuleLoader::fileName(kStandin);
    ASSERT_TRUE(CopyFileW((programFolder() + ModuleLoader::fileName(kStandin)).c_str(), copy.c_str(), TRUE));

    const ModuleLoader::Opened opened = ModuleLoader::open(folder, kStandin);
    ASSERT_NE(opened.entry, nullptr) << opened.error;
    EXPECT_NE(opened.entry(1), nullptr);
    release(copy);
}

TEST(ModuleLoader, SaysWhyAModuleCannotBeOpened)
{
    const TempFolder temp;
    temp.write(L"tavlino_damaged.dll", "not a library");
    const std::string tempFolder = [&] {
        std::string narrow;
        for (wchar_t c : temp.path())
            narrow += char(c);
        return narrow;
    }();
    struct Case
    {
        const char *name;
        std::wstring folder;
        const char *module;
        std::string says;
    };
    const Case cases[] = {
        {"missing", programFolder(), "tavlino_no_such_module", "tavlino_no_such_module.dll: "},
        {"not a library", temp.path() + L"\\", "tavlino_damaged", tempFolder + "\\tavlino_damaged.dll: "},
        // A library of another kind: a plug-in has no module entry.
        {"no entry", programFolder(), "tavlino_connectivity", "not a module of this program (it has no tavlino_module)"},
    };
    for (const Case &c : cases) {
        const ModuleLoader::Opened opened = ModuleLoader::open(c.folder, c.module);
        EXPECT_EQ(opened.entry, nullptr) << c.name;
        EXPECT_NE(opened.error.find(c.says), std::string::npos) << c.name << ": " << opened.error;
    }
}

} // namespace
