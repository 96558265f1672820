// Connection times through the launcher against a throwaway OpenSSH server
// on 127.0.0.1, with and without --reuse: Enter to the remote side's first
// output, for the first connection and the second, and T over 8 panes of
// one host in a private tmux server. See README.md.

#include <fcntl.h>
#include <netinet/in.h>
#include <arpa/inet.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "loopback.h"
#include "ptyterm.h"

namespace {

using PtyTerm = ptyterm::Terminal;
using ptyterm::Millis;

// Sets the lines in the panes file, the keys that mark them and the new sessions awaited. The
// server's MaxSessions 32 and MaxStartups 64 must stay above it, so that all panes can connect at
// once.
constexpr int kPanes = 8;
// What the server's forced command prints first: the remote side's output.
constexpr const char* kRemote = "gw-bench-remote";

struct Options {
    std::string program = GW_BENCH_PROGRAM;
    int runs = 15;
    // Bounds each wait by itself, not a whole run; no flag changes it.
    int timeoutMs = 20000;
    std::string out; // appended to
    bool panes = true;
    bool verbose = false;
};

// A file that cannot be opened reads as empty, so Marks() gives 0 before the first session has
// written its mark.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The stream creates the file with the umask's mode, so chmod sets the exact one afterwards;
// scripts need 0755 to be executed. Closing before the test makes a failed flush count as a
// failure.
bool WriteAll(const std::string& path, const std::string& bytes, mode_t mode = 0600)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    out.close();
    return out && chmod(path.c_str(), mode) == 0;
}

// Makes one shell word of s. A quote inside closes the string, adds an escaped quote and opens it
// again: it's becomes 'it'\''s'.
std::string Quote(const std::string& s)
{
    std::string out = "'";
    for (char c : s)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Runs argv to its end, its output thrown away; its exit status.
int Run(const std::vector<std::string>& argv)
{
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
        std::vector<char*> args;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        // execvp finds the end of the arguments by this null pointer.
        args.push_back(nullptr);
        execvp(args[0], args.data());
        // Reached only when execvp failed. _exit keeps the child from flushing stdio buffers it
        // shares in copy with the parent; 127 is the shell's own status for a command not found.
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}

// Its standard output.
std::string Output(const std::string& command)
{
    // popen hands the command to a shell, so callers must Quote their paths. Standard error is not
    // collected unless the command redirects it, and a popen that fails gives an empty string.
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buf[4096];
        for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;)
            out.append(buf, n);
        pclose(p);
    }
    return out;
}

