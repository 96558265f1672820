// A real terminal for tests: the program runs on a pseudo-terminal whose
// other end feeds a libvterm screen, so the tests see what a user would see.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>
#include <vterm.h>

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace gwterm {

using namespace std::chrono_literals;
using Millis = std::chrono::milliseconds;

// Frames take tens of milliseconds here; the margin is for loaded CI machines
// and sanitizer builds.
inline constexpr Millis kWait = 10s;

struct Pos {
    int row = 0;
    int col = 0;
};

struct Cell {
    std::string text;  // UTF-8; a blank for an empty cell
    bool bold = false;
    bool underline = false;
    bool reverse = false;
};

// Child environment changes: a value sets the variable, nullopt removes it.
using EnvOverrides = std::map<std::string, std::optional<std::string>>;

class Terminal {
public:
    Terminal(int rows, int cols);
    ~Terminal();
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    // Starts argv[0] (a path) with TERM=xterm-256color, LANG=C.UTF-8, no
    // LINES/COLUMNS/LC_*, then the overrides.
    void Start(const std::vector<std::string>& argv, const EnvOverrides& env = {});

    int rows() const { return rows_; }
    int cols() const { return cols_; }

    // Screen contents, rows and columns from 0 as curses counts them.
    Cell At(int row, int col) const;
    std::string Text(int row, int col, int len) const;  // len cells from col
    std::string Row(int row) const;                       // the whole row
    std::optional<Pos> Find(const std::string& text) const;
    bool Contains(const std::string& text) const { return Find(text).has_value(); }
    Pos Cursor() const;
    bool CursorVisible() const { return cursorVisible_; }
    std::string Dump() const;  // the screen, framed, for failure messages

    // Keys go through the emulator, which writes the terminal's own
    // sequences (application cursor keys and all) to the program.
    void Key(VTermKey key, int times = 1);
    void KeyWith(VTermKey key, VTermModifier mod);  // Shift-Tab and the like
    void Type(const std::string& utf8);
    void Enter() { Key(VTERM_KEY_ENTER); }

    // Emulator and kernel both learn the new size; the kernel sends SIGWINCH.
    void Resize(int rows, int cols);

    // Waits until pred holds on a frame that stayed unchanged for a short
    // quiet time (one frame arrives in several writes).
    ::testing::AssertionResult WaitFor(const std::function<bool(const Terminal&)>& pred,
                                       const std::string& what, Millis timeout = kWait);
    ::testing::AssertionResult WaitForText(const std::string& text, Millis timeout = kWait);
    // Watches the screen for the whole span and fails as soon as pred does
    // not hold: for states that must last, such as a label across read timeouts.
    ::testing::AssertionResult Holds(const std::function<bool(const Terminal&)>& pred,
                                     const std::string& what, Millis span);

    // Waits for the program to end and reads its last output. The exit
    // status, 128 + signal for a signal, or -1 when it did not end in time.
    int WaitExit(Millis timeout = kWait);
    bool Running() const { return pid_ > 0 && !exited_; }

    // Everything the program wrote, as bytes.
    const std::string& Transcript() const { return transcript_; }
    std::string Report() const;  // screen and transcript tail

private:
    bool Pump(Millis wait);  // reads what is there; false when nothing came
    bool Quiet(Millis quiet, std::chrono::steady_clock::time_point deadline);
    void WriteToProgram(const char* bytes, size_t len);
    void ReapIfExited();
    static void OnOutput(const char* bytes, size_t len, void* user);
    static int OnTermProp(VTermProp prop, VTermValue* val, void* user);

    int rows_;
    int cols_;
    VTerm* vt_ = nullptr;
    VTermScreen* screen_ = nullptr;
    VTermScreenCallbacks callbacks_{};
    bool cursorVisible_ = true;
    int master_ = -1;
    pid_t pid_ = -1;
    bool exited_ = false;
    bool eof_ = false;
    int status_ = -1;
    std::string transcript_;
};

// Runs the program without a terminal, to tell its stdout from its stderr.
struct Captured {
    int status = -1;
    std::string out;
    std::string err;
};
Captured RunCaptured(const std::vector<std::string>& argv, Millis timeout = kWait);

// A temporary folder, removed with everything in it.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }
    // Writes bytes to name (folders made as needed) and returns its path.
    std::string Write(const std::string& name, const std::string& bytes, int mode = 0644) const;

private:
    std::string path_;
};

std::string ReadFile(const std::string& path);
// Replaces the file in one step (written beside it, then renamed), so that
// the program never reads half of it.
void WriteFile(const std::string& path, const std::string& bytes, int mode = 0644);

// The characters of a UTF-8 text, one string each: one terminal cell each
// for the texts of these tests.
std::vector<std::string> Utf8Chars(const std::string& text);

// A stand-in for the ssh client, first on PATH. Each run appends its argv
// (argc, then the arguments, NUL-separated) to the file named by
// GW_FAKE_SSH_LOG, prints `message` and exits with `status`; with
// waitForEnter it first prints "fake-ssh: waiting" and reads a line, so a
// test can look at the screen while the client runs.
struct FakeSshBehaviour {
    int status = 0;
    std::string message;
    bool waitForEnter = false;
};

class FakeSsh {
public:
    using Behaviour = FakeSshBehaviour;
    explicit FakeSsh(const TempDir& dir, Behaviour behaviour = {});
    void Set(Behaviour behaviour);  // for the next run
    EnvOverrides Env() const;       // PATH and GW_FAKE_SSH_LOG
    std::vector<std::vector<std::string>> Runs() const;

private:
    std::string bin_;
    std::string log_;
};

// PATH value with dir first and then the test's own PATH.
std::string PathWith(const std::string& dir);

}  // namespace gwterm
