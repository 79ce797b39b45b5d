#pragma once

#include <memory>
#include <string>

#include "support/TempDir.h"
#include "app/mdlFileControl.h"
#include "storage/Cls_MyStatus.h"

// For the life of the object the program's folder is `temp` and the process's
// status store is a fresh one loaded from the empty settings folder there, as
// at a first start.
class FreshStatusStore {
public:
    explicit FreshStatusStore(const TempDir& temp) : savedAppPath_(AppPath) {
        AppPath = temp.Path();
        gcls_MyStatus = std::make_unique<Cls_MyStatus>();
        gcls_MyStatus->SetFilePath(temp.MakeDir("ini"));
        gcls_MyStatus->LoadFile();
    }
    ~FreshStatusStore() {
        gcls_MyStatus.reset();
        AppPath = savedAppPath_;
    }
    FreshStatusStore(const FreshStatusStore&) = delete;
    FreshStatusStore& operator=(const FreshStatusStore&) = delete;

private:
    std::string savedAppPath_;
};
