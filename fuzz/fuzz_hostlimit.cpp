// The host limit. The fuzzed bytes come after a host file that is up to 255
// hosts short of the limit (the first byte says how many); the second byte
// says where the rest is cut into the end of the host file and the user
// host file read with AppendList. No more than Config::MAX_HOSTS hosts may
// be listed, the first ones of the files in order, and the last ones must
// still make sound menu lines and commands. Every run reads ten thousand
// hosts, so this target is slow; the other host file target is not.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "config.h"
#include "hostmodel.h"
#include "memfile.h"

namespace {

// MAX_HOSTS plain hosts, and where each one's line starts.
struct Filler {
    std::string text;
    std::vector<std::size_t> start;
    Filler()
    {
        static const char* const shapes[] = {"web-%zu;10.0.%zu.1;22;deploy\n",
                                             "db%zu;db%zu.example;;;\n",
                                             "h%zu;jump host-%zu;2222;ops\n"};
        char line[64];
        for (std::size_t i = 0; i <= Config::MAX_HOSTS; ++i) {
            start.push_back(text.size());
            std::snprintf(line, sizeof line, shapes[i % 3], i, i % 256);
            text += line;
        }
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    static const Filler filler;
    if (size < 2)
        return 0;
    const std::size_t hostsBefore = Config::MAX_HOSTS - data[0];
    const std::string rest(reinterpret_cast<const char*>(data) + 2, size - 2);
    const std::size_t cut = data[1] * rest.size() / 255;
    const std::string first = filler.text.substr(0, filler.start[hostsBefore]) + rest.substr(0, cut);
    const std::string second = rest.substr(cut);

    MemFile a(first);
    MemFile b(second);
    Config config;
    config.Initialize(a.Path());
    config.AppendList(b.Path());

    std::vector<t_host> model;
    ModelFile(first, model);
    ModelFile(second, model);
    const std::size_t n = model.size();
    CheckConfig(config, model, [n](std::size_t i) { return i + 300 >= n; });
    return 0;
}
