#ifndef SAFEWRITE_H
#define SAFEWRITE_H

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <string>

#include "linereader.h"
#include "scoped.h"

// Every file the launcher writes goes through here. Both ways hold an
// exclusive advisory lock (flock) on the file for the whole change, so that
// cooperating writers never interleave, and block the signals that end the
// program until the file is whole again. Free of curses.
namespace safewrite {

// The most a file may hold to be changed: the readers read no more.
constexpr std::size_t MAX_BYTES = linereader::MAX_FILE_BYTES;
// How long a lock that another program holds is waited for.
constexpr int LOCK_WAIT_MS = 2000;
// While what it returns lives, that wait is ms instead: for tests that
// would otherwise sit out the two seconds, or that need longer on a busy
// machine. Nothing else changes the wait.
[[nodiscard]] Scoped<int> LockWait(int ms);

// Appends bytes to the file at path, creating it (mode 0666 less the umask)
// when it does not exist; a link that leads to no file makes the file it
// names, when that one's folder exists. With asLine, bytes are lines
// with their LFs, and each ends as the file's last line end does (CR LF or LF);
// a file whose last line has none gets one first, in the same way.
// Flushed to the disk, and a new file's folder too. On a failure only the
// bytes this append wrote are cut again, and only while the file still
// ends with them. Returns "" or why nothing was stored.
std::string Append(const char* path, const std::string& bytes, bool asLine);

// Turns the file's bytes into the new ones, or says why not by setting why.
using Change = std::function<std::string(const std::string& old, std::string& why)>;

// What Replace is told about a file of the launcher's own, such as the
// history, rather than one of the user's: it is made when it is missing,
// and every write leaves it with this mode. A link at its path is refused,
// not followed, and so are a file and a folder that the effective user
// does not own or that group or others may write: someone else may have
// put them there. Without it, a missing file is a failure.
struct t_own {
    mode_t mode;
};

// Replaces the file at path by what change makes of its bytes, never in
// place: the new bytes go to a new file in the same folder (created with
// O_EXCL, with the old file's mode, owner and group where allowed, and its
// POSIX ACL and other extended attributes), which is flushed to the disk
// and renamed over the old one; then the folder is flushed. A symbolic
// link stays a link: the file it leads to is replaced. Refused, with the
// file untouched and no new file left behind: a file with other hard
// links, one that the effective user may not write (even where the folder
// would take a new one), a folder that takes no new file, attributes that
// the new file cannot be given, a file that changed between the read and
// the rename (size, time of change to the nanosecond, or bytes), a failed
// write. beforeCheck, for tests, runs just before that last check. Returns
// "" or why nothing was replaced.
std::string Replace(const char* path, const Change& change, const t_own* own = nullptr,
                    const std::function<void()>& beforeCheck = {});

// Reads a file of the launcher's own, with the checks Replace makes for it:
// "" or why not (a few words). A file or folder that is not there yet
// reads as no bytes.
std::string ReadOwn(const char* path, std::string& bytes);

// Makes the folders above the file at path that are missing, for the
// effective user alone (0700), as a file of the user's own configuration
// needs on its first write. "" or why not.
std::string MakeFolders(const std::string& path);

// The texts Replace gives when the file changed under it.
extern const char* const CHANGED;

} // namespace safewrite

#endif
