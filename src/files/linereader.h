#ifndef LINEREADER_H
#define LINEREADER_H

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>

#include "scoped.h"

// Reads a file, then walks its lines, for every reader of the launcher's
// files. It never holds the screen: the file is opened without blocking, a
// regular file is read in one large read as a rule, and anything else (a
// FIFO, a device) is read for about a second at most.
namespace linereader {

// The longest line of a host file and of the help file, in bytes before
// its LF: a host file skips a longer one, the help file cuts it.
constexpr std::size_t MAX_LINE = 254;
// No more of a file is read, or written back, so that an endless source
// cannot hang the program.
constexpr std::size_t MAX_FILE_BYTES = 16u << 20;

// How long a file that is not a regular file may take to give its bytes,
// unless NonRegularWait says otherwise.
constexpr int NON_REGULAR_MS = 1000;
// While what it returns lives, every pass made waits ms (from 1 on)
// instead: the program's own wait, from its environment, or a test's.
[[nodiscard]] Scoped<int> NonRegularWait(int ms);

// What the file was, as its open descriptor saw it.
struct t_source {
    bool regular = false;
    uid_t owner = 0;
    mode_t mode = 0;
    dev_t device = 0;
    ino_t inode = 0;
};

// The bounds of a reader that reads many files in one pass: the bytes it
// may still read, which every read takes off as it reads them, and one
// deadline for waiting on all of its files that are not regular files.
// stopped tells that a stop ended a read.
struct t_pass {
    std::size_t bytes;
    std::chrono::steady_clock::time_point deadline;
    bool stopped = false;
};
// A pass of at most maxBytes that waits as long as NonRegularWait says
// (NON_REGULAR_MS unless told) from now at most.
t_pass Pass(std::size_t maxBytes);

// What a file must be to be read.
enum class Accept { ANY, REGULAR };

// While what it returns lives, stop says that the program is to end, and
// then every read ends at once. The program holds one from its start; tests
// make their own. It is asked before each file of a pass and each wait, and
// after a wait or a read that a signal cut short; it must be safe to ask
// then.
using Stop = bool (*)();
[[nodiscard]] Scoped<Stop> StopWhen(Stop stop);
// Whether that stop is asked now, for work of a pass that reads no file.
bool StopAsked();

// At most maxBytes of the file at path: data holds size of them. opened is
// false when it cannot be opened or is a folder, and then errno says why;
// complete is false when the byte limit, the time limit, a stop or a read
// error cut the file short. source, when given, learns what the file is.
struct t_read {
    bool opened;
    bool complete;
};
t_read ReadAll(const char* path, std::size_t maxBytes, std::unique_ptr<char[]>& data, std::size_t& size,
               t_source* source = nullptr);

// The same within the bounds of pass, which a stop before the file also
// ends (not opened). With Accept::REGULAR anything but a regular file is not
// even opened, and is not read (not opened).
t_read ReadAll(const char* path, t_pass& pass, Accept accept, std::unique_ptr<char[]>& data,
               std::size_t& size);

// Calls take(line, kept, length) for each line of the n bytes at data, its
// LF removed: the first kept bytes of it (at most keep) and its whole
// length; take returns false to stop. The last line needs no LF, but it is
// passed only when the bytes are complete: a line cut off is not the whole
// line.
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

// How many bytes past the end of what ReadLines hands on may be read.
constexpr std::size_t LINE_PAD = 64;

// Called with bytes that hold whole lines, each with its LF but for the
// last line of a file that ends without one: size of them at data, to be
// walked with ForEachLine; nul tells that they hold a NUL byte. Returns
// false to stop.
using Lines = std::function<bool(const char* data, std::size_t size, bool nul)>;

// Reads the file at path within the bounds of pass as ReadAll does, but a
// chunk at a time, and hands on the whole lines of what is read so far,
// each line whole however many chunks it spans: for a reader that keeps
// little of what it reads, whose memory stays that of a chunk and its
// longest line. The LINE_PAD bytes past what it hands on are there to be
// read (those of the next line, or zeros), so that a reader may look at
// many bytes at once. False as ReadAll's opened is.
bool ReadLines(const char* path, t_pass& pass, Accept accept, const Lines& take);

} // namespace linereader

#endif
