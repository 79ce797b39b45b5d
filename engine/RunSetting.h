#pragma once

#include <string>

#include "engine/RunOptions.h"

class Cls_LimitItem;
class Cls_MyStatus;

// How a backup run is set up from the two folders, the filter in force and
// the preferences. The main window, the command mode and the bench driver
// all start from these options, so a saved setting run from a script or a
// bench behaves as it does from the window.
class RunSetting {
public:
    // A real copy with no messages of the job's own: the filter's date window
    // only when its date switch is on, its switches and lists, full paths in
    // the file list, read-only copies made writable before they are written
    // over, the date check from `dateCheck`, and removals and the copies
    // written over into the trash when `toTrash`.
    static RunOptions OptionsFor(const std::string& source, const std::string& destination, bool dateCheck,
                                 bool toTrash, const Cls_LimitItem& filter);
    // The same with the date check and the two trash switches from the
    // preferences (DateCheckCopy, DeleteToTrash, KeepOverwritten).
    static RunOptions OptionsFor(const std::string& source, const std::string& destination, const Cls_MyStatus& status,
                                 const Cls_LimitItem& filter);
    // The check of what `run` would back up: the same folders and the same
    // selection (folders, endings, date window, sub-folders, and for a
    // synchronize setting the destination-only entries), every selected file
    // compared by content whatever the date check says, and nothing written,
    // removed or put into the trash.
    static RunOptions CheckFor(const RunOptions& run);
};
