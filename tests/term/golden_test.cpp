// Golden screens: whole screens of the launcher as text, held line by line
// against the files in tests/term/golden/, so that a layout rule gone wrong
// shows even where the screen predicates would work out the same wrong
// place as the drawing code does.
//
// To write the files anew from what the launcher shows (then read the diff
// before committing it):
//   GW_GOLDEN_UPDATE=1 ctest --test-dir build -R GoldenScreens
#include "terminal.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

using namespace gwterm;

namespace {

const std::string kGoldenDir = GW_SOURCE_DIR "/tests/term/golden/";

bool Updating()
{
    const char* update = std::getenv("GW_GOLDEN_UPDATE");
    return update && *update && std::string(update) != "0";
}

// The screen as the golden files hold it: a line a row, blanks at the end
// of a row left out.
std::string ScreenText(const Terminal& t)
{
    std::string out;
    for (int r = 0; r < t.rows(); ++r) {
        std::string row = t.Row(r);
        row.erase(row.find_last_not_of(' ') + 1);
        out += row + "\n";
    }
    return out;
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Every row that differs, numbered from 0 as curses counts them, the
// wanted one above the shown one, then the whole screen shown.
std::string Diff(const std::string& want, const std::string& got)
{
    const std::vector<std::string> a = Lines(want), b = Lines(got);
    std::string out;
    for (size_t r = 0; r < std::max(a.size(), b.size()); ++r) {
        const std::string* w = r < a.size() ? &a[r] : nullptr;
        const std::string* g = r < b.size() ? &b[r] : nullptr;
        if (w && g && *w == *g)
            continue;
        out += "row " + std::to_string(r) + "\n";
        out += "  want |" + (w ? *w + "|" : std::string("(no row)")) + "\n";
        out += "  got  |" + (g ? *g + "|" : std::string("(no row)")) + "\n";
    }
    std::string framed;
    for (const std::string& line : b)
        framed += "  |" + line + "\n";
    return out + "the screen shown:\n" + framed;
}

// One step towards a screen: keys, then the status label that says they
// have been taken.
struct Step {
    std::function<void(Terminal&)> keys;
    std::string label;
};

void Typed(Terminal& t, const std::string& text) { t.Type(text); }

struct GoldenCase {
    std::string name;  // the file tests/term/golden/NAME.txt
    int rows, cols;
    std::string hosts, userHosts;
    std::vector<Step> steps;  // the first one's keys are none: the first menu
};

// A failing case names its screen, not the bytes of its parameter.
void PrintTo(const GoldenCase& c, std::ostream* os) { *os << c.name; }

// Short, plain host lines, none cut and none with option words, so that the
// screens hold the layout rather than how a line is shortened or marked.
const std::string kHosts = "web-1;10.0.0.11;22;deploy\n"
                           "web-2;10.0.0.12;22;deploy\n"
                           "db;db.example;5432;postgres\n"
                           "nas;nas.local;22;;\n";
const std::string kUserHosts = "lab;lab.example;2222;me\n";

const std::string kGrouped = "solo;solo.example;22;me\n"
                             "## Production\n"
                             "web;web.example;22;deploy\n"
                             "db;db.example;22;postgres\n"
                             "## Test\n"
                             "t1;t1.example;22;qa\n"
                             "t2;t2.example;22;qa\n"
                             "## Backup\n"
                             "vault;vault.example;22;ops\n";

const auto kNone = [](Terminal&) {};

const std::vector<GoldenCase> kCases = {
    {"menu-80x24", 24, 80, kHosts, kUserHosts, {{kNone, "Ready"}}},
    // Test folded from its first host, between two open groups.
    {"groups-folded-80x24",
     24,
     80,
     kGrouped,
     "",
     {{kNone, "Ready"},
      {[](Terminal& t) {
           t.Key(VTERM_KEY_DOWN, 3);
           t.Key(VTERM_KEY_LEFT);
       },
       "Ready"}}},
    {"details-80x24",
     24,
     80,
     kHosts,
     kUserHosts,
     {{kNone, "Ready"}, {[](Terminal& t) {
                             t.Key(VTERM_KEY_DOWN, 2);
                             t.Type("i");
                         },
                         "Host 2"}}},
    {"add-host-80x24",
     24,
     80,
     kHosts,
     kUserHosts,
     {{kNone, "Ready"},
      {[](Terminal& t) { t.Type("a"); }, "Add host"},
      {[](Terminal& t) {
           Typed(t, "cache");
           t.Key(VTERM_KEY_TAB);
           Typed(t, "10.0.0.30");
       },
       "Add host"}}},
    {"edit-host-80x24",
     24,
     80,
     kHosts,
     kUserHosts,
     {{kNone, "Ready"}, {[](Terminal& t) {
                             t.Key(VTERM_KEY_END);
                             t.Type("e");
                         },
                         "Edit host"}}},
};

class GoldenScreens : public ::testing::TestWithParam<GoldenCase> {
protected:
    // The launcher started in the test's folder with the files named
    // relatively, so that the screens hold no temporary path.
    Terminal& Start(const GoldenCase& c)
    {
        WriteFile(dir_ / "hosts", c.hosts);
        WriteFile(dir_ / "user-hosts", c.userHosts);
        EnvOverrides env = ssh_.Env();
        env["XDG_STATE_HOME"] = dir_ / "state";
        term_ = std::make_unique<Terminal>(c.rows, c.cols);
        term_->Start({"sh", "-c", "cd " + ShellQuote(dir_.path()) + " && exec \"$0\" \"$@\"", GW_BINARY, "hosts",
                      "user-hosts", GW_SOURCE_DIR "/examples/help"},
                     env);
        return *term_;
    }

    TempDir dir_;
    FakeSsh ssh_{dir_};
    std::unique_ptr<Terminal> term_;
};

// The label stands on the bottom border, drawn with the frame's last row.
bool LabelShown(const Terminal& t, const std::string& label)
{
    return t.Contains("| " + label + " |") && t.Contains("┘");
}

TEST_P(GoldenScreens, LookAsTheFileSays)
{
    const GoldenCase& c = GetParam();
    Terminal& t = Start(c);
    std::string before;
    for (const Step& step : c.steps) {
        step.keys(t);
        // Every step changes the screen: the one before is not taken for it.
        ASSERT_TRUE(t.WaitFor(
            [&](const Terminal& term) { return LabelShown(term, step.label) && ScreenText(term) != before; },
            "the label " + step.label))
            << t.Report();
        before = ScreenText(t);
    }
    const std::string path = kGoldenDir + c.name + ".txt";
    if (Updating()) {
        WriteFile(path, ScreenText(t));
        std::printf("wrote %s\n", path.c_str());
    } else {
        std::ifstream in(path, std::ios::binary);
        ASSERT_TRUE(in) << "no golden screen " << path << "; GW_GOLDEN_UPDATE=1 writes it";
        const std::string want((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The label can come a frame before the rest of the screen settles.
        const bool same = t.WaitFor([&](const Terminal& term) { return ScreenText(term) == want; },
                                    "the golden screen", 2s);
        EXPECT_TRUE(same) << c.name << ": the screen differs from " << path << "\n"
                          << Diff(want, ScreenText(t));
    }
    // Out of a dialog first: Esc and q at once would be one Alt-q.
    if (c.steps.back().label != "Ready") {
        t.Key(VTERM_KEY_ESCAPE);
        ASSERT_TRUE(t.WaitFor([](const Terminal& term) { return LabelShown(term, "Ready"); }, "the menu"))
            << t.Report();
    }
    t.Type("q");
    EXPECT_EQ(t.WaitExit(), 0) << t.Report();
}

INSTANTIATE_TEST_SUITE_P(Screens, GoldenScreens, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<GoldenCase>& info) {
                             std::string name;
                             for (const char ch : info.param.name)
                                 if (std::isalnum(static_cast<unsigned char>(ch)))
                                     name += ch;
                             return name;
                         });

} // namespace
