#include "gatewrangler.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "addhostdialog.h"
#include "config.h"
#include "helpdialog.h"
#include "hostmenu.h"

extern char** environ;

Gatewrangler::Gatewrangler() : hostfile(""), userHostFile(""), helpFile("") {}

Gatewrangler::~Gatewrangler() {}

void Gatewrangler::SetHostFile(const char* file)
{
    hostfile = file;
}

void Gatewrangler::SetUserHostFile(const char* file)
{
    userHostFile = file;
}

void Gatewrangler::SetHelpFile(const char* file)
{
    helpFile = file;
}

namespace {

void ReleaseLines(char** list, int size)
{
    for (int i = 0; i < size; ++i)
        delete[] list[i];
    delete[] list;
}

// Keeps a failure on the screen until the user has read it.
void WaitForEnter()
{
    std::fputs("Press Enter to return to the menu.\n", stdout);
    std::fflush(stdout);
    char c;
    ssize_t n;
    while ((n = read(STDIN_FILENO, &c, 1)) == 1 || (n < 0 && errno == EINTR)) {
        if (n == 1 && c == '\n')
            break;
    }
}

} // namespace

void Gatewrangler::Run()
{
    for (;;) {
        bool leave = false;
        {
            Config hosts;
            hosts.Initialize(hostfile);
            if (userHostFile[0] != '\0')
                hosts.AppendList(userHostFile);
            std::vector<std::string> cmd;
            char** list = nullptr;
            const int size = hosts.CopyToCharArray(list);
            HostMenu scrn(list, size);
            const int result = scrn.ShowDialog();
            switch (result) {
            case RESULT_EXIT:
                leave = true;
                break;
            case RESULT_REFRESH:
            case RESULT_RESIZE:
                break;
            case RESULT_ADD_HOST:
                AddHost();
                break;
            case RESULT_HELP:
                ShowHelp();
                break;
            default:
                if (size > 0) {
                    hosts.GetSshCommandById(cmd, result);
                    Action(cmd);
                }
                break;
            }
            cmd.clear();
            ReleaseLines(list, size);
        }
        if (leave) {
            std::system("clear");
            std::exit(0);
        }
    }
}

void Gatewrangler::ShowHelp()
{
    HelpDialog help;
    help.Initialize(helpFile);
    help.ShowDialog();
}

void Gatewrangler::AddHost()
{
    AddHostDialog dlg;
    dlg.Initialize(userHostFile);
    dlg.ShowDialog();
}

void Gatewrangler::Action(const std::vector<std::string>& cmd)
{
    std::system("clear");
    std::system("echo Connecting to server...");

    std::vector<char*> argv;
    argv.reserve(cmd.size() + 1);
    for (const std::string& word : cmd)
        argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);

    // While the client runs, Ctrl-C and Ctrl-\ are its own business; the
    // client itself starts with the dispositions and mask we had before.
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    struct sigaction oldInt, oldQuit;
    sigaction(SIGINT, &ignore, &oldInt);
    sigaction(SIGQUIT, &ignore, &oldQuit);
    sigset_t childMask, oldMask;
    sigemptyset(&childMask);
    sigaddset(&childMask, SIGCHLD);
    sigprocmask(SIG_BLOCK, &childMask, &oldMask);

    sigset_t defaults;
    sigemptyset(&defaults);
    if (oldInt.sa_handler != SIG_IGN)
        sigaddset(&defaults, SIGINT);
    if (oldQuit.sa_handler != SIG_IGN)
        sigaddset(&defaults, SIGQUIT);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setsigmask(&attr, &oldMask);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    pid_t pid;
    const int err = posix_spawnp(&pid, argv[0], nullptr, &attr, argv.data(), environ);
    posix_spawnattr_destroy(&attr);
    int status = 0;
    if (err == 0) {
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }

    sigaction(SIGINT, &oldInt, nullptr);
    sigaction(SIGQUIT, &oldQuit, nullptr);
    sigprocmask(SIG_SETMASK, &oldMask, nullptr);

    // The client's own failures (unknown host, refused, denied) end with
    // 255; keep them readable. Any other status is the remote side's.
    if (err != 0) {
        std::fprintf(stdout, "Cannot start %s: %s\n", argv[0], std::strerror(err));
        WaitForEnter();
    } else if (WIFEXITED(status) && WEXITSTATUS(status) == 255) {
        std::fprintf(stdout, "Connection failed: %s exited with status 255.\n", argv[0]);
        WaitForEnter();
    }
}
