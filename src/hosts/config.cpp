#include "config.h"

#include <arpa/inet.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cerrno>
#include <cstring>

#include "copyid.h"
#include "gatewrangler.h"
#include "linereader.h"
#include "text.h"
#include "trust.h"

namespace {

using linereader::MAX_LINE;
using text::AppendWords;

constexpr std::string_view kArrow = "  ->  ";
constexpr std::string_view kAt = "@";
constexpr std::string_view kColon = ":";

// Why the file read may have been changed by others, "" when it cannot:
// judged along its whole path, and of the very file that was read.
std::string Untrusted(const char* path, const linereader::t_source& source)
{
    const trust::t_judged judged = trust::Judge(path, trust::Use::READ);
    if (!judged.why.empty())
        return judged.why;
    const uid_t me = getuid();
    if ((source.owner != me && source.owner != 0) || (source.mode & (S_IWGRP | S_IWOTH)) != 0 || !judged.found ||
        judged.st.st_dev != source.device || judged.st.st_ino != source.inode)
        return "the file changed while it was read";
    return std::string();
}

// Whether s, less a zone after a "%", is an IPv6 address.
bool Ipv6(std::string_view s)
{
    const std::string address(s.substr(0, s.find('%')));
    unsigned char bytes[16];
    return !address.empty() && inet_pton(AF_INET6, address.c_str(), bytes) == 1;
}

bool StartsLower(std::string_view s, std::string_view prefix)
{
    if (s.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (text::LowerAscii(s[i]) != prefix[i])
            return false;
    }
    return true;
}

// Why a tool would read the destination as more than a host, "" when it is
// a plain host: the file transfer reads [user@]host[:path] and
// sftp://user@host:port/path, and the others take a user before an "@".
std::string MoreThanAHost(std::string_view dest)
{
    if (StartsLower(dest, "sftp://") || StartsLower(dest, "ssh://"))
        return "it begins as an address of the form sftp:// or ssh:// does";
    if (dest.front() == '[')
        return "a leading \"[\" would make it an address with a path or port";
    if (dest.find('@') != std::string_view::npos)
        return "what stands before its \"@\" would be the user";
    if (dest.find('/') != std::string_view::npos)
        return "a \"/\" in it would be read as a path";
    if (dest.find(':') != std::string_view::npos && !Ipv6(dest))
        return "what follows its colon would be a path, and it is no IPv6 address";
    return std::string();
}

// Whether the annotations choose a program other than the client.
bool OwnClient(const t_annotation* a);

} // namespace

Config::Config() : filename(nullptr), skippedCount(0), leftOut(0), groups(1), currentGroup(0), annotating(false), hiddenCount(0) {}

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
    // The list never holds more than this, and pages that are never
    // written cost nothing: so it never moves while it grows.
    hosts.reserve(MAX_HOSTS);
    files.emplace_back();
    t_file& file = files.back();
    file.path = filename ? filename : "";
    file.source = source;
    // Each file starts outside any group.
    currentGroup = 0;
    linereader::t_source seen;
    // The file's bytes stay where they are read; the hosts point into them.
    const linereader::t_read read = linereader::ReadAll(filename, linereader::MAX_FILE_BYTES, file.text, file.size, &seen);
    if (read.opened)
        file.untrusted = Untrusted(filename, seen);
    file.trusted = read.opened && file.untrusted.empty();
    if (!read.opened) {
        // No path is no file; any other that cannot be read is worth saying,
        // but for a user host file that is not there yet: adding a host
        // makes it.
        const int why = errno;
        if (filename && *filename && !(source == Source::USER_HOST_FILE && why == ENOENT))
            problems.push_back("Cannot read " + text::Visible(filename) + ": " + std::strerror(why));
        Gatewrangler::Log("File not found!");
        return;
    }
    const std::size_t first = hosts.size();
    std::uint32_t number = 0;
    // A line is kept up to one byte more than it may hold once a trailing
    // CR is dropped; a longer one is only measured, then skipped.
    linereader::ForEachLine(file.text.get(), file.size, read.complete, MAX_LINE + 1,
                            [this, &number](const char* line, std::size_t kept, std::size_t length) {
                                annotating = false;
                                TakeLine(line, kept, length, number++);
                                // Annotations belong to the host line right below them.
                                if (!annotating && pending.Any())
                                    pending = t_annotation();
                                return true;
                            });
    pending = t_annotation();
    // A file that is mostly something else keeps only its hosts' lines.
    std::size_t kept = 0;
    for (std::size_t i = first; i < hosts.size(); ++i)
        kept += Whole(hosts[i]);
    if (file.size > 2 * kept + 4096) {
        std::unique_ptr<char[]> text(new char[kept + 1]);
        for (std::size_t i = first, at = 0; i < hosts.size(); ++i) {
            const std::size_t whole = Whole(hosts[i]);
            std::memcpy(text.get() + at, file.text.get() + hosts[i].at, whole);
            hosts[i].at = static_cast<std::uint32_t>(at);
            at += whole;
        }
        file.text = std::move(text);
        file.size = kept;
    }
}

