#ifndef CONFIG_H
#define CONFIG_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "linereader.h"
#include "sshconfig.h"

// The programs a host can be reached with; declared ahead where the loop's
// interface names it.
enum class t_tool : std::uint8_t { SSH, SFTP, COPY_ID };

// One host of a host file: the four fields exactly as stored.
struct t_host {
    std::string name;
    std::string host;
    std::string port;
    std::string user;
};

// What the "#@ " comment lines directly above a host line say of the
// host (inside a Host block of the client configuration, of its aliases).
// To every other reader they are comments like any other.
struct t_annotation {
    std::string note;                 // "#@ note: TEXT", several joined by a blank
    bool hidden = false;              // "#@ hidden"
    std::string client;               // "#@ client: WORD", "" for none
    bool hasCommand = false;          // "#@ command: WORD..."
    std::vector<std::string> command; // its words
    std::uint32_t firstLine = 0;      // the first "#@ " line, counted from 0
    std::uint32_t count = 0;          // the lines, unknown keys' too
    // Where they stand, and whether that file passes the trust rule of
    // option words: a client or a command is taken only from such a file.
    std::string path;
    bool trusted = false;
    std::string untrusted; // why not, when it does not

    // Takes one line if it is an annotation ("#@ " and a key); false for
    // any other line.
    bool Take(std::string_view line);
    bool Any() const { return count > 0; }
};

// The host list of one pass: the host file, then the user host file, then
// the hosts of the client configuration when asked for.
class Config {
public:
    // The most hosts a list holds over all its sources.
    static constexpr std::size_t MAX_HOSTS = 10010;
    // The largest line buffer that CopyToCharArray hands out: a line of at
    // most linereader::MAX_LINE bytes, longer ones being skipped.
    static constexpr std::size_t LINE_BUFFER = linereader::MAX_LINE + 1;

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
    // The programs a host can be reached with: the client, its file
    // transfer and its key install. Each gets the same destination, port,
    // user and configuration file.
    using Tool = t_tool;
    void GetCommand(Tool tool, std::vector<std::string>& cmd, int index) const;
    // The program a tool runs: "ssh", "sftp" or "ssh-copy-id".
    static const char* ProgramOf(Tool tool);
    int CopyToCharArray(char**& result);
    std::vector<t_host> GetHosts();

    int Count() const { return static_cast<int>(hosts.size()); }
    // Hosts the sources hold beyond the MAX_HOSTS that are listed.
    std::size_t LeftOut() const { return leftOut; }
    // Why a file named to be read could not be, in the order read.
    const std::vector<std::string>& Problems() const { return problems; }
    // Lines of the host files that are neither a host, a comment nor
    // empty, and so were skipped; and each as "FILE:LINE: why", counted
    // from 1, in the order read.
    std::size_t SkippedCount() const { return skippedCount; }
    // The first of them, at most MAX_SKIPPED: what a reader gets through.
    static constexpr std::size_t MAX_SKIPPED = 10000;
    std::size_t SkippedKept() const { return skipped.size(); }
    std::string Skipped(std::size_t i) const;

    // Groups: a line "## NAME" of a file starts one, and the hosts below it
    // belong to it, up to the next such line or the file's end. A group of
    // one name is one group wherever it stands. 0 is no group.
    std::uint16_t GroupOf(int index) const { return Stored(index).group; }
    const std::string& GroupName(std::uint16_t group) const { return groups.at(group); }
    std::size_t GroupCount() const { return groups.size(); }
    // The name of the group that a heading line starts, if line is one.
    static bool Heading(std::string_view line, std::string_view& name);
    t_host Host(int index) const;
    Source SourceOf(int index) const;
    // The path of the file the host was read from: for the client
    // configuration, the file whose Host line first lists its alias.
    const std::string& PathOf(int index) const;
    // What identifies the host in its file: the exact bytes of its line
    // (without the LF), or for the client configuration its alias.
    std::string LineOf(int index) const;
    // The host's line in its file, counted from 0: for the client
    // configuration, that Host line.
    std::size_t LineNumberOf(int index) const;
    // The files of the client configuration that a host of it was read
    // from, to read again for what the client gives it; none for others.
    const std::vector<sshconfig::t_file>& SshConfigFilesOf(int index) const;
    // Why the client must not be started for the host, or "" when it may:
    // from any file, a destination that the tool would read as more than a
    // host (a user, a path, a port); from a file that others can change
    // (judged along its whole path), a word that would reach it as an
    // option, or a field of several words, which it would run as a command.
    // Named for the program that the tool runs.
    std::string Refusal(int index, Tool tool = Tool::SSH) const;
    // The same in a few words, for a status label.
    std::string BriefRefusal(int index) const;

    // What the connection of a host from a host file carries besides its
    // host, port and user: the words that reach ssh as options (those that
    // begin with "-"), and the other words past each field's first, which
    // it runs as a command on the host. Such a host's menu line begins with
    // EXTRA_SIGN, which no narrow pane cuts off.
    struct t_extras {
        std::vector<std::string> options;
        std::vector<std::string> command;
    };
    t_extras Extras(int index) const;
    static constexpr const char* EXTRA_SIGN = "(!) ";

