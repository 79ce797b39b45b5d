// The setting dialog and the common settings dialog, as a user first sees them.
#include "storage/Cls_MyStatus.h"
#include "ui/Frm_Property.h"
#include "ui/Frm_Setting.h"
#include "ui/screenshots/ScreenshotRegistry.h"

QUORVEL_SCREENSHOT(frm_setting, [] {
    auto* dialog = new Frm_Setting;
    dialog->Title("Daily");
    dialog->FilePath元("/home/user/work");
    dialog->FilePath先("/media/backup/work");
    return dialog;
});

QUORVEL_SCREENSHOT(frm_property, [] {
    gcls_MyStatus->DefaultSubFolder(true);
    return new Frm_Property;
});
