#include "terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace gwterm {

namespace {

using Clock = std::chrono::steady_clock;

// ncurses writes a frame in several pieces; this long without output
// means the frame is complete.
constexpr Millis kQuiet = 30ms;

// Never negative, because poll takes a negative timeout as "wait without end". Fractions are cut
// off, so 0.9 ms left gives 0.
int Remaining(Clock::time_point deadline)
{
    auto left = std::chrono::duration_cast<Millis>(deadline - Clock::now()).count();
    return left > 0 ? int(left) : 0;
}

}  // namespace

void Terminal::Start(const std::vector<std::string>& argv, const StartOptions& options)
{
    if (term_.Pid() > 0)
        throw std::logic_error("Terminal::Start called twice");
    if (!term_.Start(argv, options))
        throw std::runtime_error("cannot start " + (argv.empty() ? std::string() : argv[0]) +
                                 ": " + term_.Error());
}

void Terminal::Key(VTermKey key, int times)
{
    for (int i = 0; i < times; ++i)
        term_.Key(key);
}

::testing::AssertionResult Terminal::WaitFor(const std::function<bool(const Terminal&)>& pred,
                                             const std::string& what, Millis timeout)
{
    if (term_.WaitStable([&] { return pred(*this); }, kQuiet, timeout))
        return ::testing::AssertionSuccess();
    // The report tells a program that has closed its output from one that is merely slow, and adds
    // the state from Report.
    return ::testing::AssertionFailure()
           << (term_.OutputEnded() ? std::string("the program's output ended")
                                   : "timed out after " + std::to_string(timeout.count()) + " ms")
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
    if (term_.Holds([&] { return pred(*this); }, span))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "no longer holds: " << what << "\n" << Report();
}

// Gives -1 when the program has not ended within the timeout.
int Terminal::WaitExit(Millis timeout)
{
    return term_.WaitExit(timeout) ? term_.ExitStatus() : -1;
}

// Runs argv[0] by its path, without a PATH search, and collects both output streams. The status is
// -1 on timeout and 127 when the program cannot be executed.
Captured RunCaptured(const std::vector<std::string>& argv, Millis timeout)
{
    // The argument array is built before the fork, which leaves the child only system calls to
    // make before execv.
    std::vector<std::string> args = argv;
    std::vector<char*> cargs = ptyterm::CStrings(args);
    int out[2], err[2];
    // Close-on-exec removes the pipe's own descriptors from the new program; the copies made by
    // dup2 do not carry the flag and stay open.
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
    // While the parent held these write ends, its reads would never see the end of the output.
    close(out[1]);
    close(err[1]);
    Captured result;
    auto deadline = Clock::now() + timeout;
    // Both pipes are polled together, so a command that fills one cannot block while the other is
    // being read.
    pollfd pfds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    std::string* sinks[2] = {&result.out, &result.err};
    int open_fds = 2;
    while (open_fds > 0 && Clock::now() < deadline) {
        // A timeout or an interrupting signal lands here too; the loop condition then decides
        // whether time is left.
        if (poll(pfds, 2, Remaining(deadline)) <= 0)
            continue;
        for (int i = 0; i < 2; ++i) {
            // A hang-up can come without POLLIN. It still needs the read, whose 0 marks the end of
            // that stream.
            if (pfds[i].fd < 0 || !(pfds[i].revents & (POLLIN | POLLHUP)))
                continue;
            char buf[4096];
            ssize_t n = read(pfds[i].fd, buf, sizeof buf);
            if (n > 0) {
                sinks[i]->append(buf, size_t(n));
            } else {
                close(pfds[i].fd);
                // poll skips negative descriptors, so the other stream goes on alone.
                pfds[i].fd = -1;
                --open_fds;
            }
        }
    }
    for (auto& p : pfds)
        if (p.fd >= 0)
            close(p.fd);
    int st = 0;
    // A stream still open here means the deadline passed. The kill keeps waitpid from blocking on
    // a command that still runs. A background process holding a pipe open counts as a timeout too.
    if (open_fds > 0)
        kill(pid, SIGKILL);
    waitpid(pid, &st, 0);
    result.status = open_fds > 0 ? -1 : ptyterm::DecodeStatus(st);
    return result;
}

