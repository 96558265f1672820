/*
 * Starts the program: answers the help and version options, insists on a terminal, then hands the
 * host, user host and help files to the application and runs it. Options count only as the first
 * argument.
 */
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstring>
#include <string>

#include "gatewrangler.h"

namespace {

const char kUsage[] = "usage: gatewrangler HOSTFILE [USERHOSTFILE [HELPFILE]]\n";

// An installed binary finds its help file beside it, under the data folder;
// a build that is not installed uses the one in its source tree.
std::string DefaultHelpFile()
{
    char exe[4096];
    // readlink adds no terminator, so one byte is held back for it.
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n > 0) {
        exe[n] = '\0';
        std::string dir(exe);
        // Keeps the last slash: "/usr/bin/x" becomes "/usr/bin/".
        dir.erase(dir.find_last_of('/') + 1);
        const std::string installed = dir + "../" GW_DATADIR_REL "/help";
        if (access(installed.c_str(), R_OK) == 0)
            return installed;
    }
    return GW_SOURCE_HELP;
}

} // namespace

int main(int argc, char** argv)
{
    std::setlocale(LC_ALL, "");

    if (argc < 2) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    if (std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "--help") == 0) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (std::strcmp(argv[1], "--version") == 0) {
        std::puts("Gatewrangler v0.3");
        return 0;
    }
    // Tested after the options, so that their output can still be piped.
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
        std::fputs("gatewrangler: standard input and output must be a terminal\n", stderr);
        return 1;
    }

    // Static, so the pointer from c_str() stays valid until the program exits.
    static const std::string help = DefaultHelpFile();
    Gatewrangler app;
    app.SetHostFile(argv[1]);
    app.SetUserHostFile(argc > 2 ? argv[2] : "");
    app.SetHelpFile(argc > 3 ? argv[3] : help.c_str());
    app.Run();
}
