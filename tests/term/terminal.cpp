#include "terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace gwterm {

namespace {

using Clock = std::chrono::steady_clock;

// ncurses writes a frame in several pieces; this long without output
// means the frame is complete.
constexpr Millis kQuiet = 30ms;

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

std::vector<uint32_t> CodePoints(const std::string& s)
{
    std::vector<uint32_t> out;
    for (size_t i = 0; i < s.size();) {
        unsigned char b = s[i];
        int extra = b < 0x80 ? 0 : b < 0xE0 ? 1 : b < 0xF0 ? 2 : 3;
        uint32_t c = extra == 0 ? b : b & (0x3F >> extra);
        for (int k = 1; k <= extra && i + k < s.size(); ++k)
            c = (c << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        out.push_back(c);
        i += extra + 1;
    }
    return out;
}

int Remaining(Clock::time_point deadline)
{
    auto left = std::chrono::duration_cast<Millis>(deadline - Clock::now()).count();
    return left > 0 ? int(left) : 0;
}

int DecodeStatus(int status)
{
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return -1;
}

// Control bytes made visible, so that a transcript reads in a failure message.
std::string Visible(const std::string& bytes)
{
    std::string out;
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

std::vector<std::string> ChildEnv(const EnvOverrides& overrides)
{
    std::map<std::string, std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string kv = *e;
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

std::vector<char*> CStrings(std::vector<std::string>& strings)
{
    std::vector<char*> out;
    for (auto& s : strings)
        out.push_back(s.data());
    out.push_back(nullptr);
    return out;
}

}  // namespace

Terminal::Terminal(int rows, int cols) : rows_(rows), cols_(cols)
{
    vt_ = vterm_new(rows, cols);
    vterm_set_utf8(vt_, 1);
    vterm_output_set_callback(vt_, &Terminal::OnOutput, this);
    screen_ = vterm_obtain_screen(vt_);
    callbacks_.settermprop = &Terminal::OnTermProp;
    vterm_screen_set_callbacks(screen_, &callbacks_, this);
    vterm_screen_enable_altscreen(screen_, 1);
    vterm_screen_reset(screen_, 1);
}

Terminal::~Terminal()
{
    if (pid_ > 0 && !exited_) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    // Closing the master hangs up the terminal, which ends whatever the
    // program left running on it.
    if (master_ >= 0)
        close(master_);
    vterm_free(vt_);
}

void Terminal::Start(const std::vector<std::string>& argv, const EnvOverrides& env)
{
    if (pid_ > 0)
        throw std::logic_error("Terminal::Start called twice");
    // Everything the child needs is prepared before the fork.
    std::vector<std::string> args = argv;
    std::vector<std::string> envs = ChildEnv(env);
    std::vector<char*> cargs = CStrings(args);
    std::vector<char*> cenv = CStrings(envs);

    winsize ws{};
    ws.ws_row = rows_;
    ws.ws_col = cols_;
    pid_ = forkpty(&master_, nullptr, nullptr, &ws);
    if (pid_ < 0)
        throw std::runtime_error(std::string("forkpty: ") + strerror(errno));
    if (pid_ == 0) {
        execve(cargs[0], cargs.data(), cenv.data());
        dprintf(2, "exec %s: %s\n", cargs[0], strerror(errno));
        _exit(127);
    }
    fcntl(master_, F_SETFD, FD_CLOEXEC);
}

void Terminal::OnOutput(const char* bytes, size_t len, void* user)
{
    static_cast<Terminal*>(user)->WriteToProgram(bytes, len);
}

int Terminal::OnTermProp(VTermProp prop, VTermValue* val, void* user)
{
    if (prop == VTERM_PROP_CURSORVISIBLE)
        static_cast<Terminal*>(user)->cursorVisible_ = val->boolean;
    return 1;
}

void Terminal::WriteToProgram(const char* bytes, size_t len)
{
    while (len > 0 && master_ >= 0) {
        ssize_t n = write(master_, bytes, len);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN)
                continue;
            return;  // the program is gone; nothing to deliver to
        }
        bytes += n;
        len -= size_t(n);
    }
}

bool Terminal::Pump(Millis wait)
{
    if (master_ < 0 || eof_)
        return false;
    pollfd pfd{master_, POLLIN, 0};
    int r = poll(&pfd, 1, int(wait.count()));
    if (r <= 0)
        return false;
    char buf[65536];
    ssize_t n = read(master_, buf, sizeof buf);
    if (n > 0) {
        transcript_.append(buf, size_t(n));
        vterm_input_write(vt_, buf, size_t(n));
        vterm_screen_flush_damage(screen_);
        return true;
    }
    // Once every holder of the slave side is gone, Linux answers EIO.
    if (n == 0 || (errno != EINTR && errno != EAGAIN))
        eof_ = true;
    return false;
}

bool Terminal::Quiet(Millis quiet, Clock::time_point deadline)
{
    auto until = Clock::now() + quiet;
    while (Clock::now() < until) {
        if (Clock::now() >= deadline)
            return false;
        int left = std::min(Remaining(until), Remaining(deadline));
        if (Pump(Millis(left)))
            until = Clock::now() + quiet;
        else if (eof_)
            return true;
    }
    return true;
}

void Terminal::ReapIfExited()
{
    if (pid_ <= 0 || exited_)
        return;
    int st = 0;
    if (waitpid(pid_, &st, WNOHANG) == pid_) {
        exited_ = true;
        status_ = st;
    }
}

::testing::AssertionResult Terminal::WaitFor(const std::function<bool(const Terminal&)>& pred,
                                             const std::string& what, Millis timeout)
{
    auto deadline = Clock::now() + timeout;
    for (;;) {
        if (pred(*this)) {
            if (Quiet(kQuiet, deadline) && pred(*this))
                return ::testing::AssertionSuccess();
            continue;
        }
        if (Clock::now() >= deadline || eof_)
            break;
        Pump(Millis(std::min(10, Remaining(deadline))));
    }
    return ::testing::AssertionFailure()
           << (eof_ ? "the program ended" : "timed out after " + std::to_string(timeout.count()) + " ms")
           << " waiting for: " << what << "\n"
           << Report();
}

::testing::AssertionResult Terminal::WaitForText(const std::string& text, Millis timeout)
{
    return WaitFor([text](const Terminal& t) { return t.Contains(text); }, "\"" + text + "\"",
                   timeout);
}

::testing::AssertionResult Terminal::Holds(const std::function<bool(const Terminal&)>& pred,
                                           const std::string& what, Millis span)
{
    auto until = Clock::now() + span;
    do {
        if (!pred(*this))
            return ::testing::AssertionFailure() << "no longer holds: " << what << "\n" << Report();
        Pump(Millis(Remaining(until)));
    } while (Clock::now() < until && !eof_);
    if (!pred(*this))
        return ::testing::AssertionFailure() << "no longer holds: " << what << "\n" << Report();
    return ::testing::AssertionSuccess();
}

int Terminal::WaitExit(Millis timeout)
{
    auto deadline = Clock::now() + timeout;
    while (!exited_ && Clock::now() < deadline) {
        Pump(Millis(std::min(10, Remaining(deadline))));
        ReapIfExited();
    }
    if (!exited_)
        return -1;
    // What the program wrote last may still sit in the master.
    auto drain = Clock::now() + 2s;
    while (!eof_ && Clock::now() < drain)
        Pump(Millis(std::min(10, Remaining(drain))));
    return DecodeStatus(status_);
}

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
    out.bold = cell.attrs.bold;
    out.underline = cell.attrs.underline != 0;
    out.reverse = cell.attrs.reverse;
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

std::optional<Pos> Terminal::Find(const std::string& text) const
{
    const std::vector<std::string> want = Utf8Chars(text);
    if (want.empty())
        return Pos{0, 0};
    for (int r = 0; r < rows_; ++r) {
        std::vector<std::string> cells;
        for (int c = 0; c < cols_; ++c)
            cells.push_back(At(r, c).text);
        for (int c = 0; c + int(want.size()) <= cols_; ++c) {
            bool match = true;
            for (size_t i = 0; match && i < want.size(); ++i)
                match = cells[c + i] == want[i];
            if (match)
                return Pos{r, c};
        }
    }
    return std::nullopt;
}

Pos Terminal::Cursor() const
{
    VTermPos p{};
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &p);
    return Pos{p.row, p.col};
}

