/*
 * Runs a program on a pseudo-terminal, feeds its output to a libvterm screen, and lets the caller
 * type, wait for a screen state and read cells. Start forks directly or, if StartSpawner ran
 * before, asks a spawner process over a socket; that answers with the pid, the terminal's
 * descriptor and, later, the exit status. Pump alone reads the program's output, and the waiting
 * methods are loops around it, so output sits unread while nobody waits. Keys pass through
 * libvterm, whose output callback writes them to the program. The spawner's socket and busy flag
 * are shared by all Terminal objects in the process.
 */
#include "ptyterm.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

extern char** environ;

namespace ptyterm {

namespace {

// Encodes one code point, with the lead byte announcing the length. 0x20AC falls in the three-byte
// range: 0xE0|2, 0x80|2 and 0x80|0x2C give E2 82 AC.
std::string Utf8(uint32_t c)
{
    std::string s;
    if (c < 0x80) {
        s += char(c);
    } else if (c < 0x800) {
        s += char(0xC0 | (c >> 6));
        s += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        s += char(0xE0 | (c >> 12));
        s += char(0x80 | ((c >> 6) & 0x3F));
        s += char(0x80 | (c & 0x3F));
    } else {
        s += char(0xF0 | (c >> 18));
        s += char(0x80 | ((c >> 12) & 0x3F));
        s += char(0x80 | ((c >> 6) & 0x3F));
        s += char(0x80 | (c & 0x3F));
    }
    return s;
}

// The inverse of Utf8 for well-formed text. A sequence cut off by the end of the string yields a
// code point from the bytes that are there, without reading past the end.
std::vector<uint32_t> CodePoints(const std::string& s)
{
    std::vector<uint32_t> out;
    for (size_t i = 0; i < s.size();) {
        unsigned char b = s[i];
        int extra = b < 0x80 ? 0 : b < 0xE0 ? 1 : b < 0xF0 ? 2 : 3;
        // The mask keeps the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for one, two or
        // three bytes to follow. For C3 A9 that is 3, then (3 << 6) | 0x29 = 0xE9.
        uint32_t c = extra == 0 ? b : b & (0x3F >> extra);
        for (int k = 1; k <= extra && i + k < s.size(); ++k)
            c = (c << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        out.push_back(c);
        i += size_t(extra) + 1;
    }
    return out;
}

// Control bytes made visible, so that a transcript reads in a failure message.
std::string Visible(const std::string& bytes)
{
    std::string out;
    // Flipping bit 0x40 gives the usual caret form: 0x01 becomes ^A and 0x7F becomes ^?. A newline
    // is shown and also breaks the line. Bytes from 0x80 up pass unchanged, so UTF-8 text stays
    // readable.
    for (unsigned char c : bytes) {
        if (c == '\n')
            out += "\\n\n";
        else if (c == 0x1B)
            out += "\\e";
        else if (c < 0x20 || c == 0x7F)
            out += "^" + std::string(1, char(c ^ 0x40));
        else
            out += char(c);
    }
    return out;
}

// Layers three sources, later ones winning: the inherited environment, the fixed TERM and LANG,
// then the overrides. An override without a value removes the variable. Since overrides come last,
// a caller can still set LINES or an LC_ variable that was filtered out of the inherited part.
std::vector<std::string> ChildEnv(const EnvOverrides& overrides)
{
    std::map<std::string, std::string> env;
    for (char** e = environ; e && *e; ++e) {
        std::string kv = *e;
        // Only the first '=' separates, so a value may contain more of them; an entry with none is
        // dropped.
        size_t eq = kv.find('=');
        if (eq == std::string::npos)
            continue;
        std::string key = kv.substr(0, eq);
        // A size from the environment would win over the terminal's own,
        // and a locale variable over LANG.
        if (key == "LINES" || key == "COLUMNS" || key.rfind("LC_", 0) == 0)
            continue;
        env[key] = kv.substr(eq + 1);
    }
    env["TERM"] = "xterm-256color";
    env["LANG"] = "C.UTF-8";
    for (const auto& [key, value] : overrides) {
        if (value)
            env[key] = *value;
        else
            env.erase(key);
    }
    std::vector<std::string> out;
    for (const auto& [key, value] : env)
        out.push_back(key + "=" + value);
    return out;
}

// What a child needs to exec, all of it made before the fork, so that the
// child allocates nothing between fork and exec.
struct Child {
    std::vector<std::string> argv;
    std::vector<std::string> env;
    std::string stdinFile;
    std::vector<int> ignored;
};

// Holds the pointer arrays that execvp and environ need. They point into the strings of the Child,
// which must outlive this object and stay unmodified.
struct ChildArgs {
    explicit ChildArgs(Child& c) : child(c), argv(CStrings(c.argv)), env(CStrings(c.env)) {}
    Child& child;
    std::vector<char*> argv;
    std::vector<char*> env;
    int ready = -1;  // the child closes it once it is set up
};

// Forks on a new pseudo-terminal and returns once the child holds it as its
// controlling terminal and has its own signal state, so that a hang-up or a
// signal right after the start meets what the program starts with (closing
// the master any earlier makes forkpty's child fail). Signals stay blocked
// in the child until then. Returns as forkpty does; errno is kept.
pid_t ForkPty(int* master, const struct winsize* ws, ChildArgs& args)
{
    // The pipe carries no data: the parent's read returns 0 when the last write end closes, which
    // ExecChild brings about once the signal state is set. If the child dies earlier the end
    // closes too, so the parent does not hang.
    int ready[2];
    if (pipe2(ready, O_CLOEXEC) != 0)
        return -1;
    // Blocked before the fork, because the child inherits the mask; blocking in the child would
    // leave a gap in which a signal could strike.
    sigset_t all, old;
    sigfillset(&all);
    sigprocmask(SIG_SETMASK, &all, &old);
    const pid_t pid = forkpty(master, nullptr, nullptr, ws);
    if (pid == 0) {
        close(ready[0]);
        args.ready = ready[1];
        return 0;
    }
    // The calls below may overwrite errno, and callers report forkpty's error from it.
    const int err = errno;
    sigprocmask(SIG_SETMASK, &old, nullptr);
    // The parent's own write end has to go first, or the read below would never see the end of the
    // pipe.
    close(ready[1]);
    if (pid > 0) {
        char c;
        while (read(ready[0], &c, 1) < 0 && errno == EINTR) {
        }
    }
    close(ready[0]);
    errno = err;
    return pid;
}

// In the child of ForkPty.
[[noreturn]] void ExecChild(const ChildArgs& a)
{
    // The program starts from a known signal state, not from the driver's
    // (a test runner may have blocked or ignored some). Handlers do not
    // survive exec anyway; ignored signals and the mask would. A pending
    // signal set to be ignored is dropped here.
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sigemptyset(&sa.sa_mask);
    for (int sig = 1; sig < NSIG; ++sig) {
        if (sig == SIGKILL || sig == SIGSTOP)
            continue;
        // Default unless listed in ignored. SIGKILL and SIGSTOP are skipped above because their
        // action cannot be changed.
        sa.sa_handler = SIG_DFL;
        for (int ig : a.child.ignored)
            if (ig == sig)
                sa.sa_handler = SIG_IGN;
        sigaction(sig, &sa, nullptr);  // the C library's own signals refuse; they are not ours
    }
    sigset_t none;
    sigemptyset(&none);
    // Unblocking comes after all the dispositions are in place, so a signal that arrived since the
    // fork meets the program's state, not the driver's handlers. Closing ready must come after
    // this, as it is what lets the parent go on.
    sigprocmask(SIG_SETMASK, &none, nullptr);
    close(a.ready);
    if (!a.child.stdinFile.empty()) {
        // Only standard input is replaced; output and errors stay on the terminal. That is also
        // why the messages here, written to descriptor 2, end up in the driver's transcript.
        const int fd = open(a.child.stdinFile.c_str(), O_RDONLY);
        if (fd < 0 || dup2(fd, STDIN_FILENO) < 0) {
            dprintf(2, "open %s: %s\n", a.child.stdinFile.c_str(), strerror(errno));
            _exit(126);
        }
        close(fd);
    }
    // execvp looks up PATH in environ, so the child's own PATH is searched.
    environ = const_cast<char**>(a.env.data());
    // Returns only on failure. The exit codes follow the shell's habit: 127 when the program could
    // not be executed, 126 above when its input could not be opened. _exit skips the exit handlers
    // and stdio buffers copied from the parent.
    execvp(a.argv[0], a.argv.data());
    dprintf(2, "exec %s: %s\n", a.argv[0], strerror(errno));
    _exit(127);
}

// Returns a descriptor that becomes readable when the process exits, or -1 where the system call
// is not there or fails; Pump and Signal then take other ways.
int PidfdOpen(pid_t pid)
{
#ifdef SYS_pidfd_open
    return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
#else
    (void)pid;
    return -1;
#endif
}

// The spawner and its messages.

// Moves all of len bytes with one socket call after another, as many as
// it takes, going on after a signal.
template <typename Byte, typename Move>
bool Whole(Byte* p, std::size_t len, Move move)
{
    // A length of 0 succeeds without a call.
    while (len > 0) {
        const ssize_t n = move(p, len);
        if (n < 0 && errno == EINTR)
            continue;
        // Zero from recv means the other end has closed, so a message cut short counts as failure.
        if (n <= 0)
            return false;
        p += n;
        len -= static_cast<std::size_t>(n);
    }
    return true;
}

bool SendAll(int fd, const void* data, std::size_t len)
{
    // MSG_NOSIGNAL turns a closed peer into an error return; without it SIGPIPE could end the
    // driver or the spawner.
    return Whole(static_cast<const char*>(data), len,
                 [fd](const char* p, std::size_t n) { return send(fd, p, n, MSG_NOSIGNAL); });
}

bool RecvAll(int fd, void* data, std::size_t len)
{
    return Whole(static_cast<char*>(data), len, [fd](char* p, std::size_t n) { return recv(fd, p, n, 0); });
}

// A file descriptor travels with one byte.
bool SendFd(int sock, int fd)
{
    // On a stream socket the descriptor needs at least one byte of ordinary data to travel with.
    // RecvFd reads exactly that one byte, so the message after it stays intact in the stream.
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
    // Close-on-exec is set as the descriptor arrives, so a program started later does not inherit
    // this terminal's master and hold it open.
    if (recvmsg(sock, &msg, MSG_CMSG_CLOEXEC) != 1)
        return -1;
    struct cmsghdr* c = CMSG_FIRSTHDR(&msg);
    if (!c || c->cmsg_type != SCM_RIGHTS)
        return -1;
    int fd;
    std::memcpy(&fd, CMSG_DATA(c), sizeof(int));
    return fd;
}

// A request: the terminal size, then the child as lists of strings.
class Writer {
public:
    // Numbers go out in the machine's own byte order and strings behind their length, which suits
    // two processes on one machine. Str("ls") takes 4 + 2 = 6 bytes; a list of "ls" and "-l" takes
    // 4 + 6 + 6 = 16.
    void U32(uint32_t v) { bytes_.append(reinterpret_cast<const char*>(&v), sizeof v); }
    void Str(const std::string& s)
    {
        U32(static_cast<uint32_t>(s.size()));
        bytes_ += s;
    }
    void List(const std::vector<std::string>& l)
    {
        U32(static_cast<uint32_t>(l.size()));
        for (const std::string& s : l)
            Str(s);
    }
    const std::string& Bytes() const { return bytes_; }

private:
    std::string bytes_;
};

// Reads back what Writer wrote, in the same order. It keeps a reference to the bytes, so they must
// outlive it. Each method returns false when the bytes run out.
class Reader {
public:
    explicit Reader(const std::string& bytes) : bytes_(bytes) {}
    bool U32(uint32_t* v)
    {
        // pos_ never passes the end, so this subtraction cannot wrap. Str compares the remainder
        // in the same way, where adding a large n to pos_ would be the riskier form.
        if (bytes_.size() - pos_ < sizeof *v)
            return false;
        std::memcpy(v, bytes_.data() + pos_, sizeof *v);
        pos_ += sizeof *v;
        return true;
    }
    bool Str(std::string* s)
    {
        uint32_t n;
        if (!U32(&n) || bytes_.size() - pos_ < n)
            return false;
        *s = bytes_.substr(pos_, n);
        pos_ += n;
        return true;
    }
    bool List(std::vector<std::string>* l)
    {
        uint32_t n;
        if (!U32(&n))
            return false;
        l->resize(n);
        for (std::string& s : *l)
            if (!Str(&s))
                return false;
        return true;
    }

private:
    const std::string& bytes_;
    std::size_t pos_ = 0;
};

// The order of fields is the whole format: there are no tags, so DecodeRequest has to read exactly
// the same sequence, and a new field must be added to both.
std::string EncodeRequest(int rows, int cols, const Child& c)
{
    Writer w;
    w.U32(static_cast<uint32_t>(rows));
    w.U32(static_cast<uint32_t>(cols));
    w.List(c.argv);
    w.List(c.env);
    w.Str(c.stdinFile);
    w.U32(static_cast<uint32_t>(c.ignored.size()));
    for (int sig : c.ignored)
        w.U32(static_cast<uint32_t>(sig));
    return w.Bytes();
}

bool DecodeRequest(const std::string& bytes, int* rows, int* cols, Child* c)
{
    Reader r(bytes);
    uint32_t rr, cc, n;
    if (!r.U32(&rr) || !r.U32(&cc) || !r.List(&c->argv) || !r.List(&c->env) ||
        !r.Str(&c->stdinFile) || !r.U32(&n))
        return false;
    for (uint32_t i = 0; i < n; ++i) {
        uint32_t sig;
        if (!r.U32(&sig))
            return false;
        c->ignored.push_back(static_cast<int>(sig));
    }
    *rows = static_cast<int>(rr);
    *cols = static_cast<int>(cc);
    // An empty argv is refused, since ExecChild goes on to use argv[0].
    return !c->argv.empty();
}

// Sent as raw memory, as is Ended. Both ends run the same program image, so the layouts agree.
struct Started {
    int32_t pid;
    int32_t error;     // errno of forkpty when pid < 0
    int64_t forkedNs;  // steady clock
};
struct Ended {
    int32_t status;
    int64_t maxRssKiB;
};

int gSpawner = -1;  // our end of the socket to the spawner
pid_t gSpawnerPid = -1;
// Set by Start and cleared once Reap has taken the Ended message. A second request in between
// would find no one reading it, and its sender would take the first program's Ended for its own
// Started.
bool gSpawnerBusy = false;  // it waits for one program at a time

int64_t SteadyNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
        .count();
}

// The spawner: forks and waits for one program at a time.
[[noreturn]] void SpawnerLoop(int sock)
{
    for (;;) {
        uint32_t len;
        if (!RecvAll(sock, &len, sizeof len))
            _exit(0);
        std::string payload(len, '\0');
        if (!RecvAll(sock, &payload[0], len))
            _exit(0);
        int rows = 0, cols = 0;
        Child child;
        // This is the reply for a request that cannot be decoded; the driver then reports EINVAL
        // as if forkpty had failed.
        Started st{-1, EINVAL, 0};
        if (!DecodeRequest(payload, &rows, &cols, &child)) {
            if (!SendAll(sock, &st, sizeof st))
                _exit(0);
            continue;
        }
        ChildArgs args(child);
        struct winsize ws = {};
        ws.ws_row = static_cast<unsigned short>(rows);
        ws.ws_col = static_cast<unsigned short>(cols);
        int master = -1;
        st.forkedNs = SteadyNs();
        const pid_t pid = ForkPty(&master, &ws, args);
        if (pid == 0) {
            close(sock);
            ExecChild(args);
        }
        st.pid = pid;
        st.error = pid < 0 ? errno : 0;
        if (!SendAll(sock, &st, sizeof st))
            _exit(0);
        if (pid < 0)
            continue;
        SendFd(sock, master);
        // The driver must hold the only master left. A copy kept here during the wait would stop
        // the driver's close from hanging up the terminal.
        close(master);
        int status = 0;
        struct rusage ru = {};
        while (wait4(pid, &status, 0, &ru) < 0 && errno == EINTR) {
        }
        Ended e{status, ru.ru_maxrss};
        if (!SendAll(sock, &e, sizeof e))
            _exit(0);
    }
}

}  // namespace

// Maps a wait status to what a shell would show: exit(3) gives 3, death by SIGKILL (9) gives 128 +
// 9 = 137. Anything else, such as a stopped process, gives -1.
int DecodeStatus(int status)
{
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return -1;
}

// The result borrows the strings' buffers, so they must not be changed or destroyed while it is in
// use. The closing null is what exec and environ take as the end.
std::vector<char*> CStrings(std::vector<std::string>& strings)
{
    std::vector<char*> out;
    for (auto& s : strings)
        out.push_back(s.data());
    out.push_back(nullptr);
    return out;
}

std::vector<std::string> Utf8Chars(const std::string& text)
{
    std::vector<std::string> out;
    for (uint32_t c : CodePoints(text))
        out.push_back(Utf8(c));
    return out;
}

// Does nothing if a spawner runs already. If the socket or the fork fails it leaves gSpawner at
// -1, and Start forks directly instead.
void Terminal::StartSpawner()
{
    int sv[2];
    if (gSpawner >= 0 || socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0)
        return;
    const pid_t pid = fork();
    if (pid == 0) {
        // If the spawner kept a copy of the driver's end, it would never see that end close and
        // would not exit.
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

// Closing the socket is the request to quit. A spawner that is waiting for a program notices only
// after that program has ended, so this call blocks until then.
void Terminal::StopSpawner()
{
    if (gSpawner < 0)
        return;
    close(gSpawner);
    gSpawner = -1;
    int status;
    while (waitpid(gSpawnerPid, &status, 0) < 0 && errno == EINTR) {
    }
    gSpawnerPid = -1;
    gSpawnerBusy = false;
}

Terminal::Terminal(int rows, int cols) : rows_(rows), cols_(cols), start_(Clock::now())
{
    vt_ = vterm_new(rows, cols);
    vterm_set_utf8(vt_, 1);
    // What the emulator answers (key sequences, replies to queries) goes
    // straight to the program, as a terminal's would.
    vterm_output_set_callback(vt_, &Terminal::OnOutput, this);
    screen_ = vterm_obtain_screen(vt_);
    callbacks_.settermprop = &Terminal::OnTermProp;
    // libvterm keeps the pointer to callbacks_, which therefore has to live as long as the screen.
    // The callbacks are set before the reset so that they also receive the properties it
    // announces.
    vterm_screen_set_callbacks(screen_, &callbacks_, this);
    vterm_screen_enable_altscreen(screen_, 1);
    vterm_screen_reset(screen_, 1);
}

Terminal::~Terminal()
{
    // The program is killed and reaped while its descriptors are still open, and the emulator is
    // freed last.
    Kill();
    // Closing the master hangs up the terminal, which ends whatever the
    // program left running on it.
    if (master_ >= 0)
        close(master_);
    if (pidfd_ >= 0)
        close(pidfd_);
    vterm_free(vt_);
}

bool Terminal::Start(const std::vector<std::string>& argv, const StartOptions& options)
{
    // pid_ stays set after the program has exited, so a Terminal runs at most one program in its
    // life. A failed forkpty leaves it free for another try.
    if (pid_ > 0) {
        error_ = "a program was started on this terminal already";
        return false;
    }
    if (argv.empty()) {
        error_ = "no program to start";
        return false;
    }
    Child child{argv, ChildEnv(options.env), options.stdinFile, options.ignoredSignals};

    if (gSpawner >= 0) {
        if (gSpawnerBusy) {
            error_ = "the spawner still waits for another program";
            return false;
        }
        const std::string payload = EncodeRequest(rows_, cols_, child);
        const uint32_t len = static_cast<uint32_t>(payload.size());
        Started st;
        if (!SendAll(gSpawner, &len, sizeof len) || !SendAll(gSpawner, payload.data(), len) ||
            !RecvAll(gSpawner, &st, sizeof st)) {
            error_ = "the spawner has gone";
            return false;
        }
        if (st.pid < 0) {
            error_ = std::string("forkpty: ") + strerror(st.error);
            return false;
        }
        pid_ = st.pid;
        spawned_ = true;
        gSpawnerBusy = true;
        // The spawner's reading of the clock replaces our own, so times count from the fork and
        // leave out the exchange of messages.
        start_ = Clock::time_point(std::chrono::nanoseconds(st.forkedNs));
        master_ = RecvFd(gSpawner);
        // Without a pidfd (the program may be gone already) the spawner's
        // report is the sign of the exit.
        pidfd_ = PidfdOpen(pid_);
        if (master_ < 0) {
            error_ = "no terminal from the spawner";
            return false;
        }
        return true;
    }

    ChildArgs args(child);
    struct winsize ws = {};
    ws.ws_row = static_cast<unsigned short>(rows_);
    ws.ws_col = static_cast<unsigned short>(cols_);
    start_ = Clock::now();
    pid_ = ForkPty(&master_, &ws, args);
    if (pid_ < 0) {
        error_ = std::string("forkpty: ") + strerror(errno);
        return false;
    }
    if (pid_ == 0)
        ExecChild(args);
    // forkpty does not set this flag. Without it a program started later would inherit the master,
    // and closing ours would no longer hang up the terminal.
    fcntl(master_, F_SETFD, FD_CLOEXEC);
    pidfd_ = PidfdOpen(pid_);
    return true;
}

// Milliseconds since the fork, or since construction while nothing was started. All stored times,
// such as lastByte_ and exitAt_, use this scale.
double Terminal::Now() const
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start_).count();
}

void Terminal::OnOutput(const char* bytes, std::size_t len, void* user)
{
    static_cast<Terminal*>(user)->WriteToProgram(bytes, len);
}

int Terminal::OnTermProp(VTermProp prop, VTermValue* val, void* user)
{
    if (prop == VTERM_PROP_CURSORVISIBLE)
        static_cast<Terminal*>(user)->cursorVisible_ = val->boolean;
    else if (prop == VTERM_PROP_TITLE)
        static_cast<Terminal*>(user)->title_ = val->string ? val->string : "";
    return 1;
}

// Reached from key input and, while Pump feeds the emulator, from its replies to queries. A write
// may take only part of the bytes, so the loop goes on with the rest; after a hang-up the bytes
// are dropped.
void Terminal::WriteToProgram(const char* bytes, std::size_t len)
{
    while (len > 0 && master_ >= 0) {
        const ssize_t n = write(master_, bytes, len);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN)
                continue;
            return;  // the program is gone; nothing to deliver to
        }
        bytes += n;
        len -= static_cast<std::size_t>(n);
    }
}

