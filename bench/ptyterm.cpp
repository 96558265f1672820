/*
 * Runs a program on a pseudo-terminal and keeps the screen it draws in a libvterm emulator, with
 * the time of each read. Start forks the program directly or asks a small spawner process for it
 * over a socket, which hands back the pid, the fork time and the terminal's master side. After
 * that everything moves through Pump: it waits for output or exit, feeds the bytes to the emulator
 * and reaps the program, and the Wait methods call it in a loop. Nothing is read between those
 * calls, so the screen only changes while one of them runs. Keys go the other way, through the
 * emulator and Output to the program.
 */
#include "ptyterm.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

// The lead byte carries the top bits and each further byte six more: U+00E9 becomes C3 A9, and
// U+2500 becomes E2 94 80.
void AppendUtf8(std::string& out, uint32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

} // namespace

PtyTerm::PtyTerm(int rows, int cols) : rows_(rows), cols_(cols)
{
    vt_ = vterm_new(rows, cols);
    vterm_set_utf8(vt_, 1);
    // What the emulator answers (key sequences, replies to queries) goes
    // straight to the program, as a terminal's would.
    vterm_output_set_callback(vt_, &PtyTerm::Output, this);
    screen_ = vterm_obtain_screen(vt_);
    vterm_screen_enable_altscreen(screen_, 1);
    // The screen has to be reset once before it is used; this also clears it.
    vterm_screen_reset(screen_, 1);
}

PtyTerm::~PtyTerm()
{
    // Must come before the rest: with the spawner, Kill also takes the exit message off the
    // socket, where the next Start would otherwise read it as its own reply.
    if (pid_ > 0 && !exited_)
        Kill();
    if (master_ >= 0)
        close(master_);
    if (pidfd_ >= 0)
        close(pidfd_);
    vterm_free(vt_);
}

void PtyTerm::Output(const char* s, std::size_t len, void* user)
{
    PtyTerm* self = static_cast<PtyTerm*>(user);
    // One write may take only part of the bytes, so the rest is tried again. Without a terminal,
    // or after an error other than an interruption, what is left is dropped.
    while (len > 0 && self->master_ >= 0) {
        const ssize_t n = write(self->master_, s, len);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        s += n;
        len -= static_cast<std::size_t>(n);
    }
}

