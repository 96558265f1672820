// The line reader never holds the program: a FIFO with no writer is an
// empty file, and one whose writer keeps it open is read for about a
// second, with the lines that were whole by then.
#include "linereader.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "files.h"

namespace {

// The lines as the readers take them: the bytes read, then the lines walked.
std::vector<std::string> LinesOf(const std::unique_ptr<char[]>& data, std::size_t size,
                                 const linereader::t_read& read, std::size_t keep = 300)
{
    std::vector<std::string> lines;
    linereader::ForEachLine(data.get(), size, read.complete, keep,
                            [&](const char* line, std::size_t kept, std::size_t length) {
                                EXPECT_LE(kept, length);
                                lines.emplace_back(line, kept);
                                return true;
                            });
    return lines;
}

// The lines of the file at path, read within a pass that waits for a file
// that is not a regular one at most wait: the test's own, not the reader's.
std::vector<std::string> ReadLines(const std::string& path, bool* opened = nullptr,
                                   std::chrono::milliseconds wait = std::chrono::milliseconds(100))
{
    std::unique_ptr<char[]> data;
    std::size_t size = 0;
    linereader::t_pass pass = linereader::Pass(1 << 20);
    pass.deadline = std::chrono::steady_clock::now() + wait;
    const linereader::t_read read = linereader::ReadAll(path.c_str(), pass, linereader::Accept::ANY, data, size);
    if (opened)
        *opened = read.opened;
    return LinesOf(data, size, read);
}

TEST(LineReader, AFifoWithoutAWriterIsEmpty)
{
    testfiles::TempDir dir;
    const std::string fifo = dir / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    bool opened = false;
    EXPECT_TRUE(ReadLines(fifo, &opened).empty());
    EXPECT_TRUE(opened);
}

TEST(LineReader, AFifoThatNeverEndsGivesWhatCameInTime)
{
    testfiles::TempDir dir;
    const std::string fifo = dir / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // A reader of the test's own, so that the writer's open does not wait.
    const int held = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(held, 0);
    int started[2], done[2];
    ASSERT_EQ(pipe(started), 0);
    ASSERT_EQ(pipe(done), 0);
    const pid_t writer = fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        // Two whole lines and half a third, and the FIFO stays open until
        // the test is over.
        close(started[0]);
        close(done[1]);
        const int fd = open(fifo.c_str(), O_WRONLY);
        const char bytes[] = "a;b;c;d\nsecond\nhalf";
        if (fd < 0 || write(fd, bytes, sizeof bytes - 1) != ssize_t(sizeof bytes - 1) ||
            write(started[1], "s", 1) != 1)
            _exit(1);
        char c;
        while (read(done[0], &c, 1) > 0) {
        }
        _exit(0);
    }
    close(started[1]);
    close(done[0]);
    char c;
    ASSERT_EQ(read(started[0], &c, 1), 1);
    const std::vector<std::string> lines = ReadLines(fifo);
    close(done[1]);
    int status = 0;
    waitpid(writer, &status, 0);
    close(held);
    close(started[0]);
    EXPECT_EQ(lines, (std::vector<std::string>{"a;b;c;d", "second"}));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// With no bound on what is kept, every line comes whole, however long it
// is; the last needs no LF.
TEST(LineReader, KeepsLinesOfAnyLength)
{
    testfiles::TempDir dir;
    const std::vector<std::string> written{std::string(200000, 'x'), "short", std::string(100000, 'y')};
    const std::string path = dir.Write("long", written[0] + "\n" + written[1] + "\n" + written[2]);
    std::unique_ptr<char[]> data;
    std::size_t size = 0;
    const linereader::t_read read = linereader::ReadAll(path.c_str(), 1 << 20, data, size);
    EXPECT_TRUE(read.opened);
    EXPECT_TRUE(read.complete);
    EXPECT_EQ(LinesOf(data, size, read, SIZE_MAX), written);
}

// Read a chunk at a time, every line comes whole however many chunks it
// spans, the last without an LF too; each hand-over says whether it holds
// a NUL byte, may be read LINE_PAD bytes past its end (zeros at the end of
// the file), and counts against the pass.
TEST(LineReader, ReadLinesHandsOnWholeLines)
{
    testfiles::TempDir dir;
    const std::vector<std::string> written{std::string(200000, 'x'), "short", std::string("a\0b", 3),
                                           std::string(100000, 'y')};
    const std::string bytes = written[0] + "\n" + written[1] + "\n" + written[2] + "\n" + written[3];
    const std::string path = dir.Write("long", bytes);
    linereader::t_pass pass = linereader::Pass(1 << 20);
    std::vector<std::string> lines;
    std::string past;
    EXPECT_TRUE(linereader::ReadLines(path.c_str(), pass, linereader::Accept::REGULAR,
                                      [&](const char* data, std::size_t size, bool nul) {
                                          EXPECT_EQ(nul, std::memchr(data, '\0', size) != nullptr);
                                          past.assign(data + size, linereader::LINE_PAD);
                                          linereader::ForEachLine(data, size, true, SIZE_MAX,
                                                                  [&](const char* line, std::size_t, std::size_t length) {
                                                                      lines.emplace_back(line, length);
                                                                      return true;
                                                                  });
                                          return true;
                                      }));
    EXPECT_EQ(lines, written);
    EXPECT_EQ(past, std::string(linereader::LINE_PAD, '\0'));
    EXPECT_EQ(pass.bytes, (1u << 20) - bytes.size());
}

// A FIFO that holds the given bytes, held open for writing by the test
// itself, so that a reader waits for more.
class HeldFifo {
public:
    HeldFifo(const std::string& path, const std::string& bytes)
    {
        if (mkfifo(path.c_str(), 0600) == 0)
            fd = open(path.c_str(), O_RDWR | O_NONBLOCK);
        if (fd >= 0 && write(fd, bytes.data(), bytes.size()) != ssize_t(bytes.size()))
            End();
    }
    ~HeldFifo() { End(); }
    void End()
    {
        if (fd >= 0)
            close(fd);
        fd = -1;
    }
    int fd = -1;
};

std::vector<std::string> ReadInPass(const std::string& path, linereader::t_pass& pass)
{
    std::unique_ptr<char[]> data;
    std::size_t size = 0;
    const linereader::t_read read = linereader::ReadAll(path.c_str(), pass, linereader::Accept::ANY, data, size);
    return LinesOf(data, size, read);
}

// The stop is asked before each wait: these stops never stop, but once
// the FIFO has given all it held they write more, as a slow writer would.
HeldFifo* gSlow = nullptr;
bool Drained()
{
    int left = -1;
    return gSlow && gSlow->fd >= 0 && ioctl(gSlow->fd, FIONREAD, &left) == 0 && left == 0;
}
bool SendMore()
{
    if (Drained() && write(gSlow->fd, "b\n", 2) == 2)
        gSlow = nullptr;
    return false;
}
bool SendMoreAndEnd()
{
    if (Drained() && write(gSlow->fd, "b\n", 2) == 2)
        gSlow->End();
    return false;
}

// The files of one pass share its one deadline: once it has passed, a FIFO
// gives what it holds without a wait; before it, the read waits for more.
TEST(LineReader, APassWaitsUntilItsDeadline)
{
    testfiles::TempDir dir;
    HeldFifo late(dir / "late", "a\n");
    ASSERT_GE(late.fd, 0);
    gSlow = &late;
    {
        const auto stop = linereader::StopWhen(SendMore);
        linereader::t_pass over{1 << 20, std::chrono::steady_clock::now()};
        EXPECT_EQ(ReadInPass(dir / "late", over), (std::vector<std::string>{"a"}));
        EXPECT_FALSE(over.stopped);
    }

    HeldFifo early(dir / "early", "a\n");
    ASSERT_GE(early.fd, 0);
    gSlow = &early;
    {
        const auto stop = linereader::StopWhen(SendMoreAndEnd);
        linereader::t_pass ahead{1 << 20, std::chrono::steady_clock::now() + std::chrono::minutes(1)};
        EXPECT_EQ(ReadInPass(dir / "early", ahead), (std::vector<std::string>{"a", "b"}));
    }
    gSlow = nullptr;
}

volatile sig_atomic_t gAlarmed = 0;
void OnAlarm(int)
{
    gAlarmed = 1;
}
bool Alarmed()
{
    return gAlarmed != 0;
}

// A signal whose stop is asked for ends the wait for a FIFO at once, and
// the read with it, long before the deadline.
TEST(LineReader, ASignalEndsTheReadAtOnce)
{
    testfiles::TempDir dir;
    HeldFifo fifo(dir / "fifo", "a\n");
    ASSERT_GE(fifo.fd, 0);
    // As the program catches its signals: no SA_RESTART.
    struct sigaction on = {}, old = {};
    on.sa_handler = OnAlarm;
    sigemptyset(&on.sa_mask);
    ASSERT_EQ(sigaction(SIGALRM, &on, &old), 0);
    gAlarmed = 0;
    // A read that went on would wait this long, and fail below.
    linereader::t_pass pass{1 << 20, std::chrono::steady_clock::now() + std::chrono::seconds(10)};
    std::vector<std::string> lines;
    {
        const auto stop = linereader::StopWhen(Alarmed);
        const itimerval soon{{0, 0}, {0, 20000}};
        setitimer(ITIMER_REAL, &soon, nullptr);
        lines = ReadInPass(dir / "fifo", pass);
        const itimerval off{};
        setitimer(ITIMER_REAL, &off, nullptr);
    }
    sigaction(SIGALRM, &old, nullptr);
    EXPECT_TRUE(gAlarmed);
    EXPECT_TRUE(pass.stopped);
    EXPECT_LE(lines.size(), 1u);
}

TEST(LineReader, AFolderOrNothingCannotBeRead)
{
    testfiles::TempDir dir;
    bool opened = true;
    ReadLines(dir.path(), &opened);
    EXPECT_FALSE(opened);
    ReadLines(dir / "missing", &opened);
    EXPECT_FALSE(opened);
    ReadLines("", &opened);
    EXPECT_FALSE(opened);
}

} // namespace