void Config::TakeLine(const char* line, std::size_t kept, std::size_t length, std::uint32_t number)
{
    // A comment may be as long as it likes; any other line too long for a
    // host is skipped, and said to be.
    if (length > kept) {
        if (line[0] != '#')
            Skip(number, 0, false);
        return;
    }
    const std::size_t whole = length;
    // A CR before the LF belongs to the line end, so CR LF files read like LF files.
    if (length > 0 && line[length - 1] == '\r')
        --length;
    if (length == 0)
        return;
    if (length > MAX_LINE) {
        if (line[0] != '#')
            Skip(number, 0, false);
        return;
    }
    // A NUL byte ends the line at that point.
    if (const void* nul = std::memchr(line, '\0', length))
        length = static_cast<const char*>(nul) - line;
    if (length == 0)
        return;
    if (line[0] == '#') {
        const bool first = !pending.Any();
        if (pending.Take(std::string_view(line, length))) {
            annotating = true;
            if (first)
                pending.firstLine = number;
            return;
        }
        std::string_view name;
        if (Heading(std::string_view(line, length), name))
            currentGroup = GroupId(name);
        return;
    }
    const std::string_view text(line, length);
    if (SplitLine(text, whole, number))
        return;
    // Blanks alone are an empty line to the eye: nothing was meant there.
    if (text.find_first_not_of(" \t") == std::string_view::npos)
        return;
    Skip(number, static_cast<std::uint8_t>(std::min<std::size_t>(fields.size(), UINT8_MAX)), text.back() == ';');
}

void Config::Skip(std::uint32_t number, std::uint8_t fieldCount, bool endsWithSeparator)
{
    ++skippedCount;
    if (skipped.size() < MAX_SKIPPED)
        skipped.push_back({number, static_cast<std::uint8_t>(files.size() - 1), fieldCount, endsWithSeparator});
}

std::string Config::Skipped(std::size_t i) const
{
    const t_skipped& s = skipped.at(i);
    std::string why;
    if (s.fields == 0)
        why = "longer than " + std::to_string(MAX_LINE) + " bytes";
    else if (s.fields == 1)
        why = "no \";\" between fields";
    else
        why = std::to_string(s.fields) + (s.fields == UINT8_MAX ? " or more" : "") + " fields, not 4";
    // The mistake most made: an empty user written with one ";".
    if (s.fields == 3 && s.endsWithSeparator)
        why += "; an empty last field takes \";;\" at the end";
    return text::Visible(files.at(s.file).path) + ":" + std::to_string(s.line + 1u) + ": " + why;
}

bool Config::Heading(std::string_view line, std::string_view& name)
{
    // "## " and then the name; "###" and "##name" are plain comments.
    if (line.size() < 3 || line.compare(0, 3, "## ") != 0)
        return false;
    name = line.substr(3);
    const std::size_t first = name.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        name = std::string_view();
        return true;
    }
    name = name.substr(first, name.find_last_not_of(" \t") - first + 1);
    return true;
}

std::uint16_t Config::GroupId(std::string_view name)
{
    // A heading without a name ends the group above it.
    if (name.empty())
        return 0;
    const auto it = groupIds.find(std::string(name));
    if (it != groupIds.end())
        return it->second;
    // So many groups are past what anyone reads: the rest are none.
    if (groups.size() > UINT16_MAX)
        return 0;
    const std::uint16_t id = static_cast<std::uint16_t>(groups.size());
    groups.emplace_back(name);
    groupIds.emplace(groups.back(), id);
    return id;
}

// line is what counts of the line; whole is its length with what follows.
namespace {

// Printable ASCII without a blank: fields that the menu line shows as they
// are, one word each. Asked once a host, as it is read.
bool Plain(std::string_view fields)
{
    return text::PlainAscii(fields) &&
           (fields.empty() || std::memchr(fields.data(), ' ', fields.size()) == nullptr);
}

} // namespace

bool Config::SplitLine(std::string_view line, std::size_t whole, std::uint32_t number)
{
    fields.clear();
    Split(line, ';', fields);
    // A line without a ";" is one field.
    if (fields.size() != 4)
        return false;
    const std::size_t joined = line.size() - (line.back() == ';' ? 1 : 0);
    Store(static_cast<std::size_t>(line.data() - files.back().text.get()), whole, fields.data(), number,
          Plain(line.substr(0, joined)));
    return true;
}

