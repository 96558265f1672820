/*
 * Builds made-up host lists and writes them as launcher host files or ssh client configurations
 * for benchmarks. Entries are picked from small tables by a generator with a fixed seed in each
 * function, so a call does not depend on earlier ones. The plain list is made in memory first and
 * written separately, while the two ssh writers produce text and list together. That list holds
 * the host, user and port that ssh should arrive at for each alias, so any change to the written
 * sections or their order must be matched in it.
 */
#include "hostgen.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>

namespace {

// A small fixed generator, so that the files do not depend on the library.
struct Rng {
    // Must not be 0, as the shifts and xors would then yield 0 for ever; each function starts it
    // with a non-zero constant.
    uint64_t s;
    // One xorshift step. It returns bits 16 to 47 of the new state and leaves out the lowest ones.
    uint32_t Next()
    {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        return static_cast<uint32_t>(s >> 16);
    }
    // Gives 0 to n - 1, so n must not be 0. Each call moves the state on, so an added or removed
    // call changes everything picked after it.
    std::size_t Below(std::size_t n) { return Next() % n; }
};

// The length of each table goes into the picks, so adding a name here changes the generated data
// throughout.
const char* const kRoles[] = {"web", "api", "db", "cache", "queue", "build", "mail", "vpn",
                              "log", "mon", "search", "files", "auth", "proxy", "worker"};
// Repeated entries act as weights: prod fills three of six places and so comes up about half the
// time.
const char* const kEnvs[] = {"prod", "prod", "prod", "stage", "dev", "qa"};
const char* const kRegions[] = {"eu-west", "eu-central", "us-east", "us-west", "ap-south"};
const char* const kDomains[] = {"example.net", "corp.example.com", "internal.example.org"};
// The empty entry stands for a host without a user; WriteOneSshConfig() draws again when it gets
// it.
const char* const kUsers[] = {"deploy", "deploy", "ops", "admin", "root", "postgres",
                              "jenkins", "", "ubuntu", "debian"};
// Five of the eight places are 22, and the empty one leaves the port out.
const char* const kPorts[] = {"22", "22", "22", "22", "22", "2222", "22022", ""};
// A few names that are not ASCII, as real host lists have.
const char* const kLocal[] = {"büro-drucker", "lager-nas", "küche-pi", "café-kasse"};

// Takes the length from the array's type, so the bound follows the table when it grows.
template <std::size_t N>
const char* Pick(Rng& rng, const char* const (&from)[N])
{
    return from[rng.Below(N)];
}

bool WriteText(const std::string& path, const std::string& text)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    // The file is closed even after a short write, because fclose comes first in the return below.
    // Its result counts too, as buffered data may fail only then.
    const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    return std::fclose(f) == 0 && ok;
}

// The format must hold exactly one %s. A result over 255 bytes is cut short, not overrun.
void Append(std::string& text, const char* format, const char* value)
{
    char buf[256];
    std::snprintf(buf, sizeof buf, format, value);
    text += buf;
}

} // namespace

// The count is never used in a pick, so a shorter list is the beginning of a longer one.
std::vector<GenHost> GenerateHosts(std::size_t count)
{
    Rng rng{0x9E3779B97F4A7C15ull};
    std::vector<GenHost> hosts;
    hosts.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        GenHost h;
        char buf[128];
        // About one host in fifty gets a non-ASCII name and a 192.168 address; the rest are put
        // together from the tables.
        if (rng.Below(50) == 0) {
            std::snprintf(buf, sizeof buf, "%s-%zu", kLocal[rng.Below(4)], i % 100);
            h.name = buf;
            std::snprintf(buf, sizeof buf, "192.168.%zu.%zu", rng.Below(4), 2 + rng.Below(250));
            h.host = buf;
            h.port = "22";
            h.user = rng.Below(2) ? "pi" : "";
        } else {
            const char* role = kRoles[rng.Below(sizeof kRoles / sizeof *kRoles)];
            const char* env = kEnvs[rng.Below(sizeof kEnvs / sizeof *kEnvs)];
            const char* region = kRegions[rng.Below(sizeof kRegions / sizeof *kRegions)];
            // Runs from 1 to 97 and starts again: i = 96 gives 97 and i = 97 gives 1.
            const std::size_t num = 1 + i % 97;
            std::snprintf(buf, sizeof buf, "%s-%s-%s-%02zu", role, env, region, num);
            // Copied out now, since the same buffer is filled with the address next.
            h.name = buf;
            if (rng.Below(2)) {
                std::snprintf(buf, sizeof buf, "10.%zu.%zu.%zu", rng.Below(32), rng.Below(256),
                              1 + rng.Below(254));
            } else {
                std::snprintf(buf, sizeof buf, "%s%02zu.%s.%s.%s", role, num, env, region,
                              kDomains[rng.Below(sizeof kDomains / sizeof *kDomains)]);
            }
            h.host = buf;
            // The port and user may come out empty here, and WriteHostFile() writes them that way.
            h.port = kPorts[rng.Below(sizeof kPorts / sizeof *kPorts)];
            h.user = kUsers[rng.Below(sizeof kUsers / sizeof *kUsers)];
        }
        hosts.push_back(h);
    }
    return hosts;
}

