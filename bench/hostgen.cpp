#include "hostgen.h"

#include <cstdint>
#include <cstdio>

namespace {

// A small fixed generator, so that the files do not depend on the library.
struct Rng {
    uint64_t s;
    uint32_t Next()
    {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        return static_cast<uint32_t>(s >> 16);
    }
    std::size_t Below(std::size_t n) { return Next() % n; }
};

const char* const kRoles[] = {"web", "api", "db", "cache", "queue", "build", "mail", "vpn",
                              "log", "mon", "search", "files", "auth", "proxy", "worker"};
const char* const kEnvs[] = {"prod", "prod", "prod", "stage", "dev", "qa"};
const char* const kRegions[] = {"eu-west", "eu-central", "us-east", "us-west", "ap-south"};
const char* const kDomains[] = {"example.net", "corp.example.com", "internal.example.org"};
const char* const kUsers[] = {"deploy", "deploy", "ops", "admin", "root", "postgres",
                              "jenkins", "", "ubuntu", "debian"};
const char* const kPorts[] = {"22", "22", "22", "22", "22", "2222", "22022", ""};
// A few names that are not ASCII, as real host lists have.
const char* const kLocal[] = {"büro-drucker", "lager-nas", "küche-pi", "café-kasse"};

} // namespace

std::vector<GenHost> GenerateHosts(std::size_t count)
{
    Rng rng{0x9E3779B97F4A7C15ull};
    std::vector<GenHost> hosts;
    hosts.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        GenHost h;
        char buf[128];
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
            const std::size_t num = 1 + i % 97;
            std::snprintf(buf, sizeof buf, "%s-%s-%s-%02zu", role, env, region, num);
            h.name = buf;
            if (rng.Below(2)) {
                std::snprintf(buf, sizeof buf, "10.%zu.%zu.%zu", rng.Below(32), rng.Below(256),
                              1 + rng.Below(254));
            } else {
                std::snprintf(buf, sizeof buf, "%s%02zu.%s.%s.%s", role, num, env, region,
                              kDomains[rng.Below(sizeof kDomains / sizeof *kDomains)]);
            }
            h.host = buf;
            h.port = kPorts[rng.Below(sizeof kPorts / sizeof *kPorts)];
            h.user = kUsers[rng.Below(sizeof kUsers / sizeof *kUsers)];
        }
        hosts.push_back(h);
    }
    return hosts;
}

bool WriteHostFile(const std::string& path, const std::vector<GenHost>& hosts)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    std::fputs("# Generated for the benchmarks: name;host;port;user\n", f);
    for (const GenHost& h : hosts) {
        // An empty user is written with a second ";", as the format wants.
        std::fprintf(f, "%s;%s;%s;%s%s\n", h.name.c_str(), h.host.c_str(), h.port.c_str(),
                     h.user.c_str(), h.user.empty() ? ";" : "");
    }
    return std::fclose(f) == 0;
}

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
