// The filter dialog on a filled record, with two presets in the list.
#include <fstream>

#include "storage/Cls_LimitItem.h"
#include "storage/SettingsFolder.h"
#include "ui/Frm_LimitFile.h"
#include "ui/screenshots/ScreenshotRegistry.h"

QUORVEL_SCREENSHOT(frm_limitfile, [] {
    // The stream is a temporary, so the file is flushed and closed before the dialog is built;
    // binary mode keeps "\r\n" as written.
    std::ofstream(SettingsFolder::Path() + "/setting_filecopy.txt", std::ios::binary) << "daily\r\nphotos\r\n\r\n";
    // Static, so the address given to SetLimitItem stays valid after the factory returns.
    static Cls_LimitItem record;
    record.Clear();
    record.SetTitle("daily");
    record.SetIsDate(true);
    record.SetStartDate("20240101");
    record.SetLimitDate("20241231");
    record.SetIsSubDir(true);
    record.SetIsLimitDir(true);
    for (std::string folder : {"node_modules", ".git", "cache"}) record.AddDirectory(folder);
    for (std::string extension : {".tmp", ".bak"}) record.AddExtention(extension);
    auto* dialog = new Frm_LimitFile;
    dialog->SetLimitItem(&record);
    return dialog;
});