// Collects the exit status at most once. With block false it returns at once if the program still
// runs. A program from the spawner is not our child, so its status can only come as a message.
void Terminal::Reap(bool block)
{
    if (pid_ <= 0 || exited_)
        return;
    if (spawned_) {
        // The spawner reaps it and tells, once it has exited.
        if (!block) {
            pollfd p{gSpawner, POLLIN, 0};
            if (gSpawner < 0 || poll(&p, 1, 0) <= 0)
                return;
        }
        Ended e;
        // If the spawner has gone, the program counts as exited and status_ keeps the value it
        // had.
        if (gSpawner >= 0 && RecvAll(gSpawner, &e, sizeof e)) {
            status_ = e.status;
            maxRss_ = static_cast<long>(e.maxRssKiB);
        }
        exited_ = true;
        gSpawnerBusy = false;
        return;
    }
    int status = 0;
    struct rusage ru = {};
    pid_t r;
    while ((r = wait4(pid_, &status, block ? 0 : WNOHANG, &ru)) < 0 && errno == EINTR) {
    }
    // With WNOHANG a result of 0 means still running, and nothing is changed.
    if (r == pid_) {
        status_ = status;
        maxRss_ = ru.ru_maxrss;
        exited_ = true;
    } else if (r < 0) {
        exited_ = true;  // not ours to wait for any more
    }
}

