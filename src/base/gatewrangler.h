#ifndef GATEWRANGLER_H
#define GATEWRANGLER_H

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// The application class as every layer sees it: its logging operation and
// the host menu's result codes. What the loop keeps from pass to pass lives
// in the application layer (Fields), so that no lower layer sees the loop.

class Config;
// The programs a host can be reached with (Config::Tool).
enum class t_tool : std::uint8_t;
struct t_menu_actions;
struct t_target;
namespace session { struct t_program; }
namespace sshconfig { struct t_file; }
namespace reuse { class Sharing; }

// Host menu results: codes above every host index a list can hold.
enum {
    RESULT_EXIT = 10010,
    RESULT_REFRESH = 10020,
    RESULT_RESIZE = 10030,
    RESULT_ADD_HOST = 10050,
    RESULT_HELP = 10060,
    // The host of these is the menu state's chosen one.
    RESULT_EDIT_HOST = 10070,
    RESULT_SFTP = 10080,
    RESULT_COPY_ID = 10090,
    RESULT_DETAILS = 10100,
    RESULT_OPEN_EDITOR = 10110
};

class Gatewrangler {
public:
    Gatewrangler();
    ~Gatewrangler();
    Gatewrangler(const Gatewrangler&) = delete;
    Gatewrangler& operator=(const Gatewrangler&) = delete;

    // The loop of passes; it never returns: the process ends on
    // RESULT_EXIT, or with the status of a signal or a terminal gone.
    [[noreturn]] void Run();
    // Starts the ssh client (or another program of a session) and returns
    // when it has ended; whileRunning runs once it has started.
    void Action(const session::t_program& program, const std::function<void()>& whileRunning = {});

    void SetHostFile(const std::string& file);
    // defaulted: no command line named it; the first save makes its folders.
    void SetUserHostFile(const std::string& file, bool defaulted = false);
    void SetHelpFile(const std::string& file);
    // The client configuration's hosts: files to read, and the -F file, if one.
    void SetSshConfig(std::vector<sshconfig::t_file> files, std::string configFile);
    // Where the history is kept; "" for none at all.
    void SetHistory(const std::string& path);
    void SetRecentFirst(bool recent);
    // Whether a session names itself in the terminal's title (not with --no-title).
    void SetTitles(bool on);
    // The first menu opens with the find line holding words, as if / and
    // they had been typed.
    void SetFind(const std::string& words);
    // What the first menu's status label says.
    void SetStatus(const std::string& text);
    // Connections share masters over sharing's folder (--reuse).
    void SetReuse(std::unique_ptr<reuse::Sharing> sharing);
    // The first menu checks which of its hosts answer (--check-hosts).
    void SetCheckHosts(bool on);

    // The host list of a pass, as Run reads it; true when the host files
    // alone fill it, so that no host can be added.
    bool ReadHosts(Config& hosts) const;
    // Host indexes in the order that the first menu shows them.
    std::vector<int> FirstOrder(const Config& hosts) const;
    // Connects to the host as Enter does, with its refusals, but with no
    // menu before or after: the client's status, as session::Run gives it,
    // or 1 for a refusal, said on stderr.
    int ConnectOnce(Config& hosts, int index);

    // Progress texts of every class go here; nothing is written anywhere.
    static void Log(const char* msg) { (void)msg; }

private:
    void ShowHelp();
    void AddHost(const Config& hosts, bool listFull);
    void EditHost(Config& hosts, int index);
    void ShowDetails(const Config& hosts, int index);
    void OpenEditor(const Config& hosts, int index);
    void Connect(Config& hosts, int index, t_tool tool);
    t_menu_actions MenuActions(Config& hosts);
    bool OpenWindows(Config& hosts, const std::vector<int>& chosen, std::string& status);
    // Where p checks the host: what Enter would connect to.
    static t_target Target(const Config& hosts, int index);
    std::string Remember(Config& hosts, int index);
    // The file a host comes from as the history names it.
    std::string HistorySource(const Config& hosts, int index) const;
    std::vector<int> RecentOrder(const Config& hosts) const;
    // The masters this run started end with it (unless kept), then it ends.
    [[noreturn]] void Leave(int status);

    // The paths, the history and what carries from one menu to the next.
    struct Fields;
    std::unique_ptr<Fields> f;
};

#endif
