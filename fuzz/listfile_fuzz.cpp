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

#include "app/ComboBoxControl.h"
#include "app/mdlFileControl.h"
#include "storage/Cls_ListMakeCombo.h"
#include "storage/TextFileCodec.h"

namespace {

class VectorCombo : public ComboBoxControl {
public:
    std::string Text() const override { return text; }
    void SetText(const std::string& value) override { text = value; }
    int Count() const override { return static_cast<int>(items.size()); }
    std::string Item(int index) const override { return items.at(static_cast<std::size_t>(index)); }
    void AddItem(const std::string& value) override { items.push_back(value); }
    void InsertItem(int index, const std::string& value) override { items.insert(items.begin() + index, value); }
    void RemoveItem(int index) override { items.erase(items.begin() + index); }

    std::string text = "typed";
    std::vector<std::string> items;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const auto split = input.find('\0');
    const std::string listed = split == std::string::npos ? std::string() : input.substr(0, split);
    const std::string file = split == std::string::npos ? input : input.substr(split + 1);

    VectorCombo onePass;
    onePass.items = TextFileCodec::SplitLines(TextFileCodec::SanitizeUtf8(listed));
    VectorCombo oneByOne = onePass;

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
    if (onePass.items != oneByOne.items || onePass.text != "typed") std::abort();
    return 0;
}
