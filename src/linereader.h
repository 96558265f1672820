#ifndef LINEREADER_H
#define LINEREADER_H

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>

// Reads a file line by line, for every reader of the launcher's files. It
// never holds the screen: the file is opened without blocking, a regular
// file is read in a few large reads, and anything else (a FIFO, a device)
// is read for about a second at most.
namespace linereader {

// How long a file that is not a regular file may take to give its bytes.
constexpr int NON_REGULAR_MS = 1000;

// What the file was, as its open descriptor saw it.
struct t_source {
    bool regular = false;
    uid_t owner = 0;
    mode_t mode = 0;
};

// Called with each line, its LF removed: the first `kept` bytes of it (at
// most the keep given to Read) and its whole length. Returns false to stop.
using Take = std::function<bool(const char* line, std::size_t kept, std::size_t length)>;

// Reads at most maxBytes of the file at path; false when it cannot be
// opened or is a folder, and then errno says why. The last line needs no LF, but a line cut off by
// the byte limit, the time limit, a stop or a read error is not passed on:
// it is not the whole line. source, when given, learns what the file is.
bool Read(const char* path, std::size_t maxBytes, std::size_t keep, const Take& take,
          t_source* source = nullptr);

// The bounds of a reader that reads many files in one pass: the bytes it
// may still read, which every read takes off as it reads them, and one
// deadline for waiting on all of its files that are not regular files.
// stopped tells that a stop ended a read.
struct t_pass {
    std::size_t bytes;
    std::chrono::steady_clock::time_point deadline;
    bool stopped = false;
};
// A pass of at most maxBytes that waits NON_REGULAR_MS from now at most.
t_pass Pass(std::size_t maxBytes);

// What a file must be to be read.
enum class Accept { ANY, REGULAR };

// Reads the file at path as Read above does, within the bounds of pass.
// With Accept::REGULAR anything but a regular file is not even opened, and
// is not read (false).
bool Read(const char* path, t_pass& pass, Accept accept, std::size_t keep, const Take& take);

// Once, at start: stop says that the program is to end, and then every
// read ends at once. It is asked before each file and each wait, and after
// a wait or a read that a signal cut short; it must be safe to ask then.
void SetStop(bool (*stop)());

// At most maxBytes of the file at path, for a reader that keeps the bytes:
// data holds size of them. opened is false as for Read (errno says why); complete is false
// when the byte limit, the time limit or a read error cut the file short.
struct t_read {
    bool opened;
    bool complete;
};
t_read ReadAll(const char* path, std::size_t maxBytes, std::unique_ptr<char[]>& data, std::size_t& size,
               t_source* source = nullptr);

// Calls take for each line of the n bytes at data, as Read does; a last
// line without an LF is passed only when the bytes are complete.
template <typename F>
void ForEachLine(const char* data, std::size_t n, bool complete, std::size_t keep, F&& take)
{
    const char* p = data;
    const char* const end = data + n;
    while (p < end) {
        const char* lf = static_cast<const char*>(__builtin_memchr(p, '\n', static_cast<std::size_t>(end - p)));
        if (!lf && !complete)
            return;
        const std::size_t length = static_cast<std::size_t>((lf ? lf : end) - p);
        if (!take(p, length < keep ? length : keep, length) || !lf)
            return;
        p = lf + 1;
    }
}

} // namespace linereader

#endif
