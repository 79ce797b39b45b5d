// Any bytes as a name list file read into a combo box that already holds
// some names: the one-pass reading gives exactly the list that adding the
// names one at a time gives, and the box's text stays as it was.
//
// Input: the names already listed (one a line) up to the first NUL byte,
// then the bytes of the file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "../tests/storage/FakeControls.h"
#include "app/mdlFileControl.h"
#include "storage/Cls_ListMakeCombo.h"
#include "storage/TextFileCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const auto split = input.find('\0');
    const std::string listed = split == std::string::npos ? std::string() : input.substr(0, split);
    const std::string file = split == std::string::npos ? input : input.substr(split + 1);

    FakeComboBox onePass(TextFileCodec::SplitLines(TextFileCodec::SanitizeUtf8(listed)), "typed");
    FakeComboBox oneByOne = onePass;

    const std::string text = TextFileCodec::Decode(file).text;
    {
        Cls_ListMakeCombo list;
        list.IsAutoSave_Prop(false);
        list.FirstInit(&onePass);
        list.AddListFromText_Sub(text);
    }
    {
        Cls_ListMakeCombo list;
        list.IsAutoSave_Prop(false);
        list.FirstInit(&oneByOne);
        for (std::string line : TextFileCodec::SplitLines(text)) {
            if (!TrimBlanks(line).empty()) list.AddList_FncBln(line);
        }
    }
    if (onePass.Items() != oneByOne.Items() || onePass.Text() != "typed") std::abort();
    return 0;
}
