// Any bytes as an INI file: reading either refuses the file with a
// RuntimeError or yields sections that write and read back unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/RuntimeError.h"
#include "storage/Cls_Ini.h"
#include "storage/TextFileCodec.h"

namespace {

bool SameSections(const Cls_Ini::SectionList& left, const Cls_Ini::SectionList& right) {
    if (left.Count() != right.Count()) return false;
    for (std::size_t i = 0; i < left.Count(); ++i) {
        if (left.KeyAt(i) != right.KeyAt(i)) return false;
        const Cls_Ini::Entries& a = left.At(i);
        const Cls_Ini::Entries& b = right.At(i);
        if (a.Count() != b.Count()) return false;
        for (std::size_t j = 0; j < a.Count(); ++j) {
            if (a.KeyAt(j) != b.KeyAt(j) || a.At(j) != b.At(j)) return false;
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    Cls_Ini::SectionList sections;
    try {
        sections = Cls_Ini::ParseIniText(TextFileCodec::Decode(bytes).text);
    } catch (const RuntimeError&) {
        return 0;  // refused: duplicate section or key, or entries without a section
    }
    // What was read is always writable, and what is written reads back the same.
    const std::string written = Cls_Ini::BuildIniText(sections) + std::string(TextFileCodec::CrLf);
    const std::string onDisk = TextFileCodec::Encode(written).bytes;
    const Cls_Ini::SectionList again = Cls_Ini::ParseIniText(TextFileCodec::Decode(onDisk).text);
    if (!SameSections(sections, again)) std::abort();
    if (Cls_Ini::BuildIniText(again) + std::string(TextFileCodec::CrLf) != written) std::abort();
    return 0;
}