// Fields are the stretches between delimiters, read from the left; a single
// delimiter at the very end adds no field, anything after one does.
std::vector<std::string_view>& Config::Split(std::string_view str, char delimeter,
                                             std::vector<std::string_view>& items)
{
    // glibc's memchr: over lines of at most 254 bytes it costs a few
    // nanoseconds a line more than sixteen bytes at a time by hand, which
    // no start of the program shows, for a tenth of the code.
    const char* p = str.data();
    const char* const end = p + str.size();
    while (p < end) {
        const char* d = static_cast<const char*>(std::memchr(p, delimeter, static_cast<std::size_t>(end - p)));
        if (!d)
            d = end;
        items.emplace_back(p, static_cast<std::size_t>(d - p));
        p = d + 1;
    }
    return items;
}

std::vector<std::string_view> Config::Split(std::string_view str, char delimeter)
{
    std::vector<std::string_view> items;
    Split(str, delimeter, items);
    return items;
}

// The line at `at` in the last file's text holds the fields, one after another with a ";"
// between them, and what else the line held.
void Config::Store(std::size_t at, std::size_t whole, const std::string_view values[4], std::uint32_t number,
                   bool plain)
{
    // A full list takes nothing more, so no index reaches the result codes;
    // what it leaves out is counted.
    if (hosts.size() >= MAX_HOSTS) {
        ++leftOut;
        return;
    }
    t_stored h{static_cast<std::uint32_t>(at), number, {}, 0, static_cast<std::uint8_t>(files.size() - 1), plain,
               currentGroup};
    std::size_t joined = 3;
    for (int f = 0; f < 4; ++f) {
        h.size[f] = static_cast<std::uint8_t>(values[f].size());
        joined += values[f].size();
    }
    h.rest = static_cast<std::uint8_t>(whole - joined);
    hosts.push_back(h);
    if (pending.Any()) {
        const t_file& file = files.back();
        pending.path = file.path;
        pending.trusted = file.trusted;
        pending.untrusted = file.untrusted;
        if (pending.hidden)
            ++hiddenCount;
        annotations.emplace_back(static_cast<std::uint32_t>(hosts.size() - 1), std::move(pending));
        pending = t_annotation();
    }
}

std::size_t Config::Whole(const t_stored& h)
{
    return h.size[0] + h.size[1] + h.size[2] + h.size[3] + 3u + h.rest;
}

std::string_view Config::FieldOf(const t_stored& h, Field field) const
{
    const t_file& file = files[h.file];
    if (!file.fields.empty())
        return std::string_view(file.fields[h.at][field], h.size[field]);
    std::size_t at = h.at;
    for (int f = 0; f < field; ++f)
        at += h.size[f] + 1u;
    return std::string_view(TextOf(h) + at, h.size[field]);
}

void Config::FieldsOf(const t_stored& h, std::string_view fields[4]) const
{
    const t_file& file = files[h.file];
    if (!file.fields.empty()) {
        for (int f = 0; f < 4; ++f)
            fields[f] = std::string_view(file.fields[h.at][f], h.size[f]);
        return;
    }
    const char* at = TextOf(h) + h.at;
    for (int f = 0; f < 4; ++f) {
        fields[f] = std::string_view(at, h.size[f]);
        at += h.size[f] + 1;
    }
}

t_host Config::Host(int index) const
{
    const t_stored& h = Stored(index);
    return t_host{std::string(FieldOf(h, NAME)), std::string(FieldOf(h, HOST)),
                  std::string(FieldOf(h, PORT)), std::string(FieldOf(h, USER))};
}

void Config::AppendSshConfig(const std::vector<sshconfig::t_file>& configFiles,
                             const std::string& configFile)
{
    hosts.reserve(MAX_HOSTS);
    currentGroup = 0;
    const std::string path = configFiles.empty() ? std::string() : configFiles.front().path;
    files.emplace_back();
    t_file& file = files.back();
    file.path = path;
    file.source = Source::SSH_CONFIG;
    file.trusted = true;
    file.configFile = configFile;
    file.configFiles = configFiles;
    file.first = hosts.size();
    // Each entry is stored as a host line would be, its fields where the
    // reader left them; those the list has no room for are only counted.
    std::string problem;
    const std::size_t room = MAX_HOSTS - std::min(MAX_HOSTS, hosts.size());
    file.pathOf.reserve(room);
    file.fields.reserve(room);
    std::string_view group;
    std::vector<std::uint32_t> lineOf; // of each entry's Host line
    const std::size_t listed = sshconfig::ForEachEntry(
        configFiles, room,
        [&](const sshconfig::t_view& e) {
            // Without a HostName the client connects to the alias itself.
            std::string_view values[4] = {e.alias, e.hostname.empty() ? e.alias : e.hostname, e.port, e.user};
            std::array<const char*, 4> at;
            bool plain = true;
            for (int f = 0; f < 4; ++f) {
                values[f] = values[f].substr(0, MAX_FIELD);
                at[f] = values[f].empty() ? "" : values[f].data();
                plain = plain && Plain(values[f]);
            }
            // The entries of one group come one after another, as a rule.
            if (e.group != group) {
                group = e.group;
                currentGroup = GroupId(group);
            }
            Store(file.fields.size(), values[0].size() + values[1].size() + values[2].size() + values[3].size() + 3,
                  values, static_cast<std::uint32_t>(e.line), plain);
            file.fields.push_back(at);
            file.pathOf.push_back(static_cast<std::uint32_t>(e.file));
            lineOf.push_back(static_cast<std::uint32_t>(e.line));
        },
        &problem, &file.listedIn, &file.bytes);
    if (!problem.empty())
        problems.push_back(problem);
    ReadSshAnnotations(file, lineOf);
    leftOut += listed - file.pathOf.size();
}

