// The editor's command: the user's variable as a command text, the file and
// line only as its positional parameters.
#include "editor.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Argv = std::vector<std::string>;

// Each test sets VISUAL and EDITOR in the process environment, then compares the whole argument
// list from editor::Command, so a change in precedence or quoting shows. An empty variable counts
// as unset.
TEST(EditorCommand, VisualThenEditorThenVi)
{
    const struct {
        const char* what;
        const char* visual;
        const char* editor;
        std::string text;
    } cases[] = {
        {"visual first", "code --wait", "nano", "code --wait"},
        {"editor when visual is empty", "", "emacs -nw", "emacs -nw"},
        {"editor when visual is unset", nullptr, "nano", "nano"},
        {"vi when neither is set", nullptr, nullptr, "vi"},
        {"vi when both are empty", "", "", "vi"},
    };
    for (const auto& c : cases) {
        c.visual ? setenv("VISUAL", c.visual, 1) : unsetenv("VISUAL");
        c.editor ? setenv("EDITOR", c.editor, 1) : unsetenv("EDITOR");
        // sh -c takes the word after the command text as $0, so "$@" holds only +7 and /h/hosts:
        // "code --wait" runs with both appended.
        EXPECT_EQ(editor::Command("/h/hosts", 7), (Argv{"/bin/sh", "-c", c.text + " \"$@\"", c.text, "+7", "/h/hosts"}))
            << c.what;
    }
    unsetenv("VISUAL");
    unsetenv("EDITOR");
}

TEST(EditorCommand, ThePathIsDataAndNeverAnOption)
{
    setenv("VISUAL", "vi", 1);
    EXPECT_EQ(editor::Command("a $(rm -rf x); 'b\"", 1), (Argv{"/bin/sh", "-c", "vi \"$@\"", "vi", "+1", "a $(rm -rf x); 'b\""}));
    // A relative path that begins with - or + gets ./ in front, or the editor would read it as an
    // option or line number.
    EXPECT_EQ(editor::Command("-c:!sh", 2), (Argv{"/bin/sh", "-c", "vi \"$@\"", "vi", "+2", "./-c:!sh"}));
    EXPECT_EQ(editor::Command("+1", 3), (Argv{"/bin/sh", "-c", "vi \"$@\"", "vi", "+3", "./+1"}));
    // The escape byte comes back as ?, so showing the name cannot clear the screen.
    setenv("VISUAL", "ed\x1b[2J", 1);
    EXPECT_EQ(editor::Name(), "ed?[2J");
    unsetenv("VISUAL");
}

} // namespace