namespace {

// In the child of forkpty: the settings every tool gets, then the tool.
[[noreturn]] void ExecTool(const std::vector<std::string>& argv, const std::string& stdinFile)
{
    // The pointers borrow the strings of argv, which stay alive until exec replaces the process.
    // execvp needs the null pointer at the end.
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    setenv("TERM", "xterm-256color", 1);
    setenv("LANG", "C.UTF-8", 1);
    setenv("ESCDELAY", "25", 1);
    // LC_ALL and LC_CTYPE would take precedence over the LANG set above, and LINES and COLUMNS
    // over the size of the pseudo-terminal.
    unsetenv("LC_ALL");
    unsetenv("LC_CTYPE");
    unsetenv("LINES");
    unsetenv("COLUMNS");
    // Every tool runs with its built-in settings.
    unsetenv("FZF_DEFAULT_OPTS");
    unsetenv("FZF_DEFAULT_COMMAND");
    unsetenv("DIALOGRC");
    unsetenv("TERMINFO");
    // Only descriptor 0 is replaced. The pseudo-terminal stays the controlling terminal, so a tool
    // that reads its list from the file can still open /dev/tty for keys.
    if (!stdinFile.empty()) {
        const int fd = open(stdinFile.c_str(), O_RDONLY);
        if (fd < 0 || dup2(fd, STDIN_FILENO) < 0)
            _exit(126);
        close(fd);
    }
    execvp(args[0], args.data());
    // Reached only when exec failed; 127 is the shell's code for a command not found. _exit leaves
    // out the exit handlers and stdio buffers copied from the parent.
    _exit(127);
}

// A stream socket may take less than asked, hence the loop. MSG_NOSIGNAL turns a closed peer into
// a false return instead of a SIGPIPE that would end the process.
bool SendAll(int fd, const void* data, std::size_t len)
{
    const char* p = static_cast<const char*>(data);
    while (len > 0) {
        const ssize_t n = send(fd, p, len, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        len -= static_cast<std::size_t>(n);
    }
    return true;
}

// True only when all len bytes have arrived. A closed peer gives 0 from recv and so false, which
// is how the spawner learns that it should end.
bool RecvAll(int fd, void* data, std::size_t len)
{
    char* p = static_cast<char*>(data);
    while (len > 0) {
        const ssize_t n = recv(fd, p, len, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        len -= static_cast<std::size_t>(n);
    }
    return true;
}

// A file descriptor travels with one byte.
bool SendFd(int sock, int fd)
{
    // On a stream socket, control data needs at least one byte of ordinary data to travel with.
    char byte = 'F';
    struct iovec iov = {&byte, 1};
    char control[CMSG_SPACE(sizeof(int))] = {};
    struct msghdr msg = {};
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    struct cmsghdr* c = CMSG_FIRSTHDR(&msg);
    c->cmsg_level = SOL_SOCKET;
    c->cmsg_type = SCM_RIGHTS;
    c->cmsg_len = CMSG_LEN(sizeof(int));
    std::memcpy(CMSG_DATA(c), &fd, sizeof(int));
    return sendmsg(sock, &msg, MSG_NOSIGNAL) == 1;
}

// Reads exactly one byte, so the message that follows in the stream stays intact. The descriptor
// returned is a new one that the caller has to close; -1 means that none came.
int RecvFd(int sock)
{
    char byte;
    struct iovec iov = {&byte, 1};
    char control[CMSG_SPACE(sizeof(int))] = {};
    struct msghdr msg = {};
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    if (recvmsg(sock, &msg, 0) != 1)
        return -1;
    struct cmsghdr* c = CMSG_FIRSTHDR(&msg);
    if (!c || c->cmsg_type != SCM_RIGHTS)
        return -1;
    int fd;
    std::memcpy(&fd, CMSG_DATA(c), sizeof(int));
    return fd;
}

// Sent as raw bytes, here and for Ended. That works because both ends are forks of one binary and
// share the layout.
struct Started {
    int32_t pid;
    int64_t forkedNs; // steady clock
};
struct Ended {
    int32_t status;
    int64_t maxRssKiB;
};

// -1 means that there is no spawner, and Start then forks by itself.
int gSpawner = -1;      // our end of the socket to the spawner
pid_t gSpawnerPid = -1;

int64_t SteadyNs()
{
    // The steady clock is common to all processes of the machine, so a time taken in the spawner
    // can be compared with the driver's.
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               PtyTerm::Clock::now().time_since_epoch())
        .count();
}

// The spawner: forks and waits for one tool at a time.
[[noreturn]] void SpawnerLoop(int sock)
{
    for (;;) {
        uint32_t len;
        if (!RecvAll(sock, &len, sizeof len))
            _exit(0);
        // Start sends at least five bytes, the two sizes and the NUL after the file name, so the
        // copies below stay inside the payload.
        std::string payload(len, '\0');
        if (!RecvAll(sock, &payload[0], len))
            _exit(0);
        // rows, cols, then NUL-ended strings: the standard input file, argv.
        uint16_t rows, cols;
        std::memcpy(&rows, payload.data(), 2);
        std::memcpy(&cols, payload.data() + 2, 2);
        std::vector<std::string> parts;
        std::size_t pos = 4;
        // With no input file and the command "less x", the bytes after the sizes are NUL, less,
        // NUL, x, NUL. That gives three parts, of which the first is empty and the others form
        // argv.
        while (pos < payload.size()) {
            const std::size_t end = payload.find('\0', pos);
            parts.push_back(payload.substr(pos, end - pos));
            pos = end + 1;
        }
        const std::string stdinFile = parts.empty() ? "" : parts[0];
        const std::vector<std::string> argv(parts.begin() + (parts.empty() ? 0 : 1), parts.end());
        struct winsize ws = {};
        ws.ws_row = rows;
        ws.ws_col = cols;
        int master = -1;
        Started st;
        // Taken before the fork, so the measured times include the cost of forking.
        st.forkedNs = SteadyNs();
        const pid_t pid = forkpty(&master, nullptr, nullptr, &ws);
        if (pid == 0) {
            close(sock);
            ExecTool(argv, stdinFile);
        }
        st.pid = pid;
        if (!SendAll(sock, &st, sizeof st))
            _exit(0);
        // After a negative pid neither side goes on to the descriptor or the exit message, and the
        // spawner is ready for the next request.
        if (pid < 0)
            continue;
        SendFd(sock, master);
        // The descriptor on its way keeps the terminal open. Without this close the spawner would
        // hold a second master, and closing the driver's would not hang up the terminal.
        close(master);
        int status = 0;
        struct rusage ru = {};
        // Blocks until the tool has ended, so no other request is served meanwhile. The usage
        // wait4 returns is for this one child.
        while (wait4(pid, &status, 0, &ru) < 0 && errno == EINTR) {
        }
        Ended e{status, ru.ru_maxrss};
        if (!SendAll(sock, &e, sizeof e))
            _exit(0);
    }
}

} // namespace

void PtyTerm::StartSpawner()
{
    int sv[2];
    // Does nothing when a spawner runs already or no socket can be made; programs are then started
    // as before.
    if (gSpawner >= 0 || socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0)
        return;
    const pid_t pid = fork();
    if (pid == 0) {
        // If the spawner kept the driver's end open, it would never see the end of the stream and
        // StopSpawner would wait for ever.
        close(sv[0]);
        SpawnerLoop(sv[1]);
    }
    close(sv[1]);
    if (pid < 0) {
        close(sv[0]);
        return;
    }
    gSpawner = sv[0];
    gSpawnerPid = pid;
}

void PtyTerm::StopSpawner()
{
    if (gSpawner < 0)
        return;
    // Closing the socket ends the spawner's read and with it the process, which is then reaped. If
    // a tool is still running, the wait lasts until that tool has exited.
    close(gSpawner);
    gSpawner = -1;
    int status;
    while (waitpid(gSpawnerPid, &status, 0) < 0 && errno == EINTR) {
    }
}

bool PtyTerm::Start(const std::vector<std::string>& argv, const std::string& stdinFile)
{
    // Only one program at a time can run this way: a second Start before the first one's exit
    // message has been read would take that message for its reply.
    if (gSpawner >= 0) {
        std::string payload(4, '\0');
        const uint16_t rows = static_cast<uint16_t>(rows_), cols = static_cast<uint16_t>(cols_);
        std::memcpy(&payload[0], &rows, 2);
        std::memcpy(&payload[2], &cols, 2);
        payload += stdinFile;
        payload += '\0';
        for (const std::string& a : argv) {
            payload += a;
            payload += '\0';
        }
        const uint32_t len = static_cast<uint32_t>(payload.size());
        Started st;
        if (!SendAll(gSpawner, &len, sizeof len) || !SendAll(gSpawner, payload.data(), len) ||
            !RecvAll(gSpawner, &st, sizeof st) || st.pid < 0)
            return false;
        master_ = RecvFd(gSpawner);
        pid_ = st.pid;
        spawned_ = true;
        // Puts time zero at the spawner's fork, not at the arrival of the reply.
        start_ = Clock::time_point(std::chrono::nanoseconds(st.forkedNs));
        pidfd_ = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
        // The pidfd is required here, because Reap(false) does nothing for a spawned program and
        // its exit would go unnoticed.
        return master_ >= 0 && pidfd_ >= 0;
    }

    struct winsize ws = {};
    ws.ws_row = static_cast<unsigned short>(rows_);
    ws.ws_col = static_cast<unsigned short>(cols_);
    start_ = Clock::now();
    pid_ = forkpty(&master_, nullptr, nullptr, &ws);
    if (pid_ < 0)
        return false;
    if (pid_ == 0)
        ExecTool(argv, stdinFile);
    pidfd_ = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
    return true;
}

double PtyTerm::Now() const
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start_).count();
}

