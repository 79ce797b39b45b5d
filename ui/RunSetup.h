#pragma once

#include <string>

class Cls_FileCopy;
class Cls_LimitItem;
class Cls_MyStatus;
class ProgressTextBox;
class QWidget;

// How one backup run is set up from the preferences and the filter in force.
// The main window and the command mode both go through these steps, so a
// saved setting run from a script behaves as it does from the window.
class RunSetup {
public:
    // The filter of a freshly loaded main window: the date window from today
    // when DefaultToday asks for it, the sub-folder switch from
    // DefaultSubFolder, and, when DefaultSetting is on, the preset named by
    // SettingString applied through a filter dialog that is never shown. A
    // runtime failure while applying the preset is shown and the filter keeps
    // what it had.
    static void PrepareStartupFilter(Cls_LimitItem& filter, const Cls_MyStatus& status, QWidget* dialogParent);

    // The filter's part of a job: date bounds only when the date switch is on,
    // the switches, the folder and extension lists, and the progress box.
    static void ApplyFilter(Cls_FileCopy& job, const Cls_LimitItem& filter, ProgressTextBox* progress);

    // The run's part: no messages of the job's own, the two folders as given,
    // a real copy and the date check from the DateCheckCopy preference.
    static void ApplyRun(Cls_FileCopy& job, const std::string& source, const std::string& destination,
                         const Cls_MyStatus& status);
};
