// An edit over a file with an ACL of its own, in a folder whose default ACL
// is another: the new file is made with the folder's, and must end with the
// file's own again.
#include <sys/stat.h>
#include <sys/xattr.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

#include "files.h"
#include "hoststore.h"

using testfiles::TempDir;

namespace {

// One ACL entry as the attribute stores it: two 16-bit fields, then a 32-bit id, 8 bytes in all.
// perm holds the usual rwx bits, so 6 is read and write.
struct t_entry {
    std::uint16_t tag;
    std::uint16_t perm;
    std::uint32_t id;
};
// The entries below are listed in rising order of these tags, since the kernel refuses an ACL
// whose entries are out of order.
constexpr std::uint16_t kOwner = 0x01, kNamedUser = 0x02, kOwningGroup = 0x04, kMaskEntry = 0x10,
                        kOthers = 0x20;
// The id of an entry that names no particular user or group.
constexpr std::uint32_t kNone = 0xffffffff;

// The bytes of system.posix_acl_access or _default: a version, then each entry.
std::string AclBytes(std::initializer_list<t_entry> entries)
{
    const std::uint32_t version = 2;
    std::string out(reinterpret_cast<const char*>(&version), sizeof version);
    // Field by field, so the bytes don't depend on how the struct is padded. Five entries give 4 +
    // 5 * 8 = 44 bytes.
    for (const t_entry& e : entries) {
        out.append(reinterpret_cast<const char*>(&e.tag), sizeof e.tag);
        out.append(reinterpret_cast<const char*>(&e.perm), sizeof e.perm);
        out.append(reinterpret_cast<const char*>(&e.id), sizeof e.id);
    }
    return out;
}

// Gives nullopt when the attribute can't be read, which also covers a value larger than the
// buffer. A file that lost its ACL therefore never compares equal to the expected bytes.
std::optional<std::string> AttributeOf(const std::string& path, const char* name)
{
    char buf[4096];
    const ssize_t n = getxattr(path.c_str(), name, buf, sizeof buf);
    if (n < 0)
        return std::nullopt;
    return std::string(buf, static_cast<std::size_t>(n));
}

} // namespace

TEST(AclOverAFolderDefault, TheFileKeepsItsOwnAcl)
{
    TempDir dir;
    // The two ACLs differ in the named user, its rights and the mask, so an inherited entry left
    // on the file would show in the byte comparison.
    const std::string folderAcl = AclBytes({{kOwner, 7, kNone}, {kNamedUser, 6, 1234}, {kOwningGroup, 0, kNone},
                                            {kMaskEntry, 6, kNone}, {kOthers, 0, kNone}});
    const std::string fileAcl = AclBytes({{kOwner, 6, kNone}, {kNamedUser, 4, 5678}, {kOwningGroup, 0, kNone},
                                          {kMaskEntry, 4, kNone}, {kOthers, 0, kNone}});
    const std::string file = dir / "hosts";
    testfiles::Overwrite(file, "web;gw;22;ops\nnas;n;;;\n", 0600);
    // The folder's default is set after the file was written, so it can only reach files made
    // later. The || stops at the first failure, which keeps errno that of the failed call.
    if (setxattr(dir.path().c_str(), "system.posix_acl_default", folderAcl.data(), folderAcl.size(), 0) != 0 ||
        setxattr(file.c_str(), "system.posix_acl_access", fileAcl.data(), fileAcl.size(), 0) != 0)
        GTEST_SKIP() << "no ACLs here: " << std::strerror(errno);
    const t_host edited{"new", "new.example", "2200", "me"};
    EXPECT_EQ(hoststore::Replace(file.c_str(), 0, "web;gw;22;ops", edited), "");
    EXPECT_EQ(testfiles::ReadFile(file), "new;new.example;2200;me\nnas;n;;;\n");
    EXPECT_EQ(AttributeOf(file, "system.posix_acl_access"), fileAcl);
    EXPECT_EQ(hoststore::Delete(file.c_str(), 1, "nas;n;;;"), "");
    EXPECT_EQ(AttributeOf(file, "system.posix_acl_access"), fileAcl);
    struct stat st;
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u) << "the file's own mask shows as its group bits";
}
