// A real terminal for tests: the program runs on a pseudo-terminal whose
// other end feeds a libvterm screen, so the tests see what a user would see.
// The driver is ptyterm's; this adds the waits that report to GoogleTest.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "ptyterm.h"
#include "testfiles.h"

namespace gwterm {

using namespace std::chrono_literals;
using Millis = std::chrono::milliseconds;

// Frames take tens of milliseconds here; the margin is for loaded CI machines
// and sanitizer builds.
inline constexpr Millis kWait = 10s;

using Pos = ptyterm::Pos;
using Cell = ptyterm::Cell;  // text (UTF-8, a blank for an empty cell), bold, underline, reverse
// Child environment changes: a value sets the variable, nullopt removes it.
using EnvOverrides = ptyterm::EnvOverrides;
// The overrides, a standard input file, the signals to start with ignored.
// A plain EnvOverrides converts to it.
using StartOptions = ptyterm::StartOptions;

class Terminal {
public:
    Terminal(int rows, int cols) : term_(rows, cols) {}
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    // Starts argv[0] (a path; a bare name is looked up on the child's PATH)
    // with TERM=xterm-256color, LANG=C.UTF-8, no LINES/COLUMNS/LC_*, then
    // the overrides; every signal at its default but those the options
    // ignore. Throws when it cannot start.
    void Start(const std::vector<std::string>& argv, const StartOptions& options = {});

    int rows() const { return term_.Rows(); }
    int cols() const { return term_.Cols(); }

    // Screen contents, rows and columns from 0 as curses counts them.
    Cell At(int row, int col) const { return term_.At(row, col); }
    std::string Text(int row, int col, int len) const { return term_.Text(row, col, len); }
    std::string Row(int row) const { return term_.Row(row); }
    std::optional<Pos> Find(const std::string& text) const { return term_.Find(text); }
    bool Contains(const std::string& text) const { return term_.Contains(text); }
    Pos Cursor() const { return term_.Cursor(); }
    bool CursorVisible() const { return term_.CursorVisible(); }
    const std::string& Title() const { return term_.Title(); }
    std::string Dump() const { return term_.Dump(); }  // the screen, framed, for failure messages

    // Keys go through the emulator, which writes the terminal's own
    // sequences (application cursor keys and all) to the program.
    void Key(VTermKey key, int times = 1);
    void KeyWith(VTermKey key, VTermModifier mod) { term_.Key(key, mod); }  // Shift-Tab and the like
    void Type(const std::string& utf8) { term_.Type(utf8); }
    void Enter() { Key(VTERM_KEY_ENTER); }

    // Emulator and kernel both learn the new size; the kernel sends SIGWINCH.
    void Resize(int rows, int cols) { term_.Resize(rows, cols); }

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
    bool Running() const { return term_.Running(); }

    // Closes the terminal under the running program, as closing its window
    // does; WaitExit still works afterwards.
    void HangUp() { term_.HangUp(); }
    pid_t Pid() const { return term_.Pid(); }
    bool Signal(int sig) { return term_.Signal(sig); }  // false once it has gone

    // Everything the program wrote, as bytes.
    const std::string& Transcript() const { return term_.Transcript(); }
    std::string Report() const { return term_.Report(); }  // screen and transcript tail

    // The driver itself, for what the tests above do not need every day.
    ptyterm::Terminal& Driver() { return term_; }
    const ptyterm::Terminal& Driver() const { return term_; }

private:
    ptyterm::Terminal term_;
};

// Runs the program without a terminal, to tell its stdout from its stderr.
struct Captured {
    int status = -1;
    std::string out;
    std::string err;
};
Captured RunCaptured(const std::vector<std::string>& argv, Millis timeout = kWait);

// A temporary folder, and the bytes of files, as every kind of test has them.
using testfiles::ReadFile;
using testfiles::TempDir;
using testfiles::WriteFile;

// The characters of a UTF-8 text, one string each: one terminal cell each
// for the texts of these tests.
using ptyterm::Utf8Chars;

// A stand-in for the ssh client, first on PATH. Each run appends its argv
// (argc, then the arguments, NUL-separated) to the file named by
// GW_FAKE_SSH_LOG and the signal state it started with to a file beside
// it, prints `message` and exits with `status`; with waitForEnter it first
// prints "fake-ssh: waiting" and reads a line, so a test can look at the
// screen while the client runs.
struct FakeSshBehaviour {
    int status = 0;
    std::string message;
    bool waitForEnter = false;
    // Stops itself with SIGTSTP after the message, as the real client's
    // escape for that does, and prints "fake-ssh: resumed" once continued.
    bool stopSelf = false;
    // With waitForEnter: prints "fake-ssh: read " and the line it got.
    bool showLine = false;
};

// What a run of the fake client started with, from its /proc status.
struct FakeSshSignals {
    uint64_t blocked = 0;  // SigBlk: bit N-1 for signal N
    uint64_t ignored = 0;  // SigIgn
};

class FakeSsh {
public:
    using Behaviour = FakeSshBehaviour;
    explicit FakeSsh(const TempDir& dir, Behaviour behaviour = {});
    void Set(Behaviour behaviour);  // for the next run; also as sftp and ssh-copy-id
    void Remove(const std::string& name);  // that program is missing from then on
    EnvOverrides Env() const;       // PATH and GW_FAKE_SSH_LOG
    std::vector<std::vector<std::string>> Runs() const;
    std::vector<FakeSshSignals> Signals() const;  // one per run, as Runs()

private:
    std::string bin_;
    std::string log_;
    std::string signals_;
};

// PATH value with dir first and then the test's own PATH.
std::string PathWith(const std::string& dir);

// s as one word of a shell command line.
std::string ShellQuote(const std::string& s);

}  // namespace gwterm