std::string Terminal::Dump() const
{
    std::ostringstream os;
    Pos cur = Cursor();
    os << "screen " << rows_ << "x" << cols_ << ", cursor " << cur.row << "," << cur.col
       << (cursorVisible_ ? " visible" : " hidden") << "\n";
    std::string rule(size_t(cols_), '-');
    os << "    +" << rule << "+\n";
    for (int r = 0; r < rows_; ++r) {
        char num[16];
        snprintf(num, sizeof num, "%3d ", r);
        os << num << "|" << Row(r) << "|\n";
    }
    os << "    +" << rule << "+\n";
    return os.str();
}

std::string Terminal::Report() const
{
    constexpr size_t kTail = 3000;
    std::string tail = transcript_.size() > kTail ? transcript_.substr(transcript_.size() - kTail)
                                                  : transcript_;
    return Dump() + "last output of the program:\n" + Visible(tail) + "\n";
}

void Terminal::Key(VTermKey key, int times)
{
    for (int i = 0; i < times; ++i)
        vterm_keyboard_key(vt_, key, VTERM_MOD_NONE);
}

void Terminal::KeyWith(VTermKey key, VTermModifier mod)
{
    vterm_keyboard_key(vt_, key, mod);
}

void Terminal::Type(const std::string& utf8)
{
    for (uint32_t c : CodePoints(utf8)) {
        if (c == '\n' || c == '\r')
            vterm_keyboard_key(vt_, VTERM_KEY_ENTER, VTERM_MOD_NONE);
        else
            vterm_keyboard_unichar(vt_, c, VTERM_MOD_NONE);
    }
}