// The line "name  ->  user@host:port" as the screen shows it, cut to fit a
// line buffer: each run of blanks and tabs in a field as one blank, so that
// no word hides beyond the edge, and the sign first for a host whose
// connection carries more than a host, a port and a user.
void Config::BuildHostLine(std::string& line, std::string_view name, std::string_view host,
                           std::string_view port, std::string_view user, bool sign) const
{
    line.clear();
    if (sign)
        line += EXTRA_SIGN;
    const auto append = [&line](std::string_view field) {
        const std::size_t from = line.size();
        text::AppendVisible(line, field);
        // A tab is a blank by now.
        std::size_t to = from;
        for (std::size_t i = from; i < line.size(); ++i) {
            if (line[i] == ' ' && to > from && line[to - 1] == ' ')
                continue;
            line[to++] = line[i];
        }
        line.resize(to);
    };
    append(name);
    line += kArrow;
    append(user);
    line += kAt;
    append(host);
    line += kColon;
    append(port);
    line.resize(text::CutBytes(line, MAX_LINE));
}

// A new buffer holding the host's menu line, sized to it: most lines are
// far shorter than the longest. Plain text goes straight in.
char* Config::MenuLine(const t_stored& h, std::string& scratch) const
{
    std::string_view fields[4];
    FieldsOf(h, fields);
    const std::string_view name = fields[NAME], host = fields[HOST], port = fields[PORT], user = fields[USER];
    const std::size_t plain = name.size() + host.size() + port.size() + user.size() + 8;
    // A plain host holds no blank: only a first word that is an option can
    // carry more, and no field has a run of blanks to show as one.
    const auto option = [](std::string_view f) { return !f.empty() && f[0] == '-'; };
    const bool sign = files[h.file].source != Source::SSH_CONFIG &&
                      (h.plain ? option(host) || option(port) || option(user) : Carries(fields));
    if (h.plain && !sign && plain <= MAX_LINE) {
        char* const buffer = new char[plain + 1];
        char* to = buffer;
        std::memcpy(to, name.data(), name.size());
        to += name.size();
        std::memcpy(to, "  ->  ", 6);
        to += 6;
        std::memcpy(to, user.data(), user.size());
        to += user.size();
        *to++ = '@';
        std::memcpy(to, host.data(), host.size());
        to += host.size();
        *to++ = ':';
        std::memcpy(to, port.data(), port.size());
        to[port.size()] = '\0';
        return buffer;
    }
    BuildHostLine(scratch, name, host, port, user, sign);
    char* buffer = new char[scratch.size() + 1];
    std::memcpy(buffer, scratch.c_str(), scratch.size() + 1);
    return buffer;
}

void Config::CopyToVectorList(std::vector<char*>& result)
{
    result.reserve(result.size() + hosts.size());
    std::string scratch;
    for (const t_stored& h : hosts)
        result.push_back(MenuLine(h, scratch));
}

int Config::CopyToCharArray(char**& result)
{
    result = new char*[hosts.size()];
    std::string scratch;
    for (std::size_t i = 0; i < hosts.size(); ++i)
        result[i] = MenuLine(hosts[i], scratch);
    return static_cast<int>(hosts.size());
}

void Config::GetSshCommandById(std::vector<std::string>& cmd, int index)
{
    GetCommand(Tool::SSH, cmd, index);
}

const char* Config::ProgramOf(Tool tool)
{
    static const char* const kPrograms[] = {"ssh", "sftp", "ssh-copy-id"};
    return kPrograms[static_cast<int>(tool)];
}