// Waits once, up to the given time, for output or the exit, and handles what came. Returns true
// only if output was read, so false can mean a timeout, an exit or the end of everything. One call
// reads at most 64 KiB.
bool Terminal::Pump(Millis wait)
{
    pollfd fds[2];
    nfds_t n = 0;
    int masterAt = -1, exitAt = -1;
    if (master_ >= 0 && !outputEnded_) {
        fds[n] = {master_, POLLIN, 0};
        masterAt = int(n++);
    }
    // The choice is the pidfd if there is one, else the spawner's socket, which becomes readable
    // with its report, else none; then the exit is looked for every 10 ms at most.
    const int exitFd = !Running() ? -1 : pidfd_ >= 0 ? pidfd_ : spawned_ ? gSpawner : -1;
    if (exitFd >= 0) {
        fds[n] = {exitFd, POLLIN, 0};
        exitAt = int(n++);
    }
    const bool lookForExit = Running() && exitFd < 0;
    if (n == 0 && !lookForExit)
        return false;  // nothing can happen any more
    long ms = std::max<long>(0, static_cast<long>(wait.count()));
    // Without a descriptor that reports the exit, look for it now and then.
    if (lookForExit)
        ms = std::min<long>(ms, 10);
    const int r = poll(fds, n, int(ms));
    bool got = false;
    // revents is tested as a whole, because a hang-up or error sets other bits than POLLIN and
    // must be handled too.
    if (r > 0 && exitAt >= 0 && fds[exitAt].revents) {
        exitAt_ = Now();
        Reap(true);
    }
    if (r > 0 && masterAt >= 0 && fds[masterAt].revents) {
        char buf[65536];
        const ssize_t len = read(master_, buf, sizeof buf);
        if (len > 0) {
            lastByte_ = Now();
            transcript_.append(buf, size_t(len));
            // Pairs the time with the transcript's total length so far, not this read's. Reads of
            // 100 bytes at 5 ms and 40 at 9 ms are stored as (5, 100) and (9, 140), which
            // BytesUntil relies on.
            reads_.emplace_back(lastByte_, transcript_.size());
            vterm_input_write(vt_, buf, size_t(len));
            vterm_screen_flush_damage(screen_);
            got = true;
        } else if (len == 0 || (errno != EINTR && errno != EAGAIN)) {
            // Once every holder of the slave side is gone, Linux answers EIO.
            outputEnded_ = true;
        }
    }
    if (lookForExit) {
        Reap(false);
        if (exited_)
            exitAt_ = Now();
    }
    return got;
}

