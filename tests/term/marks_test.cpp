// A mark stays on its host, wherever its line moves, across every pass; the
// marks of hosts that are gone go with them.
#include "launcher.h"

using namespace gwterm;

namespace {

class Marks : public Launcher {};

TEST_F(Marks, MarksStayOnTheirHosts)
{
    const std::string four = "a;a.example;22;u\nb;b.example;22;u\nc;c.example;22;u\nd;d.example;22;u\n";
    Write(hosts_, "");
    Write(userHosts_, four);
    Terminal& t = Launch();
    const auto marked = [](const std::vector<std::string>& names) {
        return [names](const Terminal& term) {
            if (!term.Contains("| Ready |") && !term.Contains("| Saved |"))
                return false;
            int count = 0;
            for (int r = 0; r < term.rows(); ++r) {
                const std::string row = term.Row(r);
                const size_t plus = row.find(":+");
                if (plus == std::string::npos)
                    continue;
                ++count;
                if (std::find_if(names.begin(), names.end(), [&](const std::string& n) {
                        return row.find(":+ " + n + "  ->") != std::string::npos;
                    }) == names.end())
                    return false;
            }
            return count == int(names.size());
        };
    };
    ASSERT_TRUE(t.WaitFor(marked({}), "the menu"));
    t.Key(VTERM_KEY_DOWN, 2);
    t.Type(" ");
    ASSERT_TRUE(t.WaitFor(marked({"c"}), "c marked"));

    // A line added above it, and the file read again: the mark moves with c.
    Write(userHosts_, "new;new.example;22;u\n" + four);
    t.Type("r");
    ASSERT_TRUE(t.WaitFor(marked({"c"}), "c marked after r"));
    t.Resize(30, 100);
    ASSERT_TRUE(t.WaitFor(marked({"c"}), "c marked after a resize"));
    t.Type("h");
    ASSERT_TRUE(t.WaitForText("| Help |"));
    t.Type("q");
    ASSERT_TRUE(t.WaitFor(marked({"c"}), "c marked after the help"));
    // c is still current; a is the second host now.
    t.Key(VTERM_KEY_HOME);
    t.Key(VTERM_KEY_DOWN);
    t.Type(" ");
    ASSERT_TRUE(t.WaitFor(marked({"a", "c"}), "a marked too"));
    t.Enter();
    ASSERT_TRUE(t.WaitFor([&](const Terminal& term) { return ssh_.Runs().size() == 1 && marked({"a", "c"})(term); },
                          "both marked after a connection"));

    // c's line gone: its mark goes; a's stays.
    Write(userHosts_, "a;a.example;22;u\nb;b.example;22;u\nd;d.example;22;u\nc;c.example;2222;u\n");
    t.Type("r");
    ASSERT_TRUE(t.WaitFor(marked({"a"}), "only a marked"));
    ExpectQuits(t);
}

}  // namespace
