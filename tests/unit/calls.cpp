/*
 * Puts its own fsync, rename and flock in front of the C library's: each passes the call on first,
 * then notes it with its result while recording is on. One mutex guards the list of noted calls
 * and another the hook, while the flag and the count of lock waits are atomic. The real call's
 * errno is kept at once and put back last, as the bookkeeping between may change it.
 */
#include "calls.h"

#include <dlfcn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace calls {

namespace {

std::atomic<bool> recording{false};
std::atomic<int> lockWaits{0};
std::mutex mutex;
std::vector<t_call> noted;
std::mutex hookMutex;
std::function<void(int)> exclusiveHook;

void Note(t_call call, int fd)
{
    // rename passes -1, so its entry keeps dev and ino at 0; the same holds when fstat fails.
    if (fd >= 0) {
        struct stat st;
        if (fstat(fd, &st) == 0) {
            call.dev = st.st_dev;
            call.ino = st.st_ino;
            call.folder = S_ISDIR(st.st_mode);
        }
    }
    std::lock_guard<std::mutex> hold(mutex);
    noted.push_back(std::move(call));
}

template <typename F>
F Real(const char* name)
{
    void* f = dlsym(RTLD_NEXT, name);
    if (!f) {
        std::fprintf(stderr, "calls: no %s in the C library\n", name);
        std::abort();
    }
    return reinterpret_cast<F>(f);
}

} // namespace

void Start()
{
    std::lock_guard<std::mutex> hold(mutex);
    noted.clear();
    recording = true;
}

std::vector<t_call> Stop()
{
    recording = false;
    std::lock_guard<std::mutex> hold(mutex);
    return std::move(noted);
}

void OnExclusiveLock(std::function<void(int fd)> hook)
{
    std::lock_guard<std::mutex> hold(hookMutex);
    exclusiveHook = std::move(hook);
}

void AfterExclusiveLock(int fd)
{
    std::function<void(int)> hook;
    {
        // The hook is copied under the mutex but run after its release, so it may call
        // OnExclusiveLock or flock itself without a deadlock.
        std::lock_guard<std::mutex> hold(hookMutex);
        hook = exclusiveHook;
    }
    if (hook)
        hook(fd);
}

int LockWaits()
{
    return lockWaits;
}

bool WaitForLockWait(int before, std::chrono::milliseconds timeout)
{
    const auto until = std::chrono::steady_clock::now() + timeout;
    while (lockWaits <= before) {
        if (std::chrono::steady_clock::now() >= until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

} // namespace calls

extern "C" {

int fsync(int fd)
{
    static const auto real = calls::Real<int (*)(int)>("fsync");
    const int result = real(fd);
    const int err = errno;
    if (calls::recording) {
        calls::t_call call;
        call.kind = calls::t_call::FSYNC;
        call.result = result;
        calls::Note(std::move(call), fd);
    }
    errno = err;
    return result;
}

int rename(const char* from, const char* to) __THROW
{
    static const auto real = calls::Real<int (*)(const char*, const char*)>("rename");
    const int result = real(from, to);
    const int err = errno;
    if (calls::recording) {
        calls::t_call call;
        call.kind = calls::t_call::RENAME;
        call.from = from;
        call.to = to;
        call.result = result;
        calls::Note(std::move(call), -1);
    }
    errno = err;
    return result;
}

int flock(int fd, int operation) __THROW
{
    static const auto real = calls::Real<int (*)(int, int)>("flock");
    const int result = real(fd, operation);
    const int err = errno;
    // Counted whether or not recording is on. A flock without LOCK_NB blocks instead of giving
    // EWOULDBLOCK, so it adds nothing here.
    if (result != 0 && err == EWOULDBLOCK)
        ++calls::lockWaits;
    // The hook runs before this call is noted, so a rename made by the hook stands ahead of the
    // flock in the list.
    if (result == 0 && (operation & LOCK_EX))
        calls::AfterExclusiveLock(fd);
    if (calls::recording) {
        calls::t_call call;
        call.kind = calls::t_call::FLOCK;
        call.operation = operation;
        call.result = result;
        calls::Note(std::move(call), fd);
    }
    errno = err;
    return result;
}

} // extern "C"
