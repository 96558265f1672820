#ifndef GWBENCH_PTYTERM_H
#define GWBENCH_PTYTERM_H

#include <sys/types.h>
#include <stdint.h>
#include <vterm.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

// One program on a pseudo-terminal, its output fed to a terminal emulator so
// that conditions are checked on the screen a user would see. Times are in
// milliseconds since the fork.
class PtyTerm {
public:
    using Clock = std::chrono::steady_clock;

    // A small process that forks every program started afterwards, so that
    // its peak memory (wait4's ru_maxrss, which counts what the process held
    // before exec too) is not that of a copy of a large driver. Call it
    // first thing in main; without it programs are forked directly.
    static void StartSpawner();
    static void StopSpawner();

    PtyTerm(int rows, int cols);
    ~PtyTerm();
    PtyTerm(const PtyTerm&) = delete;
    PtyTerm& operator=(const PtyTerm&) = delete;

    // Starts argv[0] (searched on PATH) with the usual terminal settings;
    // stdinFile, when given, becomes its standard input instead of the terminal.
    bool Start(const std::vector<std::string>& argv, const std::string& stdinFile = "");

    // Waits until pred holds and then no output comes for quietMs; *lastByte
    // gets the time of the last byte before the quiet. False on timeout or
    // when the program has gone.
    bool WaitStable(const std::function<bool()>& pred, int quietMs, int timeoutMs,
                    double* lastByte = nullptr);
    // Waits until the program has exited (its output read to the end);
    // *exitAt gets the time of the exit.
    bool WaitExit(int timeoutMs, double* exitAt = nullptr);
    // Ends a program that would not leave by itself.
    void Kill();

    void Key(VTermKey key, VTermModifier mod = VTERM_MOD_NONE);
    void Char(uint32_t c);
    double Now() const; // since the fork

    // What the screen shows: one row as UTF-8, a cell.
    std::string Row(int row) const;
    int FindRow(const std::string& text) const; // first row containing text, or -1
    VTermScreenCell Cell(int row, int col) const;
    std::string Dump(bool attrs = false) const;

    std::size_t Bytes() const { return bytes_; }
    // Bytes read until the time t (a time of a byte that was read).
    std::size_t BytesUntil(double t) const;
    long MaxRssKiB() const { return maxRss_; }
    int ExitStatus() const { return status_; }
    int Rows() const { return rows_; }
    int Cols() const { return cols_; }

private:
    // Reads output for up to timeoutMs; false once the output has ended.
    bool Pump(int timeoutMs);
    void Reap(bool block);
    static void Output(const char* s, std::size_t len, void* user);

    int rows_, cols_;
    VTerm* vt_;
    VTermScreen* screen_;
    int master_ = -1;
    int pidfd_ = -1;
    pid_t pid_ = -1;
    bool spawned_ = false;
    bool outputEnded_ = false;
    bool exited_ = false;
    double exitAt_ = 0;
    int status_ = -1;
    long maxRss_ = 0;
    std::size_t bytes_ = 0;
    double lastByte_ = 0;
    std::vector<std::pair<double, std::size_t>> reads_; // time, bytes so far
    Clock::time_point start_;
};

#endif
