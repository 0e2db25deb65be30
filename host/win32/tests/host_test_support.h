#pragma once

// What the host's tests share: the stand-in engine's log, environment switches, a message pump
// with a deadline, recorders in the system-call table and a data folder of their own.
#include "host_system.h"

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace hosttest {

// Sets an environment variable of this process for the life of the object.
class ScopedEnvironment
{
public:
    ScopedEnvironment(const wchar_t *name, const std::wstring &value);
    ~ScopedEnvironment();
    ScopedEnvironment(const ScopedEnvironment &) = delete;
    ScopedEnvironment &operator=(const ScopedEnvironment &) = delete;

private:
    std::wstring name_;
    std::wstring previous_;
    bool had_previous_ = false;
};

// A fresh folder under the temporary folder, removed with its files.
class TempFolder
{
public:
    TempFolder();
    ~TempFolder();
    const std::wstring &path() const { return path_; }
    std::wstring file(const wchar_t *name) const { return path_ + L"\\" + name; }
    void write(const wchar_t *name, const std::string &content) const;

private:
    std::wstring path_;
};

// The stand-in engine's log for the life of the object.
class StandinLog
{
public:
    StandinLog();
    std::vector<std::string> lines() const;
    // Lines that start with `prefix`, in order.
    std::vector<std::string> linesStartingWith(const std::string &prefix) const;
    // Where `line` stands in the log; -1 when it is not there.
    int indexOf(const std::string &line) const;
    bool contains(const std::string &line) const { return indexOf(line) >= 0; }
    void clear() const;
    const std::wstring &path() const { return path_; }

private:
    TempFolder folder_;
    std::wstring path_;
    ScopedEnvironment variable_;
};

// Runs the thread's messages until `done` holds or `timeout_ms` passed; whether it held.
bool PumpUntil(const std::function<bool()> &done, DWORD timeout_ms = 5000);
// Runs the messages that are waiting now.
void PumpPending();

// Puts the real system calls back when it goes.
class ScopedSystem
{
public:
    ScopedSystem() = default;
    ~ScopedSystem() { hostSystem() = realHostSystem(); }
    HostSystem &table() { return hostSystem(); }
};

} // namespace hosttest
