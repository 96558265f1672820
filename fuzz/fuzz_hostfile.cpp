// The host file reader and the connection command, on any bytes.
//
// An input is a host file as it is, unless its first byte is 1, 2 or 3
// (which no real host file starts with):
//   1  the rest is two files, the host file and then the user host file read
//      with AppendList; the byte after the 1 says where to cut;
//   2  the rest comes after a long comment line that ends up to 255 bytes
//      (the next byte) before the reader's 64 KiB chunk ends, so that lines
//      cross from one chunk into the next;
//   3  the same without the comment's LF: the first line is part of it.
// The hosts are held to a plain reading of the format, and every menu line
// and command is checked. The host limit has a target of its own
// (fuzz_hostlimit), as reaching it takes ten thousand hosts a run.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "config.h"
#include "hostmodel.h"
#include "memfile.h"

namespace {

constexpr std::size_t kChunk = 1 << 16;

std::vector<t_host> ReadHosts(const std::string& bytes)
{
    MemFile file(bytes);
    Config config;
    config.Initialize(file.Path());
    return config.GetHosts();
}

// Every LF gets a CR before it, unless it has one.
std::string WithCrLf(const std::string& s)
{
    std::string out;
    out.reserve(s.size() + s.size() / 8);
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\n' && (i == 0 || s[i - 1] != '\r'))
            out += '\r';
        out += s[i];
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    std::string body(reinterpret_cast<const char*>(data), size);
    const int mode = size > 0 && data[0] >= 1 && data[0] <= 3 ? data[0] : 0;
    if (mode)
        body.erase(0, 1);

    std::string first = body, second;
    if (mode == 1 && !body.empty()) {
        const std::size_t at =
            1 + static_cast<unsigned char>(body[0]) * (body.size() - 1) / 255;
        first = body.substr(1, at - 1);
        second = body.substr(at);
    }
    if ((mode == 2 || mode == 3) && !body.empty()) {
        const std::size_t before = kChunk - static_cast<unsigned char>(body[0]);
        std::string filler = "#" + std::string(before - 2, 'x') + (mode == 2 ? "\n" : "x");
        first = filler + body.substr(1);
    }

    MemFile a(first);
    Config config;
    config.Initialize(a.Path());
    if (mode == 1) {
        MemFile b(second);
        config.AppendList(b.Path());
    }
    std::vector<t_host> model;
    ModelFile(first, model);
    if (mode == 1)
        ModelFile(second, model);
    CheckConfig(config, model, [](std::size_t) { return true; });
    if (mode != 1)
        CheckOrigins(config, first);

    // CR LF files read like LF files.
    if (mode == 0 && first.find('\n') != std::string::npos) {
        const std::vector<t_host> lf = config.GetHosts();
        const std::vector<t_host> crlf = ReadHosts(WithCrLf(first));
        FUZZ_CHECK(crlf.size() == lf.size(), "CR LF: " + std::to_string(crlf.size()) +
                                                 " hosts, LF: " + std::to_string(lf.size()));
        for (std::size_t i = 0; i < lf.size(); ++i)
            FUZZ_CHECK(crlf[i] == lf[i], "CR LF host " + Show(crlf[i]) + " vs " + Show(lf[i]));
    }
    return 0;
}
