// An Include whose pattern would walk a whole pseudo file system is cut
// short: the menu comes up with the hosts it has, and the status label
// says what was left out.
#include "launcher.h"

#include <sys/stat.h>

using namespace gwterm;

namespace {

class IncludeBound : public Launcher {};

TEST_F(IncludeBound, TheMenuSaysWhatAPatternLeftOut)
{
    struct stat st;
    if (stat("/sys/kernel", &st) != 0)
        GTEST_SKIP() << "no /sys here";
    const std::string config =
        dir_.Write("ssh config", "Include /sys/*/*/*/*/*/*/*/*/*\nHost web\n  HostName w.example\n");
    Write(hosts_, "");
    const std::string label = "Include /sys/*/*/*/*/*/*/*/*/* cut short, it would look at more than 20000 files "
                              "and folders: the rest left out";
    Terminal& t = Launch(24, 200, {"--ssh-config=" + config, hosts_});
    ASSERT_TRUE(t.WaitFor(Shows({{"web  ->  @w.example:"}, 0, 0, label}), "the menu and the label")) << t.Report();
    // Each pass expands it again, within the same bound.
    t.Type("r");
    ASSERT_TRUE(t.WaitFor(Shows({{"web  ->  @w.example:"}, 0, 0, label}), "the menu read again")) << t.Report();
    ExpectQuits(t);
}

} // namespace
