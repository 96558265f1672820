#include "linereader.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>

namespace linereader {

namespace {

// A host file of the most hosts listed takes a few reads of this.
constexpr std::size_t CHUNK = 64u << 10;

using Clock = std::chrono::steady_clock;

// What ReadSome returns when a stop ended it.
constexpr ssize_t STOPPED = -2;

bool (*stopAsked)() = nullptr;

bool Stopping()
{
    return stopAsked && stopAsked();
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
        *source = t_source{S_ISREG(st.st_mode), st.st_uid, st.st_mode};
    return fd;
}

} // namespace

namespace {

bool ReadFile(const char* path, t_pass& pass, Accept accept, std::size_t keep, const Take& take,
              t_source* source)
{
    if (Stopping()) {
        pass.stopped = true;
        return false;
    }
    struct stat st;
    // Opening a device may do something, so one that is not wanted is not opened.
    if (accept == Accept::REGULAR && (!path || stat(path, &st) != 0 || !S_ISREG(st.st_mode)))
        return false;
    const int fd = Open(path, st, source);
    if (fd < 0)
        return false;
    const bool regular = S_ISREG(st.st_mode);
    if (!regular && accept == Accept::REGULAR) {
        close(fd); // it was replaced in between
        return false;
    }

    // A small file gets a buffer of about its own size, so that reading one
    // costs no more than it holds; one byte more sees the end in the same read.
    std::size_t chunk = CHUNK;
    if (regular && st.st_size >= 0 && static_cast<std::size_t>(st.st_size) < CHUNK)
        chunk = std::max<std::size_t>(static_cast<std::size_t>(st.st_size) + 1, 4096);
    const std::unique_ptr<char[]> buf(new char[chunk]);
    // The kept part of a line that spans reads; it grows only as far as
    // such a line needs, so that a keep without bound costs nothing.
    std::string line;
    std::size_t length = 0; // of the current line so far
    bool going = true;
    bool complete = false;  // read to its end, not cut by a limit or an error
    while (going) {
        const std::size_t want = std::min(chunk, pass.bytes);
        if (want == 0)
            break;
        const ssize_t got = ReadSome(fd, buf.get(), want, regular, pass.deadline);
        if (got == STOPPED)
            pass.stopped = true;
        if (got <= 0) {
            complete = got == 0;
            break;
        }
        pass.bytes -= static_cast<std::size_t>(got);
        const char* p = buf.get();
        const char* const end = p + got;
        while (going && p < end) {
            const char* lf = static_cast<const char*>(std::memchr(p, '\n', end - p));
            const std::size_t n = (lf ? lf : end) - p;
            // A line that lies whole in the chunk is passed from there.
            if (lf && length == 0) {
                going = take(p, std::min(n, keep), n);
                p = lf + 1;
                continue;
            }
            if (length < keep)
                line.append(p, std::min(n, keep - length));
            length += n;
            if (!lf)
                break;
            going = take(line.data(), line.size(), length);
            line.clear();
            length = 0;
            p = lf + 1;
        }
    }
    if (going && complete && length > 0)
        take(line.data(), line.size(), length);
    close(fd);
    return true;
}

} // namespace

bool Read(const char* path, std::size_t maxBytes, std::size_t keep, const Take& take,
          t_source* source)
{
    t_pass pass = Pass(maxBytes);
    return ReadFile(path, pass, Accept::ANY, keep, take, source);
}

t_pass Pass(std::size_t maxBytes)
{
    return t_pass{maxBytes, Clock::now() + std::chrono::milliseconds(NON_REGULAR_MS)};
}

bool Read(const char* path, t_pass& pass, Accept accept, std::size_t keep, const Take& take)
{
    return ReadFile(path, pass, accept, keep, take, nullptr);
}

void SetStop(bool (*stop)())
{
    stopAsked = stop;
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
    const bool regular = S_ISREG(st.st_mode);
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(NON_REGULAR_MS);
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
        const ssize_t got = ReadSome(fd, data.get() + size, room - size, regular, deadline);
        if (got <= 0) {
            complete = got == 0;
            break;
        }
        size += static_cast<std::size_t>(got);
    }
    close(fd);
    return t_read{true, complete};
}

} // namespace linereader
