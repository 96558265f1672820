#include "config.h"

#include <algorithm>
#include <cstring>

#include "gatewrangler.h"
#include "linereader.h"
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
    // A full list takes nothing more, so no index reaches the result codes.
    if (hosts.size() >= MAX_HOSTS)
        return;
    // A line is kept up to one byte more than it may hold once a trailing
    // CR is dropped; a longer one is only measured, then skipped.
    const bool opened = linereader::Read(
        filename, MAX_FILE_BYTES, MAX_LINE + 1,
        [this](const char* line, std::size_t kept, std::size_t length) {
            TakeLine(line, kept, length);
            return hosts.size() < MAX_HOSTS;
        });
    if (!opened)
        Gatewrangler::Log("File not found!");
}

void Config::TakeLine(const char* line, std::size_t kept, std::size_t length)
{
    // A CR before the LF belongs to the line end, so CR LF files read like LF files.
    if (length == kept && length > 0 && line[length - 1] == '\r')
        --length;
    if (length == 0 || length > MAX_LINE)
        return;
    // A NUL byte ends the line at that point.
    if (const void* nul = std::memchr(line, '\0', length))
        length = static_cast<const char*>(nul) - line;
    if (length == 0 || line[0] == '#')
        return;
    SplitLine(std::string(line, length));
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