namespace {

// The wait for Pump until time t (ms since the fork), at least 1 ms while
// t is ahead so that the last stretch does not spin.
Millis Until(double t, double now)
{
    // The cast cuts off the fraction and the 1 rounds up: 2.3 ms left gives 3, 0.4 gives 1.
    return t > now ? Millis(static_cast<long>(t - now) + 1) : Millis(0);
}

}  // namespace

// Succeeds when pred holds and no byte has come for the quiet span, counted from the later of the
// last byte and this call. Called at 100 with a quiet of 50 and a byte at 130, it returns at 180;
// another byte at 160 moves that to 210. Fails if the deadline comes first, even with pred true.
// lastByte is written only on success.
bool Terminal::WaitStable(const std::function<bool()>& pred, Millis quiet, Millis timeout,
                          double* lastByte)
{
    const double called = Now();
    const double deadline = called + double(timeout.count());
    for (;;) {
        const double now = Now();
        if (pred()) {
            const double quietEnd = std::max(lastByte_, called) + double(quiet.count());
            // Once the output has ended, this screen is the last one.
            if (now >= quietEnd || outputEnded_) {
                if (lastByte)
                    *lastByte = lastByte_;
                return true;
            }
            if (now >= deadline)
                return false;
            Pump(Until(std::min(quietEnd, deadline), now));
            continue;
        }
        if (now >= deadline || outputEnded_)
            return false;
        Pump(Until(deadline, now));
    }
}

