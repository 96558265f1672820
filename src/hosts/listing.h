#ifndef LISTING_H
#define LISTING_H

#include <string>
#include <string_view>
#include <vector>

#include "menustate.h"

class Config;

// What --list prints, for scripts: a host a line, with its number, name,
// user, host, port and FILE:LINE, tab-separated. The manual promises these
// columns; a new one may only be added at the end. With it, what the menu,
// its marks and the history take of the hosts. Free of curses.
namespace listing {

// A field as the screen shows it, except that a tab, which separates the
// columns here, is a "?" like every other character without a face.
std::string Field(std::string_view s);

// The host's line, its LF included.
std::string Line(const Config& hosts, int index);

// s as a JSON string, quotes included: UTF-8 as it is, but every control
// character, every format character (such as the marks that turn text
// around) and the line and paragraph separators as \u escapes, and each
// byte that begins no UTF-8 character as \ufffd.
std::string JsonString(std::string_view s);

// The host as --list --json prints it: one JSON object, its LF included,
// with its number, name, user, host, port, file, line (from 1) and group
// (null for none), and for a host of the client configuration its alias.
std::string Json(const Config& hosts, int index);

// The groups of the hosts, as the menu and its find line take them.
t_groups GroupsOf(const Config& hosts);

// The notes and the hidden hosts, as the menu and its find line take
// them; empty when no host has any annotation.
t_annotated AnnotatedOf(const Config& hosts);

// A host as a mark knows it from one pass to the next: where it comes
// from, and its line there (or line, the one it is given in an edit).
std::string MarkKey(const Config& hosts, int index);
std::string MarkKey(const Config& hosts, int index, const std::string& line);
// Every host's mark key, keys[i] for host i.
std::vector<std::string> MarkKeys(const Config& hosts);

// The file a host comes from as the history names it: a host file by its
// real path, the client configuration by its -F file (sshConfigFile, "" for
// none).
std::string HistorySource(const Config& hosts, int index, const std::string& sshConfigFile);
// Every host's key in the history (History::Key), keys[i] for host i.
std::vector<std::string> HistoryKeys(const Config& hosts, const std::string& sshConfigFile);

// The hosts of order that the find line keeps for words, in that order;
// hidden hosts only with all.
std::vector<int> Matching(Config& hosts, const std::vector<int>& order, const std::string& words,
                          bool all = true);

// What --check reports of host files: each line that makes no host, as
// "FILE:LINE: why" and an LF, into out, and why a file cannot be read, a
// line each, into problems. True when there is anything to report.
bool Check(const std::vector<std::string>& files, std::string& out, std::vector<std::string>& problems);

} // namespace listing

#endif