void Config::GetCommand(Tool tool, std::vector<std::string>& cmd, int index) const
{
    const t_stored& h = Stored(index);
    cmd.clear();
    // A host's own client takes the place of ssh, for every window it opens in.
    if (tool == Tool::SSH) {
        const t_annotation* a = AnnotationOf(index);
        if (OwnClient(a)) {
            ClientCommand(h, *a, cmd, nullptr);
            return;
        }
    }
    cmd.emplace_back(ProgramOf(tool));
    const t_file& file = files.at(h.file);
    if (file.source == Source::SSH_CONFIG) {
        // The client applies its whole configuration to the alias itself.
        if (!file.configFile.empty()) {
            cmd.emplace_back("-F");
            cmd.push_back(file.configFile);
        }
        cmd.emplace_back(FieldOf(h, NAME));
        return;
    }
    std::vector<std::string> host, port, user;
    AppendWords(host, FieldOf(h, HOST));
    AppendWords(port, FieldOf(h, PORT));
    AppendWords(user, FieldOf(h, USER));
    // An option without a value would swallow the next argument, so an
    // empty port or user leaves its option out and the tool uses its default.
    const auto option = [&cmd](const char* name, const std::vector<std::string>& words) {
        if (words.empty())
            return;
        cmd.emplace_back(name);
        cmd.insert(cmd.end(), words.begin(), words.end());
    };
    if (tool == Tool::SSH) {
        cmd.insert(cmd.end(), host.begin(), host.end());
        option("-p", port);
        option("-l", user);
        return;
    }
    // The others take their options before the destination, and the user
    // as an option of the client, so that no byte of it is parsed as part
    // of a user@host.
    option(tool == Tool::SFTP ? "-P" : "-p", port);
    if (!user.empty()) {
        user.front() = "User=" + user.front();
        option("-o", user);
    }
    // A file transfer reads host:path, so an IPv6 address goes in brackets;
    // a destination that holds a colon and is none is refused beforehand.
    for (std::string& word : host) {
        if (tool == Tool::SFTP && word[0] != '-' && Ipv6(word))
            word = "[" + word + "]";
    }
    // The key install takes the client's options of the host field in its
    // own forms, before the one destination (Refusal says when it cannot).
    std::vector<std::string> options;
    std::string destination;
    if (tool == Tool::COPY_ID && copyid::Translate(host, options, destination).empty()) {
        options.push_back(destination);
        host.swap(options);
    }
    cmd.insert(cmd.end(), host.begin(), host.end());
}

std::vector<t_host> Config::GetHosts()
{
    std::vector<t_host> out;
    out.reserve(hosts.size());
    for (int i = 0; i < Count(); ++i)
        out.push_back(Host(i));
    return out;
}

Config::Source Config::SourceOf(int index) const
{
    return files.at(Stored(index).file).source;
}

const std::string& Config::PathOf(int index) const
{
    const t_file& file = files.at(Stored(index).file);
    if (file.source == Source::SSH_CONFIG)
        return file.listedIn.at(file.pathOf.at(static_cast<std::size_t>(index) - file.first));
    return file.path;
}

std::string Config::LineOf(int index) const
{
    const t_stored& h = Stored(index);
    if (SourceOf(index) == Source::SSH_CONFIG)
        return std::string(FieldOf(h, NAME));
    return std::string(TextOf(h) + h.at, Whole(h));
}

std::size_t Config::LineNumberOf(int index) const
{
    return Stored(index).line;
}

const std::vector<sshconfig::t_file>& Config::SshConfigFilesOf(int index) const
{
    return files.at(Stored(index).file).configFiles;
}

std::string Config::Refusal(int index, Tool tool) const
{
    const std::string why = Refused(index, false, tool);
    if (!why.empty() || tool != Tool::COPY_ID || SourceOf(index) == Source::SSH_CONFIG)
        return why;
    // Options of the client that the key install has no form for.
    std::vector<std::string> words, options;
    std::string destination;
    AppendWords(words, FieldOf(Stored(index), HOST));
    return copyid::Translate(words, options, destination);
}

std::string Config::BriefRefusal(int index) const
{
    return Refused(index, true, Tool::SSH);
}

bool Config::Carries(const std::string_view fields[4])
{
    // One look at each byte: every host's menu line asks this.
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    for (Field field : {HOST, PORT, USER}) {
        const std::string_view f = fields[field];
        std::size_t i = 0;
        while (i < f.size() && blank(f[i]))
            ++i;
        // A first word that is an option, or a second word.
        if (i < f.size() && f[i] == '-')
            return true;
        bool after = false;
        for (; i < f.size(); ++i) {
            if (!blank(f[i])) {
                if (after)
                    return true;
            } else {
                after = true;
            }
        }
    }
    return false;
}

