/*
 * Turns an address inside running code into a folder, a module name into a file name, and the two
 * into a loaded library with its entry looked up. The Windows and POSIX branches keep the same
 * contract: a folder that was found ends with a separator, so open joins folder and file by plain
 * concatenation. Failures come back as values, either an empty path or an Opened with a null entry
 * and a text, and no state is kept between calls.
 */
#include "core/modules/module_loader.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>

#include <climits>
#include <cstdlib>
#endif

namespace ModuleLoader {

namespace {

#if defined(_WIN32)

std::string utf8(const std::wstring &text)
{
    if (text.empty())
        return {};
    // This first call has no output buffer and only measures. The length is passed explicitly, so
    // the size includes no terminating zero.
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
    if (size <= 0)
        return {};
    std::string out(std::size_t(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), out.data(), size, nullptr, nullptr);
    return out;
}

std::string systemMessage(DWORD code)
{
    wchar_t *buffer = nullptr;
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM
                                            | FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, code, 0, reinterpret_cast<LPWSTR>(&buffer), 0, nullptr);
    std::wstring text = length && buffer ? std::wstring(buffer, length) : std::wstring();
    // FormatMessageW allocated the buffer, so it is freed once the text is copied; if it failed,
    // the pointer is still null, which LocalFree accepts.
    LocalFree(buffer);
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ' || text.back() == L'.'))
        text.pop_back();
    return text.empty() ? "system error " + std::to_string(code) : utf8(text);
}

#endif

} // namespace

Path folderOf(const void *address)
{
#if defined(_WIN32)
    HMODULE module = nullptr;
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            static_cast<LPCWSTR>(address), &module))
        return {};
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(module, path.data(), DWORD(path.size()));
        if (length == 0)
            return {};
        // A length equal to the buffer size means the path was cut off, so the buffer doubles,
        // from 260 to 520 to 1040 characters, until the path fits.
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);
    }
    const std::size_t separator = path.find_last_of(L"\\/");
    return separator == std::wstring::npos ? std::wstring() : path.substr(0, separator + 1);
#else
    Dl_info info{};
    if (!dladdr(address, &info) || !info.dli_fname || !*info.dli_fname)
        return {};
    // A program started by a relative name is named so here: made absolute, the folder stays
    // right whatever folder the process moves to later.
    char resolved[PATH_MAX];
    const std::string path = realpath(info.dli_fname, resolved) ? std::string(resolved) : std::string(info.dli_fname);
    const std::size_t separator = path.rfind('/');
    // Keeps the separator: "/opt/app/lib/core.so" has its last one at index 12, so the first 13
    // characters, "/opt/app/lib/", are returned.
    return separator == std::string::npos ? std::string() : path.substr(0, separator + 1);
#endif
}

Path fileName(const std::string &name)
{
#if defined(_WIN32)
    // Widens character by character, which is right only for ASCII names.
    return Path(name.begin(), name.end()) + L".dll";
#else
    return name + ".so";
#endif
}

Opened open(const Path &folder, const std::string &name)
{
    const Path file = folder + fileName(name);
#if defined(_WIN32)
    // The altered search path finds the module's own libraries in its folder, not in the
    // program's or the current one.
    HMODULE library = LoadLibraryExW(file.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!library)
        return {nullptr, utf8(file) + ": " + systemMessage(GetLastError())};
    const auto entry = reinterpret_cast<Entry>(reinterpret_cast<void *>(GetProcAddress(library, kEntry)));
    if (!entry) {
        FreeLibrary(library);
        return {nullptr, utf8(file) + ": not a module of this program (it has no " + kEntry + ")"};
    }
    return {entry, {}};
#else
    void *library = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char *why = dlerror();
        return {nullptr, why ? std::string(why) : file + ": cannot be loaded"};
    }
    const auto entry = reinterpret_cast<Entry>(dlsym(library, kEntry));
    if (!entry) {
        // The caller gets no entry from this library, so it need not stay loaded.
        dlclose(library);
        return {nullptr, file + ": not a module of this program (it has no " + kEntry + ")"};
    }
    return {entry, {}};
#endif
}

} // namespace ModuleLoader
