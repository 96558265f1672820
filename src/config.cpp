#include "config.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "gatewrangler.h"
#include "textcut.h"

Config::Config() : filename(nullptr) {}

Config::~Config()
{
    Gatewrangler::Log("Destroy configuration");
}

void Config::Initialize(const char* file)
{
    Gatewrangler::Log("Initialize host configuration");
    filename = file;
    ReadConfig();
}

void Config::AppendList(const char* file)
{
    Gatewrangler::Log("Append host configuration");
    filename = file;
    ReadConfig();
}

void Config::ReadConfig()
{
    Gatewrangler::Log("Read configuration");
    FILE* in = filename ? std::fopen(filename, "rb") : nullptr;
    if (!in) {
        Gatewrangler::Log("File not found!");
        return;
    }

    // Lines are gathered up to one byte more than a line may hold after a
    // trailing CR is dropped; anything longer is only counted, then skipped.
    char line[MAX_LINE + 2];
    std::size_t len = 0;   // bytes of the current line so far
    std::size_t total = 0; // bytes read from the file
    char chunk[1 << 16];
    bool complete = false; // the whole file was read, not cut by a limit or an error

    while (hosts.size() < MAX_HOSTS) {
        std::size_t want = sizeof chunk;
        if (MAX_FILE_BYTES - total < want)
            want = MAX_FILE_BYTES - total;
        if (want == 0)
            break;
        std::size_t got = std::fread(chunk, 1, want, in);
        total += got;
        const char* p = chunk;
        const char* end = chunk + got;
        while (p < end && hosts.size() < MAX_HOSTS) {
            const char* lf = static_cast<const char*>(std::memchr(p, '\n', end - p));
            const char* stop = lf ? lf : end;
            std::size_t n = stop - p;
            if (len < sizeof line) {
                std::size_t keep = std::min(n, sizeof line - len);
                std::memcpy(line + len, p, keep);
            }
            len += n;
            if (!lf)
                break;
            TakeLine(line, len);
            len = 0;
            p = lf + 1;
        }
        if (got < want) {
            complete = !std::ferror(in);
            break;
        }
    }
    // The last line needs no LF, but a line cut off by a limit or a read
    // error is not taken: it could make a host of a truncated field.
    if (complete && len > 0 && hosts.size() < MAX_HOSTS)
        TakeLine(line, len);
    std::fclose(in);
}

// One line without its LF; len may exceed what was kept of it in line.
void Config::TakeLine(const char* line, std::size_t len)
{
    // A CR before the LF belongs to the line end, so CR LF files read like LF files.
    if (len > 0 && len <= MAX_LINE + 1 && line[len - 1] == '\r')
        --len;
    if (len == 0 || len > MAX_LINE)
        return;
    // A NUL byte ends the line at that point.
    const char* nul = static_cast<const char*>(std::memchr(line, '\0', len));
    if (nul)
        len = nul - line;
    if (len == 0 || line[0] == '#')
        return;
    SplitLine(std::string(line, len));
}

void Config::SplitLine(const std::string& line)
{
    if (line.find(';') == std::string::npos)
        return;
    std::vector<std::string> fields = Split(line, ';');
    if (fields.size() != 4)
        return;
    hosts.push_back(t_host{std::move(fields[0]), std::move(fields[1]),
                           std::move(fields[2]), std::move(fields[3])});
}

// Fields are the stretches between delimiters, read from the left; a single
// delimiter at the very end adds no field, anything after one does.
std::vector<std::string>& Config::Split(const std::string& str, char delimeter,
                                        std::vector<std::string>& items)
{
    std::size_t pos = 0;
    while (pos < str.size()) {
        std::size_t d = str.find(delimeter, pos);
        if (d == std::string::npos)
            d = str.size();
        items.emplace_back(str, pos, d - pos);
        pos = d + 1;
    }
    return items;
}

std::vector<std::string> Config::Split(const std::string& str, char delimeter)
{
    std::vector<std::string> items;
    Split(str, delimeter, items);
    return items;
}

// Writes "name  ->  user@host:port" into a line buffer, cut to fit it.
void Config::BuildHostLine(char* cmd, const std::string& name, const std::string& host,
                           const std::string& port, const std::string& user)
{
    const std::string line = name + "  ->  " + user + "@" + host + ":" + port;
    const std::size_t len = CutLength(line.data(), line.size(), MAX_LINE);
    std::memcpy(cmd, line.data(), len);
    cmd[len] = '\0';
}

void Config::CopyToVectorList(std::vector<char*>& result)
{
    result.reserve(result.size() + hosts.size());
    for (const t_host& h : hosts) {
        char* line = new char[LINE_BUFFER];
        BuildHostLine(line, h.name, h.host, h.port, h.user);
        result.push_back(line);
    }
}

int Config::CopyToCharArray(char**& result)
{
    std::vector<char*> lines;
    CopyToVectorList(lines);
    result = new char*[lines.size()];
    std::copy(lines.begin(), lines.end(), result);
    return static_cast<int>(lines.size());
}

namespace {

// Appends the words of a field: runs of bytes that are neither blank nor tab.
void AppendWords(std::vector<std::string>& cmd, const std::string& field)
{
    std::size_t pos = 0;
    while (true) {
        pos = field.find_first_not_of(" \t", pos);
        if (pos == std::string::npos)
            return;
        std::size_t end = field.find_first_of(" \t", pos);
        if (end == std::string::npos)
            end = field.size();
        cmd.emplace_back(field, pos, end - pos);
        pos = end;
    }
}

} // namespace

void Config::GetSshCommandById(std::vector<std::string>& cmd, int index)
{
    const t_host& h = hosts.at(static_cast<std::size_t>(index));
    cmd.clear();
    cmd.emplace_back("ssh");
    AppendWords(cmd, h.host);
    // An option without a value would swallow the next argument, so an
    // empty port or user leaves its option out and ssh uses its default.
    std::size_t before = cmd.size();
    cmd.emplace_back("-p");
    AppendWords(cmd, h.port);
    if (cmd.size() == before + 1)
        cmd.pop_back();
    before = cmd.size();
    cmd.emplace_back("-l");
    AppendWords(cmd, h.user);
    if (cmd.size() == before + 1)
        cmd.pop_back();
}

std::vector<t_host> Config::GetHosts()
{
    return hosts;
}
