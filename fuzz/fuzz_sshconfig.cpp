// The client configuration reader on any bytes. The list of hosts, read at
// once for all aliases with its quick paths, must agree with what the
// reader finds for each alias alone, which the details dialog shows; every
// alias is listed once and could be typed as a destination; and CR LF line
// ends read as LF ones. Inputs that name Include are passed over, so that
// no run reads the machine's own files.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "memfile.h"
#include "sshconfig.h"

namespace {

bool Names(const std::string& bytes, const char* word)
{
    const std::size_t n = std::char_traits<char>::length(word);
    for (std::size_t i = 0; i + n <= bytes.size(); ++i) {
        std::size_t k = 0;
        while (k < n && (bytes[i + k] | 0x20) == word[k])
            ++k;
        if (k == n)
            return true;
    }
    return false;
}

std::vector<sshconfig::t_entry> ReadAll(const MemFile& file)
{
    // The folder that relative Includes would come from does not exist.
    const std::vector<sshconfig::t_file> files = {sshconfig::t_file{file.Path(), "/nonexistent", true, true}};
    return sshconfig::Read(files, 1000);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    if (Names(bytes, "include"))
        return 0;
    MemFile file(bytes);
    const std::vector<sshconfig::t_entry> entries = ReadAll(file);

    std::set<std::string> seen;
    for (const sshconfig::t_entry& e : entries) {
        const std::string at = "alias [" + e.alias + "]";
        FUZZ_CHECK(!e.alias.empty(), at);
        FUZZ_CHECK(seen.insert(e.alias).second, "listed twice: " + at);
        FUZZ_CHECK(e.alias.find_first_of(" \t\r\n*?@") == std::string::npos && e.alias[0] != '!',
                   "not a destination: " + at);
        FUZZ_CHECK(e.alias.compare(0, 6, "ssh://") != 0, at);
    }

    // The quick list and the reading for one alias take the same first values.
    const std::vector<sshconfig::t_file> files = {sshconfig::t_file{file.Path(), "/nonexistent", true, true}};
    for (std::size_t i = 0; i < entries.size() && i < 4; ++i) {
        const sshconfig::t_entry& e = entries[i];
        const sshconfig::t_settings s = sshconfig::SettingsOf(files, e.alias);
        const std::string at = "alias [" + e.alias + "]: ";
        FUZZ_CHECK(s.hostname == e.hostname, at + "hostname [" + s.hostname + "] against [" + e.hostname + "]");
        FUZZ_CHECK(s.user == e.user, at + "user [" + s.user + "] against [" + e.user + "]");
        FUZZ_CHECK(s.port == e.port, at + "port [" + s.port + "] against [" + e.port + "]");
    }

    // CR LF line ends read as LF ones, where the file has no CR of its own.
    if (bytes.find('\r') == std::string::npos && bytes.find('\n') != std::string::npos) {
        std::string crlf;
        for (const char c : bytes) {
            if (c == '\n')
                crlf += '\r';
            crlf += c;
        }
        MemFile other(crlf);
        const std::vector<sshconfig::t_entry> again = ReadAll(other);
        FUZZ_CHECK(again.size() == entries.size(), "CR LF: " + std::to_string(again.size()) + " entries against " +
                                                       std::to_string(entries.size()));
        for (std::size_t i = 0; i < again.size(); ++i) {
            const sshconfig::t_entry& a = again[i];
            const sshconfig::t_entry& b = entries[i];
            FUZZ_CHECK(a.alias == b.alias && a.hostname == b.hostname && a.user == b.user && a.port == b.port &&
                           a.group == b.group && a.line == b.line,
                       "CR LF changed entry " + std::to_string(i) + " [" + b.alias + "]");
        }
    }
    return 0;
}
