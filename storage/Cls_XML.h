#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "storage/TagIndex.h"

// A small tagged text document that looks like XML but is neither written
// nor read as XML: a header line, one root element and a flat list of items,
// each "<key>value</key>" on one line; a value may itself be the text of a
// nested element (the Element member builds and reads those).
//
// Nothing is escaped when writing and nothing is decoded when reading. A
// lookup is a plain text search for the first opening tag of a name and the
// first closing tag of that name after it. Keys compare exactly.
//
// The file is code page 932, or UTF-8 with a byte-order mark when its text
// holds characters that code page 932 cannot carry; the header line then
// names UTF-8. Writes replace the file atomically.
class Cls_XML {
public:
    static const std::string HeaderShiftJis;
    static const std::string HeaderUtf8;

    Cls_XML();
    ~Cls_XML();
    Cls_XML(const Cls_XML&) = delete;
    Cls_XML& operator=(const Cls_XML&) = delete;

    // ---- properties ----
    void TopTagName_Prop(const std::string& value) { topTagName_ = value; }
    const std::string& SaveFilePath_Prop() const { return saveFilePath_; }
    void SaveFilePath_Prop(const std::string& value) { saveFilePath_ = value; }
    std::int32_t IndentLevel_Prop() const { return indentLevel_; }
    // Level 0 makes a top-level document, any other level a nested element.
    void IndentLevel_Prop(std::int32_t value);
    bool IsTopLevel() const { return isTopLevel_; }
    const std::string& FileData() const { return fileData_; }
    void FileData(const std::string& value) { fileData_ = value; }
    bool isFoundTag() const { return isFoundTag_; }
    // Whether an operation since the last ClearOutOfMemory failed for want
    // of memory: what it could not read says nothing of the file.
    bool RanOutOfMemory() const { return ranOutOfMemory_; }
    void ClearOutOfMemory() { ranOutOfMemory_ = false; }
    bool MsgDisplayFlg_Prop() const { return msgDisplayFlg_; }
    void MsgDisplayFlg_Prop(bool value) { msgDisplayFlg_ = value; }
    const std::string& LoadedText() const { return loadedText_; }

    // The nested element being built or read; replaced by every
    // InitElement_bln and SetElement_bln.
    std::unique_ptr<Cls_XML> Element;

    // ---- items to write ----
    bool InitItem_bln();
    // False (after a message box, shown whatever MsgDisplayFlg_Prop says)
    // when the key is empty or already present.
    bool AddItem_bln(const std::string& strA_Key, const std::string& strA_Data);
    // Replaces the item in its place, or adds it; true even when the add
    // refused the key.
    bool SetItem_bln(const std::string& strA_Key, const std::string& strA_Data);
    std::string GetItem_str(const std::string& strA_Key);
    std::string GetItemAll_str(const std::string& strA_Indent);
    std::string GetFileItemAll_str();
    std::size_t ItemCount() const { return items_.size(); }

    // ---- files ----
    bool SaveFile_bln(const std::string& strA_FileName);
    bool ReadFile_bln(const std::string& strA_FileName);
    bool OnlyReadFile_bln(const std::string& strA_FileName);

    // ---- values of the loaded text ----
    bool SetFileItem(const std::string& strA_FileData, const std::string& strA_Key);
    std::string GetFileItem_str(const std::string& strA_Key);
    std::string Gets(const std::string& strA_Key) { return GetFileItem_str(strA_Key); }
    std::string GetFileItemDefault_str(const std::string& strA_Key, const std::string& strA_DefaultValue);
    std::int32_t GetFileItem_lng(const std::string& strA_Key);
    bool GetFileItem_bln(const std::string& strA_Key);

    // ---- nested element ----
    bool InitElement_bln();
    bool SetElement_bln(const std::string& strA_Name, const std::string& strA_Item);

    // "<key>value</key>".
    static std::string RenderItem(const std::string& key, const std::string& value);
    // level + 1 TAB characters.
    static std::string MakeIndent(std::int32_t level);
    // The folder with blanks trimmed, a separator and the name; the name alone
    // when the folder is blank.
    static std::string JoinFolderFile(const std::string& folder, const std::string& name);
    // The platform's numeric text conversion to a 32-bit integer: blanks
    // around, a sign, decimals rounded half to even. Throws RuntimeError 13
    // for no number and 6 when it does not fit.
    static std::int32_t ToInt32(const std::string& text);

private:
    struct Item {
        std::string key;
        std::string rendered;
    };

    bool CheckNewKey(const std::string& key) const;
    void CreateSaveFolder() const;
    std::string ReadWholeFile(const std::string& fileName) const;
    std::string FindTagContent(const std::string& text, const std::string& name);
    std::string FindInLoadedText(const std::string& name);
    void SetLoadedText(std::string text);
    // Runs `body`; a runtime error is shown when MsgDisplayFlg_Prop is true
    // and dropped otherwise, and `fallback` is returned.
    template <typename Result, typename Body>
    Result Trapped(const char* source, Result fallback, Body&& body);

    std::string topTagName_ = "myItem";
    std::string saveFilePath_;
    std::int32_t indentLevel_ = 0;
    bool isTopLevel_ = true;
    std::string fileData_;
    bool isFoundTag_ = false;
    bool ranOutOfMemory_ = false;
    bool msgDisplayFlg_ = false;
    std::vector<Item> items_;
    std::unordered_map<std::string, std::size_t> itemPositions_;
    std::string loadedText_;
    std::unique_ptr<TagIndex> loadedIndex_;  // built on the first lookup
};
