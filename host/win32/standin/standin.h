#pragma once

// Shared by the stand-in engine and the stand-in plug-ins: the registrar they both see and the
// log they write to (the file named by TAVLINO_STANDIN_LOG, one UTF-8 line per call).
#include <windows.h>

#include <cstdio>
#include <string>

struct TavlinoPluginRegistrar
{
    std::string name;
};

namespace standin {

inline std::wstring environment(const wchar_t *name)
{
    wchar_t buffer[1024];
    const DWORD length = GetEnvironmentVariableW(name, buffer, 1024);
    if (length == 0 || length >= 1024)
        return {};
    return std::wstring(buffer, length);
}

inline std::string utf8(const std::wstring &text)
{
    if (text.empty())
        return {};
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
    std::string result(size_t(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), result.data(), size, nullptr, nullptr);
    return result;
}

inline void log(const std::string &line)
{
    const std::wstring path = environment(L"TAVLINO_STANDIN_LOG");
    if (path.empty())
        return;
    if (FILE *file = _wfopen(path.c_str(), L"ab")) {
        std::fwrite(line.data(), 1, line.size(), file);
        std::fputc('\n', file);
        std::fclose(file);
    }
}

} // namespace standin
