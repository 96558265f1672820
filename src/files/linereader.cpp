#include "linereader.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>

namespace linereader {

namespace {

// The first room for a file that is not a regular file; it doubles as the
// file gives more.
constexpr std::size_t CHUNK = 64u << 10;

using Clock = std::chrono::steady_clock;

// What ReadSome returns when a stop ended it.
constexpr ssize_t STOPPED = -2;

// What StopWhen and NonRegularWait set while what they return lives, or no
// stop and NON_REGULAR_MS.
std::atomic<Stop> stopAsked{nullptr};
std::atomic<int> nonRegularMs{NON_REGULAR_MS};

bool Stopping()
{
    const Stop stop = stopAsked.load();
    return stop && stop();
}

// Waits until fd has bytes, the time left is up or a signal comes; false
// on an error. Every signal is held back from the question whether to stop
// up to the wait, which lets them in again: one that comes just before
// still cuts the wait short.
bool Wait(int fd, Clock::duration left, bool& stop)
{
    sigset_t all, old;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &old);
    stop = Stopping();
    bool ok = true;
    if (!stop) {
        const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
        const timespec timeout{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
        pollfd pfd{fd, POLLIN, 0};
        if (ppoll(&pfd, 1, &timeout, &old) < 0) {
            ok = errno == EINTR;
            stop = ok && Stopping();
        }
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    return ok;
}

// Reads what is there; -1 at the deadline or on an error, 0 at the end,
// STOPPED when a stop was asked.
ssize_t ReadSome(int fd, char* buf, std::size_t want, bool regular, Clock::time_point deadline)
{
    for (;;) {
        const ssize_t n = read(fd, buf, want);
        if (n >= 0)
            return n;
        if (errno == EINTR) {
            if (Stopping())
                return STOPPED;
            continue;
        }
        if (regular || errno != EAGAIN)
            return -1;
        const Clock::duration left = deadline - Clock::now();
        if (left <= Clock::duration::zero())
            return -1;
        bool stop = false;
        if (!Wait(fd, left, stop))
            return -1;
        if (stop)
            return STOPPED;
    }
}

// Opens path without blocking, for reading; -1 when it cannot be opened or
// is a folder.
int Open(const char* path, struct stat& st, t_source* source)
{
    if (!path || !*path) {
        errno = ENOENT;
        return -1;
    }
    // Without O_NONBLOCK, opening a FIFO waits for a writer.
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return -1;
    if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        const int why = S_ISDIR(st.st_mode) ? EISDIR : errno;
        close(fd);
        errno = why;
        return -1;
    }
    if (source)
        *source = t_source{S_ISREG(st.st_mode), st.st_uid, st.st_mode, st.st_dev, st.st_ino};
    return fd;
}

// Reads the file open at fd whole, up to the bytes pass has left, into data.
t_read ReadOpen(int fd, const struct stat& st, t_pass& pass, std::unique_ptr<char[]>& data,
                std::size_t& size)
{
    const bool regular = S_ISREG(st.st_mode);
    const std::size_t maxBytes = pass.bytes;
    // A regular file takes one read as a rule, into a buffer of its size
    // and one byte more to see its end; anything else comes in chunks.
    std::size_t room = CHUNK;
    if (regular && st.st_size >= 0)
        room = std::max<std::size_t>(static_cast<std::size_t>(st.st_size) + 1, 4096);
    room = std::min(room, maxBytes);
    data.reset(new char[room]);
    bool complete = false;
    for (;;) {
        if (size == room) {
            // It grew, or is no regular file: twice the room, up to the limit.
            if (room >= maxBytes)
                break;
            const std::size_t more = std::min(room * 2, maxBytes);
            std::unique_ptr<char[]> bigger(new char[more]);
            std::memcpy(bigger.get(), data.get(), size);
            data = std::move(bigger);
            room = more;
        }
        const ssize_t got = ReadSome(fd, data.get() + size, room - size, regular, pass.deadline);
        if (got == STOPPED)
            pass.stopped = true;
        if (got <= 0) {
            complete = got == 0;
            break;
        }
        size += static_cast<std::size_t>(got);
    }
    // Every byte read counts against the pass, the part of a line without
    // an LF too.
    pass.bytes -= size;
    close(fd);
    return t_read{true, complete};
}

} // namespace

Scoped<int> NonRegularWait(int ms)
{
    return Scoped<int>(nonRegularMs, ms);
}

t_pass Pass(std::size_t maxBytes)
{
    return t_pass{maxBytes, Clock::now() + std::chrono::milliseconds(nonRegularMs.load())};
}

Scoped<Stop> StopWhen(Stop stop)
{
    return Scoped<Stop>(stopAsked, stop);
}

bool StopAsked()
{
    return Stopping();
}

t_read ReadAll(const char* path, std::size_t maxBytes, std::unique_ptr<char[]>& data, std::size_t& size,
               t_source* source)
{
    data.reset();
    size = 0;
    struct stat st;
    const int fd = Open(path, st, source);
    if (fd < 0)
        return t_read{false, false};
    t_pass pass = Pass(maxBytes);
    return ReadOpen(fd, st, pass, data, size);
}

namespace {

// The file at path opened for a pass: -1 when a stop came first, when it
// cannot be opened, or when it is not what accept asks.
int OpenIn(const char* path, t_pass& pass, Accept accept, struct stat& st)
{
    if (Stopping()) {
        pass.stopped = true;
        return -1;
    }
    // Opening a device may do something, so one that is not wanted is not opened.
    if (accept == Accept::REGULAR && (!path || stat(path, &st) != 0 || !S_ISREG(st.st_mode)))
        return -1;
    const int fd = Open(path, st, nullptr);
    if (fd >= 0 && accept == Accept::REGULAR && !S_ISREG(st.st_mode)) {
        close(fd); // it was replaced in between
        return -1;
    }
    return fd;
}

} // namespace

t_read ReadAll(const char* path, t_pass& pass, Accept accept, std::unique_ptr<char[]>& data,
               std::size_t& size)
{
    data.reset();
    size = 0;
    struct stat st;
    const int fd = OpenIn(path, pass, accept, st);
    if (fd < 0)
        return t_read{false, false};
    return ReadOpen(fd, st, pass, data, size);
}

bool ReadLines(const char* path, t_pass& pass, Accept accept, const Lines& take)
{
    struct stat st;
    const int fd = OpenIn(path, pass, accept, st);
    if (fd < 0)
        return false;
    const bool regular = S_ISREG(st.st_mode);
    // A small file gets a buffer of about its own size, one byte more to
    // see its end in the same read.
    std::size_t room = CHUNK;
    if (regular && st.st_size >= 0 && static_cast<std::size_t>(st.st_size) < CHUNK)
        room = std::max<std::size_t>(static_cast<std::size_t>(st.st_size) + 1, 4096);
    std::unique_ptr<char[]> data(new char[room + LINE_PAD]);
    std::size_t size = 0; // bytes in data, of lines not yet passed on
    bool going = true;
    bool complete = false;
    while (going && pass.bytes > 0) {
        if (size == room) {
            // A line longer than the room: twice the room.
            std::unique_ptr<char[]> bigger(new char[2 * room + LINE_PAD]);
            std::memcpy(bigger.get(), data.get(), size);
            data = std::move(bigger);
            room *= 2;
        }
        const std::size_t want = std::min(room - size, pass.bytes);
        const ssize_t got = ReadSome(fd, data.get() + size, want, regular, pass.deadline);
        if (got == STOPPED)
            pass.stopped = true;
        if (got <= 0) {
            complete = got == 0;
            break;
        }
        pass.bytes -= static_cast<std::size_t>(got);
        const void* lf = memrchr(data.get() + size, '\n', static_cast<std::size_t>(got));
        size += static_cast<std::size_t>(got);
        std::memset(data.get() + size, 0, LINE_PAD);
        if (!lf)
            continue;
        // The whole lines go, the start of the next stays.
        const std::size_t whole = static_cast<std::size_t>(static_cast<const char*>(lf) - data.get()) + 1;
        going = take(data.get(), whole, std::memchr(data.get(), '\0', whole) != nullptr);
        std::memmove(data.get(), data.get() + whole, size - whole);
        size -= whole;
    }
    // The last line needs no LF.
    if (going && complete && size > 0)
        take(data.get(), size, std::memchr(data.get(), '\0', size) != nullptr);
    close(fd);
    return true;
}

} // namespace linereader
