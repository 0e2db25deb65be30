/*
 * Wraps system calls in plain functions with the signatures HostSystem asks for and gathers their
 * addresses in a table. Callers share one table through hostSystem(), so an entry replaced there
 * changes what later callers run, while realHostSystem() builds a new one each time.
 */
#include "host_system.h"

#include <dwmapi.h>
#include <io.h>
#include <shobjidl.h>

namespace {

HRESULT setWindowAttribute(HWND window, DWORD attribute, const void *value, DWORD size)
{
    return DwmSetWindowAttribute(window, attribute, value, size);
}

UINT dpiForWindow(HWND window)
{
    return GetDpiForWindow(window);
}

void enableNonClientDpiScaling(HWND window)
{
    // Looked up at run time: systems before Windows 10 lack it.
    HMODULE user32 = LoadLibraryA("User32.dll");
    if (!user32)
        return;
    using Enable = BOOL(WINAPI *)(HWND);
    // A null address means the system lacks the call, and the window is left as it is.
    if (auto enable = reinterpret_cast<Enable>(reinterpret_cast<void *>(GetProcAddress(user32, "EnableNonClientDpiScaling"))))
        enable(window);
    // Balances LoadLibraryA above.
    FreeLibrary(user32);
}

HRESULT setAppUserModelId(const wchar_t *id)
{
    return SetCurrentProcessExplicitAppUserModelID(id);
}

BOOL attachConsole(DWORD process)
{
    return AttachConsole(process);
}

BOOL isDebuggerPresent()
{
    return IsDebuggerPresent();
}

BOOL allocConsole()
{
    return AllocConsole();
}

int reopenStream(const char *path, const char *mode, FILE *stream)
{
    FILE *reopened = nullptr;
    return freopen_s(&reopened, path, mode, stream);
}

int fileDescriptor(FILE *stream)
{
    return _fileno(stream);
}

int duplicateDescriptor(int from, int to)
{
    return _dup2(from, to);
}

} // namespace

HostSystem realHostSystem()
{
    // Filled by position, so the order must follow the members of HostSystem. isDebuggerPresent
    // and allocConsole have the same type: swapped, they would still compile.
    return HostSystem{&setWindowAttribute, &dpiForWindow,     &enableNonClientDpiScaling,
                      &setAppUserModelId,  &attachConsole,    &isDebuggerPresent,
                      &allocConsole,       &reopenStream,     &fileDescriptor,
                      &duplicateDescriptor};
}

HostSystem &hostSystem()
{
    static HostSystem table = realHostSystem();
    return table;
}
