#ifndef GWFUZZ_HOSTMODEL_H
#define GWFUZZ_HOSTMODEL_H

// A plain, whole-string reading of the host file format, to hold the
// chunked reader to, and the checks of what a Config hands out.

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "config.h"
#include "memfile.h"
#include "testfiles.h"
#include "text.h"

inline std::string Show(const t_host& h)
{
    return "{" + h.name + "|" + h.host + "|" + h.port + "|" + h.user + "}";
}

// One line without its LF.
inline void ModelLine(std::string line, std::vector<t_host>& hosts)
{
    // A CR before the LF is part of the line end.
    if (!line.empty() && line.size() <= linereader::MAX_LINE + 1 && line.back() == '\r')
        line.pop_back();
    if (line.empty() || line.size() > linereader::MAX_LINE)
        return;
    // A NUL ends the line.
    const std::size_t nul = line.find('\0');
    if (nul != std::string::npos)
        line.resize(nul);
    if (line.empty() || line[0] == '#' || line.find(';') == std::string::npos)
        return;
    // Fields between the ";"; one ";" at the very end adds no field.
    std::vector<std::string> fields;
    std::size_t pos = 0;
    while (pos < line.size()) {
        std::size_t d = line.find(';', pos);
        if (d == std::string::npos)
            d = line.size();
        fields.push_back(line.substr(pos, d - pos));
        pos = d + 1;
    }
    if (fields.size() != 4)
        return;
    hosts.push_back(t_host{fields[0], fields[1], fields[2], fields[3]});
}

// A whole file, appended to hosts up to the limit; the last line needs no LF.
inline void ModelFile(const std::string& file, std::vector<t_host>& hosts)
{
    std::size_t pos = 0;
    while (pos < file.size() && hosts.size() < Config::MAX_HOSTS) {
        const std::size_t lf = file.find('\n', pos);
        const std::size_t end = lf == std::string::npos ? file.size() : lf;
        ModelLine(file.substr(pos, end - pos), hosts);
        if (lf == std::string::npos)
            break;
        pos = lf + 1;
    }
}

inline void ModelWords(std::vector<std::string>& cmd, const std::string& field)
{
    std::size_t pos = 0;
    while ((pos = field.find_first_not_of(" \t", pos)) != std::string::npos) {
        std::size_t end = field.find_first_of(" \t", pos);
        if (end == std::string::npos)
            end = field.size();
        cmd.push_back(field.substr(pos, end - pos));
        pos = end;
    }
}

// ssh HOST-WORDS [-p PORT-WORDS] [-l USER-WORDS]
inline std::vector<std::string> ModelCommand(const t_host& h)
{
    std::vector<std::string> cmd{"ssh"};
    ModelWords(cmd, h.host);
    std::vector<std::string> port, user;
    ModelWords(port, h.port);
    ModelWords(user, h.user);
    if (!port.empty()) {
        cmd.push_back("-p");
        cmd.insert(cmd.end(), port.begin(), port.end());
    }
    if (!user.empty()) {
        cmd.push_back("-l");
        cmd.insert(cmd.end(), user.begin(), user.end());
    }
    return cmd;
}

// Holds config to the hosts of model, then checks the menu line and the
// command of every host that check(i) picks; frees all it was given.
// Each host of a single file remembers its line number and that line's exact
// bytes, as the file holds them.
inline void CheckOrigins(Config& config, const std::string& file)
{
    std::vector<std::string> lines;
    for (std::size_t pos = 0; pos <= file.size();) {
        std::size_t lf = file.find('\n', pos);
        if (lf == std::string::npos)
            lf = file.size();
        lines.push_back(file.substr(pos, lf - pos));
        pos = lf + 1;
    }
    for (int i = 0; i < config.Count(); ++i) {
        const std::size_t n = config.LineNumberOf(i);
        FUZZ_CHECK(n < lines.size(), "host " + std::to_string(i) + " from line " + std::to_string(n));
        FUZZ_CHECK(config.LineOf(i) == lines[n], "host " + std::to_string(i) + " is not line " + std::to_string(n));
        FUZZ_CHECK(config.SourceOf(i) == Config::Source::HOST_FILE, "host " + std::to_string(i) + " source");
    }
}