// Checks pred again after every Pump and fails at the first look where it is false. Once the
// output has ended it answers true early, since the program can no longer change the screen.
bool Terminal::Holds(const std::function<bool()>& pred, Millis span)
{
    const double until = Now() + double(span.count());
    for (;;) {
        if (!pred())
            return false;
        const double now = Now();
        if (now >= until || outputEnded_)
            return true;
        Pump(Until(until, now));
    }
}

bool Terminal::WaitExit(Millis timeout, Millis drain)
{
    const double deadline = Now() + double(timeout.count());
    for (double now = Now(); Running() && now < deadline; now = Now())
        Pump(Until(deadline, now));
    if (pid_ <= 0 || !exited_)
        return false;
    // What the program wrote last may still sit in the master.
    const double until = Now() + double(drain.count());
    // A process left in the background may hold the slave side open, so the output need not end
    // with the program; drain bounds the wait for it.
    for (double now = Now(); !outputEnded_ && master_ >= 0 && now < until; now = Now())
        Pump(Until(until, now));
    return true;
}

void Terminal::HangUp()
{
    // Only the terminal is taken away here; the program may live on, and WaitExit can still wait
    // for it. The loop stops at the first Pump that brings no output, and the limit of 64 keeps a
    // program that prints without pause from holding it up.
    if (master_ < 0)
        return;
    // What the program showed before the window closed, and no more.
    for (int i = 0; i < 64 && Pump(Millis(0)); ++i) {
    }
    close(master_);
    master_ = -1;
    outputEnded_ = true;
}

