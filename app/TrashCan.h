#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>

// The desktop trash as file managers keep it: a "home trash" under the user's
// data folder ($XDG_DATA_HOME/Trash, by default ~/.local/share/Trash) for
// everything on the file system of that folder, and one trash at the top of
// every other file system ($topdir/.Trash/$uid when an administrator has set
// up a shared $topdir/.Trash with the sticky bit, else $topdir/.Trash-$uid).
// Each trash holds files/ with the moved entries and info/ with one
// "<name>.trashinfo" for each, giving the original path and the deletion
// time, so that the file manager lists and restores them.
//
// An entry is moved by one rename, never copied: a folder goes as a whole and
// a link as a link. When no trash can be used on the entry's file system
// nothing is touched and the caller decides what to do instead.
class TrashCan {
public:
    static constexpr int Unavailable = -1;  // no usable trash on that file system; nothing changed

    TrashCan();  // home and data folder from $HOME / $XDG_DATA_HOME
    TrashCan(std::string homeFolder, std::string dataHome);
    TrashCan(const TrashCan&) = delete;
    TrashCan& operator=(const TrashCan&) = delete;

    // Moves the entry `name` of the folder open as `folderFd` (absolute path
    // `folderPath`) into the trash of the file system that holds it, with its
    // .trashinfo. A folder moves as a whole, never following a link, and
    // stays where it is (EBUSY) when a file system is mounted on or below it
    // (it would take the other disk into the trash); a name
    // already in the trash gets a free one. 0 when moved, Unavailable, or an
    // errno (then nothing moved and no .trashinfo left). Safe to call from
    // several threads at once.
    int MoveToTrash(int folderFd, const std::string& folderPath, const std::string& name) const;
    int MoveToTrash(const std::string& path) const;  // the same for a path
    // Whether entries of that folder can go to a trash (creating the trash
    // folders when missing); `filesOnly`: files, whether or not a folder
    // could go as a whole.
    bool IsAvailableFor(int folderFd, const std::string& folderPath, bool filesOnly = false) const;
    // The same for files, making nothing at the top of another file system
    // where no trash is yet: then whether one could be made there (the
    // first MoveToTrash makes it).
    bool CouldTakeFilesOf(int folderFd, const std::string& folderPath) const;
    // The same for a folder known to be on `device`.
    bool CouldTakeFilesOf(int folderFd, std::uint64_t device, const std::string& folderPath) const;
    // The trash folder (holding files/ and info/) that serves that folder;
    // empty when there is none.
    std::string TrashFolderFor(const std::string& folderPath) const;

    const std::string& HomeTrash() const { return homeTrash_; }

    // Names that trash folders have at the top of a file system (".Trash",
    // ".Trash-<uid>" of any user): what clears or mirrors a whole disk
    // leaves these alone, as moving a trash into a trash cannot work.
    static bool IsTopDirTrashName(const std::string& name) {
        return name == ".Trash" || name.rfind(".Trash-", 0) == 0;
    }

    // Path= of a .trashinfo: every byte but unreserved URI characters and "/"
    // as %XX, so that any name (invalid UTF-8, a line break) survives.
    static std::string EncodePath(const std::string& path);
    // Name for the n-th clash of `name` (n >= 2): "report.txt" gives
    // "report.2.txt", "folder" gives "folder.2".
    static std::string NumberedName(const std::string& name, int n);

private:
    // Where the entries of one file system go.
    struct Place {
        bool usable = false;
        std::string trash;   // the folder holding files/ and info/
        std::string topDir;  // empty for the home trash (Path= absolute)
    };

    // The place for that device, found once and then kept.
    std::optional<Place> PlaceFor(std::uint64_t device, const std::string& folderPath) const;
    // Nothing when the folder's path does not lead to the device (then
    // nothing is kept for it).
    std::optional<Place> FindPlace(std::uint64_t device, const std::string& folderPath) const;
    Place TopDirPlace(const std::string& topDir) const;
    // Whether a trash of this user stands at the top `topDir`.
    bool HasTopDirTrash(const std::string& topDir) const;
    std::string OriginalPath(const Place& place, const std::string& folderPath, const std::string& name) const;

    // Where numbering a clashing name starts: many entries of one name (a
    // "Thumbs.db" in every folder) would otherwise try every number taken.
    int NextNumberFor(const std::string& key) const;
    void RememberNumber(const std::string& key, int number) const;

    std::string homeTrash_;
    mutable std::mutex mutex_;
    mutable std::map<std::uint64_t, Place> places_;  // by device of the trashed entries
    mutable std::map<std::string, int> nextNumbers_;  // by trash folder and name
};
