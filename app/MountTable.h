#pragma once

#include <string>
#include <vector>

// The file systems mounted in this process's view, as /proc/self/mountinfo
// lists them. A folder that holds a mount point must never be renamed into a
// trash or removed as a tree: the other disk would go with it (a rename
// carries the mount along; a removal of the tree reaches a bind mount of the
// same file system, which no change of device gives away).
//
// The table is read afresh on every question, since disks come and go while
// a run goes on.
class MountTable {
public:
    // One line of the table.
    struct Mount {
        int id = 0;
        int parent = 0;
        unsigned major = 0, minor = 0;
        std::string root;   // the folder of its file system that is mounted
        std::string point;  // where, in this process's view
        // The file system's type ("ext4", "vfat", "fuseblk", "fuse.sshfs"...)
        // and where it comes from (a device, an image, a share).
        std::string type;
        std::string source;
    };

    // The lines of a mountinfo text (malformed lines are passed over).
    static std::vector<Mount> Parse(const std::string& text);

    // 0 when no file system is mounted anywhere below the folder open as
    // `folderFd` (nor on the folder itself, with `countItself`); EBUSY when
    // one is; an errno when that cannot be told (nothing may then be moved
    // or removed on a guess).
    static int CheckFolder(int folderFd, bool countItself);
    // The same for the folder `name` of the folder open as `parentFd`, a
    // mount on it counted, without following a link; 0 for anything that is
    // no real folder.
    static int CheckEntry(int parentFd, const std::string& name);
    // The same for a whole path (links on the way followed).
    static int CheckPath(const std::string& path, bool countItself);
    // Whether a file system is mounted on the folder `path` itself, as this
    // process sees it (absolute, no link on the way); false when that cannot
    // be told.
    static bool IsMountPoint(const std::string& path);

    // The type of the file system that holds the open descriptor `fd` (its
    // device's line of the table); empty when the table does not list it.
    static std::string TypeOf(int fd);

    // Whether anything in `mounts` is mounted below `path` (or on it, with
    // `countItself`), a folder of the file system `major`:`minor` reached at
    // that path. Also compared on the file system's own paths, so that a
    // mount on a folder of the same file system seen at another place (a
    // bind mount of it) counts too.
    static bool HoldsMount(const std::vector<Mount>& mounts, const std::string& path, unsigned major, unsigned minor,
                           bool countItself);
};