// Wall clock, not the steady one, because Panes() subtracts this from times that the session
// script took with date, which also count from the epoch.
double RealMs()
{
    return std::chrono::duration<double, std::milli>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// The predicate is tested before the deadline, so it runs at least once, and a success that comes
// late still counts. The time the predicate itself takes is part of the wait.
bool Until(const std::function<bool()>& pred, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!pred()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

using loopback::Accepts;
using loopback::FreePort;

// The server, its keys, a client configuration that reaches it and an ssh
// wrapper first on PATH that uses that configuration. Every session runs
// a forced command that notes when it started, says kRemote and how many sessions there were, and then
// ends with the next line it reads.
struct Server {
    std::string dir;
    int port = -1;
    // Stays at -1 until the fork, so the destructor has nothing to stop when Start() gave up
    // early.
    pid_t pid = -1;
    std::string user;
    // Path of a file that grows by one line per session, the start time in nanoseconds. Both the
    // session numbers and the pane times come from it.
    std::string marks;

    // Returns an empty string once the server accepts connections, otherwise the reason for the
    // failure. The work directory must exist, as mkdir makes only the last level.
    std::string Start(const std::string& work)
    {
        dir = work + "/server";
        mkdir(dir.c_str(), 0700);
        // An sshd started as root needs its privilege separation directory, which is this one on
        // Debian-like systems. If it exists already, mkdir merely fails.
        if (geteuid() == 0)
            mkdir("/run/sshd", 0755);
        const passwd* pw = getpwuid(geteuid());
        if (!pw)
            return "no user";
        user = pw->pw_name;
        port = FreePort();
        // The empty passphrase lets both the server and the client load their key without a
        // prompt.
        for (const char* key : {"host_key", "client_key"}) {
            if (Run({"ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-f", dir + "/" + key}) != 0)
                return "ssh-keygen failed";
        }
        marks = dir + "/marks";
        WriteAll(dir + "/authorized_keys", ReadAll(dir + "/client_key.pub"));
        // Filed under the name that HostKeyAlias gives in ssh_config, so that strict checking
        // finds the key whatever port was picked.
        WriteAll(dir + "/known_hosts", "gw-bench-sshd " + ReadAll(dir + "/host_key.pub"));
        // The mark is appended before the echo, so the count includes the session itself: the
        // fifth one prints gw-bench-remote-5. TwoConnections() depends on that order. The read
        // then holds the session open until a line arrives.
        WriteAll(dir + "/session", "#!/bin/sh\ndate +%s%N >> " + Quote(marks) + "\necho " + kRemote + "-$(wc -l < " + Quote(marks) + ")\nread -r line\n",
                 0755);
        const std::string config = dir + "/sshd_config";
        // StrictModes is off because the key file lies below /tmp, and sshd would otherwise reject
        // it for a parent directory that others can write to. ForceCommand runs the session script
        // whatever command the client asks for.
        WriteAll(config, "Port " + std::to_string(port) + "\nListenAddress 127.0.0.1\nHostKey " + dir +
                             "/host_key\nPidFile " + dir + "/sshd.pid\nAuthorizedKeysFile " + dir +
                             "/authorized_keys\nStrictModes no\nUsePAM no\nPasswordAuthentication no\n"
                             "KbdInteractiveAuthentication no\nPermitRootLogin prohibit-password\n"
                             "MaxSessions 32\nMaxStartups 64\nForceCommand " + dir + "/session\n");
        // The section matches every host name and sends it to the test server. BatchMode turns any
        // prompt into a failure, so that a run cannot hang on a question.
        WriteAll(dir + "/ssh_config", "Host *\n  HostName 127.0.0.1\n  Port " + std::to_string(port) +
                                          "\n  User " + user + "\n  IdentityFile " + dir +
                                          "/client_key\n  IdentitiesOnly yes\n  HostKeyAlias gw-bench-sshd\n"
                                          "  UserKnownHostsFile " + dir + "/known_hosts\n"
                                          "  GlobalKnownHostsFile /dev/null\n  StrictHostKeyChecking yes\n"
                                          "  BatchMode yes\n  LogLevel ERROR\n");
        mkdir((dir + "/bin").c_str(), 0755);
        // The absolute path keeps the wrapper from finding itself first on PATH and looping. With
        // -F, ssh reads neither the user's nor the system's configuration.
        WriteAll(dir + "/bin/ssh", "#!/bin/sh\nexec /usr/bin/ssh -F " + Quote(dir + "/ssh_config") + " \"$@\"\n", 0755);
        // With -D sshd stays in the foreground, so this pid is the listening server itself and the
        // destructor can stop and reap it. If the exec fails, the wait below runs out and reports
        // it.
        pid = fork();
        if (pid == 0) {
            const int null = open("/dev/null", O_RDWR);
            dup2(null, 0);
            dup2(null, 1);
            dup2(null, 2);
            execl("/usr/sbin/sshd", "/usr/sbin/sshd", "-D", "-f", config.c_str(), "-E", (dir + "/sshd.log").c_str(),
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        if (!Until([&] { return Accepts(port); }, 5000))
            return "sshd does not listen: " + ReadAll(dir + "/sshd.log");
        return "";
    }
    // Stops the listener and waits for it, so that it has ended before main removes the directory
    // with its files.
    ~Server()
    {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
    std::string Path() const { return dir + "/bin:" + (std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin"); }
    // Counts newlines rather than lines, so a mark still being written does not count yet.
    std::size_t Marks() const
    {
        const std::string m = ReadAll(marks);
        return static_cast<std::size_t>(std::count(m.begin(), m.end(), '\n'));
    }
    // The times of the marks from the first'th on, in ms since the epoch.
    std::vector<double> MarksFrom(std::size_t first) const
    {
        // Takes a zero-based index: with first at 10 the ten oldest lines are skipped. Dividing by
        // 1e6 turns date's nanoseconds into the milliseconds that RealMs() uses.
        std::vector<double> out;
        std::istringstream in(ReadAll(marks));
        std::size_t i = 0;
        for (std::string line; std::getline(in, line); ++i) {
            if (i >= first)
                out.push_back(std::strtod(line.c_str(), nullptr) / 1e6);
        }
        return out;
    }
};

// NaN stands for a failed measurement and must go before the sort, which needs a proper ordering.
// With none left the result is NaN again; 1, 2, 3, 4 give 2.5.
double Median(std::vector<double> v)
{
    v.erase(std::remove_if(v.begin(), v.end(), [](double x) { return std::isnan(x); }), v.end());
    if (v.empty())
        return std::nan("");
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

bool MenuShown(const PtyTerm& t)
{
    // The title carries the launcher's version, so this text has to change along with it or every
    // wait for the menu times out.
    return t.FindRow("Gatewrangler v0.3") >= 0 && (t.Contains("| Ready |") || t.Contains("| reused |"));
}

// Enter twice on the host, each time to the remote side's first output;
// another Enter ends each session.
bool TwoConnections(const Options& o, const Server& server, const std::string& work, bool reuse, double* first,
                    double* second)
{
    // A false return leaves the times not yet reached untouched; main presets them to NaN, so a
    // first time measured before a failure is still used.
    const std::string runtime = work + "/run";
    mkdir(runtime.c_str(), 0700);
    PtyTerm t(24, 80);
    std::vector<std::string> argv = {o.program};
    if (reuse)
        argv.push_back("--reuse");
    argv.push_back(work + "/hosts");
    // Path() puts the ssh wrapper first, so the launcher reaches the test server through it. The
    // two XDG directories lie in the work directory and are the same ones that Panes() uses.
    const ptyterm::StartOptions start = {{"PATH", server.Path()},
                                         {"XDG_RUNTIME_DIR", runtime},
                                         {"XDG_STATE_HOME", work + "/state"},
                                         {"ESCDELAY", "25"}};
    if (!t.Start(argv, start))
        return false;
    const Millis timeout(o.timeoutMs);
    double* times[2] = {first, second};
    for (double* time : times) {
        // On the second turn this also waits for the first session to end and the menu to come
        // back.
        if (!t.WaitStable([&] { return MenuShown(t); }, Millis(30), timeout)) {
            std::fprintf(stderr, "gwsessions: no menu\n%s\n", t.Report().c_str());
            return false;
        }
        // The session's own line: the screen after the menu may still show
        // the last one's.
        const std::string said = std::string(kRemote) + "-" + std::to_string(server.Marks() + 1);
        // The expected number was read from the marks before the key goes out, as the new session
        // adds its own line. With 4 marks it is gw-bench-remote-5.
        const double t0 = t.Now();
        t.Key(VTERM_KEY_ENTER);
        const auto remote = [&] { return t.Contains(said); };
        // Polls in short steps instead of using WaitStable, whose quiet period would be added to
        // the measured time.
        while (!remote() && t.Now() - t0 < o.timeoutMs)
            t.Pump(Millis(5));
        if (!remote()) {
            std::fprintf(stderr, "gwsessions: no remote output\n%s\n", t.Report().c_str());
            return false;
        }
        *time = t.Now() - t0;
        // Ends the session: this is the line its script is waiting to read.
        t.Key(VTERM_KEY_ENTER);
    }
    if (!t.WaitStable([&] { return MenuShown(t); }, Millis(30), timeout)) {
        std::fprintf(stderr, "gwsessions: no menu after the sessions\n%s\n", t.Report().c_str());
        return false;
    }
    // Sent only after the menu is back, since an earlier key could go to the session instead.
    t.Char('q');
    return t.WaitExit(timeout, Millis(200));
}

// T over kPanes marked lines of the one host, from the key to the last
// pane's remote side starting.
double Panes(const Options& o, const Server& server, const std::string& work, bool reuse)
{
    // The result starts as NaN and is set only when all the waits succeed, so a timeout drops out
    // of the median.
    const std::string runtime = work + "/run";
    mkdir(runtime.c_str(), 0700);
    // A socket name of its own per process keeps these commands away from any other tmux server of
    // the user.
    const std::string name = "gwbench-" + std::to_string(getpid());
    // Errors are merged into the output because the wait for the launcher's end looks for tmux's
    // own message.
    const auto tmux = [&](const std::string& args) { return Output("tmux -L " + name + " " + args + " 2>&1"); };
    // Each value is quoted for the shell that tmux starts, and the whole command once more below
    // for the shell behind popen.
    std::string command = "env PATH=" + Quote(server.Path()) + " XDG_RUNTIME_DIR=" + Quote(runtime) +
                          " XDG_STATE_HOME=" + Quote(work + "/state") + " LANG=C.UTF-8 " + Quote(o.program) +
                          (reuse ? " --reuse " : " ") + Quote(work + "/panes");
    // Skipping the user's tmux configuration also keeps window numbering at its default of 0, on
    // which the targets gw:0 and gw:1 rest.
    tmux("-f /dev/null new-session -d -s gw -x 200 -y 60 " + Quote(command));
    double took = std::nan("");
    const auto screen = [&] { return tmux("capture-pane -p -t gw:0"); };
    if (Until([&] { return screen().find("| Ready |") != std::string::npos; }, o.timeoutMs)) {
        std::string marks = "send-keys -t gw:0";
        for (int i = 0; i < kPanes; ++i)
            marks += " Space Down";
        tmux(marks);
        // The keys are handled some time after tmux has sent them. Waiting for the last line's
        // mark, "7:+" with eight panes, keeps T from arriving before all are marked.
        if (Until([&] { return screen().find(std::to_string(kPanes - 1) + ":+") != std::string::npos; },
                  o.timeoutMs)) {
            // Taken before T, so that only sessions started by it count: with 10 marks here, the
            // wait ends at 18 and MarksFrom(10) returns the new ones.
            const std::size_t before = server.Marks();
            const double t0 = RealMs();
            tmux("send-keys -t gw:0 T");
            if (Until([&] { return server.Marks() >= before + kPanes; }, o.timeoutMs)) {
                const std::vector<double> at = server.MarksFrom(before);
                // The time runs up to the last script's start on the server, not to its text on
                // the screen, and includes starting the tmux client that sends T.
                took = *std::max_element(at.begin(), at.end()) - t0;
                if (o.verbose)
                    std::fprintf(stderr, "  panes: first remote start after %.1f ms, last after %.1f ms\n",
                                 *std::min_element(at.begin(), at.end()) - t0, took);
            }
        }
        // The pane sessions still wait in their read, so closing their window is what ends them
        // before the launcher is told to quit.
        tmux("kill-window -t gw:1");
        tmux("send-keys -t gw:0 q");
        // Gives the launcher time to quit by itself before kill-server. If the tmux server has
        // gone as well, its message differs, but then the capture holds no title and the second
        // test ends the wait.
        Until([&] { return tmux("has-session -t gw").find("can't find") != std::string::npos ||
                           screen().find("Gatewrangler") == std::string::npos; },
              o.timeoutMs);
    }
    // Runs on every path, so no private server outlives a timeout.
    tmux("kill-server");
    return took;
}

std::string Num(double v)
{
    if (std::isnan(v))
        return "n/a";
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f", v);
    return buf;
}

// Comparisons with NaN are false, so an aim whose median is missing is printed as not met.
const char* Met(bool met)
{
    return met ? " (met)" : " (NOT met)";
}

} // namespace

int main(int argc, char** argv)
{
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Advances the loop's own index through the reference, so the value is not read again as
        // an option.
        const auto next = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::fputs("gwsessions: a value is missing\n", stderr);
                std::exit(2);
            }
            return argv[++i];
        };
        // A count that is not a number gives 0 from atoi and is raised to 1 run.
        if (a == "--program")
            o.program = next();
        else if (a == "--runs")
            o.runs = std::max(1, std::atoi(next().c_str()));
        else if (a == "--out")
            o.out = next();
        else if (a == "--no-panes")
            o.panes = false;
        else if (a == "--verbose")
            o.verbose = true;
        else {
            std::fputs("usage: gwsessions [--program PATH] [--runs N] [--out FILE (appended to)] [--no-panes] "
                       "[--verbose]\n",
                       stderr);
            return a == "-h" || a == "--help" ? 0 : 2;
        }
    }
    // Without OpenSSH the benchmark counts as skipped, not failed, hence the status 0. The paths
    // are those that Start() and the wrapper execute.
    if (access("/usr/sbin/sshd", X_OK) != 0 || access("/usr/bin/ssh", X_OK) != 0) {
        std::fputs("gwsessions: no OpenSSH server or client here (openssh-server, openssh-client): skipped\n",
                   stderr);
        return 0;
    }
    // Without tmux the pane row shows n/a and its aim is left out.
    o.panes = o.panes && access("/usr/bin/tmux", X_OK) == 0;
    // Must be a writable array, as mkdtemp replaces the X's in place.
    char tmpl[] = "/tmp/gwsess-XXXXXX";
    if (!mkdtemp(tmpl)) {
        std::perror("gwsessions: mkdtemp");
        return 1;
    }
    const std::string work = tmpl;
    // First index: 0 without and 1 with --reuse. Second: first connection, second connection,
    // panes. Declared outside the block so that the values outlive the server.
    double medians[2][3];
    {
        Server server;
        const std::string why = server.Start(work);
        if (!why.empty()) {
            std::fprintf(stderr, "gwsessions: %s\n", why.c_str());
            return 1;
        }
        WriteAll(work + "/hosts", "local;127.0.0.1;" + std::to_string(server.port) + ";" + server.user + "\n");
        // All lines name the same host, port and user, so that with --reuse they can share a
        // connection.
        std::string panes;
        for (int i = 0; i < kPanes; ++i)
            panes += "p" + std::to_string(i) + ";127.0.0.1;" + std::to_string(server.port) + ";" + server.user + "\n";
        WriteAll(work + "/panes", panes);
        std::vector<double> samples[2][3];
        // Turns alternate, so that a slow spell hits both alike.
        for (int run = 0; run < o.runs; ++run) {
            for (int reuse = 0; reuse < 2; ++reuse) {
                // Preset so that a failed run still adds an entry, which Median() then leaves out.
                double first = std::nan(""), second = std::nan("");
                if (!TwoConnections(o, server, work, reuse, &first, &second))
                    std::fprintf(stderr, "gwsessions: run %d%s failed\n", run + 1, reuse ? " with --reuse" : "");
                const double panesMs = o.panes ? Panes(o, server, work, reuse) : std::nan("");
                samples[reuse][0].push_back(first);
                samples[reuse][1].push_back(second);
                samples[reuse][2].push_back(panesMs);
                if (o.verbose)
                    std::fprintf(stderr, "run %2d %-12s first %.1f ms, second %.1f ms, %d panes %.1f ms\n", run + 1,
                                 reuse ? "--reuse" : "plain", first, second, kPanes, panesMs);
            }
        }
        for (int r = 0; r < 2; ++r)
            for (int k = 0; k < 3; ++k)
                medians[r][k] = Median(samples[r][k]);
    }
    // A run that failed may have left its launcher's masters behind.
    Output("for s in " + Quote(work) + "/run/gatewrangler/*; do [ -S \"$s\" ] && ssh -F /dev/null -o "
           "ControlPath=\"$s\" -O exit gwsessions >/dev/null 2>&1; done");
    // Comes after the loop over the control sockets, which needs them in place to reach the
    // masters.
    Run({"rm", "-rf", work});

    // Built once for both standard output and the file. The one-third test multiplies instead of
    // dividing: 20 ms against 80 ms shows 25.0 % and is met, as 60 <= 80.
    std::ostringstream text;
    text << "\n| sessions, real sshd on 127.0.0.1 | without --reuse ms | with --reuse ms |\n"
         << "|---|---:|---:|\n"
         << "| Enter to remote output, first connection | " << Num(medians[0][0]) << " | " << Num(medians[1][0])
         << " |\n"
         << "| Enter to remote output, second connection | " << Num(medians[0][1]) << " | " << Num(medians[1][1])
         << " |\n"
         << "| T over " << kPanes << " panes of one host, to the last remote start | " << Num(medians[0][2]) << " | "
         << Num(medians[1][2]) << " |\n"
         << "\nMedians of " << o.runs << " runs. Aims with --reuse:\n"
         << "- second connection / first: " << Num(medians[1][1] / medians[1][0] * 100) << " %"
         << Met(medians[1][1] * 3 <= medians[1][0]) << " (at most a third)\n";
    // Compares with two first connections: 90 ms for the panes against 50 ms for one gives 90.0 %,
    // which is met.
    if (o.panes)
        text << "- " << kPanes << " panes / two single connections: " << Num(medians[1][2] / (2 * medians[1][0]) * 100)
             << " %" << Met(medians[1][2] <= 2 * medians[1][0]) << " (at most 100 %)\n";
    std::fputs(text.str().c_str(), stdout);
    // Opened for appending, so the tables of several runs collect in one file.
    if (!o.out.empty()) {
        if (FILE* f = std::fopen(o.out.c_str(), "a")) {
            std::fputs(text.str().c_str(), f);
            std::fclose(f);
        }
    }
    return 0;
}
