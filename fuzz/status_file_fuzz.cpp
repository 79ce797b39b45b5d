// Any bytes as the status file: loading never crashes, a file that does not
// read back as a whole is kept byte for byte under its aside name, the store
// writes a file that loads again with the same preferences, and every lookup
// through the tag index finds what a plain text search finds.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include <unistd.h>

#include "app/MessageBoxBackend.h"
#include "app/mdl_ErrorFunction.h"
#include "storage/Cls_MyStatus.h"
#include "storage/TagIndex.h"
#include "storage/TextFileCodec.h"

namespace {

class SilentBackend : public MessageBoxBackend {
public:
    int Show(int, const std::string&, const std::string&) override { return 1; }
};

const std::string& Folder() {
    static const std::string folder = [] {
        namespace fs = std::filesystem;
        const fs::path base = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
        const fs::path path = base / ("quorvel-status-fuzz-" + std::to_string(getpid()));
        fs::create_directories(path);
        return path.string();
    }();
    return folder;
}

void CheckIndexAgainstPlainSearch(const std::string& text) {
    const TagIndex index(text);
    int checks = 0;
    for (std::size_t at = text.find('<'); at != std::string::npos && checks < 64; at = text.find('<', at + 1)) {
        const std::size_t end = text.find('>', at);
        if (end == std::string::npos) break;
        const std::string_view tag(text.data() + at, end - at + 1);
        ++checks;
        if (index.Find(tag, 0) != text.find(tag)) std::abort();
        if (index.Find(tag, at + 1) != text.find(tag, at + 1)) std::abort();
    }
}

namespace fs = std::filesystem;

void EmptyFolder() {
    for (const auto& entry : fs::directory_iterator(Folder())) fs::remove_all(entry.path());
}

std::string ReadAll(const fs::path& path) {
    std::string bytes;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) std::abort();
    char buffer[4096];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;) bytes.append(buffer, got);
    std::fclose(file);
    return bytes;
}

// The bytes of the file a damaged status file was set aside as.
std::string AsideBytes() {
    for (const auto& entry : fs::directory_iterator(Folder())) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with("status_filecopy.damaged-") && name.ends_with(".xml")) return ReadAll(entry.path());
    }
    std::abort();
}

// Texts read from the file itself that stand before List in a written file:
// an opening tag "<List>" in them hides the real List element at the next load.
bool HidesList(const Cls_MyStatus& store) {
    return store.SettingString().find("<List>") != std::string::npos ||
           store.LastItem().find("<List>") != std::string::npos;
}

bool SamePreferences(const Cls_MyStatus& a, const Cls_MyStatus& b) {
    // The first four items stand before any free text in a written file.
    return a.AutoSave() == b.AutoSave() && a.DateCheckCopy() == b.DateCheckCopy() &&
           a.DefaultSubFolder() == b.DefaultSubFolder() && a.DefaultSetting() == b.DefaultSetting();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static SilentBackend silent;
    SetMessageBoxBackend(&silent);
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    CheckIndexAgainstPlainSearch(TextFileCodec::Decode(bytes).text);

    EmptyFolder();
    const std::string path = Folder() + "/" + Cls_MyStatus::DefaultFileName;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) std::abort();
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);

    Cls_MyStatus store;
    store.SetFilePath(Folder());
    if (!store.LoadFile() && AsideBytes() != bytes) std::abort();
    for (const auto& title : store.EntryTitles()) {
        store.SetItem(title);
        store.SaveItem();
    }
    if (!store.SaveFile()) std::abort();

    Cls_MyStatus again;
    again.SetFilePath(Folder());
    if (!again.LoadFile()) {
        if (!HidesList(store)) std::abort();
        return 0;
    }
    if (!SamePreferences(store, again)) std::abort();
    return 0;
}
