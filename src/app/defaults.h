#ifndef DEFAULTS_H
#define DEFAULTS_H

#include <string>

// Where the launcher looks when the command line names no host file, and
// its options file: in the effective user's configuration folder. Free of
// curses.
namespace defaults {

// The host file that all users of the machine share, listed when it exists.
extern const char* const SHARED_HOST_FILE;

// $XDG_CONFIG_HOME when it is an absolute path, else ~/.config, the home
// folder being the effective user's from the password database; "" when
// there is no home either.
std::string ConfigHome();
// ConfigHome()/gatewrangler/hosts, or "".
std::string UserHostFile();
// The file GATEWRANGLER_CONFIG names, when it names one; else
// ConfigHome()/gatewrangler/config, or "".
std::string OptionsFile();
// Whether the options file is the one GATEWRANGLER_CONFIG names.
bool OptionsFileNamed();

// path with the home folder written as "~", for a status label.
std::string Shown(const std::string& path);

// Reads the options file at path into text, when it may be read: a file
// the effective user (or root) owns and that group and others cannot write,
// in folders that no other user can change, the folders of a link's target
// too. "" when read, or when it is not there and missing is fine; else why
// it is not read, a whole sentence; brief, when given, learns the same in
// a few words, for a status label.
std::string ReadOptionsFile(const std::string& path, bool missingIsFine, std::string& text,
                            std::string* brief = nullptr);

} // namespace defaults

#endif
