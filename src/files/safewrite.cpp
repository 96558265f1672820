#include "safewrite.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>

#include "trust.h"

namespace safewrite {

const char* const CHANGED = "File changed; r reads it again";

namespace {

// LOCK_WAIT_MS, but while what LockWait returns lives.
std::atomic<int> lockWaitMs{LOCK_WAIT_MS};

// Reasons of their own, beside those of errno.
constexpr int LEADS_NOWHERE = -1;
constexpr int KEPT_MOVING = -2;

std::string Failure(const char* what, int err)
{
    if (err == LEADS_NOWHERE)
        return std::string(what) + ": the link leads nowhere";
    if (err == KEPT_MOVING)
        return std::string(what) + ": the file was replaced again and again by another program";
    if (err == EWOULDBLOCK)
        return std::string(what) + ": the file is locked by another program";
    return std::string(what) + ": " + std::strerror(err);
}

// While a file is being changed, the signals that end the program wait,
// so that it never ends with a half-written file or a stray new one; and
// a file size limit fails the write instead of ending the program.
class Guard {
public:
    Guard()
    {
        sigset_t fatal;
        sigemptyset(&fatal);
        for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
            sigaddset(&fatal, sig);
        sigprocmask(SIG_BLOCK, &fatal, &mask_);
        struct sigaction ignore = {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        sigaction(SIGXFSZ, &ignore, &size_);
    }
    ~Guard()
    {
        sigaction(SIGXFSZ, &size_, nullptr);
        sigprocmask(SIG_SETMASK, &mask_, nullptr);
    }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;

private:
    sigset_t mask_;
    struct sigaction size_;
};

// A descriptor that closes itself.
class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() { Reset(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int Get() const { return fd_; }
    void Reset(int fd = -1)
    {
        if (fd_ >= 0)
            close(fd_);
        fd_ = fd;
    }
    // Closes it and says whether the last writes made it.
    bool Close()
    {
        const int fd = fd_;
        fd_ = -1;
        return close(fd) == 0;
    }

private:
    int fd_;
};

bool WriteAll(int fd, const char* data, std::size_t size, std::size_t* done)
{
    *done = 0;
    while (*done < size) {
        const ssize_t n = write(fd, data + *done, size - *done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            return false;
        }
        *done += static_cast<std::size_t>(n);
    }
    return true;
}

// The whole of a file that is open and locked, from its start: what the
// lock guards is this descriptor's file, which a read by its path might
// not reach. False on an error or beyond MAX_BYTES.
bool ReadLocked(int fd, std::string& bytes, int* err)
{
    bytes.clear();
    char buf[1 << 16];
    for (;;) {
        const ssize_t n = pread(fd, buf, sizeof buf, static_cast<off_t>(bytes.size()));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            *err = errno;
            return false;
        }
        if (n == 0)
            return true;
        bytes.append(buf, static_cast<std::size_t>(n));
        if (bytes.size() > MAX_BYTES) {
            *err = EFBIG;
            return false;
        }
    }
}

std::string Folder(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

void SyncFolder(const std::string& path)
{
    Fd dir(open(Folder(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.Get() >= 0)
        fsync(dir.Get());
}

using Clock = std::chrono::steady_clock;

// Locks the open file, waiting for another holder until the deadline. Then
// the path must still lead to it: a writer that replaced the file meanwhile
// leaves the lock on one that nobody reads any more.
enum class Lock { TAKEN, MOVED, FAILED };

Lock TakeLock(int fd, const char* path, bool follow, Clock::time_point until, int* err)
{
    while (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR)
            continue;
        if (errno != EWOULDBLOCK || Clock::now() >= until) {
            *err = errno;
            return Lock::FAILED;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    struct stat held, named;
    if (fstat(fd, &held) != 0 || (follow ? stat(path, &named) : lstat(path, &named)) != 0) {
        *err = errno;
        return errno == ENOENT ? Lock::MOVED : Lock::FAILED;
    }
    return held.st_dev == named.st_dev && held.st_ino == named.st_ino ? Lock::TAKEN : Lock::MOVED;
}

// Where the link at path leads, from the link's own folder; false when
// path is no link.
bool LinkTarget(const std::string& path, std::string& target)
{
    char buf[PATH_MAX];
    const ssize_t n = readlink(path.c_str(), buf, sizeof buf);
    if (n <= 0 || static_cast<std::size_t>(n) >= sizeof buf)
        return false;
    target.assign(buf, static_cast<std::size_t>(n));
    if (target[0] != '/')
        target = Folder(path) + "/" + target;
    return true;
}

// Opens path with flags and locks it. With createMode, a missing file is
// made first, with O_EXCL alone: that never follows a link, so what is made
// is always a new file of its own, never the file that a link leads to,
// not even a link that turns up meanwhile. With follow, a link that leads
// to no file is followed here instead, one link at a time, to make the
// file it names where its folder exists, as the shell's >> would; without
// it, flags hold O_NOFOLLOW and a link is no file at all. made learns the
// file that was made, if any. Under contention the file may be replaced
// many times while it is waited for: each time the new one is opened, for
// as long as the lock is waited for.
int OpenLocked(const char* path, int flags, const mode_t* createMode, bool follow, std::string* made,
               int* err)
{
    const Clock::time_point until = Clock::now() + std::chrono::milliseconds(lockWaitMs.load());
    flags |= O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    std::string at = path;
    int links = 0;
    for (;;) {
        made->clear();
        int fd = -1;
        if (createMode) {
            fd = open(at.c_str(), (flags & ~O_NOFOLLOW) | O_CREAT | O_EXCL, *createMode);
            if (fd >= 0) {
                *made = at;
            } else if (errno != EEXIST) {
                *err = errno == ENOENT && links > 0 ? LEADS_NOWHERE : errno;
                return -1;
            }
        }
        if (fd < 0)
            fd = open(at.c_str(), flags);
        if (fd < 0 && errno == ENOENT && createMode) {
            // A link to a file that is not there, or a file that went again.
            std::string next;
            if (follow && LinkTarget(at, next)) {
                if (++links > 40) {
                    *err = ELOOP;
                    return -1;
                }
                at = next;
                continue;
            }
            if (Clock::now() < until)
                continue;
        }
        if (fd < 0) {
            *err = errno;
            return -1;
        }
        // The path given, link or not, must still lead to what is locked.
        switch (TakeLock(fd, path, follow, until, err)) {
        case Lock::TAKEN:
            return fd;
        case Lock::MOVED:
            close(fd);
            at = path;
            links = 0;
            if (Clock::now() < until)
                continue;
            *err = KEPT_MOVING;
            return -1;
        case Lock::FAILED:
            close(fd);
            return -1;
        }
    }
}

// Why a file of the launcher's own, or its folder, as stat saw it, may be
// someone else's doing, or "".
std::string Distrust(const struct stat& st, const std::string& what)
{
    if (st.st_uid != geteuid())
        return what + " belongs to another user";
    if (st.st_mode & (S_IWGRP | S_IWOTH))
        return "others may write " + what;
    return std::string();
}

// The same for the folder of such a file: it must be a folder, not a link.
std::string DistrustFolder(const std::string& path)
{
    struct stat st;
    if (lstat(Folder(path).c_str(), &st) != 0)
        return std::strerror(errno);
    if (S_ISLNK(st.st_mode))
        return "its folder is a link";
    if (!S_ISDIR(st.st_mode))
        return std::strerror(ENOTDIR);
    return Distrust(st, "its folder");
}

// How the file of size bytes at fd ends: crlf learns whether its last line
// end is a CR LF (a last CR counts as one whose LF is missing), and the
// result is what completes a last line that has no line end. A file that
// cannot be read is taken to end well, with an LF.
std::string Ending(int fd, off_t size, bool* crlf)
{
    char buf[1 << 12];
    *crlf = false;
    const off_t stop = size > static_cast<off_t>(MAX_BYTES) ? size - static_cast<off_t>(MAX_BYTES) : 0;
    for (off_t end = size; end > stop;) {
        const off_t begin = std::max(stop, end - static_cast<off_t>(sizeof buf));
        const std::size_t n = static_cast<std::size_t>(end - begin);
        if (pread(fd, buf, n, begin) != static_cast<ssize_t>(n))
            return std::string();
        if (end == size && buf[n - 1] == '\r') {
            *crlf = true;
            return "\n";
        }
        for (std::size_t i = n; i-- > 0;) {
            if (buf[i] != '\n')
                continue;
            const off_t lf = begin + static_cast<off_t>(i);
            char cr = '\0';
            *crlf = lf > 0 && pread(fd, &cr, 1, lf - 1) == 1 && cr == '\r';
            if (lf == size - 1)
                return std::string();
            return *crlf ? "\r\n" : "\n";
        }
        end = begin;
    }
    return "\n";
}

// The names of the extended attributes of the file at fd, NUL after each;
// false with err on a failure. A file system without them has none.
bool AttributeNames(int fd, std::string& names, int* err)
{
    for (;;) {
        const ssize_t size = flistxattr(fd, nullptr, 0);
        if (size < 0 && errno == ENOTSUP) {
            names.clear();
            return true;
        }
        if (size < 0) {
            *err = errno;
            return false;
        }
        names.assign(static_cast<std::size_t>(size), '\0');
        const ssize_t n = size > 0 ? flistxattr(fd, &names[0], names.size()) : 0;
        if (n >= 0) {
            names.resize(static_cast<std::size_t>(n));
            return true;
        }
        // More names came meanwhile: ask again.
        if (errno != ERANGE) {
            *err = errno;
            return false;
        }
    }
}

// The value of the attribute name of the file at fd; false with err, which
// is ENODATA when the file has no such attribute.
bool AttributeValue(int fd, const char* name, std::string& value, int* err)
{
    for (;;) {
        const ssize_t size = fgetxattr(fd, name, nullptr, 0);
        if (size < 0) {
            *err = errno;
            return false;
        }
        value.assign(static_cast<std::size_t>(size), '\0');
        const ssize_t n = size > 0 ? fgetxattr(fd, name, &value[0], value.size()) : 0;
        if (n >= 0) {
            value.resize(static_cast<std::size_t>(n));
            return true;
        }
        if (errno != ERANGE) {
            *err = errno;
            return false;
        }
    }
}

// Gives the new file at out the extended attributes of the old one at in,
// its POSIX ACL among them: the group bits of the mode are the ACL's mask,
// so that without the ACL the file's group would get the mask's rights.
// What the new file holds and the old one did not (an ACL from the
// folder's default) goes. Returns "" or why not.
std::string CopyAttributes(int in, int out)
{
    std::string had, has;
    int err = 0;
    if (!AttributeNames(in, had, &err) || !AttributeNames(out, has, &err))
        return Failure("Not saved: its attributes cannot be read", err);
    auto cannot = [](const char* name, int why) {
        return Failure(std::strcmp(name, "system.posix_acl_access") == 0
                           ? "Not saved: its ACL cannot be copied"
                           : "Not saved: its attributes cannot be copied",
                       why);
    };
    std::string value, now;
    for (const char* name = had.c_str(); name < had.c_str() + had.size(); name += std::strlen(name) + 1) {
        if (!AttributeValue(in, name, value, &err)) {
            // Gone meanwhile: nothing to copy.
            if (err == ENODATA)
                continue;
            return cannot(name, err);
        }
        // One that the new file holds already, such as a security label
        // that the system gives every new file, needs no copy.
        if (AttributeValue(out, name, now, &err) && now == value)
            continue;
        if (fsetxattr(out, name, value.data(), value.size(), 0) != 0)
            return cannot(name, errno);
    }
    for (const char* name = has.c_str(); name < has.c_str() + has.size(); name += std::strlen(name) + 1) {
        if (!AttributeValue(in, name, value, &err) && err == ENODATA && fremovexattr(out, name) != 0 &&
            errno != ENODATA)
            return cannot(name, errno);
    }
    return std::string();
}

bool SameState(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

} // namespace

Scoped<int> LockWait(int ms)
{
    return Scoped<int>(lockWaitMs, ms);
}

std::string Append(const char* path, const std::string& bytes, bool asLine)
{
    Guard guard;
    // Another user's link, or a folder others may write, would choose the
    // file that the line goes to.
    const trust::t_judged judged = trust::Judge(path, trust::Use::WRITE);
    if (!judged.why.empty())
        return "Not saved: " + judged.why;
    const mode_t mode = 0666;
    std::string made;
    int err = 0;
    Fd fd(OpenLocked(path, O_RDWR | O_APPEND, &mode, true, &made, &err));
    if (fd.Get() < 0)
        return Failure("Not saved", err);
    struct stat st;
    if (fstat(fd.Get(), &st) != 0)
        return Failure("Not saved", errno);
    // Judged again with the file held: what the way leads to now is it.
    const trust::t_judged held = trust::Judge(path, trust::Use::WRITE);
    if (!held.why.empty())
        return "Not saved: " + held.why;
    if (!held.found || st.st_dev != held.st.st_dev || st.st_ino != held.st.st_ino)
        return CHANGED;
    std::string data = bytes;
    if (asLine && st.st_size > 0) {
        bool crlf = false;
        const std::string before = Ending(fd.Get(), st.st_size, &crlf);
        // Every line appended ends as the file's last line does.
        for (std::size_t lf = data.find('\n'); crlf && lf != std::string::npos; lf = data.find('\n', lf + 1)) {
            if (lf == 0 || data[lf - 1] != '\r')
                data.insert(lf++, 1, '\r');
        }
        data.insert(0, before);
    }
    std::size_t done = 0;
    if (!WriteAll(fd.Get(), data.data(), data.size(), &done) || fsync(fd.Get()) != 0) {
        err = errno;
        // Appended writes end where the file ends; what they wrote is cut
        // only while nothing has come after it.
        const off_t end = lseek(fd.Get(), 0, SEEK_CUR);
        struct stat now;
        if (S_ISREG(st.st_mode) && done > 0 && end >= static_cast<off_t>(done) &&
            fstat(fd.Get(), &now) == 0 && now.st_size == end) {
            std::string tail(done, '\0');
            if (pread(fd.Get(), &tail[0], done, end - static_cast<off_t>(done)) ==
                    static_cast<ssize_t>(done) &&
                tail.compare(0, done, data, 0, done) == 0 &&
                ftruncate(fd.Get(), end - static_cast<off_t>(done)) != 0) {
                // Nothing more can be done; the reason reported is the first one.
            }
        }
        return Failure("Not saved", err);
    }
    if (!made.empty())
        SyncFolder(made);
    if (!fd.Close())
        return Failure("Not saved", errno);
    return std::string();
}

std::string Replace(const char* path, const Change& change, const t_own* own,
                    const std::function<void()>& beforeCheck)
{
    Guard guard;
    std::string target = path;
    // Another user's link, or a folder others may write, would choose the
    // file that is replaced.
    if (own) {
        std::string why = DistrustFolder(target);
        if (why.empty())
            why = trust::Judge(path, trust::Use::WRITE).why;
        if (!why.empty())
            return "Not saved: " + why;
    } else {
        const std::string why = trust::Judge(path, trust::Use::WRITE).why;
        if (!why.empty())
            return "Not saved: " + why;
        // The file a link leads to is the one replaced, so that the link stays.
        std::unique_ptr<char, decltype(&std::free)> real(realpath(path, nullptr), &std::free);
        if (!real)
            return Failure("Not saved", errno);
        target = real.get();
    }

    std::string made;
    int err = 0;
    Fd fd(OpenLocked(target.c_str(), O_RDONLY | (own ? O_NOFOLLOW : 0), own ? &own->mode : nullptr, !own,
                     &made, &err));
    if (fd.Get() < 0)
        return own && err == ELOOP ? "Not saved: the file is a link" : Failure("Not saved", err);
    struct stat st;
    if (fstat(fd.Get(), &st) != 0)
        return Failure("Not saved", errno);
    if (!S_ISREG(st.st_mode))
        return "Not saved: not a regular file";
    if (own) {
        const std::string why = Distrust(st, "the file");
        if (!why.empty())
            return "Not saved: " + why;
    }
    // A new file would take this name from the other links.
    if (st.st_nlink > 1)
        return "Not saved: the file has other hard links";
    // The folder may take a new file in its place, yet a file that may not
    // be written keeps its bytes, as it does when a host is added to it.
    if (faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0)
        return Failure("Not saved", errno);
    std::string old;
    if (!ReadLocked(fd.Get(), old, &err))
        return Failure("Not saved", err);
    std::string why;
    const std::string bytes = change(old, why);
    if (!why.empty())
        return why;

    std::string temp = Folder(target) + "/." + target.substr(target.find_last_of('/') + 1) + ".XXXXXX";
    Fd out(mkostemp(&temp[0], O_CLOEXEC));
    if (out.Get() < 0)
        return Failure("Not saved: its folder takes no new file", errno);
    // From here on, every way out takes the new file away again.
    struct Unlink {
        const std::string& path;
        bool keep = false;
        ~Unlink()
        {
            if (!keep)
                unlink(path.c_str());
        }
    } stray{temp};
    if (fchown(out.Get(), st.st_uid, st.st_gid) != 0) {
        // Only the owner's own files keep their group, where the system allows no more.
    }
    const std::string attributes = CopyAttributes(fd.Get(), out.Get());
    if (!attributes.empty())
        return attributes;
    // Last, so that neither the owner's change nor the ACL leaves another
    // mode. A file of the launcher's own gets its mode back every time.
    fchmod(out.Get(), own ? own->mode : st.st_mode & 07777);
    std::size_t done = 0;
    if (!WriteAll(out.Get(), bytes.data(), bytes.size(), &done) || fsync(out.Get()) != 0)
        return Failure("Not saved", errno);
    if (!out.Close())
        return Failure("Not saved", errno);

    if (beforeCheck)
        beforeCheck();
    struct stat now, named;
    std::string again;
    if (fstat(fd.Get(), &now) != 0 || (own ? lstat : stat)(target.c_str(), &named) != 0 || !SameState(st, now) ||
        !SameState(st, named) || !ReadLocked(fd.Get(), again, &err) || again != old)
        return CHANGED;
    if (rename(temp.c_str(), target.c_str()) != 0)
        return Failure("Not saved", errno);
    stray.keep = true;
    SyncFolder(target);
    return std::string();
}

std::string ReadOwn(const char* path, std::string& bytes)
{
    bytes.clear();
    struct stat st;
    // Nothing there yet is a file without bytes.
    if (lstat(Folder(path).c_str(), &st) != 0 && errno == ENOENT)
        return std::string();
    std::string why = DistrustFolder(path);
    if (!why.empty())
        return why;
    Fd fd(open(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (fd.Get() < 0 && errno == ENOENT)
        return std::string();
    if (fd.Get() < 0)
        return errno == ELOOP ? "the file is a link" : std::strerror(errno);
    if (fstat(fd.Get(), &st) != 0)
        return std::strerror(errno);
    if (!S_ISREG(st.st_mode))
        return "not a regular file";
    why = Distrust(st, "the file");
    if (!why.empty())
        return why;
    int err = 0;
    if (!ReadLocked(fd.Get(), bytes, &err)) {
        bytes.clear();
        return std::strerror(err);
    }
    return std::string();
}

std::string MakeFolders(const std::string& path)
{
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
        const std::string dir = path.substr(0, slash);
        if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
            return std::string("Cannot make ") + dir + ": " + std::strerror(errno);
    }
    return std::string();
}

} // namespace safewrite