void PtyTerm::Reap(bool block)
{
    // A status of -1 marks a program not yet reaped, so its exit is collected only once.
    if (pid_ <= 0 || status_ != -1)
        return;
    if (spawned_) {
        // The spawner reaps it and tells; it does so only once it has exited.
        if (!block)
            return;
        Ended e;
        if (RecvAll(gSpawner, &e, sizeof e)) {
            status_ = e.status;
            maxRss_ = static_cast<long>(e.maxRssKiB);
        }
        // Set even when the spawner has gone and no message came, so that waiting ends; the status
        // then stays -1 and the peak memory 0.
        exited_ = true;
        return;
    }
    int status = 0;
    struct rusage ru = {};
    pid_t r;
    // Without block, wait4 returns 0 while the program still runs, and nothing changes.
    while ((r = wait4(pid_, &status, block ? 0 : WNOHANG, &ru)) < 0 && errno == EINTR) {
    }
    if (r == pid_) {
        status_ = status;
        maxRss_ = ru.ru_maxrss;
        exited_ = true;
    }
}

bool PtyTerm::Pump(int timeoutMs)
{
    if (outputEnded_ && exited_)
        return false;
    struct pollfd fds[2];
    int n = 0;
    int masterAt = -1, pidAt = -1;
    // Sources that have finished are left out of the poll. A terminal that has hung up would
    // report at once each time and turn the waiting into a busy loop.
    if (!outputEnded_) {
        fds[n] = {master_, POLLIN, 0};
        masterAt = n++;
    }
    if (!exited_ && pidfd_ >= 0) {
        fds[n] = {pidfd_, POLLIN, 0};
        pidAt = n++;
    }
    if (timeoutMs < 0)
        timeoutMs = 0;
    struct timespec ts;
    // 1500 ms become 1 s and 500000000 ns.
    ts.tv_sec = timeoutMs / 1000;
    ts.tv_nsec = static_cast<long>(timeoutMs % 1000) * 1000000L;
    const int r = ppoll(fds, static_cast<nfds_t>(n), &ts, nullptr);
    if (r <= 0)
        return true;
    if (pidAt >= 0 && fds[pidAt].revents) {
        // The time is noted before Reap, which may have to wait for the spawner's message. That
        // message is due, since a pidfd becomes readable only when the process has ended.
        exitAt_ = Now();
        Reap(true);
    }
    if (masterAt >= 0 && fds[masterAt].revents) {
        char buf[1 << 16];
        const ssize_t got = read(master_, buf, sizeof buf);
        if (got > 0) {
            // Stamped before the emulator handles the bytes, so its own work does not count as the
            // program's. Handling them can call Output and write a reply to the terminal.
            lastByte_ = Now();
            bytes_ += static_cast<std::size_t>(got);
            reads_.emplace_back(lastByte_, bytes_);
            vterm_input_write(vt_, buf, static_cast<std::size_t>(got));
        } else if (got == 0 || errno != EINTR) {
            // EIO once every holder of the terminal's other side has gone.
            outputEnded_ = true;
        }
    }
    if (pidfd_ < 0)
        Reap(false);
    return !(outputEnded_ && exited_);
}

