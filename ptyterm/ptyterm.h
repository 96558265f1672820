// One program on a pseudo-terminal whose other end feeds a libvterm screen,
// so that what it shows is read back as a user would see it. The terminal
// tests and the benchmarks both drive the launcher through this.
#pragma once

#include <sys/types.h>
#include <vterm.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ptyterm {

using Clock = std::chrono::steady_clock;
using Millis = std::chrono::milliseconds;

struct Pos {
    int row = 0;
    int col = 0;
};

struct Cell {
    std::string text;  // UTF-8; a blank for an empty cell, empty for the right half of a wide one
    bool bold = false;
    bool underline = false;
    bool reverse = false;
    // Colours by their palette index (0-7 the basic ones, 8-15 the bright),
    // -1 for the terminal's own; a colour given as RGB counts as 256.
    int fg = -1;
    int bg = -1;
};

// Child environment changes: a value sets the variable, nullopt removes it.
using EnvOverrides = std::map<std::string, std::optional<std::string>>;

struct StartOptions {
    StartOptions() = default;
    // Most programs need nothing but a few variables; these let a plain
    // map or a braced list of them stand for the whole options.
    StartOptions(EnvOverrides overrides) : env(std::move(overrides)) {}
    StartOptions(std::initializer_list<EnvOverrides::value_type> overrides) : env(overrides) {}

    // Applied last, over the driver's environment with TERM=xterm-256color,
    // LANG=C.UTF-8 and without LINES, COLUMNS and LC_*.
    EnvOverrides env;
    // Standard input from this file instead of the terminal, when not empty.
    std::string stdinFile;
    // The program starts with these ignored; every other signal has its
    // default action and none is blocked, whatever the driver itself has.
    std::vector<int> ignoredSignals;
};

class Terminal {
public:
    // A small process that forks every program started afterwards, so that
    // the program's peak memory (wait4's ru_maxrss, which counts what the
    // process held before exec too) is not that of a copy of a large
    // driver. Call it first thing in main; without it programs are forked
    // directly. It runs one program at a time.
    static void StartSpawner();
    static void StopSpawner();

    Terminal(int rows, int cols);
    ~Terminal();  // kills a program still running
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    // Starts argv[0], searched on the child's PATH unless it holds a slash.
    // False when it could not be started; Error() says why.
    bool Start(const std::vector<std::string>& argv, const StartOptions& options = {});
    const std::string& Error() const { return error_; }

    int Rows() const { return rows_; }
    int Cols() const { return cols_; }

    // The screen, rows and columns from 0 as curses counts them.
    Cell At(int row, int col) const;
    VTermScreenCell ScreenCell(int row, int col) const;  // colours and all
    std::string Text(int row, int col, int len) const;   // len cells from col
    std::string Row(int row) const;                       // the whole row
    std::optional<Pos> Find(const std::string& text) const;  // cell by cell
    bool Contains(const std::string& text) const { return Find(text).has_value(); }
    int FindRow(const std::string& text) const;  // first row holding text, or -1
    Pos Cursor() const;
    bool CursorVisible() const { return cursorVisible_; }
    const std::string& Title() const { return title_; }  // the window title last set
    // The screen, framed, for failure messages; with attrs a line of
    // markers under each row (R reverse, b bold, a letter per background colour).
    std::string Dump(bool attrs = false) const;
    std::string Report() const;  // the screen and the tail of the transcript

    // Keys go through the emulator, which writes the terminal's own
    // sequences (application cursor keys and all) to the program.
    void Key(VTermKey key, VTermModifier mod = VTERM_MOD_NONE);
    void Char(uint32_t c, VTermModifier mod = VTERM_MOD_NONE);
    void Type(const std::string& utf8);  // a newline is Enter
    // As a terminal pastes: marked as a paste when the program asked for
    // that (bracketed paste mode), a newline as a carriage return.
    void Paste(const std::string& utf8);

    // Emulator and kernel both learn the new size; the kernel sends SIGWINCH.
    void Resize(int rows, int cols);

    // Reads what the program wrote, waiting up to `wait` for it; notices
    // its exit on the way. True when output came.
    bool Pump(Millis wait);
    // Waits until pred holds on a screen that had no output for `quiet`,
    // counted from the later of the last byte and this call (one frame
    // arrives in several writes, and a key just sent needs time to show).
    // *lastByte gets the time of the last byte before the quiet. False on
    // timeout, or when the output has ended without pred holding.
    bool WaitStable(const std::function<bool()>& pred, Millis quiet, Millis timeout,
                    double* lastByte = nullptr);
    // Watches the screen for the whole span; false as soon as pred does not hold.
    bool Holds(const std::function<bool()>& pred, Millis span);
    // Waits for the program's exit, then up to `drain` for the output it left
    // (read until the terminal reports EIO). False when it did not exit in time.
    bool WaitExit(Millis timeout, Millis drain = std::chrono::seconds(2));

    // Closes the terminal while the program may still run, as when its
    // window is closed: the kernel hangs up and sends SIGHUP. Nothing more
    // is read or written; WaitExit still sees the exit.
    void HangUp();
    bool Signal(int sig);  // to the program; false when it has gone
    void Kill();           // SIGKILL, then reaps it

    pid_t Pid() const { return pid_; }
    bool Running() const { return pid_ > 0 && !exited_; }  // as last seen
    bool OutputEnded() const { return outputEnded_; }
    // The exit status, 128 + signal for a signal, -1 while running.
    int ExitStatus() const;
    int WaitStatus() const { return status_; }  // as waitpid gives it
    long MaxRssKiB() const { return maxRss_; }   // the program's peak memory

    // Times in milliseconds since the fork.
    double Now() const;
    double LastByteAt() const { return lastByte_; }
    double ExitAt() const { return exitAt_; }  // when the exit was seen

    // Everything the program wrote, as bytes.
    const std::string& Transcript() const { return transcript_; }
    std::size_t Bytes() const { return transcript_.size(); }
    std::size_t BytesUntil(double t) const;  // read until time t

private:
    void Reap(bool block);
    void WriteToProgram(const char* bytes, std::size_t len);
    static void OnOutput(const char* bytes, std::size_t len, void* user);
    static int OnTermProp(VTermProp prop, VTermValue* val, void* user);

    int rows_;
    int cols_;
    VTerm* vt_ = nullptr;
    VTermScreen* screen_ = nullptr;
    VTermScreenCallbacks callbacks_{};
    bool cursorVisible_ = true;
    std::string title_;
    int master_ = -1;
    int pidfd_ = -1;
    pid_t pid_ = -1;
    bool spawned_ = false;  // through the spawner, which reaps it
    bool outputEnded_ = false;
    bool exited_ = false;
    int status_ = -1;
    long maxRss_ = 0;
    double exitAt_ = 0;
    double lastByte_ = 0;
    Clock::time_point start_;
    std::string error_;
    std::string transcript_;
    std::vector<std::pair<double, std::size_t>> reads_;  // time, bytes so far
};

// A wait status as a shell gives it: the exit status, or 128 + the
// signal that ended the process; -1 for neither.
int DecodeStatus(int status);

// An argv or environment for exec: pointers into strings, then a null.
std::vector<char*> CStrings(std::vector<std::string>& strings);

// The characters of a UTF-8 text, one string each.
std::vector<std::string> Utf8Chars(const std::string& text);

}  // namespace ptyterm