std::string PathWith(const std::string& dir)
{
    const char* path = getenv("PATH");
    // An empty PATH is treated like an unset one and replaced by the usual system folders.
    return dir + ":" + (path && *path ? path : "/usr/local/bin:/usr/bin:/bin");
}

std::string ShellQuote(const std::string& s)
{
    // Nothing is special to the shell inside single quotes except the quote itself, so each one
    // closes the string, adds an escaped quote and reopens it: it's becomes 'it'\''s'.
    std::string out = "'";
    for (char c : s)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

FakeSsh::FakeSsh(const TempDir& dir, Behaviour behaviour)
    : bin_(dir / "fake-bin"), log_(dir / "ssh-argv"), signals_(dir / "ssh-signals")
{
    std::filesystem::create_directories(bin_);
    Set(std::move(behaviour));
}

// Replaces the scripts for later runs; the two logs are kept and keep growing. Logging comes first
// in the script, so a run that stops or waits is already recorded.
void FakeSsh::Set(Behaviour b)
{
    // One record is the argument count, the name and the arguments, each ended by a NUL, which no
    // argument can contain: "ssh -p 22" gives 2, ssh, -p, 22.
    std::string script = "#!/bin/sh\n"
                         "printf '%s\\0' \"$#\" \"${0##*/}\" \"$@\" >> \"$GW_FAKE_SSH_LOG\"\n"
                         // The shell's own state, read by the shell itself: while a
                         // command it started runs, it waits with its signals blocked.
                         "while read -r key value; do case $key in SigBlk:|SigIgn:) echo \"$key $value\";; esac; "
                         "done < /proc/$$/status >> " + ShellQuote(signals_) + "\n";
    if (!b.message.empty())
        script += "printf '%s\\n' " + ShellQuote(b.message) + " >&2\n";
    // The shell stops itself, so the "resumed" line appears only after something continues it.
    if (b.stopSelf)
        script += "kill -TSTP $$\necho 'fake-ssh: resumed'\n";
    if (b.waitForEnter)
        script += "echo 'fake-ssh: waiting'\nread -r line\n";
    // The script has a line to show only if it has read one, so showLine has no effect without
    // waitForEnter.
    if (b.waitForEnter && b.showLine)
        script += "printf 'fake-ssh: read %s\\n' \"$line\"\n";
    script += "exit " + std::to_string(b.status) + "\n";
    // The client's file transfer and key install are the same stand-in,
    // which logs the name it was started by.
    for (const char* name : {"ssh", "sftp", "ssh-copy-id"})
        WriteFile(bin_ + "/" + name, script, 0755);
}

// With one name gone, a search for it goes on to the rest of PATH. Removing a missing file is no
// error.
void FakeSsh::Remove(const std::string& name)
{
    std::filesystem::remove(bin_ + "/" + name);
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
        // The count leaves out the name, so a record spans argc + 2 fields: with 2, ssh, -p, 22 at
        // i = 0 the run is fields 1 to 3 and the next record starts at 4. The min keeps a partly
        // written last record within the list.
        size_t argc = std::stoul(fields[i]);
        std::vector<std::string> run(fields.begin() + long(i) + 1,
                                     fields.begin() + long(std::min(fields.size(), i + 2 + argc)));
        runs.push_back(run);
        i += 2 + argc;
    }
    return runs;
}

std::vector<FakeSshSignals> FakeSsh::Signals() const
{
    std::istringstream in(ReadFile(signals_));
    std::vector<FakeSshSignals> runs;
    for (std::string line; std::getline(in, line);) {
        const size_t colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        const uint64_t mask = std::stoull(line.substr(colon + 1), nullptr, 16);
        // The kernel lists SigBlk before SigIgn, so the first opens a run's entry and the second
        // completes it. Masks are hexadecimal with signal n at bit n - 1; SIGINT, number 2, is
        // 0x2.
        if (line.compare(0, colon, "SigBlk") == 0) {
            runs.emplace_back();
            runs.back().blocked = mask;
        } else if (line.compare(0, colon, "SigIgn") == 0 && !runs.empty()) {
            runs.back().ignored = mask;
        }
    }
    return runs;
}

}  // namespace gwterm
