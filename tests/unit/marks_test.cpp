// Marks stay on their hosts, found again by their keys, not their numbers.
#include "marks.h"

#include <gtest/gtest.h>

namespace {

using namespace std::string_literals;

TEST(Marks, FollowTheirHostsAndDropTheGone)
{
    Marks marks;
    // Host 1 and host 3 hold the same line: the second of them is marked.
    marks.Keep({"f\0a"s, "f\0b"s, "f\0c"s, "f\0b"s}, {2, 3});
    EXPECT_EQ(marks.Find({"f\0a"s, "f\0b"s, "f\0c"s, "f\0b"s}), (std::vector<int>{2, 3}));
    // A line added above both: they keep their marks.
    EXPECT_EQ(marks.Find({"f\0new"s, "f\0a"s, "f\0b"s, "f\0c"s, "f\0b"s}), (std::vector<int>{3, 4}));
    // c gone, and only one b left: the first b was not marked.
    EXPECT_TRUE(marks.Find({"f\0a"s, "f\0b"s}).empty());
    // The same line in another file is another host.
    EXPECT_TRUE(marks.Find({"g\0c"s}).empty());
    marks.Rename("f\0c"s, "f\0c2"s);
    EXPECT_EQ(marks.Find({"f\0c2"s, "f\0b"s, "f\0b"s}), (std::vector<int>{0, 2}));
    marks.Keep({"f\0a"s}, {});
    EXPECT_TRUE(marks.Empty());
}

}  // namespace
