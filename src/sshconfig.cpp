#include "sshconfig.h"

namespace sshconfig {

std::vector<t_file> DefaultFiles()
{
    return {};
}

std::vector<t_file> OnlyFile(const std::string& path)
{
    return {t_file{path, "~/.ssh", true}};
}

std::vector<t_entry> Read(const std::vector<t_file>&, std::size_t)
{
    return {};
}

} // namespace sshconfig