Config::t_extras Config::Extras(int index) const
{
    t_extras extras;
    const t_stored& h = Stored(index);
    if (files.at(h.file).source == Source::SSH_CONFIG)
        return extras;
    std::vector<std::string> words;
    for (Field field : {HOST, PORT, USER}) {
        words.clear();
        AppendWords(words, FieldOf(h, field));
        bool first = true;
        for (std::string& word : words) {
            if (word[0] == '-')
                extras.options.push_back(std::move(word));
            else if (!first)
                extras.command.push_back(std::move(word));
            else
                first = false;
        }
    }
    return extras;
}

std::vector<std::string> Config::Destinations(int index, Tool tool) const
{
    const t_stored& h = Stored(index);
    std::vector<std::string> words, out;
    if (files.at(h.file).source == Source::SSH_CONFIG) {
        out.emplace_back(FieldOf(h, NAME));
        return out;
    }
    AppendWords(words, FieldOf(h, HOST));
    if (tool == Tool::COPY_ID) {
        // The key install's own reading of the words; where it cannot take
        // them, its refusal says why.
        std::vector<std::string> options;
        std::string destination;
        if (copyid::Translate(words, options, destination).empty() && !destination.empty())
            out.push_back(destination);
        return out;
    }
    // The options of the client and the file transfer that take a value,
    // which is the rest of the word or else the next word.
    const char* const valued = tool == Tool::SSH ? "BbcDEeFIiJLlmOoPpQRSWw" : "BbcDFiJloPRSsX";
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        if (word[0] != '-' || word.size() == 1) {
            // The first word that is neither an option nor a value of one;
            // the client runs the words after it, where a path is fine.
            out.push_back(word);
            break;
        }
        for (std::size_t c = 1; c < word.size(); ++c) {
            if (std::strchr(valued, word[c])) {
                if (c + 1 == word.size())
                    ++i;
                break;
            }
        }
    }
    return out;
}

std::string Config::Refused(int index, bool brief, Tool tool) const
{
    const t_stored& h = Stored(index);
    const t_file& file = files.at(h.file);
    // A program named in a file is taken as an option word would be: only
    // from a file that no one else can change.
    if (const t_annotation* a = AnnotationOf(index); OwnClient(a)) {
        std::string words;
        for (const std::string& word : a->command)
            words += (words.empty() ? "" : " ") + word;
        const std::string what = a->hasCommand ? "the command \"" + text::Visible(words) + "\""
                                               : "the client \"" + text::Visible(a->client) + "\"";
        const std::string program =
            text::Visible(a->hasCommand ? (a->command.empty() ? std::string("command") : a->command.front()) : a->client);
        if (!a->trusted) {
            if (brief)
                return "a client from a file others can change";
            return program + " not started: " + what + " from " + text::Visible(a->path) +
                   " would choose the program run for the host, and that file may be changed by others" +
                   (a->untrusted.empty() ? std::string() : ": " + a->untrusted) + ".";
        }
        std::vector<std::string> cmd;
        std::string why;
        if (!ClientCommand(h, *a, cmd, &why))
            return brief ? "a client that cannot be started" : program + " not started: " + why;
    }
    const std::string program = ProgramOf(tool);
    // Whatever file it comes from, a destination is a host and no more.
    for (const std::string& dest : Destinations(index, tool)) {
        const std::string why = MoreThanAHost(dest);
        if (why.empty())
            continue;
        if (brief)
            return "a host that " + program + " would read as more than a host";
        return program + " not started: the host \"" + text::Visible(dest) + "\" would be read by " + program +
               " as more than a host: " + why + ".";
    }
    if (file.trusted)
        return std::string();
    static const char* const kFieldNames[] = {"name", "host", "port", "user"};
    std::vector<std::string> words;
    for (Field field : {HOST, PORT, USER}) {
        words.clear();
        AppendWords(words, FieldOf(h, field));
        for (const std::string& word : words) {
            if (word[0] != '-')
                continue;
            if (brief)
                return "an option from a file others can change";
            return program + " not started: \"" + text::Visible(word) + "\" from " + text::Visible(file.path) +
                    " would be an option of " + program + ", and that file may be changed by others: " + file.untrusted + ".";
        }
    }
    // Every word after the destination is the command ssh runs there.
    for (Field field : {HOST, PORT, USER}) {
        words.clear();
        AppendWords(words, FieldOf(h, field));
        if (words.size() <= 1)
            continue;
        if (brief)
            return std::string("a ") + kFieldNames[field] + " of several words from a file others can change";
        // ssh runs the words after the host; the others take them as arguments.
        const std::string become = tool == Tool::SSH ? "which ssh would run as a command on the host"
                                                     : "which would reach " + program + " as more than one argument";
        return program + " not started: the " + kFieldNames[field] + " field \"" +
               text::Visible(FieldOf(h, field)) + "\" from " + text::Visible(file.path) +
                " holds more than one word, " + become + ", and that file may be changed by others: " + file.untrusted + ".";
    }
    return std::string();
}