// A field as the menu line shows it: stand-ins for what cannot be shown,
// and each run of blanks (a tab is one by then) as one blank.
inline std::string Squeezed(const std::string& field)
{
    std::string out;
    for (char c : text::Visible(field))
        if (c != ' ' || out.empty() || out.back() != ' ')
            out += c;
    return out;
}

// Whether the host, port or user field gives the connection more than a
// host, a port and a user: a first word that is an option, or a second word.
inline bool CarriesMore(const t_host& h)
{
    for (const std::string* f : {&h.host, &h.port, &h.user}) {
        const std::size_t first = f->find_first_not_of(" \t");
        if (first == std::string::npos)
            continue;
        if ((*f)[first] == '-')
            return true;
        const std::size_t end = f->find_first_of(" \t", first);
        if (end != std::string::npos && f->find_first_not_of(" \t", end) != std::string::npos)
            return true;
    }
    return false;
}

inline void CheckConfig(Config& config, const std::vector<t_host>& model,
                        const std::function<bool(std::size_t)>& check)
{
    const std::vector<t_host> hosts = config.GetHosts();
    FUZZ_CHECK(hosts.size() <= Config::MAX_HOSTS, std::to_string(hosts.size()));
    FUZZ_CHECK(hosts.size() == model.size(),
               std::to_string(hosts.size()) + " hosts read, " + std::to_string(model.size()) +
                   " in the file");
    for (std::size_t i = 0; i < hosts.size(); ++i)
        FUZZ_CHECK((hosts[i] == model[i]),
                   "host " + std::to_string(i) + ": " + Show(hosts[i]) + " vs " + Show(model[i]));

    // The menu lines: "name  ->  user@host:port" as the screen shows it,
    // NUL-terminated inside their buffers, cut on a character boundary
    // when too long, and never with a control character in them.
    char** lines = nullptr;
    const int count = config.CopyToCharArray(lines);
    FUZZ_CHECK(count >= 0 && static_cast<std::size_t>(count) == hosts.size(),
               std::to_string(count));
    for (std::size_t i = 0; i < hosts.size(); ++i) {
        if (!check(i))
            continue;
        const std::size_t len = strnlen(lines[i], Config::LINE_BUFFER);
        FUZZ_CHECK(len <= linereader::MAX_LINE, "menu line " + std::to_string(i) + " not terminated");
        const t_host& h = hosts[i];
        const std::string full = (CarriesMore(h) ? "(!) " : "") + Squeezed(h.name) + "  ->  " + Squeezed(h.user) +
                                 "@" + Squeezed(h.host) + ":" + Squeezed(h.port);
        const std::string line(lines[i], len);
        for (unsigned char c : line)
            FUZZ_CHECK(c >= 0x20 && c != 0x7f, "control character in menu line " + line);
        FUZZ_CHECK(full.compare(0, len, line) == 0, "menu line " + line + " of " + full);
        if (full.size() <= linereader::MAX_LINE)
            FUZZ_CHECK(len == full.size(), "menu line " + line + " cut from " + full);
        else
            FUZZ_CHECK(len + 3 >= linereader::MAX_LINE, "menu line cut too short: " + line);
        if (IsUtf8(full))
            FUZZ_CHECK(IsUtf8(line), "menu line cut inside a character: " + line);
    }
    for (int i = 0; i < count; ++i)
        delete[] lines[i];
    delete[] lines;

    std::vector<std::string> cmd;
    for (std::size_t i = 0; i < hosts.size(); ++i) {
        if (!check(i))
            continue;
        cmd.assign(1, "stale");
        config.GetSshCommandById(cmd, static_cast<int>(i));
        FUZZ_CHECK(!cmd.empty() && cmd[0] == "ssh", "command " + std::to_string(i));
        for (const std::string& word : cmd)
            FUZZ_CHECK(!word.empty() && word.find_first_of(" \t") == std::string::npos,
                       "word [" + word + "] of host " + std::to_string(i));
        FUZZ_CHECK(cmd == ModelCommand(hosts[i]),
                   "command of host " + std::to_string(i) + " " + Show(hosts[i]));
    }
}

#endif