    // The host's annotations, or null when it has none.
    const t_annotation* AnnotationOf(int index) const;
    bool Annotated() const { return !annotations.empty(); }
    // Its note, "" for none.
    const std::string& NoteOf(int index) const;
    bool Hidden(int index) const;
    // How many hosts are hidden.
    std::size_t HiddenCount() const { return hiddenCount; }
    // The client a host is connected with, "ssh" unless its annotations
    // name another; "command" for a command of its own.
    std::string ClientOf(int index) const;

private:
    struct t_file {
        std::string path;
        Source source = Source::HOST_FILE;
        // Owned by the user or by root, and writable by its owner alone,
        // as the client asks of its own configuration files.
        bool trusted = false;
        // Why not, in a few words, when it is not.
        std::string untrusted;
        std::string configFile; // for SSH_CONFIG: the -F file, if any
        // What was read of it, or of it only its hosts' lines.
        std::unique_ptr<char[]> text;
        std::size_t size = 0;
        // For SSH_CONFIG: the files read, the files where its hosts are
        // listed, and which of those each host's is, from the first host on.
        std::vector<sshconfig::t_file> configFiles;
        std::vector<std::string> listedIn;
        std::vector<std::uint32_t> pathOf;
        std::size_t first = 0;
        // For SSH_CONFIG: the bytes of its hosts' values, as the reader
        // left them, and where each host's four fields stand in them (by
        // t_stored::at); text holds nothing.
        std::vector<std::unique_ptr<char[]>> bytes;
        std::vector<std::array<const char*, 4>> fields;
    };
    // One host as stored: its line's bytes stand in its file's text, as
    // read: the four fields one after another with a ";" between them, then
    // what else the line held (a ";" at the end, what follows a NUL, a CR
    // before the LF). A host costs no allocation of its own this way. A
    // host of the client configuration has its fields where t_file::fields
    // says.
    struct t_stored {
        std::uint32_t at;     // where the line starts in its file's text
        std::uint32_t line;   // its number in its file, from 0
        std::uint8_t size[4]; // of name, host, port and user: a line holds no more
        std::uint8_t rest;    // bytes after the fields
        std::uint8_t file;    // index into files
        bool plain;           // printable ASCII and no blank: shown as it is
        std::uint16_t group;  // index into groups; 0 for none
    };
    // A field of the client configuration is cut to what a stored one holds.
    static constexpr std::size_t MAX_FIELD = 255;
    enum Field { NAME, HOST, PORT, USER };

    void ReadConfig(Source source);
    std::string Refused(int index, bool brief, Tool tool) const;
    // The word of a host that a tool takes as where to connect, if any.
    std::vector<std::string> Destinations(int index, Tool tool) const;
    void TakeLine(const char* line, std::size_t kept, std::size_t length, std::uint32_t number);
    bool SplitLine(std::string_view line, std::size_t whole, std::uint32_t number);
    char* MenuLine(const t_stored& h, std::string& scratch) const;
    std::vector<std::string_view>& Split(std::string_view str, char delimeter,
                                         std::vector<std::string_view>& items);
    std::vector<std::string_view> Split(std::string_view str, char delimeter);
    void Store(std::size_t at, std::size_t whole, const std::string_view values[4], std::uint32_t number,
               bool plain);
    static std::size_t Whole(const t_stored& h);
    std::string_view FieldOf(const t_stored& h, Field field) const;
    // All four fields of the host.
    void FieldsOf(const t_stored& h, std::string_view fields[4]) const;
    const char* TextOf(const t_stored& h) const { return files[h.file].text.get(); }
    void BuildHostLine(std::string& line, std::string_view name, std::string_view host,
                       std::string_view port, std::string_view user, bool sign) const;
    // Whether the fields give the connection an option word or a word more
    // than a host, a port and a user.
    static bool Carries(const std::string_view fields[4]);
    const t_stored& Stored(int index) const { return hosts.at(static_cast<std::size_t>(index)); }

    // A line of a host file that makes no host.
    struct t_skipped {
        std::uint32_t line; // from 0
        std::uint8_t file;  // index into files
        std::uint8_t fields; // how many it has; 0 for a line too long
        bool endsWithSeparator;
    };
    void Skip(std::uint32_t number, std::uint8_t fieldCount, bool endsWithSeparator);

    const char* filename;
    std::vector<t_stored> hosts;
    std::vector<t_skipped> skipped;
    std::size_t skippedCount;
    std::vector<t_file> files;
    std::vector<std::string_view> fields; // of the line being read, kept for its room
    std::size_t leftOut;
    std::vector<std::string> problems;
    std::vector<std::string> groups;                          // by id; [0] is no group
    std::unordered_map<std::string, std::uint16_t> groupIds; // by name
    std::uint16_t currentGroup;                               // of the lines being read
    // The annotations of the hosts that have any, by host index, in the
    // order of the hosts; most hosts have none, so they cost nothing.
    std::vector<std::pair<std::uint32_t, t_annotation>> annotations;
    t_annotation pending; // of the lines being read, until a host line takes them
    bool annotating;      // the line just read was an annotation
    std::size_t hiddenCount;
    void ReadSshAnnotations(const t_file& file, const std::vector<std::uint32_t>& lineOf);
    bool ClientCommand(const t_stored& h, const t_annotation& a, std::vector<std::string>& cmd,
                       std::string* why) const;
    std::uint16_t GroupId(std::string_view name);
};

#endif
