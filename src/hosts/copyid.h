#ifndef COPYID_H
#define COPYID_H

#include <string>
#include <vector>

// The key install takes few of the client's options: a host field that
// carries others, as "-J bastion db2" does, has them said in its own -o form
// where there is one. Free of curses.
namespace copyid {

// Reads the words of a host field as the client's command line reads them:
// options, and one destination. options learns what the key install takes
// for those options, destination the destination. Returns "" when it can
// take them all, else why not, naming the word.
std::string Translate(const std::vector<std::string>& words, std::vector<std::string>& options,
                      std::string& destination);

} // namespace copyid

#endif
