// The main window with two saved settings, the first one selected.
#include "storage/Cls_MyStatus.h"
#include "ui/Frm_FileView.h"
#include "ui/screenshots/ScreenshotRegistry.h"

QUORVEL_SCREENSHOT(frm_fileview, [] {
    Cls_MyStatus& store = *gcls_MyStatus;
    // Each setting is filled and saved before SetItem names the next one.
    store.SetItem("Documents");
    store.Path元("/home/user/Documents");
    store.Path先("/media/backup/Documents");
    store.SaveItem();
    store.SetItem("Photos");
    store.Path元("/home/user/Pictures");
    store.Path先("/media/backup/Pictures");
    store.SaveItem();
    // The leading line break puts an empty entry first: "", "Documents", "Photos".
    store.List("\r\nDocuments\r\nPhotos");
    store.LastItem("Documents");
    return new Frm_FileView;
});
