#ifndef CONFIG_H
#define CONFIG_H

#include <cstddef>
#include <string>
#include <vector>

// One host of a host file: the four fields exactly as stored.
struct t_host {
    std::string name;
    std::string host;
    std::string port;
    std::string user;
};

// The host list of one pass: the host file, then the user host file.
class Config {
public:
    // Host indexes must stay below the smallest host menu result code.
    static constexpr std::size_t MAX_HOSTS = 10010;
    // A line holds at most this many bytes before its LF; longer lines are skipped.
    static constexpr std::size_t MAX_LINE = 254;
    // Line buffers handed out by CopyToCharArray.
    static constexpr std::size_t LINE_BUFFER = MAX_LINE + 1;
    // No more of a file is read, so that an endless source cannot hang us.
    static constexpr std::size_t MAX_FILE_BYTES = 16u << 20;

    Config();
    ~Config();

    void Initialize(const char* file);
    void AppendList(const char* file);
    void CopyToVectorList(std::vector<char*>& result);
    void GetSshCommandById(std::vector<std::string>& cmd, int index);
    int CopyToCharArray(char**& result);
    std::vector<t_host> GetHosts();

private:
    void ReadConfig();
    void TakeLine(const char* line, std::size_t kept, std::size_t length);
    void SplitLine(const std::string& line);
    std::vector<std::string>& Split(const std::string& str, char delimeter,
                                    std::vector<std::string>& items);
    std::vector<std::string> Split(const std::string& str, char delimeter);
    void BuildHostLine(char* cmd, const std::string& name, const std::string& host,
                       const std::string& port, const std::string& user);

    const char* filename;
    std::vector<t_host> hosts;
};

#endif