void Terminal::Resize(int rows, int cols)
{
    rows_ = rows;
    cols_ = cols;
    vterm_set_size(vt_, rows, cols);
    winsize ws{};
    ws.ws_row = rows;
    ws.ws_col = cols;
    ioctl(master_, TIOCSWINSZ, &ws);
}

Captured RunCaptured(const std::vector<std::string>& argv, Millis timeout)
{
    std::vector<std::string> args = argv;
    std::vector<char*> cargs = CStrings(args);
    int out[2], err[2];
    if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe");
    pid_t pid = fork();
    if (pid == 0) {
        int null = open("/dev/null", O_RDONLY);
        dup2(null, 0);
        dup2(out[1], 1);
        dup2(err[1], 2);
        execv(cargs[0], cargs.data());
        _exit(127);
    }
    close(out[1]);
    close(err[1]);
    Captured result;
    auto deadline = Clock::now() + timeout;
    pollfd pfds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    std::string* sinks[2] = {&result.out, &result.err};
    int open_fds = 2;
    while (open_fds > 0 && Clock::now() < deadline) {
        if (poll(pfds, 2, Remaining(deadline)) <= 0)
            continue;
        for (int i = 0; i < 2; ++i) {
            if (pfds[i].fd < 0 || !(pfds[i].revents & (POLLIN | POLLHUP)))
                continue;
            char buf[4096];
            ssize_t n = read(pfds[i].fd, buf, sizeof buf);
            if (n > 0) {
                sinks[i]->append(buf, size_t(n));
            } else {
                close(pfds[i].fd);
                pfds[i].fd = -1;
                --open_fds;
            }
        }
    }
    for (auto& p : pfds)
        if (p.fd >= 0)
            close(p.fd);
    int st = 0;
    if (open_fds > 0)
        kill(pid, SIGKILL);
    waitpid(pid, &st, 0);
    result.status = open_fds > 0 ? -1 : DecodeStatus(st);
    return result;
}

TempDir::TempDir()
{
    char tmpl[] = "/tmp/gw-term-XXXXXX";
    if (!mkdtemp(tmpl))
        throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
}

TempDir::~TempDir()
{
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

std::string TempDir::Write(const std::string& name, const std::string& bytes, int mode) const
{
    std::string p = *this / name;
    std::filesystem::create_directories(std::filesystem::path(p).parent_path());
    WriteFile(p, bytes, mode);
    return p;
}

void WriteFile(const std::string& path, const std::string& bytes, int mode)
{
    std::string tmp = path + ".new";
    {
        std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
        f << bytes;
        if (!f)
            throw std::runtime_error("cannot write " + tmp);
    }
    chmod(tmp.c_str(), mode_t(mode));
    std::filesystem::rename(tmp, path);
}

std::vector<std::string> Utf8Chars(const std::string& text)
{
    std::vector<std::string> out;
    for (uint32_t c : CodePoints(text))
        out.push_back(Utf8(c));
    return out;
}

std::string ReadFile(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    std::ostringstream os;
    os << f.rdbuf();
    return os.str();
}

std::string PathWith(const std::string& dir)
{
    const char* path = getenv("PATH");
    return dir + ":" + (path && *path ? path : "/usr/local/bin:/usr/bin:/bin");
}

namespace {

std::string ShellQuote(const std::string& s)
{
    std::string out = "'";
    for (char c : s)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

}  // namespace

FakeSsh::FakeSsh(const TempDir& dir, Behaviour behaviour)
    : bin_(dir / "fake-bin"), log_(dir / "ssh-argv")
{
    std::filesystem::create_directories(bin_);
    Set(std::move(behaviour));
}

void FakeSsh::Set(Behaviour b)
{
    std::string script = "#!/bin/sh\n"
                         "printf '%s\\0' \"$#\" \"${0##*/}\" \"$@\" >> \"$GW_FAKE_SSH_LOG\"\n";
    if (!b.message.empty())
        script += "printf '%s\\n' " + ShellQuote(b.message) + " >&2\n";
    if (b.waitForEnter)
        script += "echo 'fake-ssh: waiting'\nread -r line\n";
    script += "exit " + std::to_string(b.status) + "\n";
    WriteFile(bin_ + "/ssh", script, 0755);
}

EnvOverrides FakeSsh::Env() const
{
    return {{"PATH", PathWith(bin_)}, {"GW_FAKE_SSH_LOG", log_}};
}

std::vector<std::vector<std::string>> FakeSsh::Runs() const
{
    std::string bytes = ReadFile(log_);
    std::vector<std::string> fields;
    size_t start = 0;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\0') {
            fields.push_back(bytes.substr(start, i - start));
            start = i + 1;
        }
    }
    std::vector<std::vector<std::string>> runs;
    for (size_t i = 0; i < fields.size();) {
        size_t argc = std::stoul(fields[i]);
        std::vector<std::string> run(fields.begin() + long(i) + 1,
                                     fields.begin() + long(std::min(fields.size(), i + 2 + argc)));
        runs.push_back(run);
        i += 2 + argc;
    }
    return runs;
}

}  // namespace gwterm
