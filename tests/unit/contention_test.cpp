// Several launchers saving to the same files at once: each waits for its
// turn, and no save fails or loses a byte.
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "files.h"
#include "history.h"
#include "hoststore.h"
#include "safewrite.h"

namespace {

using testfiles::ReadFile;
using testfiles::Names;
using testfiles::Overwrite;
using testfiles::TempDir;

constexpr int kWriters = 6;
constexpr int kRounds = 20;
// A long first line makes each replace slow enough that a save waits
// through many replaces by the others.
constexpr std::size_t kPad = 1 << 20;

std::string NameOf(int writer, int round)
{
    return "w" + std::to_string(writer) + "-" + std::to_string(round);
}

// One writer's rounds: a host appended, then its line changed in place by a
// replace, then a connection to it noted in the history. The first save
// that fails ends the writer, with its reason on stderr.
bool Write(int writer, const std::string& hosts, const std::string& history)
{
    // A save retries for as long as it waits for the lock, however often
    // the file is replaced meanwhile. Sanitizers on a busy machine make a
    // turn slow: the wait here is long enough that no turn decides.
    const auto wait = safewrite::LockWait(10 * safewrite::LOCK_WAIT_MS);
    History h(history);
    for (int round = 0; round < kRounds; ++round) {
        const std::string name = NameOf(writer, round);
        std::string why = hoststore::Save(hosts.c_str(), t_host{name, "added", "", ""});
        if (why.empty()) {
            why = safewrite::Replace(hosts.c_str(), [&](const std::string& old, std::string& lost) {
                const std::string added = "\n" + name + ";added;;;\n";
                const std::size_t at = old.find(added);
                if (at == std::string::npos) {
                    lost = "the line added was lost";
                    return old;
                }
                return old.substr(0, at) + "\n" + name + ";edited;;;\n" + old.substr(at + added.size());
            });
        }
        if (why.empty())
            why = h.Add("/hosts", name, round);
        if (!why.empty()) {
            std::fprintf(stderr, "%s: %s\n", name.c_str(), why.c_str());
            return false;
        }
    }
    return true;
}

TEST(Contention, NoSaveFailsAndNoByteIsLost)
{
    TempDir dir;
    const std::string hosts = dir / "hosts";
    const std::string history = dir / "state/history";
    Overwrite(hosts, "# shared" + std::string(kPad, '.') + "\n");
    std::vector<pid_t> writers;
    for (int w = 0; w < kWriters; ++w) {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0)
            _exit(Write(w, hosts, history) ? 0 : 1);
        writers.push_back(pid);
    }
    bool saved = true;
    for (pid_t pid : writers) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        saved = saved && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    ASSERT_TRUE(saved) << "a writer failed to save (its reason is on stderr)";

    // Every line is there once, edited, and nothing else but the first line.
    std::multiset<std::string> lines, want;
    const std::string bytes = ReadFile(hosts);
    for (std::size_t at = 0, lf; (lf = bytes.find('\n', at)) != std::string::npos; at = lf + 1)
        lines.insert(bytes.substr(at, lf - at));
    want.insert("# shared" + std::string(kPad, '.'));
    for (int w = 0; w < kWriters; ++w)
        for (int r = 0; r < kRounds; ++r)
            want.insert(NameOf(w, r) + ";edited;;;");
    std::vector<std::string> missing, extra;
    std::set_difference(want.begin(), want.end(), lines.begin(), lines.end(), std::back_inserter(missing));
    std::set_difference(lines.begin(), lines.end(), want.begin(), want.end(), std::back_inserter(extra));
    EXPECT_EQ(missing, std::vector<std::string>{}) << "lines lost";
    EXPECT_EQ(extra, std::vector<std::string>{}) << "lines not written by anyone";
    EXPECT_EQ(bytes.back(), '\n');

    // And every connection once in the history.
    History h(history);
    ASSERT_TRUE(h.Load());
    std::map<std::string, unsigned long> counts;
    for (const History::t_entry& e : h.Entries())
        counts[e.line] += e.count;
    std::vector<std::string> wrong;
    for (int w = 0; w < kWriters; ++w)
        for (int r = 0; r < kRounds; ++r)
            if (counts[NameOf(w, r)] != 1)
                wrong.push_back(NameOf(w, r));
    EXPECT_EQ(wrong, std::vector<std::string>{}) << "connections not noted once";
    EXPECT_EQ(h.Entries().size(), std::size_t(kWriters * kRounds));
    EXPECT_EQ(Names(dir.path()), (std::set<std::string>{"hosts", "state"})) << "no new file left behind";
    EXPECT_EQ(Names(dir / "state"), std::set<std::string>{"history"});
}

} // namespace
