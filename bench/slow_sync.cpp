// Loaded into a benchmark with LD_PRELOAD: every fsync and fdatasync of the process first waits
// as a slow disk would (30 ms, or TAVLINO_SLOW_SYNC_MS), then syncs for real. The program's own
// SQLite calls reach it, so what is measured is the program's real path to the disk.

#include <dlfcn.h>
#include <time.h>

#include <atomic>
#include <cstdlib>

namespace {

std::atomic<long> syncs{0};

void waitAsASlowDisk()
{
    static const long ms = [] {
        const char *given = std::getenv("TAVLINO_SLOW_SYNC_MS");
        return given ? std::atol(given) : 30L;
    }();
    ++syncs;
    timespec wait{ms / 1000, (ms % 1000) * 1000000L};
    while (nanosleep(&wait, &wait) != 0) {
    }
}

template<typename F>
F real(const char *name)
{
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" {

__attribute__((visibility("default"))) int fsync(int fd)
{
    static const auto next = real<int (*)(int)>("fsync");
    waitAsASlowDisk();
    return next(fd);
}

__attribute__((visibility("default"))) int fdatasync(int fd)
{
    static const auto next = real<int (*)(int)>("fdatasync");
    waitAsASlowDisk();
    return next(fd);
}

// How many syncs waited so far; the benchmark finds it with dlsym.
__attribute__((visibility("default"))) long tavlino_slow_syncs()
{
    return syncs.load();
}
}
