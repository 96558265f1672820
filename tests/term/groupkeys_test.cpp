// ] and [ onto and from folded groups, in the middle of the list and last,
// and M on a host in no group.
#include "launcher.h"

using namespace gwterm;

namespace {

const std::string kHosts = "solo;solo.example;;;\n"
                           "## A\n"
                           "a1;a1.example;;;\n"
                           "## B\n"
                           "b1;b1.example;;;\n"
                           "b2;b2.example;;;\n"
                           "## C\n"
                           "c1;c1.example;;;\n";

class GroupKeys : public Launcher {
protected:
    Terminal& Open()
    {
        Write(hosts_, kHosts);
        Terminal& t = Launch(24, 80, {hosts_});
        EXPECT_TRUE(t.WaitFor(ListShows(WithBFolded(0, false)), "the groups")) << t.Report();
        return t;
    }

    // The list with B folded or not; current is a host, or -2 for B's heading.
    static std::vector<std::string> WithBFolded(int current, bool folded = true)
    {
        std::vector<std::string> rows = {ListHost(0, "solo", current == 0), ListHeading("A", 1),
                                         ListHost(1, "a1", current == 1),
                                         ListHeading("B", 2, folded, current == -2)};
        if (!folded) {
            rows.push_back(ListHost(2, "b1", current == 2));
            rows.push_back(ListHost(3, "b2", current == 3));
        }
        rows.push_back(ListHeading("C", 1));
        rows.push_back(ListHost(4, "c1", current == 4));
        return rows;
    }
    static std::vector<std::string> WithCFolded(int current)
    {
        return {ListHost(0, "solo", current == 0), ListHeading("A", 1), ListHost(1, "a1", current == 1),
                ListHeading("B", 2), ListHost(2, "b1", current == 2), ListHost(3, "b2", current == 3),
                ListHeading("C", 1, true, current == -2)};
    }
};

TEST_F(GroupKeys, NextGroupOntoAndFromAFoldedGroup)
{
    Terminal& t = Open();
    t.Key(VTERM_KEY_DOWN, 2);
    ASSERT_TRUE(t.WaitFor(ListShows(WithBFolded(2, false)), "b1 current"));
    t.Key(VTERM_KEY_LEFT);
    ASSERT_TRUE(t.WaitFor(ListShows(WithBFolded(-2)), "B folded, its heading current"));
    t.Key(VTERM_KEY_UP);
    ASSERT_TRUE(t.WaitFor(ListShows(WithBFolded(1)), "a1 current"));
    t.Type("]");
    ASSERT_TRUE(t.WaitFor(ListShows(WithBFolded(-2)), "] from the group above: onto B's folded heading")) << t.Report();
    t.Type("]");
    ASSERT_TRUE(t.WaitFor(ListShows(WithBFolded(4)), "] on the folded heading: C's first host")) << t.Report();
    t.Type("[");
    ASSERT_TRUE(t.WaitFor(ListShows(WithBFolded(-2)), "[ back onto B's folded heading")) << t.Report();
    t.Type("[");
    ASSERT_TRUE(t.WaitFor(ListShows(WithBFolded(1)), "[ from it: A's first host")) << t.Report();
    EXPECT_TRUE(ssh_.Runs().empty());
    ExpectQuits(t);
}

TEST_F(GroupKeys, NextGroupOntoAFoldedGroupThatIsLast)
{
    Terminal& t = Open();
    t.Key(VTERM_KEY_END);
    ASSERT_TRUE(t.WaitFor(ListShows(WithBFolded(4, false)), "c1 current"));
    t.Key(VTERM_KEY_LEFT);
    ASSERT_TRUE(t.WaitFor(ListShows(WithCFolded(-2)), "C folded, its heading current"));
    t.Key(VTERM_KEY_HOME);
    ASSERT_TRUE(t.WaitFor(ListShows(WithCFolded(0)), "solo current"));
    t.Type("]");
    ASSERT_TRUE(t.WaitFor(ListShows(WithCFolded(1)), "A's first host"));
    t.Type("]");
    ASSERT_TRUE(t.WaitFor(ListShows(WithCFolded(2)), "B's first host"));
    t.Type("]");
    ASSERT_TRUE(t.WaitFor(ListShows(WithCFolded(-2)), "] onto the last group, folded: its heading")) << t.Report();
    // No group after it: ] leaves it current, and [ goes to the group before.
    t.Type("]");
    t.Type("[");
    ASSERT_TRUE(t.WaitFor(ListShows(WithCFolded(2)), "[ from the last heading: B's first host")) << t.Report();
    ExpectQuits(t);
}

// A host in no group has no group to mark: nothing is marked, nothing said.
TEST_F(GroupKeys, MOnAHostInNoGroupMarksNothing)
{
    Terminal& t = Open();
    t.Type("M");
    // A key after it, so that its frame has been drawn before the check.
    t.Key(VTERM_KEY_DOWN);
    ASSERT_TRUE(t.WaitFor(ListShows(WithBFolded(1, false)), "a1 current, nothing marked")) << t.Report();
    t.Key(VTERM_KEY_UP);
    ASSERT_TRUE(t.WaitFor(ListShows(WithBFolded(0, false)), "solo current, not marked")) << t.Report();
    ExpectQuits(t);
}

} // namespace
