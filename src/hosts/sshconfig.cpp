/*
 * Reads the client's configuration files in two ways over the same kind of walk. ForEachEntry
 * gathers the aliases of all the files in a Lister before it hands any on, and Read copies them
 * into a list. SettingsOf instead walks the files with a Resolver for one alias, a second time if
 * the first pass calls for it, and then puts the values into the form shown.
 */
#include "sshconfig.h"

#include <pwd.h>
#include <strings.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "sshconfig/lister.h"
#include "sshconfig/resolver.h"
#include "sshconfig/values.h"
#include "text.h"

namespace sshconfig {

std::vector<t_file> DefaultFiles()
{
    // The client takes the home folder from the password database, not $HOME.
    std::vector<t_file> files;
    const char* home = nullptr;
    // $HOME serves only when the user has no entry in the password database. With neither, the
    // system file is read alone. The user's file goes first because the first value found wins.
    if (const passwd* pw = getpwuid(getuid()))
        home = pw->pw_dir;
    else
        home = std::getenv("HOME");
    if (home)
        files.push_back(t_file{std::string(home) + "/.ssh/config", "~/.ssh", true});
    files.push_back(t_file{"/etc/ssh/ssh_config", "/etc/ssh", false});
    return files;
}

std::vector<t_file> OnlyFile(const std::string& path)
{
    if (strcasecmp(path.c_str(), "none") == 0)
        return {};
    return {t_file{path, "~/.ssh", true, true}};
}

std::size_t ForEachEntry(const std::vector<t_file>& files, std::size_t maxEntries,
                         const std::function<void(const t_view&)>& take, std::string* problem,
                         std::vector<std::string>* paths, std::vector<std::unique_ptr<char[]>>* bytes)
{
    Lister lister;
    Walker<Lister> walker(lister);
    for (const t_file& file : files) {
        lister.OutsideGroups();
        // Only the first failure is kept, and only for a file that was named; a default file may
        // be missing without a word.
        if (!walker.ReadTop(file) && file.named && problem && problem->empty())
            *problem = "Cannot read " + text::Visible(file.path) + ": " + std::strerror(errno);
    }
    if (problem && problem->empty())
        *problem = walker.Cut();
    lister.Entries(maxEntries, take);
    // The paths and bytes leave the lister only now, after the last call of take, because the
    // views stand in what it holds.
    if (paths)
        *paths = std::move(lister.paths);
    if (bytes)
        lister.Release(*bytes);
    return lister.Count();
}

std::vector<t_entry> Read(const std::vector<t_file>& files, std::size_t maxEntries, std::string* problem,
                          std::vector<std::string>* paths)
{
    std::vector<t_entry> entries;
    ForEachEntry(
        files, maxEntries,
        [&entries](const t_view& v) {
            // The strings are copied because a view's bytes are only good for this one call.
            entries.push_back(t_entry{std::string(v.alias), std::string(v.hostname), std::string(v.user),
                                      std::string(v.port), std::string(v.group), v.file, v.line});
        },
        problem, paths);
    return entries;
}

namespace {

std::string Lower(std::string s)
{
    for (char& c : s)
        c = text::LowerAscii(c);
    return s;
}

// The forwardings as the client shows them, their socket paths expanded.
std::vector<std::string> Shown(const std::vector<t_forward>& forwards, const t_tokens& tokens)
{
    std::vector<std::string> shown;
    for (t_forward f : forwards) {
        std::string problem;
        for (t_end* end : {&f.listen, &f.to}) {
            std::string expanded;
            // An end without a socket path has nothing to expand. The first end that fails stops
            // the work on this forwarding, which is still listed, with the reason after it.
            if (end->path.empty())
                continue;
            if (Expand(end->path, tokens, false, expanded, problem))
                end->path = expanded;
            else
                break;
        }
        shown.push_back(problem.empty() ? Shown(f) : Shown(f) + " (the client stops on it: " + problem + ")");
    }
    return shown;
}

} // namespace

t_settings SettingsOf(const std::vector<t_file>& files, const std::string& alias)
{
    t_settings settings;
    t_state state;
    {
        Resolver first(alias, alias, false, settings, state);
        Walker<Resolver> walker(first);
        for (const t_file& file : files)
            walker.ReadTop(file);
        // Counted in the first pass alone, so that a second reading does not count the same lines
        // twice.
        settings.matchLines = walker.MatchLines();
    }
    // With CanonicalizeHostname or a Match final the client reads
    // everything again, the Host lines matched against the host name it
    // has by then, in lower case; what the first pass set stays, the host
    // name too.
    if (state.wantFinal || (!state.canonicalize.empty() && Canonicalizes(state.canonicalize))) {
        const std::string host = Lower(settings.hostname.empty() ? alias : settings.hostname);
        Resolver again(alias, host, true, settings, state);
        Walker<Resolver> walker(again);
        for (const t_file& file : files)
            walker.ReadTop(file);
    }
    // What the client connects to, as it shows it.
    settings.hostname = Lower(settings.hostname);
    // An unset port stays empty, and one that PortNumber answers with less than zero stays as
    // written. This comes before the tokens are made, as they take the port and host name in their
    // final form.
    const long port = settings.port.empty() ? -1 : PortNumber(settings.port);
    if (port >= 0)
        settings.port = std::to_string(port);
    const t_tokens tokens = Tokens(settings.hostname.empty() ? Lower(alias) : settings.hostname, settings.port,
                                   settings.user, alias, state.keyAlias);
    if (!state.agent.empty()) {
        // The path counts only beside a "yes"; with any other value that value is shown and the
        // path is passed over.
        settings.forwardAgent = state.agent == "yes" && !state.agentPath.empty() ? state.agentPath : state.agent;
        // A socket's path is expanded; an environment variable's name, $NAME,
        // is not.
        const std::string& path = state.agentPath;
        // "$MY_SOCK" is a variable's name and stays as it is. "${HOME}/s" is not, as a brace is
        // none of these characters, so it goes on to Expand; neither is a lone "$".
        const bool variable = path == "SSH_AUTH_SOCK" ||
                              (path.size() > 1 && path[0] == '$' &&
                               path.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_",
                                                      1) == std::string::npos);
        std::string expanded, problem;
        if (!path.empty() && settings.forwardAgent == path && !variable) {
            if (Expand(state.agentPath, tokens, true, expanded, problem))
                settings.forwardAgent = expanded;
            else
                settings.forwardAgent += " (the client stops on it: " + problem + ")";
        }
    }
    // When the clear flag is "yes" the three lists stay empty, whatever forwardings the passes
    // gathered.
    if (std::strcmp(Flag(state.clear), "yes") != 0) {
        settings.localForwards = Shown(state.local, tokens);
        settings.remoteForwards = Shown(state.remote, tokens);
        settings.dynamicForwards = Shown(state.dynamic, tokens);
    }
    settings.undecided = std::move(state.undecided);
    settings.refusal = std::move(state.refusal);
    return settings;
}

} // namespace sshconfig
