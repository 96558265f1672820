// The help file reader on any bytes: every line it gives must be one the
// help dialog can show as it is.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "helpfile.h"
#include "linereader.h"
#include "memfile.h"
#include "text.h"

namespace {

std::vector<std::string> ReadLines(const std::string& bytes)
{
    MemFile file(bytes);
    std::vector<std::string> lines;
    FUZZ_CHECK(helpfile::Read(file.Path(), lines), "a readable file was not read");
    return lines;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string> lines = ReadLines(bytes);

    std::size_t newlines = 0;
    for (char c : bytes)
        newlines += c == '\n';
    FUZZ_CHECK(lines.size() <= newlines + 1,
               std::to_string(lines.size()) + " lines from " + std::to_string(newlines) + " LF");
    FUZZ_CHECK(lines.size() <= helpfile::MAX_LINES, std::to_string(lines.size()));
    const bool utf8 = IsUtf8(bytes);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& l = lines[i];
        const std::string at = "line " + std::to_string(i) + ": [" + l + "]";
        FUZZ_CHECK(l.size() <= linereader::MAX_LINE, at);
        for (unsigned char c : l)
            FUZZ_CHECK(c >= 0x20 && c != 0x7f, "control character in " + at);
        if (utf8)
            FUZZ_CHECK(IsUtf8(l), "cut inside a character: " + at);
    }

    // A short line without tabs shows as it stands, but for one CR before its
    // newline, whatever follows a NUL, and control characters as stand-ins.
    std::size_t start = 0;
    for (std::size_t i = 0; i < lines.size() && start < bytes.size(); ++i) {
        std::size_t end = bytes.find('\n', start);
        if (end == std::string::npos)
            end = bytes.size();
        std::string raw = bytes.substr(start, end - start);
        start = end + 1;
        if (raw.size() > linereader::MAX_LINE || raw.find('\t') != std::string::npos)
            continue;
        if (!raw.empty() && raw.back() == '\r')
            raw.pop_back();
        raw = raw.substr(0, raw.find('\0'));
        FUZZ_CHECK(lines[i] == text::Visible(raw), "line " + std::to_string(i) + " is not its text: [" + lines[i] + "]");
    }

    // The last line reads the same with or without its newline.
    if (!bytes.empty() && bytes.back() != '\n') {
        const std::vector<std::string> ended = ReadLines(bytes + "\n");
        FUZZ_CHECK(ended == lines, "an LF after the last line changed the lines");
    }

    // Read appends to what the caller has (its line limit counts those too).
    if (lines.size() + 1 >= helpfile::MAX_LINES)
        return 0;
    MemFile file(bytes);
    std::vector<std::string> more{"kept"};
    helpfile::Read(file.Path(), more);
    FUZZ_CHECK(!more.empty() && more[0] == "kept" &&
                   std::vector<std::string>(more.begin() + 1, more.end()) == lines,
               "a second read into a filled list");
    return 0;
}