bool Terminal::Signal(int sig)
{
    if (!Running())
        return false;
#ifdef SYS_pidfd_send_signal
    // By pidfd, so that a pid the spawner has reaped and reused is never hit.
    if (pidfd_ >= 0)
        return syscall(SYS_pidfd_send_signal, pidfd_, sig, nullptr, 0) == 0;
#endif
    return kill(pid_, sig) == 0;
}

// SIGKILL cannot be caught or ignored, so the blocking Reap that follows has an exit to wait for.
void Terminal::Kill()
{
    if (!Running())
        return;
    Signal(SIGKILL);
    exitAt_ = Now();
    Reap(true);
}

int Terminal::ExitStatus() const
{
    if (!exited_ || status_ == -1)
        return -1;
    return DecodeStatus(status_);
}

// The transcript's length as of time t, inclusive; 0 before the first read. It can stop at the
// first later entry because reads are stored in order of time.
std::size_t Terminal::BytesUntil(double t) const
{
    std::size_t n = 0;
    for (const auto& r : reads_) {
        if (r.first > t)
            break;
        n = r.second;
    }
    return n;
}

VTermScreenCell Terminal::ScreenCell(int row, int col) const
{
    VTermScreenCell cell;
    std::memset(&cell, 0, sizeof cell);
    if (row >= 0 && col >= 0 && row < rows_ && col < cols_)
        vterm_screen_get_cell(screen_, VTermPos{row, col}, &cell);
    return cell;
}

