#include "editor.h"

#include <cstdlib>

#include "text.h"

namespace editor {

std::string Text()
{
    for (const char* name : {"VISUAL", "EDITOR"}) {
        const char* value = std::getenv(name);
        if (value && *value)
            return value;
    }
    return "vi";
}

std::string Name()
{
    return text::Visible(Text());
}

std::vector<std::string> Command(const std::string& path, std::size_t line)
{
    const std::string editor = Text();
    // vi and its kind take "+..." as a command to run, as they take "-..."
    // as an option.
    const std::string file = !path.empty() && (path[0] == '-' || path[0] == '+') ? "./" + path : path;
    // $0 is the editor's text, for the shell's own messages about it.
    return {"/bin/sh", "-c", editor + " \"$@\"", editor, "+" + std::to_string(line), file};
}

} // namespace editor
