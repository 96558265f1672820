#ifndef GATEWRANGLER_H
#define GATEWRANGLER_H

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "marks.h"
#include "menustate.h"
#include "session.h"
#include "sshconfig.h"

#include "config.h"

class History;

// Host menu results. Every other value is a host index, so indexes stay
// below the smallest code (see Config::MAX_HOSTS).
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
    RESULT_DETAILS = 10100
};

class Gatewrangler {
public:
    Gatewrangler();
    ~Gatewrangler();

    // The loop of passes; it never returns: the process ends on
    // RESULT_EXIT, or with the status of a signal or a terminal gone.
    [[noreturn]] void Run();
    // Starts the ssh client (or another program of a session) and returns
    // when it has ended; whileRunning runs once it has started.
    void Action(const session::t_program& program, const std::function<void()>& whileRunning = {});

    void SetHostFile(const char* file);
    void SetUserHostFile(const char* file);
    void SetHelpFile(const char* file);
    // The client configuration's hosts: files to read, and the -F file, if one.
    void SetSshConfig(std::vector<sshconfig::t_file> files, std::string configFile);
    // Where the history is kept; "" for none at all.
    void SetHistory(const std::string& path);
    void SetRecentFirst(bool recent);
    // The first menu opens with the find line holding words, as if / and
    // they had been typed.
    void SetFind(const std::string& words);

    // The host list of a pass, as Run reads it; true when the host files
    // alone fill it, so that no host can be added.
    bool ReadHosts(Config& hosts) const;
    // Host indexes in the order that the first menu shows them.
    std::vector<int> FirstOrder(const Config& hosts) const;

    // Progress texts of every class go here; nothing is written anywhere.
    static void Log(const char* msg) { (void)msg; }

private:
    void ShowHelp();
    void AddHost(bool listFull);
    void EditHost(Config& hosts, int index);
    void ShowDetails(const Config& hosts, int index);
    void Connect(Config& hosts, int index, Config::Tool tool = Config::Tool::SSH);
    t_menu_actions MenuActions(Config& hosts);
    bool OpenWindows(Config& hosts, const std::vector<int>& chosen, std::string& status);
    std::string Remember(Config& hosts, int index);
    // The file a host comes from as the history names it.
    std::string HistorySource(const Config& hosts, int index) const;
    std::vector<int> RecentOrder(const Config& hosts) const;

    const char* hostfile;
    const char* userHostFile;
    const char* helpFile;
    bool sshConfig;
    std::vector<sshconfig::t_file> sshFiles;
    std::string sshConfigFile;
    std::unique_ptr<History> history;
    // What carries from one menu to the next.
    t_menu_state state;
    Marks marks; // kept across passes by where the hosts come from
};

#endif
