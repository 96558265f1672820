#ifndef GWFUZZ_MEMFILE_H
#define GWFUZZ_MEMFILE_H

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

// A file in memory that the readers open by name, as they open any other:
// no disk, nothing left behind, and a fresh offset for every open.
class MemFile {
public:
    explicit MemFile(const std::string& bytes, int repeat = 1)
    {
        fd_ = memfd_create("gwfuzz", MFD_CLOEXEC);
        if (fd_ < 0)
            std::abort();
        for (int i = 0; i < repeat; ++i)
            WriteAll(bytes);
        path_ = "/proc/self/fd/" + std::to_string(fd_);
    }
    ~MemFile() { close(fd_); }
    MemFile(const MemFile&) = delete;
    MemFile& operator=(const MemFile&) = delete;

    const char* Path() const { return path_.c_str(); }

    // What the file holds now, e.g. after a writer appended to it.
    std::string Bytes() const
    {
        std::string out;
        char buf[1 << 14];
        off_t at = 0;
        ssize_t n;
        while ((n = pread(fd_, buf, sizeof buf, at)) > 0) {
            out.append(buf, static_cast<std::size_t>(n));
            at += n;
        }
        return out;
    }

private:
    void WriteAll(const std::string& bytes)
    {
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = write(fd_, bytes.data() + done, bytes.size() - done);
            if (n <= 0)
                std::abort();
            done += static_cast<std::size_t>(n);
        }
    }

    int fd_;
    std::string path_;
};

// Structural UTF-8: every lead byte followed by as many continuation bytes
// as it announces. Enough to tell whether a cut left half a character.
inline bool IsUtf8(const std::string& s)
{
    std::size_t i = 0;
    while (i < s.size()) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        std::size_t need;
        if (c < 0x80)
            need = 0;
        else if ((c & 0xE0) == 0xC0)
            need = 1;
        else if ((c & 0xF0) == 0xE0)
            need = 2;
        else if ((c & 0xF8) == 0xF0)
            need = 3;
        else
            return false;
        if (i + need >= s.size())
            return false;
        for (std::size_t k = 1; k <= need; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80)
                return false;
        i += need + 1;
    }
    return true;
}

// Stops the run with a message libFuzzer shows next to the input. A
// coverage build only reports, so that an input that fails a check still
// counts for the lines it ran.
#ifdef GW_FUZZ_COVERAGE
#define GW_FUZZ_FAIL() ((void)0)
#else
#define GW_FUZZ_FAIL() std::abort()
#endif
#define FUZZ_CHECK(cond, what)                                                           \
    do {                                                                                 \
        if (!(cond)) {                                                                   \
            std::fprintf(stderr, "check failed: %s (%s:%d): %s\n", #cond, __FILE__,      \
                         __LINE__, std::string(what).c_str());                           \
            GW_FUZZ_FAIL();                                                              \
        }                                                                                \
    } while (0)

#endif
