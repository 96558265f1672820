#include "config.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string_view>

#include "gatewrangler.h"
#include "linereader.h"
#include "text.h"

namespace {

bool Trusted(const linereader::t_source& source)
{
    const uid_t me = getuid();
    return (source.owner == me || source.owner == 0) && (source.mode & (S_IWGRP | S_IWOTH)) == 0;
}

} // namespace

Config::Config() : filename(nullptr) {}

Config::~Config()
{
    Gatewrangler::Log("Destroy configuration");
}

void Config::Initialize(const char* file)
{
    Gatewrangler::Log("Initialize host configuration");
    filename = file;
    ReadConfig(Source::HOST_FILE);
}

void Config::AppendList(const char* file)
{
    Gatewrangler::Log("Append host configuration");
    filename = file;
    ReadConfig(Source::USER_HOST_FILE);
}

void Config::ReadConfig(Source source)
{
    Gatewrangler::Log("Read configuration");
    // A full list takes nothing more, so no index reaches the result codes.
    if (hosts.size() >= MAX_HOSTS)
        return;
    // The list never holds more than this, and pages that are never
    // written cost nothing: so it never moves while it grows.
    hosts.reserve(MAX_HOSTS);
    origins.reserve(MAX_HOSTS);
    files.push_back(t_file{filename ? filename : "", source, false, std::string()});
    linereader::t_source seen;
    std::uint32_t number = 0;
    // A line is kept up to one byte more than it may hold once a trailing
    // CR is dropped; a longer one is only measured, then skipped.
    const bool opened = linereader::Read(
        filename, MAX_FILE_BYTES, MAX_LINE + 1,
        [this, &number](const char* line, std::size_t kept, std::size_t length) {
            TakeLine(line, kept, length, number++);
            return hosts.size() < MAX_HOSTS;
        },
        &seen);
    files.back().trusted = opened && Trusted(seen);
    if (!opened)
        Gatewrangler::Log("File not found!");
}

void Config::TakeLine(const char* line, std::size_t kept, std::size_t length, std::uint32_t number)
{
    if (length > kept)
        return;
    const std::size_t whole = length;
    // A CR before the LF belongs to the line end, so CR LF files read like LF files.
    if (length > 0 && line[length - 1] == '\r')
        --length;
    if (length == 0 || length > MAX_LINE)
        return;
    // A NUL byte ends the line at that point.
    if (const void* nul = std::memchr(line, '\0', length))
        length = static_cast<const char*>(nul) - line;
    if (length == 0 || line[0] == '#')
        return;
    const std::size_t before = hosts.size();
    SplitLine(std::string(line, length));
    if (hosts.size() == before)
        return;
    const t_host& h = hosts.back();
    const std::size_t joined = h.name.size() + h.host.size() + h.port.size() + h.user.size() + 3;
    origins.push_back(t_origin{number, static_cast<std::uint16_t>(files.size() - 1),
                               std::string(line + joined, whole - joined)});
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

void Config::AppendSshConfig(const std::vector<sshconfig::t_file>& configFiles,
                             const std::string& configFile)
{
    if (hosts.size() >= MAX_HOSTS)
        return;
    hosts.reserve(MAX_HOSTS);
    origins.reserve(MAX_HOSTS);
    const std::string path = configFiles.empty() ? std::string() : configFiles.front().path;
    files.push_back(t_file{path, Source::SSH_CONFIG, true, configFile});
    const auto file = static_cast<std::uint16_t>(files.size() - 1);
    for (sshconfig::t_entry& e : sshconfig::Read(configFiles, MAX_HOSTS - hosts.size())) {
        origins.push_back(t_origin{0, file, e.alias});
        hosts.push_back(t_host{std::move(e.alias), std::move(e.hostname), std::move(e.port),
                               std::move(e.user)});
    }
}

// The line "name  ->  user@host:port" as the screen shows it, cut to fit a
// line buffer.
void Config::BuildHostLine(std::string& line, const std::string& name, const std::string& host,
                           const std::string& port, const std::string& user)
{
    line.clear();
    text::AppendVisible(line, name);
    line += "  ->  ";
    text::AppendVisible(line, user);
    line += '@';
    text::AppendVisible(line, host);
    line += ':';
    text::AppendVisible(line, port);
    line.resize(text::CutBytes(line, MAX_LINE));
}

void Config::CopyToVectorList(std::vector<char*>& result)
{
    result.reserve(result.size() + hosts.size());
    std::string line;
    for (const t_host& h : hosts) {
        BuildHostLine(line, h.name, h.host, h.port, h.user);
        // Sized to its line: most lines are far shorter than the longest.
        char* buffer = new char[line.size() + 1];
        std::memcpy(buffer, line.c_str(), line.size() + 1);
        result.push_back(buffer);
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
    const t_host& h = Host(index);
    cmd.clear();
    cmd.emplace_back("ssh");
    const t_file& file = files.at(Origin(index).file);
    if (file.source == Source::SSH_CONFIG) {
        // The client applies its whole configuration to the alias itself.
        if (!file.configFile.empty()) {
            cmd.emplace_back("-F");
            cmd.push_back(file.configFile);
        }
        cmd.push_back(h.name);
        return;
    }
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

Config::Source Config::SourceOf(int index) const
{
    return files.at(Origin(index).file).source;
}

const std::string& Config::PathOf(int index) const
{
    return files.at(Origin(index).file).path;
}

std::string Config::LineOf(int index) const
{
    const t_origin& o = Origin(index);
    if (SourceOf(index) == Source::SSH_CONFIG)
        return o.rest;
    const t_host& h = Host(index);
    return h.name + ';' + h.host + ';' + h.port + ';' + h.user + o.rest;
}

std::size_t Config::LineNumberOf(int index) const
{
    return Origin(index).line;
}

std::string Config::Refusal(int index) const
{
    const t_file& file = files.at(Origin(index).file);
    if (file.trusted)
        return std::string();
    std::vector<std::string> words;
    const t_host& h = Host(index);
    for (const std::string* field : {&h.host, &h.port, &h.user})
        AppendWords(words, *field);
    for (const std::string& word : words) {
        if (word[0] == '-')
            return "ssh not started: \"" + text::Visible(word) + "\" from " + text::Visible(file.path) +
                   " would be an option of ssh, and that file may be changed by others.";
    }
    return std::string();
}
