#ifndef CONFIG_H
#define CONFIG_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "sshconfig.h"

// One host of a host file: the four fields exactly as stored.
struct t_host {
    std::string name;
    std::string host;
    std::string port;
    std::string user;
};

// The host list of one pass: the host file, then the user host file, then
// the hosts of the client configuration when asked for.
class Config {
public:
    // Host indexes must stay below the smallest host menu result code.
    static constexpr std::size_t MAX_HOSTS = 10010;
    // A line holds at most this many bytes before its LF; longer lines are skipped.
    static constexpr std::size_t MAX_LINE = 254;
    // The largest line buffer that CopyToCharArray hands out.
    static constexpr std::size_t LINE_BUFFER = MAX_LINE + 1;
    // No more of a file is read, so that an endless source cannot hang us.
    static constexpr std::size_t MAX_FILE_BYTES = 16u << 20;

    // Where a host comes from.
    enum class Source : std::uint8_t { HOST_FILE, USER_HOST_FILE, SSH_CONFIG };

    Config();
    ~Config();
    Config(const Config&) = delete;
    Config& operator=(const Config&) = delete;

    void Initialize(const char* file);
    void AppendList(const char* file);
    // The hosts of the client configuration; configFile is the file given
    // with --ssh-config=FILE, empty for the user's and the system's.
    void AppendSshConfig(const std::vector<sshconfig::t_file>& files, const std::string& configFile);
    void CopyToVectorList(std::vector<char*>& result);
    void GetSshCommandById(std::vector<std::string>& cmd, int index);
    int CopyToCharArray(char**& result);
    std::vector<t_host> GetHosts();

    int Count() const { return static_cast<int>(hosts.size()); }
    const t_host& Host(int index) const { return hosts.at(static_cast<std::size_t>(index)); }
    Source SourceOf(int index) const;
    // The path of the file the host was read from.
    const std::string& PathOf(int index) const;
    // What identifies the host in its file: the exact bytes of its line
    // (without the LF), or for the client configuration its alias.
    std::string LineOf(int index) const;
    // The host's line in its file, counted from 0.
    std::size_t LineNumberOf(int index) const;
    // Why the client must not be started for the host, or "" when it may:
    // a word that would reach it as an option, from a file that others can
    // change.
    std::string Refusal(int index) const;

private:
    struct t_file {
        std::string path;
        Source source;
        // Owned by the user or by root, and writable by its owner alone,
        // as the client asks of its own configuration files.
        bool trusted;
        std::string configFile; // for SSH_CONFIG: the -F file, if any
    };
    struct t_origin {
        std::uint32_t line;  // in its file, from 0
        std::uint16_t file;  // index into files
        // What the line holds after its four fields joined by ";": a ";"
        // at the end, what follows a NUL, a CR before the LF. For the
        // client configuration, the alias.
        std::string rest;
    };

    void ReadConfig(Source source);
    void TakeLine(const char* line, std::size_t kept, std::size_t length, std::uint32_t number);
    void SplitLine(const std::string& line);
    std::vector<std::string>& Split(const std::string& str, char delimeter,
                                    std::vector<std::string>& items);
    std::vector<std::string> Split(const std::string& str, char delimeter);
    void BuildHostLine(std::string& line, const std::string& name, const std::string& host,
                       const std::string& port, const std::string& user);
    const t_origin& Origin(int index) const { return origins.at(static_cast<std::size_t>(index)); }

    const char* filename;
    std::vector<t_host> hosts;
    std::vector<t_origin> origins; // one per host
    std::vector<t_file> files;
};

#endif
