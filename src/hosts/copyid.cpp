#include "copyid.h"

#include <cstring>

#include "text.h"

namespace copyid {

namespace {

// The client's options that take a value, as its own parser knows them.
const char kWithValue[] = "bceilmopBDEFIJLOPQRSwW";

// Those the key install takes as they are.
bool TakenAsIs(char option)
{
    return option == 'o' || option == 'p' || option == 'F';
}

// The configuration keyword that an option with a value stands for, or
// nullptr where there is none that means the same.
const char* KeywordOf(char option)
{
    switch (option) {
    case 'b': return "BindAddress";
    case 'B': return "BindInterface";
    case 'c': return "Ciphers";
    case 'i': return "IdentityFile"; // the key to log in with, not the one installed
    case 'J': return "ProxyJump";
    case 'l': return "User";
    case 'm': return "MACs";
    case 'S': return "ControlPath";
    default: return nullptr;
    }
}

// The same for an option without a value.
const char* SettingOf(char flag)
{
    switch (flag) {
    case '4': return "AddressFamily=inet";
    case '6': return "AddressFamily=inet6";
    case 'A': return "ForwardAgent=yes";
    case 'a': return "ForwardAgent=no";
    case 'C': return "Compression=yes";
    case 'q': return "LogLevel=QUIET";
    case 'x': return "ForwardX11=no";
    default: return nullptr;
    }
}

std::string NotStarted(const std::string& why)
{
    return "ssh-copy-id not started: " + why;
}

// An option of word that has no form the key install takes.
std::string NoForm(const std::string& word, char option)
{
    const std::string named = "the host field's \"" + text::Visible(word) + "\"";
    const std::string is = word.size() == 2 ? " is" : " holds -" + text::Visible(std::string(1, option)) + ",";
    return NotStarted(named + is + " an option of ssh that ssh-copy-id does not take.");
}

} // namespace

std::string Translate(const std::vector<std::string>& words, std::vector<std::string>& options,
                      std::string& destination)
{
    options.clear();
    destination.clear();
    int verbose = 0;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        if (word.size() < 2 || word[0] != '-') {
            // The client runs the words after its destination on the host;
            // the key install runs nothing but itself.
            if (!destination.empty())
                return NotStarted("the host field holds more than one destination, \"" + text::Visible(destination) +
                                  "\" and \"" + text::Visible(word) + "\"; ssh-copy-id takes one.");
            destination = word;
            continue;
        }
        // Options come one after another in a word, as "-4C", the last
        // perhaps with its value joined to it, as "-Jbastion".
        for (std::size_t at = 1; at < word.size(); ++at) {
            const char option = word[at];
            if (std::strchr(kWithValue, option) == nullptr) {
                if (option == 'v') {
                    ++verbose;
                } else if (const char* setting = SettingOf(option)) {
                    options.emplace_back("-o");
                    options.emplace_back(setting);
                } else {
                    return NoForm(word, option);
                }
                continue;
            }
            std::string value = word.substr(at + 1);
            if (value.empty()) {
                if (i + 1 >= words.size())
                    return NotStarted("the host field's \"" + text::Visible(word) + "\" has no value after it.");
                value = words[++i];
            }
            if (TakenAsIs(option)) {
                options.push_back(std::string("-") + option);
                options.push_back(value);
            } else if (const char* keyword = KeywordOf(option)) {
                options.emplace_back("-o");
                options.push_back(std::string(keyword) + "=" + value);
            } else {
                return NoForm(word, option);
            }
            break;
        }
    }
    if (verbose > 0) {
        // Each -v a level more, up to three, as the client counts them.
        static const char* const kLevels[] = {"DEBUG1", "DEBUG2", "DEBUG3"};
        options.emplace_back("-o");
        options.push_back(std::string("LogLevel=") + kLevels[(verbose > 3 ? 3 : verbose) - 1]);
    }
    if (destination.empty())
        return NotStarted("the host field holds no destination.");
    return std::string();
}

} // namespace copyid