namespace {

// Gives -1 for the default color, the palette index for an indexed one, and 256, just past the
// palette, for a direct RGB color. The default is tested first because libvterm marks it with a
// flag beside the color's type, so it could pass for one of the others.
int ColorIndex(const VTermColor& color, bool fg)
{
    if (fg ? VTERM_COLOR_IS_DEFAULT_FG(&color) : VTERM_COLOR_IS_DEFAULT_BG(&color))
        return -1;
    if (VTERM_COLOR_IS_INDEXED(&color))
        return color.indexed.idx;
    return 256;
}

} // namespace

// A blank or outside cell reads as a space. The right half of a wide character has empty text, so
// a wide character in columns 4 and 5 appears once when Text joins the cells.
Cell Terminal::At(int row, int col) const
{
    Cell out;
    VTermScreenCell cell{};
    if (row < 0 || col < 0 || row >= rows_ || col >= cols_ ||
        !vterm_screen_get_cell(screen_, VTermPos{row, col}, &cell)) {
        out.text = " ";
        return out;
    }
    if (cell.chars[0] == 0) {
        out.text = " ";
    } else if (cell.chars[0] != uint32_t(-1)) {  // -1: right half of a wide character
        for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i]; ++i)
            out.text += Utf8(cell.chars[i]);
    }
    // The emulator leaves the right half of a wide character with the
    // attributes the cell had before; the terminal shows the left half's.
    if (cell.chars[0] == uint32_t(-1) && col > 0)
        vterm_screen_get_cell(screen_, VTermPos{row, col - 1}, &cell);
    out.bold = cell.attrs.bold;
    out.underline = cell.attrs.underline != 0;
    out.reverse = cell.attrs.reverse;
    out.fg = ColorIndex(cell.fg, true);
    out.bg = ColorIndex(cell.bg, false);
    return out;
}

std::string Terminal::Text(int row, int col, int len) const
{
    std::string s;
    for (int c = col; c < col + len; ++c)
        s += At(row, c).text;
    return s;
}

std::string Terminal::Row(int row) const { return Text(row, 0, cols_); }