// Splits the hosts into consecutive groups of nearly equal size. With 10 hosts in 3 groups, 0 to 3
// fall in group 0, 4 to 6 in group 1 and 7 to 9 in group 2. The result never falls as i grows,
// which the headings rely on.
std::size_t GroupOf(std::size_t i, std::size_t hosts, std::size_t groups)
{
    return hosts == 0 ? 0 : i * groups / hosts;
}

// No letter of "web", so that find's count is that of the host lines alone.
std::string GroupName(std::size_t group)
{
    // Pads to two digits, so group 3 becomes "Rack 03".
    char buf[32];
    std::snprintf(buf, sizeof buf, "Rack %02zu", group);
    return buf;
}

bool WriteHostFile(const std::string& path, const std::vector<GenHost>& hosts, std::size_t groups)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    std::fputs("# Generated for the benchmarks: name;host;port;user\n", f);
    for (std::size_t i = 0; i < hosts.size(); ++i) {
        const GenHost& h = hosts[i];
        if (groups > 0) {
            // A heading is written wherever the group differs from the previous host's. The test
            // for i == 0 comes first, so i - 1 cannot wrap around.
            const std::size_t g = GroupOf(i, hosts.size(), groups);
            if (i == 0 || GroupOf(i - 1, hosts.size(), groups) != g)
                std::fprintf(f, "## %s\n", GroupName(g).c_str());
        }
        // An empty user is written with a second ";", as the format wants.
        std::fprintf(f, "%s;%s;%s;%s%s\n", h.name.c_str(), h.host.c_str(), h.port.c_str(),
                     h.user.c_str(), h.user.empty() ? ";" : "");
    }
    return std::fclose(f) == 0;
}

// Every line gets a newline, the last one too; an empty list makes an empty file.
bool WriteLines(const std::string& path, const std::vector<std::string>& lines)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    for (const std::string& l : lines) {
        std::fputs(l.c_str(), f);
        std::fputc('\n', f);
    }
    return std::fclose(f) == 0;
}

bool WriteSshConfig(const std::string& dir, std::size_t count, std::size_t files,
                    GenSshConfig* out)
{
    // Starts the list afresh. After a false return it may hold entries whose file was not written.
    out->hosts.clear();
    out->topFile = dir + "/ssh_config";
    const std::string sub = dir + "/conf.d";
    // A conf.d left from an earlier call is fine, but dir itself must exist.
    if (mkdir(sub.c_str(), 0755) != 0 && errno != EEXIST)
        return false;
    // At least one file, as the split below divides by this number.
    files = std::max<std::size_t>(files, 1);
    Rng rng{0xD1B54A32D192ED03ull};
    std::string top = "# Generated for the benchmarks: " + std::to_string(count) +
                      " Host entries in " + std::to_string(files) + " included files\n"
                      "AddKeysToAgent yes\n"
                      "HashKnownHosts yes\n\n";
    // Runs on across the files, so each one takes up where the last stopped.
    std::size_t next = 0;
    for (std::size_t k = 0; k < files; ++k) {
        char name[48];
        std::snprintf(name, sizeof name, "/%02zu-hosts.conf", k + 1);
        const std::string path = sub + name;
        // Included before any Host line, so that every file applies to all aliases.
        top += "Include " + path + "\n";
        std::string text = "# Generated for the benchmarks: included file " +
                           std::to_string(k + 1) + " of " + std::to_string(files) + "\n\n";
        if (k == 0) {
            // Read before every entry, so its User wins for all qa hosts.
            text += "Host *-qa-*\n"
                    "    User qa\n"
                    "    StrictHostKeyChecking no\n"
                    "    UserKnownHostsFile /dev/null\n\n";
        }
        // The bound is worked out from the total, so nothing is lost to rounding: 10 entries in 3
        // files end at 3, 6 and 10.
        for (const std::size_t end = count * (k + 1) / files; next < end; ++next) {
            const char* role = Pick(rng, kRoles);
            const char* env = Pick(rng, kEnvs);
            const char* region = Pick(rng, kRegions);
            const std::size_t num = 1 + next % 97;
            char buf[160];
            GenHost h;
            // The running number makes each alias unique, so no entry hides another.
            std::snprintf(buf, sizeof buf, "%s-%s-%s-%04zu", role, env, region, next + 1);
            h.name = buf;
            // Of ten values, four give an address, five a full name and one the %h form.
            const std::size_t form = rng.Below(10);
            std::string hostName;
            // The second number is 32 to 63 here, 0 to 31 in GenerateHosts() and 64 to 95 in
            // WriteOneSshConfig(), so their 10.x addresses do not overlap.
            if (form < 4) {
                std::snprintf(buf, sizeof buf, "10.%zu.%zu.%zu", 32 + rng.Below(32),
                              rng.Below(256), 1 + rng.Below(254));
                h.host = hostName = buf;
            } else if (form < 9) {
                std::snprintf(buf, sizeof buf, "%s%02zu.%s.%s.%s", role, num, env, region,
                              Pick(rng, kDomains));
                h.host = hostName = buf;
            } else {
                // ssh replaces %h with the alias, so the list holds the finished name while the
                // file keeps the token.
                hostName = "%h.example.net";
                h.host = h.name + ".example.net";
            }
            const std::string user = Pick(rng, kUsers);
            const std::string port = Pick(rng, kPorts);
            if (next % 10 == 0)
                text += "# rack " + std::to_string(next / 10 + 1) + "\n";
            text += "Host " + h.name + "\n";
            Append(text, "    HostName %s\n", hostName.c_str());
            if (!user.empty())
                Append(text, "    User %s\n", user.c_str());
            if (!port.empty())
                Append(text, "    Port %s\n", port.c_str());
            Append(text, "    IdentityFile ~/.ssh/id_ed25519_%s\n", env);
            // Set in the entry itself, this beats the 60 of the top file's "Host *", which is read
            // later.
            Append(text, "    ServerAliveInterval %s\n", rng.Below(2) ? "15" : "30");
            if (rng.Below(4) == 0)
                Append(text, "    ProxyJump bastion-%s\n", region);
            text += "\n";
            // The first value read wins: the qa section's User, then the
            // entry's own, and Port from "Host *" when the entry has none.
            h.user = std::string(env) == "qa" ? "qa" : user;
            h.port = port.empty() ? "22" : port;
            out->hosts.push_back(h);
        }
        // The negated pattern takes out what the first one matched: web-prod-eu-west-0001 gets
        // these lines, web-prod-ap-south-0002 does not. Neither option touches the user or port
        // kept in the list.
        text += "Host *-prod-* !*-prod-ap-south-*\n"
                "    IdentitiesOnly yes\n"
                "    ServerAliveCountMax 3\n";
        if (!WriteText(path, text))
            return false;
    }
    // These sections follow the Include lines, so they only fill in what the files left open. The
    // Port 22 at the end is the value the list assumes for entries without one.
    top += "\nHost bastion-*\n"
           "    ForwardAgent yes\n\n"
           "Host *.example.net *.example.com\n"
           "    ControlMaster auto\n"
           "    ControlPath ~/.ssh/cm-%r@%h:%p\n"
           "    ControlPersist 10m\n\n"
           "Host *\n"
           "    Port 22\n"
           "    ServerAliveInterval 60\n"
           "    ConnectTimeout 10\n";
    return WriteText(out->topFile, top);
}