namespace {

std::string_view Trim(std::string_view s)
{
    const std::size_t first = s.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return std::string_view();
    return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

// A port that reaches another program inside a text it splits itself must
// be a number and nothing else.
bool Digits(std::string_view s)
{
    return !s.empty() && s.size() <= 5 &&
           std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A path that may stand inside such a text as it is.
bool PlainPath(std::string_view s)
{
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               std::string_view("%+=:,./_-").find(c) != std::string_view::npos;
    });
}

const std::string kNoNote;

} // namespace

bool t_annotation::Take(std::string_view line)
{
    if (line.size() < 3 || line.compare(0, 3, "#@ ") != 0)
        return false;
    ++count;
    const std::string_view rest = Trim(line.substr(3));
    const std::size_t colon = rest.find(':');
    const std::string_view key = Trim(rest.substr(0, colon));
    const std::string_view value = colon == std::string_view::npos ? std::string_view() : Trim(rest.substr(colon + 1));
    if (key == "note") {
        if (!value.empty()) {
            if (!note.empty())
                note += ' ';
            note.append(value);
        }
    } else if (key == "hidden") {
        hidden = true;
    } else if (key == "client") {
        client.assign(value);
    } else if (key == "command") {
        hasCommand = true;
        command.clear();
        AppendWords(command, value);
    }
    // Any other key is kept in the file and means nothing here.
    return true;
}

const t_annotation* Config::AnnotationOf(int index) const
{
    const auto it = std::lower_bound(annotations.begin(), annotations.end(), static_cast<std::uint32_t>(index),
                                     [](const std::pair<std::uint32_t, t_annotation>& a, std::uint32_t i) {
                                         return a.first < i;
                                     });
    if (it == annotations.end() || it->first != static_cast<std::uint32_t>(index))
        return nullptr;
    return &it->second;
}

const std::string& Config::NoteOf(int index) const
{
    const t_annotation* a = AnnotationOf(index);
    return a ? a->note : kNoNote;
}

bool Config::Hidden(int index) const
{
    const t_annotation* a = AnnotationOf(index);
    return a && a->hidden;
}

namespace {

bool OwnClient(const t_annotation* a)
{
    return a && (a->hasCommand || (!a->client.empty() && a->client != "ssh"));
}

} // namespace

std::string Config::ClientOf(int index) const
{
    const t_annotation* a = AnnotationOf(index);
    if (!OwnClient(a))
        return "ssh";
    return a->hasCommand ? "command" : a->client;
}

// The command of a host's own client. False, with why, when it cannot be
// made safely; cmd then holds what could be made of it.
bool Config::ClientCommand(const t_stored& h, const t_annotation& a, std::vector<std::string>& cmd,
                           std::string* why) const
{
    const t_file& file = files.at(h.file);
    const bool ssh = file.source == Source::SSH_CONFIG;
    const std::string_view host = Trim(FieldOf(h, HOST)), port = Trim(FieldOf(h, PORT)),
                           user = Trim(FieldOf(h, USER)), name = Trim(FieldOf(h, NAME));
    const auto fail = [why](const std::string& text) {
        if (why)
            *why = text;
        return false;
    };
    cmd.clear();
    if (a.hasCommand) {
        // Each word one argument; a placeholder only as a word of its own,
        // so that no value is ever parsed by anything on its way.
        for (const std::string& word : a.command) {
            if (word == "{host}")
                cmd.emplace_back(host);
            else if (word == "{port}")
                cmd.emplace_back(port);
            else if (word == "{user}")
                cmd.emplace_back(user);
            else if (word == "{name}")
                cmd.emplace_back(name);
            else
                cmd.push_back(word);
        }
        if (cmd.empty())
            return fail("the command of " + text::Visible(name) + " from " + text::Visible(a.path) + " is empty.");
        return true;
    }
    if (a.client != "mosh")
        return fail("the client \"" + text::Visible(a.client) + "\" from " + text::Visible(a.path) +
                    " is not one the launcher knows (ssh, mosh); \"#@ command:\" gives any other.");
    cmd.emplace_back("mosh");
    // mosh splits the text of --ssh into words itself: only what no
    // splitting can change goes in it.
    if (ssh) {
        if (!file.configFile.empty()) {
            if (!PlainPath(file.configFile))
                return fail("the file " + text::Visible(file.configFile) +
                            " cannot be handed to mosh as it is: name it by a path of letters, digits and ./_-.");
            cmd.push_back("--ssh=ssh -F " + file.configFile);
        }
        cmd.emplace_back("--");
        cmd.emplace_back(name);
        return true;
    }
    std::vector<std::string> words[3];
    AppendWords(words[0], host);
    AppendWords(words[1], port);
    AppendWords(words[2], user);
    static const char* const kNames[] = {"host", "port", "user"};
    for (int f = 0; f < 3; ++f)
        if (words[f].size() > 1)
            return fail("the " + std::string(kNames[f]) + " field \"" + text::Visible(f == 0 ? host : f == 1 ? port : user) +
                        "\" holds more than one word, which mosh cannot take.");
    if (words[0].empty())
        return fail("the host field is empty.");
    if (!words[1].empty()) {
        if (!Digits(words[1][0]))
            return fail("the port \"" + text::Visible(port) + "\" is not a number, which mosh needs.");
        cmd.push_back("--ssh=ssh -p " + words[1][0]);
    }
    // What follows -- is the destination, whatever its first byte.
    cmd.emplace_back("--");
    cmd.push_back(words[2].empty() ? words[0][0] : words[2][0] + "@" + words[0][0]);
    return true;
}