bool PtyTerm::WaitStable(const std::function<bool()>& pred, int quietMs, int timeoutMs,
                         double* lastByte)
{
    const double deadline = Now() + timeoutMs;
    for (;;) {
        const double now = Now();
        if (pred()) {
            // With the last byte at 120 ms and quietMs 50, the quiet ends at 170; new output moves
            // lastByte_ and so the end. Added to the cast below, the 1 rounds up, so that a
            // fraction of a millisecond does not become a zero timeout.
            const double quietEnd = lastByte_ + quietMs;
            if (now >= quietEnd) {
                if (lastByte)
                    *lastByte = lastByte_;
                return true;
            }
            // A program that has gone still counts when its last screen satisfies pred; only if it
            // does not is the wait given up.
            if (!Pump(static_cast<int>(quietEnd - now) + 1) && !pred())
                return false;
            continue;
        }
        // Tested after pred, so output that arrived in the last round can still succeed.
        if (now >= deadline || (outputEnded_ && exited_))
            return false;
        Pump(static_cast<int>(deadline - now) + 1);
    }
}

bool PtyTerm::WaitExit(int timeoutMs, double* exitAt)
{
    const double deadline = Now() + timeoutMs;
    while (!exited_ && Now() < deadline)
        Pump(static_cast<int>(deadline - Now()) + 1);
    if (!exited_)
        return false;
    // What came after the exit, until the terminal's other side is closed.
    const double drain = Now() + 200;
    while (!outputEnded_ && Now() < drain)
        Pump(static_cast<int>(drain - Now()) + 1);
    if (exitAt)
        *exitAt = exitAt_;
    return true;
}