bool WriteOneSshConfig(const std::string& path, std::size_t count, GenSshConfig* out)
{
    out->hosts.clear();
    out->topFile = path;
    Rng rng{0x94D049BB133111EBull};
    // ssh keeps the first value it reads, so the three options of this leading section hold for
    // all entries. A User or Port added here would override the entries' own and make the list
    // wrong.
    std::string text = "# Generated for the benchmarks: " + std::to_string(count) +
                       " Host entries in one file\n\n"
                       "Host *\n"
                       "    ServerAliveInterval 60\n"
                       "    AddKeysToAgent yes\n"
                       "    IdentitiesOnly yes\n\n";
    for (std::size_t i = 0; i < count; ++i) {
        const char* role = Pick(rng, kRoles);
        const char* env = Pick(rng, kEnvs);
        const char* region = Pick(rng, kRegions);
        char buf[160];
        GenHost h;
        std::snprintf(buf, sizeof buf, "%s-%s-%s-%05zu", role, env, region, i + 1);
        h.name = buf;
        if (rng.Below(2)) {
            std::snprintf(buf, sizeof buf, "10.%zu.%zu.%zu", 64 + rng.Below(32), rng.Below(256),
                          1 + rng.Below(254));
        } else {
            std::snprintf(buf, sizeof buf, "%s%02zu.%s.%s.%s", role, 1 + i % 97, env, region,
                          Pick(rng, kDomains));
        }
        h.host = buf;
        // Every entry sets its own user and port.
        do
            h.user = Pick(rng, kUsers);
        while (h.user.empty());
        // Drawn again until not empty, like the user above. An entry without a port would take
        // 2222 from the closing section if its alias matched there, and the list would no longer
        // agree.
        do
            h.port = Pick(rng, kPorts);
        while (h.port.empty());
        if (i % 25 == 0)
            text += "# " + std::string(env) + ", " + region + "\n";
        text += "Host " + h.name + "\n";
        Append(text, "    HostName %s\n", h.host.c_str());
        Append(text, "    User %s\n", h.user.c_str());
        Append(text, "    Port %s\n", h.port.c_str());
        Append(text, "    IdentityFile ~/.ssh/id_ed25519_%s\n\n", env);
        out->hosts.push_back(h);
    }
    // Read after every entry's own values, so that none of it wins.
    text += "Host *-prod-* *.example.net !*-ap-south-*\n"
            "    User ops\n"
            "    Port 2222\n"
            "    ForwardAgent no\n";
    return WriteText(path, text);
}