namespace {

// The first word of a line of the client configuration, in lower case:
// its keyword, which "=" may end too.
std::string Keyword(std::string_view line)
{
    std::size_t at = line.find_first_not_of(" \t");
    std::string word;
    for (; at < line.size() && line[at] != ' ' && line[at] != '\t' && line[at] != '='; ++at)
        word += static_cast<char>(line[at] >= 'A' && line[at] <= 'Z' ? line[at] - 'A' + 'a' : line[at]);
    return word;
}

} // namespace

// The "#@ " lines of a Host block belong to the aliases of its Host line:
// each file that lists hosts is read for them once, and only files that
// hold any are walked line by line.
void Config::ReadSshAnnotations(const t_file& file, const std::vector<std::uint32_t>& lineOf)
{
    std::vector<std::vector<std::size_t>> entriesOf(file.listedIn.size());
    for (std::size_t k = 0; k < file.pathOf.size(); ++k)
        entriesOf.at(file.pathOf[k]).push_back(k);
    for (std::size_t f = 0; f < entriesOf.size(); ++f) {
        if (entriesOf[f].empty())
            continue;
        // A FIFO gave its lines to the reader once: only regular files are
        // read again.
        struct stat st;
        if (stat(file.listedIn[f].c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        std::unique_ptr<char[]> data;
        std::size_t size = 0;
        linereader::t_source seen;
        const linereader::t_read read =
            linereader::ReadAll(file.listedIn[f].c_str(), linereader::MAX_FILE_BYTES, data, size, &seen);
        if (!read.opened || std::string_view(data.get(), size).find("#@ ") == std::string_view::npos)
            continue;
        // The annotations of each Host line, by its number.
        std::unordered_map<std::uint32_t, t_annotation> blocks;
        t_annotation* block = nullptr;
        std::uint32_t number = 0;
        const std::string untrusted = Untrusted(file.listedIn[f].c_str(), seen);
        linereader::ForEachLine(data.get(), size, read.complete, size + 1,
                                [&](const char* text, std::size_t, std::size_t length) {
                                    std::string_view line(text, length);
                                    if (!line.empty() && line.back() == '\r')
                                        line.remove_suffix(1);
                                    const std::size_t start = line.find_first_not_of(" \t");
                                    const std::string_view body =
                                        start == std::string_view::npos ? std::string_view() : line.substr(start);
                                    if (body.compare(0, 3, "#@ ") == 0) {
                                        if (block) {
                                            if (!block->Any())
                                                block->firstLine = number;
                                            block->Take(body);
                                        }
                                    } else if (!body.empty() && body[0] != '#') {
                                        const std::string keyword = Keyword(body);
                                        if (keyword == "host") {
                                            block = &blocks[number];
                                            block->path = file.listedIn[f];
                                            block->trusted = untrusted.empty();
                                            block->untrusted = untrusted;
                                        } else if (keyword == "match") {
                                            block = nullptr;
                                        }
                                    }
                                    ++number;
                                    return true;
                                });
        for (const std::size_t k : entriesOf[f]) {
            const auto it = blocks.find(lineOf.at(k));
            if (it == blocks.end() || !it->second.Any())
                continue;
            if (it->second.hidden)
                ++hiddenCount;
            annotations.emplace_back(static_cast<std::uint32_t>(file.first + k), it->second);
        }
    }
    // By host index, as they are looked up.
    std::sort(annotations.begin(), annotations.end(),
              [](const std::pair<std::uint32_t, t_annotation>& a, const std::pair<std::uint32_t, t_annotation>& b) {
                  return a.first < b.first;
              });
}
