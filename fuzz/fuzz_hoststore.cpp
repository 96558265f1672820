// What the add-host dialog stores must read back as the same host.
//
// An input is four fields (name, host, port, user) and then the user host
// file as it was, separated by NUL bytes. The fields keep only what can be
// typed into the form: printable ASCII and whole UTF-8 characters past it.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "config.h"
#include "hoststore.h"
#include "memfile.h"
#include "testfiles.h"

namespace {

std::string Show(const t_host& h)
{
    return "{" + h.name + "|" + h.host + "|" + h.port + "|" + h.user + "}";
}

std::string Typeable(const std::string& s)
{
    std::string out;
    std::size_t i = 0;
    while (i < s.size()) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            if (c >= 0x20 && c != 0x7F)
                out += static_cast<char>(c);
            ++i;
            continue;
        }
        std::size_t need = (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : 0;
        bool whole = need > 0 && i + need < s.size();
        for (std::size_t k = 1; whole && k <= need; ++k)
            whole = (static_cast<unsigned char>(s[i + k]) & 0xC0) == 0x80;
        // C1 controls (U+0080 to U+009F) are not printable either.
        if (whole && c == 0xC2 && static_cast<unsigned char>(s[i + 1]) < 0xA0)
            whole = false;
        if (whole)
            out.append(s, i, need + 1);
        i += whole ? need + 1 : 1;
    }
    return out;
}

// A real file in a folder of the run's own: a save judges the whole way to
// the file it writes, which a memory file's /proc path never passes.
class TempFile {
public:
    explicit TempFile(const std::string& bytes)
    {
        // fuzz/run.sh gives a folder of the build's; by hand, one of /tmp
        // that goes when the run ends.
        static const std::string dir = [] {
            if (const char* given = std::getenv("GWFUZZ_DIR"))
                return std::string(given);
            char tmpl[] = "/tmp/gwfuzz-XXXXXX";
            if (!mkdtemp(tmpl))
                std::abort();
            Folder() = tmpl;
            std::atexit([] { rmdir(Folder().c_str()); });
            return std::string(tmpl);
        }();
        path_ = dir + "/hosts-" + std::to_string(getpid());
        FILE* f = std::fopen(path_.c_str(), "wb");
        if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fclose(f) != 0)
            std::abort();
    }
    ~TempFile() { std::remove(path_.c_str()); }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    const char* Path() const { return path_.c_str(); }
    std::string Bytes() const
    {
        std::string out;
        FILE* f = std::fopen(path_.c_str(), "rb");
        if (!f)
            std::abort();
        char buf[1 << 14];
        for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;)
            out.append(buf, n);
        std::fclose(f);
        return out;
    }

private:
    // The run's folder, for its removal at exit.
    static std::string& Folder()
    {
        static std::string folder;
        return folder;
    }
    std::string path_;
};

std::vector<t_host> ReadHosts(const char* path)
{
    Config config;
    config.Initialize(path);
    return config.GetHosts();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const std::string in(reinterpret_cast<const char*>(data), size);
    std::string part[5];
    std::size_t pos = 0;
    for (int i = 0; i < 4; ++i) {
        const std::size_t nul = in.find('\0', pos);
        if (nul == std::string::npos) {
            part[i] = in.substr(pos);
            pos = in.size();
            break;
        }
        part[i] = in.substr(pos, nul - pos);
        pos = nul + 1;
    }
    const std::string before = pos < in.size() ? in.substr(pos) : std::string();
    const t_host typed{Typeable(part[0]), Typeable(part[1]), Typeable(part[2]),
                       Typeable(part[3])};

    t_host host = typed;
    const std::string why = hoststore::Prepare(host);

    TempFile file(before);
    const std::vector<t_host> old = ReadHosts(file.Path());
    const std::string saved = hoststore::Save(file.Path(), typed);
    FUZZ_CHECK(saved == why, "Save said [" + saved + "], Prepare [" + why + "]");
    const std::string after = file.Bytes();
    if (!why.empty()) {
        FUZZ_CHECK(after == before, "a refused host changed the file");
        return 0;
    }

    // Prepared once is prepared.
    t_host again = host;
    FUZZ_CHECK(hoststore::Prepare(again).empty() && again == host, Show(host));

    const std::string line = hoststore::Line(host);
    FUZZ_CHECK(!line.empty() && line.back() == '\n' && line.find('\n') == line.size() - 1,
               "line of " + Show(host));
    FUZZ_CHECK(line.size() - 1 <= linereader::MAX_LINE, "stored a line the reader skips");

    // The stored line alone is the host.
    MemFile alone(line);
    const std::vector<t_host> one = ReadHosts(alone.Path());
    FUZZ_CHECK(one.size() == 1 && one[0] == host,
               "stored " + Show(host) + " as [" + line + "], read " +
                   (one.empty() ? std::string("nothing") : Show(one[0])));

    // Appended to the file, ending as its last line end does (CR LF or LF),
    // after a line end of the same kind when its last line has none; a
    // last CR is a CR LF without its LF.
    std::string expected = before, end = "\n";
    if (!before.empty()) {
        const std::size_t lf = before.rfind('\n');
        const bool crlf = before.back() == '\r' || (lf != std::string::npos && lf > 0 && before[lf - 1] == '\r');
        if (before.back() == '\r')
            expected += "\n";
        else if (before.back() != '\n')
            expected += crlf ? "\r\n" : "\n";
        if (crlf)
            end = "\r\n";
    }
    // Annotation lines at the file's end belong to no host yet: an empty
    // line keeps them from the new one.
    std::string_view trimmed(before);
    while (!trimmed.empty() && (trimmed.back() == '\n' || trimmed.back() == '\r'))
        trimmed.remove_suffix(1);
    const std::size_t lastLf = trimmed.rfind('\n');
    if (trimmed.compare(lastLf == std::string_view::npos ? 0 : lastLf + 1, 3, "#@ ") == 0)
        expected += end;
    expected += line.substr(0, line.size() - 1) + end;
    FUZZ_CHECK(after == expected, "the file after Save");
    const std::vector<t_host> now = ReadHosts(file.Path());
    if (old.size() < Config::MAX_HOSTS) {
        FUZZ_CHECK(now.size() == old.size() + 1, std::to_string(old.size()) + " hosts before, " +
                                                     std::to_string(now.size()) + " after");
        for (std::size_t i = 0; i < old.size(); ++i)
            FUZZ_CHECK(now[i] == old[i], "host " + std::to_string(i) + " changed: " +
                                                 Show(old[i]) + " -> " + Show(now[i]));
        FUZZ_CHECK(now.back() == host, "the new host read as " + Show(now.back()));
    }
    return 0;
}
