#ifndef GATEWRANGLER_H
#define GATEWRANGLER_H

#include <string>
#include <vector>

// Host menu results. Every other value is a host index, so indexes stay
// below the smallest code (see Config::MAX_HOSTS).
enum {
    RESULT_EXIT = 10010,
    RESULT_REFRESH = 10020,
    RESULT_RESIZE = 10030,
    RESULT_ADD_HOST = 10050,
    RESULT_HELP = 10060
};

class Gatewrangler {
public:
    Gatewrangler();
    ~Gatewrangler();

    // The loop of passes; it never returns, the process ends on RESULT_EXIT.
    [[noreturn]] void Run();
    // Starts the ssh client with cmd and returns when it has ended.
    void Action(const std::vector<std::string>& cmd);

    void SetHostFile(const char* file);
    void SetUserHostFile(const char* file);
    void SetHelpFile(const char* file);

    // Progress texts of every class go here; nothing is written anywhere.
    static void Log(const char* msg) { (void)msg; }

private:
    void ShowHelp();
    void AddHost();

    const char* hostfile;
    const char* userHostFile;
    const char* helpFile;
};

#endif
