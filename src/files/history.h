#ifndef HISTORY_H
#define HISTORY_H

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

// Which hosts were connected to, the most recent first: for each, when it
// was last and how many times, keyed by its source (which file) and its
// exact line there. Kept in a file of its own, mode 0600, written with the
// safe replace as a file of the launcher's own: a link at its place, or a
// file or folder that is another user's or that others may write, is
// neither read nor written. Free of curses.
class History {
public:
    static constexpr std::size_t MAX_ENTRIES = 1000;

    struct t_entry {
        long long time;      // of the last connection, in seconds since the epoch
        unsigned long count; // connections
        std::string source;
        std::string line;
    };

    // $XDG_STATE_HOME/gatewrangler/history, or ~/.local/state/gatewrangler/history
    // when that variable is not set, in the effective user's home folder
    // from the password database; "" when there is no home either.
    static std::string DefaultPath();

    explicit History(std::string path);

    // Reads the file as far as it can be read: a damaged line is skipped.
    // False when it cannot be read at all or is refused (a missing file is
    // an empty one).
    bool Load();

    // Notes a connection to the host at time now, on the history read
    // anew from the file, and writes it back: "" or "History not saved:
    // REASON".
    std::string Add(const std::string& source, const std::string& line, long long now);

    // Moves the entry of the host at line `from` of source to line `to`, when
    // the host's line is edited, keeping its time and count, and writes it
    // back as Add does. Where the history has no such entry, nothing is
    // written (and no history made). "" or "History not saved: REASON".
    std::string Move(const std::string& source, const std::string& from, const std::string& to);

    // The entries, the most recent first.
    const std::vector<t_entry>& Entries() const { return entries; }

    // What identifies a host in the history: its source and its line.
    static std::string Key(const std::string& source, const std::string& line)
    {
        return source + '\0' + line;
    }
    // Host indexes, the most recently connected first, then the others in
    // their own order; keys[i] is host i's Key.
    static std::vector<int> RecentOrder(const std::vector<t_entry>& entries, const std::vector<std::string>& keys);

    // How long ago a connection was, in a few characters: "now" under a
    // minute, then minutes ("3m"), hours ("2h"), days ("5d"), weeks ("6w")
    // and years ("2y"); "" for a time to come.
    static std::string Ago(long long then, long long now);
    // When and how often, for a host's details: "never", or "3 times, last
    // 2027-01-03 14:55 (5m ago)" in local time.
    static std::string Summary(const t_entry* entry, long long now);

    // The file's text for entries, and the entries of a file's text.
    static std::string Format(const std::vector<t_entry>& entries);
    static std::vector<t_entry> Parse(const std::string& bytes);
    // Moves the host's entry to the front, counted once more, or makes it;
    // the oldest beyond MAX_ENTRIES go.
    static void Record(std::vector<t_entry>& entries, const std::string& source,
                       const std::string& line, long long now);

    // The same on entries: false when there is no entry to move. Where `to`
    // has an entry already, the two lines are one host now: one entry for
    // both, counted together, where the more recent stood.
    static bool Rename(std::vector<t_entry>& entries, const std::string& source, const std::string& from,
                       const std::string& to);

private:
    std::string Write(const std::function<void(std::vector<t_entry>&)>& change);

    std::string path;
    std::vector<t_entry> entries;
};

#endif