void PtyTerm::Kill()
{
    // Once exited_ is set, the pid may belong to another process, so no signal is sent. SIGKILL
    // cannot be caught, so the blocking Reap will return.
    if (pid_ > 0 && !exited_) {
        kill(pid_, SIGKILL);
        Reap(true);
    }
}

void PtyTerm::Key(VTermKey key, VTermModifier mod)
{
    // The emulator picks the bytes by the modes the program has set, such as application cursor
    // keys, and passes them to Output.
    vterm_keyboard_key(vt_, key, mod);
}

void PtyTerm::Char(uint32_t c)
{
    vterm_keyboard_unichar(vt_, c, VTERM_MOD_NONE);
}

VTermScreenCell PtyTerm::Cell(int row, int col) const
{
    VTermScreenCell cell;
    // Cleared first, so that a lookup that fills nothing yields an empty cell and not leftover
    // stack contents.
    std::memset(&cell, 0, sizeof cell);
    vterm_screen_get_cell(screen_, VTermPos{row, col}, &cell);
    return cell;
}

std::string PtyTerm::Row(int row) const
{
    std::string out;
    bool wide = false;
    for (int col = 0; col < cols_; ++col) {
        const VTermScreenCell cell = Cell(row, col);
        if (cell.chars[0] == 0) {
            if (!wide)
                out += ' ';
            wide = false;
            continue;
        }
        // A cell can hold a base character and combining ones after it; the first zero ends them.
        for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i]; ++i)
            AppendUtf8(out, cell.chars[i]);
        wide = cell.width == 2;
    }
    return out;
}

// Looks at one row at a time, so text that wraps onto the next row is not found. An empty text
// matches row 0.
int PtyTerm::FindRow(const std::string& text) const
{
    for (int r = 0; r < rows_; ++r)
        if (Row(r).find(text) != std::string::npos)
            return r;
    return -1;
}

std::string PtyTerm::Dump(bool attrs) const
{
    std::string out;
    for (int r = 0; r < rows_; ++r) {
        out += Row(r);
        out += '\n';
        if (!attrs)
            continue;
        // One letter per cell, in the order of the tests: reverse hides a background colour, and
        // that hides bold. Indexed colours repeat after 26, so 4 and 30 both show as e.
        std::string a;
        for (int c = 0; c < cols_; ++c) {
            const VTermScreenCell cell = Cell(r, c);
            char m = '.';
            if (cell.attrs.reverse)
                m = 'R';
            else if (!VTERM_COLOR_IS_DEFAULT_BG(&cell.bg))
                m = VTERM_COLOR_IS_INDEXED(&cell.bg) ? static_cast<char>('a' + cell.bg.indexed.idx % 26)
                                                     : 'B';
            else if (cell.attrs.bold)
                m = 'b';
            a += m;
        }
        out += a;
        out += '\n';
    }
    return out;
}

std::size_t PtyTerm::BytesUntil(double t) const
{
    std::size_t n = 0;
    // The reads are in order of time and carry running totals. With 100 bytes by 5 ms, 250 by 9
    // and 300 by 20, t = 9 gives 250 and t = 4 gives 0. A time from WaitStable is the stored value
    // itself, so its read is included.
    for (const auto& r : reads_) {
        if (r.first > t)
            break;
        n = r.second;
    }
    return n;
}
