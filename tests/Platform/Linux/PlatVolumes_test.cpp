// The volumes of the file dialogs' computer level from mount tables in the kernel's mountinfo
// format: "/" first, device-backed mounts each once, network and FUSE mounts listed without a
// label query, pseudo file systems and malformed lines left out.
#include "Platform/PlatFolders.h"

#include <gtest/gtest.h>

namespace
{
TEST(PlatVolumes, FromAMountTable)
{
    const std::string table =
        "22 1 0:21 / / rw,relatime - overlay overlay rw,lowerdir=/a\n"
        "23 22 0:5 / /proc rw - proc proc rw\n"
        "24 22 0:6 / /dev/shm rw - tmpfs tmpfs rw\n"
        "25 22 8:1 / /boot rw shared:1 - ext4 /dev/sda1 rw\n"
        "26 22 8:2 / /media/My\\040Disk rw shared:2 master:3 - vfat /dev/sdb1 rw\n"
        "27 22 8:1 /sub /boot rw - ext4 /dev/sda1 rw\n"
        "28 22 0:50 / /net/share rw - nfs4 server:/export rw\n"
        "29 22 0:51 / /home/u/remote rw - fuse.sshfs u@host: rw\n"
        "30 22 7:0 / /snap/core rw - squashfs /dev/loop0 ro\n"
        "garbage line without fields\n"
        "31 22 8:3 / /x rw no-dash ext4 /dev/sdc1\n"
        "32 22 8:4 / /cut rw -\n";
    const std::vector<PlatVolume> expected = {{"/", true},          {"/boot/", true},          {"/media/My Disk/", true},
                                              {"/net/share/", false}, {"/home/u/remote/", false}, {"/snap/core/", true}};
    EXPECT_EQ(PlatParseMountTable(table), expected);
    // A root on a network file system is not asked for its label; an empty table still has "/".
    EXPECT_EQ(PlatParseMountTable("1 0 0:1 / / rw - nfs s:/ rw\n"), (std::vector<PlatVolume>{{"/", false}}));
    EXPECT_EQ(PlatParseMountTable(""), (std::vector<PlatVolume>{{"/", true}}));
    // This machine's table begins with "/" and names each mount point once.
    const std::vector<PlatVolume> here = PlatListVolumes();
    ASSERT_FALSE(here.empty());
    EXPECT_EQ(here[0].root, "/");
    for (std::size_t i = 0; i < here.size(); ++i)
        for (std::size_t j = i + 1; j < here.size(); ++j)
            EXPECT_NE(here[i].root, here[j].root);
}
} // namespace