// Compares cell by cell, one code point to a cell, so the result is a screen column and not a byte
// offset. A match lies within one row; empty text is found at 0,0.
std::optional<Pos> Terminal::Find(const std::string& text) const
{
    const std::vector<std::string> want = Utf8Chars(text);
    if (want.empty())
        return Pos{0, 0};
    for (int r = 0; r < rows_; ++r) {
        std::vector<std::string> cells;
        for (int c = 0; c < cols_; ++c)
            cells.push_back(At(r, c).text);
        // The last start that fits: 5 characters in 80 columns can begin at column 75 at the
        // latest.
        for (int c = 0; c + int(want.size()) <= cols_; ++c) {
            bool match = true;
            for (size_t i = 0; match && i < want.size(); ++i)
                match = cells[size_t(c) + i] == want[i];
            if (match)
                return Pos{r, c};
        }
    }
    return std::nullopt;
}

// Searches the joined bytes of each row from the top and gives no column, as a byte offset would
// not be one.
int Terminal::FindRow(const std::string& text) const
{
    for (int r = 0; r < rows_; ++r)
        if (Row(r).find(text) != std::string::npos)
            return r;
    return -1;
}

Pos Terminal::Cursor() const
{
    VTermPos p{};
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &p);
    return Pos{p.row, p.col};
}

std::string Terminal::Dump(bool attrs) const
{
    const Pos cur = Cursor();
    std::string out = "screen " + std::to_string(rows_) + "x" + std::to_string(cols_) +
                      ", cursor " + std::to_string(cur.row) + "," + std::to_string(cur.col) +
                      (cursorVisible_ ? " visible" : " hidden") + "\n";
    const std::string rule(size_t(std::max(cols_, 0)), '-');
    out += "    +" + rule + "+\n";
    for (int r = 0; r < rows_; ++r) {
        char num[16];
        std::snprintf(num, sizeof num, "%3d ", r);
        out += std::string(num) + "|" + Row(r) + "|\n";
        if (!attrs)
            continue;
        std::string a;
        // One mark per column, the first that applies: R for reverse, a letter for a palette
        // background, B for an RGB one, b for bold. The letters repeat after 26, so indexes 4 and
        // 30 both show as e.
        for (int c = 0; c < cols_; ++c) {
            const VTermScreenCell cell = ScreenCell(r, c);
            char m = '.';
            if (cell.attrs.reverse)
                m = 'R';
            else if (!VTERM_COLOR_IS_DEFAULT_BG(&cell.bg))
                m = VTERM_COLOR_IS_INDEXED(&cell.bg) ? char('a' + cell.bg.indexed.idx % 26) : 'B';
            else if (cell.attrs.bold)
                m = 'b';
            a += m;
        }
        out += "    |" + a + "|\n";
    }
    out += "    +" + rule + "+\n";
    return out;
}

std::string Terminal::Report() const
{
    constexpr size_t kTail = 3000;
    const std::string tail = transcript_.size() > kTail
                                 ? transcript_.substr(transcript_.size() - kTail)
                                 : transcript_;
    return Dump() + "last output of the program:\n" + Visible(tail) + "\n";
}

// libvterm encodes the key for the modes the program has switched on, and the bytes reach it
// through OnOutput before this returns.
void Terminal::Key(VTermKey key, VTermModifier mod) { vterm_keyboard_key(vt_, key, mod); }

void Terminal::Char(uint32_t c, VTermModifier mod) { vterm_keyboard_unichar(vt_, c, mod); }

void Terminal::Type(const std::string& utf8)
{
    for (uint32_t c : CodePoints(utf8)) {
        if (c == '\n' || c == '\r')
            vterm_keyboard_key(vt_, VTERM_KEY_ENTER, VTERM_MOD_NONE);
        else
            vterm_keyboard_unichar(vt_, c, VTERM_MOD_NONE);
    }
}

void Terminal::Paste(const std::string& utf8)
{
    // The start and end calls send bracketed-paste markers only if the program has asked for that
    // mode; otherwise this sends the same as Type.
    vterm_keyboard_start_paste(vt_);
    for (uint32_t c : CodePoints(utf8)) {
        if (c == '\n' || c == '\r')
            vterm_keyboard_key(vt_, VTERM_KEY_ENTER, VTERM_MOD_NONE);
        else
            vterm_keyboard_unichar(vt_, c, VTERM_MOD_NONE);
    }
    vterm_keyboard_end_paste(vt_);
}

void Terminal::Resize(int rows, int cols)
{
    rows_ = rows;
    cols_ = cols;
    // The emulator gets the new size first, so what the program redraws is laid out for it. Before
    // Start there is no terminal to tell, and rows_ and cols_ are passed on at the fork.
    vterm_set_size(vt_, rows, cols);
    if (master_ < 0)
        return;
    struct winsize ws = {};
    ws.ws_row = static_cast<unsigned short>(rows);
    ws.ws_col = static_cast<unsigned short>(cols);
    // When the size really changes, the kernel sends SIGWINCH to the terminal's foreground process
    // group.
    ioctl(master_, TIOCSWINSZ, &ws);
}

}  // namespace ptyterm
