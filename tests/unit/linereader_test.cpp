// The line reader never holds the program: a FIFO with no writer is an
// empty file, and one whose writer keeps it open is read for about a
// second, with the lines that were whole by then.
#include "linereader.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "files.h"

namespace {

std::vector<std::string> ReadLines(const std::string& path, bool* opened = nullptr)
{
    std::vector<std::string> lines;
    const bool ok = linereader::Read(path.c_str(), 1 << 20, 300, [&](const char* line, std::size_t kept, std::size_t) {
        lines.emplace_back(line, kept);
        return true;
    });
    if (opened)
        *opened = ok;
    return lines;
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

// With no bound on what is kept, every line comes whole, however many reads
// it spans; the last needs no LF.
TEST(LineReader, KeepsLinesOfAnyLength)
{
    testfiles::TempDir dir;
    const std::vector<std::string> written{std::string(200000, 'x'), "short", std::string(100000, 'y')};
    const std::string path = dir.File("long", written[0] + "\n" + written[1] + "\n" + written[2]);
    std::vector<std::string> lines;
    EXPECT_TRUE(linereader::Read(path.c_str(), 1 << 20, SIZE_MAX,
                                 [&](const char* line, std::size_t kept, std::size_t length) {
                                     EXPECT_EQ(kept, length);
                                     lines.emplace_back(line, kept);
                                     return true;
                                 }));
    EXPECT_EQ(lines, written);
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
