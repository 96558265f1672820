// Groups: headings in the list, folded and unfolded, found by name.
#include "dialogs.h"

using namespace gwterm;

namespace {

// Six hosts: one before any heading, then two groups, and one of the
// first group again later in the file.
const std::string kHosts = "solo;solo.example;;;\n"
                           "## Production\n"
                           "web;web.example;;;\n"
                           "db;db.example;;;\n"
                           "## Test\n"
                           "# a plain comment\n"
                           "t1;t1.example;;;\n"
                           "t2;t2.example;;;\n"
                           "## Production\n"
                           "cache;cache.example;;;\n";

class Groups : public Launcher {
protected:
    Terminal& Open(int rows = 24)
    {
        Write(hosts_, kHosts);
        Terminal& t = Launch(rows, 80, {hosts_});
        EXPECT_TRUE(t.WaitFor(ListShows(Unfolded(0)), "the groups")) << t.Report();
        return t;
    }

    // The whole list, host `current` current. Hosts keep their places: a
    // heading shows where a group begins, and again where it starts again.
    static std::vector<std::string> Unfolded(int current)
    {
        return {ListHost(0, "solo", current == 0), ListHeading("Production", 3), ListHost(1, "web", current == 1),
                ListHost(2, "db", current == 2),   ListHeading("Test", 2),       ListHost(3, "t1", current == 3),
                ListHost(4, "t2", current == 4),   ListHeading("Production", 3), ListHost(5, "cache", current == 5)};
    }
};

// A heading before the first host of each group, in bold, the numbers the
// hosts' own; a group of one name in two places is one group, with a
// heading in each place.
TEST_F(Groups, HeadingsBeforeEachGroupAndTheNumbersKept)
{
    Terminal& t = Open();
    const Window w = Bounds(24, 80);
    EXPECT_TRUE(t.At(w.top + 3, w.left + 4).bold) << t.Report();
    EXPECT_FALSE(t.At(w.top + 2, w.left + 4).bold) << t.Report();
    t.Enter();
    ASSERT_TRUE(t.WaitFor(AfterRuns(1, ListShows(Unfolded(0))),
                          "solo connected"));
    EXPECT_EQ(ssh_.Runs()[0], (std::vector<std::string>{"ssh", "solo.example"}));
    ExpectQuits(t);
}

// The moving keys pass over headings; Home and End go to hosts.
TEST_F(Groups, MovesPassOverHeadings)
{
    Terminal& t = Open();
    t.Key(VTERM_KEY_DOWN);
    ASSERT_TRUE(t.WaitFor(ListShows(Unfolded(1)), "down over the heading to web"));
    t.Key(VTERM_KEY_DOWN, 2);
    ASSERT_TRUE(t.WaitFor(ListShows(Unfolded(3)), "t1, past the Test heading"));
    t.Key(VTERM_KEY_UP);
    ASSERT_TRUE(t.WaitFor(ListShows(Unfolded(2)), "back over it"));
    t.Key(VTERM_KEY_END);
    ASSERT_TRUE(t.WaitFor(ListShows(Unfolded(5)), "the last host"));
    t.Key(VTERM_KEY_HOME);
    ASSERT_TRUE(t.WaitFor(ListShows(Unfolded(0)), "the first host"));
    // The group after and before.
    t.Type("]");
    ASSERT_TRUE(t.WaitFor(ListShows(Unfolded(1)), "Production's first host"));
    t.Type("]");
    ASSERT_TRUE(t.WaitFor(ListShows(Unfolded(3)), "Test's first host"));
    t.Type("[");
    ASSERT_TRUE(t.WaitFor(ListShows(Unfolded(1)), "Production's first host again"));
    ExpectQuits(t);
}

// Left folds a host's group; the folded heading can be current, and Right
// or Enter opens it. Folded groups stay folded across passes.
TEST_F(Groups, FoldAndUnfoldAcrossAPass)
{
    Terminal& t = Open();
    t.Key(VTERM_KEY_DOWN, 2);
    ASSERT_TRUE(t.WaitFor(ListShows(Unfolded(2)), "db current"));
    t.Key(VTERM_KEY_LEFT);
    const std::vector<std::string> folded = {ListHost(0, "solo"), ListHeading("Production", 3, true, true), ListHeading("Test", 2),
                                             ListHost(3, "t1"), ListHost(4, "t2"), ListHeading("Production", 3, true)};
    ASSERT_TRUE(t.WaitFor(ListShows(folded), "Production folded, cache too, its heading current"));
    t.Type("r");
    ASSERT_TRUE(t.WaitFor(ListShows(folded), "still folded after r, the heading still current"));
    t.Key(VTERM_KEY_DOWN);
    ASSERT_TRUE(t.WaitFor(ListShows({ListHost(0, "solo"), ListHeading("Production", 3, true), ListHeading("Test", 2),
                                     ListHost(3, "t1", true), ListHost(4, "t2"), ListHeading("Production", 3, true)}),
                          "down from it over Test's heading"));
    t.Key(VTERM_KEY_UP);
    ASSERT_TRUE(t.WaitFor(ListShows(folded), "up onto it again"));
    t.Enter();
    ASSERT_TRUE(t.WaitFor(ListShows(Unfolded(1)), "Enter unfolds it"));
    EXPECT_TRUE(ssh_.Runs().empty());

    t.Type("z");
    ASSERT_TRUE(t.WaitFor(ListShows({ListHost(0, "solo"), ListHeading("Production", 3, true, true), ListHeading("Test", 2, true),
                                     ListHeading("Production", 3, true)}),
                          "every group folded"));
    t.Key(VTERM_KEY_DOWN);
    t.Key(VTERM_KEY_RIGHT);
    ASSERT_TRUE(t.WaitFor(ListShows({ListHost(0, "solo"), ListHeading("Production", 3, true), ListHeading("Test", 2),
                                     ListHost(3, "t1", true), ListHost(4, "t2"), ListHeading("Production", 3, true)}),
                          "Right unfolds Test"));
    t.Type("Z");
    ASSERT_TRUE(t.WaitFor(ListShows(Unfolded(3)), "every group unfolded"));
    ExpectQuits(t);
}

// Find matches a group's name and looks into folded groups, showing the
// hosts found under their headings.
TEST_F(Groups, FindByGroupNameAndIntoFoldedGroups)
{
    Terminal& t = Open();
    t.Type("z");
    ASSERT_TRUE(t.WaitFor(ListShows({ListHost(0, "solo", true), ListHeading("Production", 3, true), ListHeading("Test", 2, true),
                                     ListHeading("Production", 3, true)}),
                          "every group folded"));
    t.Type("/prod");
    ASSERT_TRUE(t.WaitFor(
        [](const Terminal& term) {
            return term.Contains("Find: prod") &&
                   ListShows({ListHeading("Production", 3), ListHost(1, "web", true), ListHost(2, "db"), ListHost(5, "cache")},
                             "3 of 6", kFindHint)(term);
        },
        "Production's hosts under their heading"))
        << t.Report();
    t.Type(" ca");
    ASSERT_TRUE(t.WaitFor(
        [](const Terminal& term) { return ListShows({ListHeading("Production", 3), ListHost(5, "cache", true)}, "1 of 6", kFindHint)(term); },
        "both words: cache"))
        << t.Report();
    t.Key(VTERM_KEY_ESCAPE);
    // The host found stays current, its group open.
    ASSERT_TRUE(t.WaitFor(ListShows({ListHost(0, "solo"), ListHeading("Production", 3), ListHost(1, "web"), ListHost(2, "db"),
                                     ListHeading("Test", 2, true), ListHeading("Production", 3), ListHost(5, "cache", true)}),
                          "cache current, Production open"))
        << t.Report();
    ExpectQuits(t);
}

// M marks every host of the current group.
TEST_F(Groups, MMarksTheWholeGroup)
{
    Terminal& t = Open();
    t.Key(VTERM_KEY_DOWN, 2);
    t.Type("M");
    ASSERT_TRUE(t.WaitFor(ListShows({ListHost(0, "solo"), ListHeading("Production", 3), ListHost(1, "web", false, true),
                                     ListHost(2, "db", true, true), ListHeading("Test", 2), ListHost(3, "t1"), ListHost(4, "t2"),
                                     ListHeading("Production", 3), ListHost(5, "cache", false, true)},
                                    "Marked 3 hosts of Production"),
                          "Production marked"));
    ExpectQuits(t);
}

// A number goes to its host in a folded group, which opens; an edit keeps
// the host where it is in its file, and so in its group.
TEST_F(Groups, ANumberOpensItsFoldedGroupAndAnEditKeepsTheGroup)
{
    Write(hosts_, "");
    Write(userHosts_, kHosts);
    Terminal& t = Launch(24, 80, {hosts_, userHosts_});
    ASSERT_TRUE(t.WaitFor(ListShows(Unfolded(0)), "the groups"));
    t.Type("z");
    ASSERT_TRUE(t.WaitFor(ListShows({ListHost(0, "solo", true), ListHeading("Production", 3, true), ListHeading("Test", 2, true),
                                     ListHeading("Production", 3, true)}),
                          "every group folded"));
    t.Type("4");
    ASSERT_TRUE(t.WaitFor(ListShows({ListHost(0, "solo"), ListHeading("Production", 3, true), ListHeading("Test", 2), ListHost(3, "t1"),
                                     ListHost(4, "t2", true), ListHeading("Production", 3, true)},
                                    "Go to 4"),
                          "t2 current, Test open"));
    t.Type("e");
    ASSERT_TRUE(t.WaitForText("| Edit host |"));
    t.Type("x");
    t.Enter();
    ASSERT_TRUE(t.WaitFor(
        [](const Terminal& term) {
            return term.Contains("| Saved |") && term.Contains(ListHeading("Test", 2)) && term.Contains("4:  t2x  ->");
        },
        "t2x saved, still under Test"))
        << t.Report();
    std::string edited = kHosts;
    edited.replace(edited.find("t2;"), 3, "t2x;");
    EXPECT_EQ(ReadFile(userHosts_), edited);
    ExpectQuits(t);
}

// A host file without a "## " heading looks as it did before groups: "#",
// "###", "##name", a lone "##" and "##" before a tab are plain comments,
// and the keys of groups change nothing.
TEST_F(Groups, WithoutHeadingsAPlainListThatGroupKeysLeaveAlone)
{
    Write(hosts_, "# a comment\n"
                  "a;a.example;;;\n"
                  "### three number signs\n"
                  "b;b.example;;;\n"
                  "##name\n"
                  "##\n"
                  "##\tTab\n"
                  "c;c.example;;;\n"
                  "#\n"
                  "d;d.example;;;\n");
    const auto plain = [](int current) {
        return std::vector<std::string>{ListHost(0, "a", current == 0), ListHost(1, "b", current == 1),
                                        ListHost(2, "c", current == 2), ListHost(3, "d", current == 3)};
    };
    Terminal& t = Launch(24, 80, {hosts_});
    ASSERT_TRUE(t.WaitFor(ListShows(plain(0)), "the plain list")) << t.Report();
    EXPECT_FALSE(t.Find("[-]") || t.Find("[+]")) << t.Report();
    // From a host between others, so that a move to a group would show.
    t.Key(VTERM_KEY_DOWN);
    int current = 1;
    ASSERT_TRUE(t.WaitFor(ListShows(plain(current)), "b current")) << t.Report();
    for (const std::string key : {"Left", "Right", "z", "Z", "[", "]", "M"}) {
        if (key == "Left")
            t.Key(VTERM_KEY_LEFT);
        else if (key == "Right")
            t.Key(VTERM_KEY_RIGHT);
        else
            t.Type(key);
        // Once the move after it shows, the key before it has been read.
        current = current == 1 ? 2 : 1;
        t.Key(current == 2 ? VTERM_KEY_DOWN : VTERM_KEY_UP);
        ASSERT_TRUE(t.WaitFor(ListShows(plain(current)), key + " changed nothing, then the move")) << t.Report();
    }
    ExpectQuits(t);
    EXPECT_TRUE(ssh_.Runs().empty());
}

}  // namespace
