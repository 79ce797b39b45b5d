// The removal preview before a synchronize run removes what the source lacks.
#include "ui/Frm_RemovalPreview.h"
#include "ui/screenshots/ScreenshotRegistry.h"

QUORVEL_SCREENSHOT(frm_removalpreview, [] {
    std::vector<std::string> files;
    for (int i = 1; i <= 40; ++i) files.push_back("/media/backup/work/report" + std::to_string(i) + ".txt");
    const std::vector<std::string> folders = {"/media/backup/work/old", "/media/backup/work/tmp"};
    return new Frm_RemovalPreview(nullptr, "/media/backup/work", files, folders);
});
