/*
 * Gives the host's tests objects that undo their own effects: an environment variable, a folder on
 * disk and a log file read back as lines. StandinLog joins the first two. It makes a folder, names
 * a log file in it and puts that path in an environment variable, so the log must exist before the
 * code that is to write there runs. The pump functions work on the calling thread's message queue,
 * so a test calls them on the thread that owns its windows.
 */
#include "host_test_support.h"

#include <atomic>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace hosttest {

ScopedEnvironment::ScopedEnvironment(const wchar_t *name, const std::wstring &value) : name_(name)
{
    wchar_t buffer[4096];
    const DWORD length = GetEnvironmentVariableW(name, buffer, 4096);
    // Length 0 means unset or empty, and the destructor then removes the variable. From 4096 up,
    // the number is the size needed and the buffer holds no usable value.
    had_previous_ = length > 0 && length < 4096;
    if (had_previous_)
        previous_.assign(buffer, length);
    SetEnvironmentVariableW(name, value.c_str());
}

ScopedEnvironment::~ScopedEnvironment()
{
    SetEnvironmentVariableW(name_.c_str(), had_previous_ ? previous_.c_str() : nullptr);
}

TempFolder::TempFolder()
{
    static std::atomic<int> counter{0};
    wchar_t base[MAX_PATH];
    GetTempPathW(MAX_PATH, base);
    // The process id keeps test programs running side by side apart, the counter the folders
    // within one of them. GetTempPathW ends its result with a backslash, so none is added.
    path_ = std::wstring(base) + L"tavlino-host-" + std::to_wstring(GetCurrentProcessId()) + L"-"
            + std::to_wstring(++counter);
    CreateDirectoryW(path_.c_str(), nullptr);
}

TempFolder::~TempFolder()
{
    // Two levels are all the tests make.
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((path_ + L"\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = found.cFileName;
            if (name == L"." || name == L"..")
                continue;
            const std::wstring full = path_ + L"\\" + name;
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                WIN32_FIND_DATAW inner;
                HANDLE nested = FindFirstFileW((full + L"\\*").c_str(), &inner);
                if (nested != INVALID_HANDLE_VALUE) {
                    do
                        DeleteFileW((full + L"\\" + inner.cFileName).c_str());
                    while (FindNextFileW(nested, &inner));
                    // Closed before the removal, since an open search handle holds the folder.
                    FindClose(nested);
                }
                RemoveDirectoryW(full.c_str());
            } else {
                DeleteFileW(full.c_str());
            }
        } while (FindNextFileW(search, &found));
        FindClose(search);
    }
    RemoveDirectoryW(path_.c_str());
}

void TempFolder::write(const wchar_t *name, const std::string &content) const
{
    if (FILE *file = _wfopen(this->file(name).c_str(), L"wb")) {
        std::fwrite(content.data(), 1, content.size(), file);
        std::fclose(file);
    }
}

// Members are built in the order of their declaration: the folder, the path in it, then the
// variable that carries the path. They go in reverse, so the variable is put back before the
// folder is removed.
StandinLog::StandinLog() : path_(folder_.file(L"engine.log")), variable_(L"TAVLINO_STANDIN_LOG", path_) {}

std::vector<std::string> StandinLog::lines() const
{
    std::vector<std::string> result;
    FILE *file = _wfopen(path_.c_str(), L"rb");
    if (!file)
        return result;
    std::string text;
    char buffer[4096];
    size_t read = 0;
    // Binary reading keeps a carriage return at the end of a line. The split below drops only the
    // newline, and a closing newline adds no empty line.
    while ((read = std::fread(buffer, 1, sizeof(buffer), file)) > 0)
        text.append(buffer, read);
    std::fclose(file);
    std::istringstream stream(text);
    std::string line;
    while (std::getline(stream, line))
        result.push_back(line);
    return result;
}

std::vector<std::string> StandinLog::linesStartingWith(const std::string &prefix) const
{
    std::vector<std::string> result;
    for (const std::string &line : lines())
        if (line.rfind(prefix, 0) == 0)
            result.push_back(line);
    return result;
}

int StandinLog::indexOf(const std::string &wanted) const
{
    const std::vector<std::string> all = lines();
    for (size_t i = 0; i < all.size(); ++i)
        if (all[i] == wanted)
            return static_cast<int>(i);
    return -1;
}

void StandinLog::clear() const
{
    DeleteFileW(path_.c_str());
}

void PumpPending()
{
    MSG message;
    // WM_QUIT is taken out like any other message and ends nothing here, so a test that looks for
    // it must do so before pumping.
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

bool PumpUntil(const std::function<bool()> &done, DWORD timeout_ms)
{
    const ULONGLONG deadline = GetTickCount64() + timeout_ms;
    for (;;) {
        PumpPending();
        if (done())
            return true;
        // Tested after `done`, so the condition is tried at least once even with a timeout of 0.
        if (GetTickCount64() >= deadline)
            return false;
        // Wakes for a new message or after 10 ms, so a condition that changes without a message is
        // still noticed.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
}

} // namespace hosttest
