/*
 * Builds and searches a flat tagged text by plain string work. On the writing side, rendered items
 * are collected in order, wrapped as a headed document or an indented fragment, and handed to the
 * codec. On the reading side, a file or a passed string becomes the loaded text, which the getters
 * search by tag. The two sides share no text, so an added item is not visible to the getters. A
 * nested element is another object one level deeper, whose fragment serves as an item value of its
 * parent. Most operations run inside Trapped, which turns an exception into a fallback result.
 */
#include "storage/Cls_XML.h"

#include <new>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "app/TextCase.h"
#include "app/mdlFileControl.h"
#include "app/mdl_ErrorFunction.h"
#include "storage/SettingsFolder.h"
#include "storage/TextFileCodec.h"

namespace {

constexpr const char* CrLf = "\r\n";
constexpr int OverflowError = 6;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Skips an optional sign at `i`.
void SkipSign(const std::string& text, std::size_t& i) {
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
}

// Skips the digits at `i` and counts them.
std::size_t SkipDigits(const std::string& text, std::size_t& i) {
    const std::size_t start = i;
    while (i < text.size() && IsDigit(text[i])) ++i;
    return i - start;
}

// Sign, digits, an optional fraction and an optional exponent: the only
// forms the conversion takes (no hexadecimal, no "inf" or "nan").
bool IsPlainNumber(const std::string& text) {
    std::size_t i = 0;
    SkipSign(text, i);
    std::size_t digits = SkipDigits(text, i);
    if (i < text.size() && text[i] == '.') {
        ++i;
        digits += SkipDigits(text, i);
    }
    // Digits on both sides of the point count together, so "5." and ".5" pass while "." and "+"
    // fail.
    if (digits == 0) return false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        SkipSign(text, i);
        // An exponent mark must be followed by a digit: "1e" and "1e+" are refused.
        if (SkipDigits(text, i) == 0) return false;
    }
    // Any remainder refuses the text: "0x10" stops at the "x" with one digit counted.
    return i == text.size();
}

}  // namespace

// SaveFile_bln recognizes this header as an exact prefix of the text, so GetFileItemAll_str has to
// write it from the same constant.
const std::string Cls_XML::HeaderShiftJis = "<?xml version = '1.0' encoding = 'Shift_JIS'?>";
const std::string Cls_XML::HeaderUtf8 = "<?xml version = '1.0' encoding = 'UTF-8'?>";

Cls_XML::Cls_XML() : saveFilePath_(AppPath) {}

Cls_XML::~Cls_XML() = default;

void Cls_XML::IndentLevel_Prop(std::int32_t value) {
    indentLevel_ = value;
    isTopLevel_ = value == 0;
}

template <typename Result, typename Body>
Result Cls_XML::Trapped(const char* source, Result fallback, Body&& body) {
    // Handlers are tried in order, so bad_alloc has to stand before its base std::exception, or
    // running out of memory would not be recorded.
    try {
        return body();
    } catch (const RuntimeError& error) {
        // The fallback looks like a genuine empty or false result, so the flag is kept beyond the
        // call for the caller to ask about.
        if (error.Number() == RuntimeError::OutOfMemory) ranOutOfMemory_ = true;
        if (msgDisplayFlg_) ShowRuntimeError(error);
    } catch (const std::bad_alloc& error) {
        ranOutOfMemory_ = true;
        if (msgDisplayFlg_) ShowRuntimeError(RuntimeError(RuntimeError::OutOfMemory, error.what(), source));
    } catch (const std::exception& error) {
        if (msgDisplayFlg_) ShowRuntimeError(RuntimeError(RuntimeError::InvalidArgument, error.what(), source));
    }
    return fallback;
}

// ---- items ----

std::string Cls_XML::RenderItem(const std::string& key, const std::string& value) {
    std::string text;
    // The 5 covers the brackets and the slash: key "a" with value "b" gives "<a>b</a>", 2 * 1 + 1
    // + 5 = 8 characters.
    text.reserve(2 * key.size() + value.size() + 5);
    text += '<';
    text += key;
    text += '>';
    text += value;
    text += "</";
    text += key;
    text += '>';
    return text;
}

std::string Cls_XML::MakeIndent(std::int32_t level) {
    // Items stand one step deeper than the tag around them, so level 0 gives one TAB and level 1
    // two; a negative level gives none. The cast comes before the addition, which keeps the
    // largest level from overflowing.
    return std::string(level < 0 ? 0 : static_cast<std::size_t>(level) + 1, '\t');
}

bool Cls_XML::InitItem_bln() {
    // The map holds indexes into the vector, so both are emptied together.
    items_.clear();
    itemPositions_.clear();
    return true;
}

bool Cls_XML::CheckNewKey(const std::string& key) const {
    if (key.empty()) {
        ShowMessage(MsgStyle::Ok + MsgStyle::Exclamation, "Key項目を設定してください。", "設定値無し");
        return false;
    }
    if (itemPositions_.count(key)) {
        ShowMessage(MsgStyle::Ok + MsgStyle::Exclamation,
                    std::string("次のKeyは既に使用されています。") + CrLf + "違う項目名を設定してください。" + CrLf +
                        std::string(36, '-') + CrLf + "『" + key + "』",
                    "重複Key発見");
        return false;
    }
    return true;
}

bool Cls_XML::AddItem_bln(const std::string& strA_Key, const std::string& strA_Data) {
    return Trapped("AddItem_bln", false, [&] {
        if (!CheckNewKey(strA_Key)) return false;
        // The size before the push is the index the new item receives. Items are not removed
        // singly, so a stored position holds until InitItem_bln.
        itemPositions_.emplace(strA_Key, items_.size());
        items_.push_back(Item{strA_Key, RenderItem(strA_Key, strA_Data)});
        return true;
    });
}

bool Cls_XML::SetItem_bln(const std::string& strA_Key, const std::string& strA_Data) {
    return Trapped("SetItem_bln", false, [&] {
        const auto found = itemPositions_.find(strA_Key);
        if (found != itemPositions_.end()) {
            items_[found->second].rendered = RenderItem(strA_Key, strA_Data);
        } else {
            AddItem_bln(strA_Key, strA_Data);
        }
        return true;
    });
}

std::string Cls_XML::GetItem_str(const std::string& strA_Key) {
    const auto found = itemPositions_.find(strA_Key);
    // Returns the item to be written with its tags around it, not the bare value, and does not
    // look at the loaded text.
    return found == itemPositions_.end() ? std::string() : items_[found->second].rendered;
}

std::string Cls_XML::GetItemAll_str(const std::string& strA_Indent) {
    return Trapped("GetItemAll_str", std::string(), [&] {
        std::size_t size = 0;
        for (const auto& item : items_) size += strA_Indent.size() + item.rendered.size() + 2;
        std::string text;
        text.reserve(size);
        for (const auto& item : items_) {
            text += strA_Indent;
            text += item.rendered;
            text += CrLf;
        }
        return text;
    });
}

std::string Cls_XML::GetFileItemAll_str() {
    return Trapped("GetFileItemAll_str", std::string(), [&] {
        const std::string items = GetItemAll_str(MakeIndent(indentLevel_));
        if (isTopLevel_) {
            // The extra line break leaves a blank line before the closing root tag. The text ends
            // without a line break; SaveFile_bln adds it.
            return HeaderShiftJis + CrLf + "<" + topTagName_ + ">" + CrLf + items + CrLf + "</" + topTagName_ + ">";
        }
        // A fragment has no root tag, because the parent's key supplies it. The leading line break
        // ends the parent's opening tag line, and the trailing TABs indent its closing tag: level
        // 1 ends with one TAB, the same as MakeIndent(0) in a level 0 parent.
        return CrLf + items + std::string(indentLevel_ < 0 ? 0 : static_cast<std::size_t>(indentLevel_), '\t');
    });
}

// ---- files ----

std::string Cls_XML::JoinFolderFile(const std::string& folder, const std::string& name) {
    const std::string trimmed = TrimBlanks(folder);
    if (trimmed.empty()) return name;
    return trimmed.back() == PathSeparator ? trimmed + name : trimmed + PathSeparator + name;
}

void Cls_XML::CreateSaveFolder() const {
    // A level that exists already or cannot be made is passed over; the
    // write that follows reports.
    SettingsFolder::CreateLevels(TrimBlanks(saveFilePath_));
}

bool Cls_XML::SaveFile_bln(const std::string& strA_FileName) {
    return Trapped("SaveFile_bln", false, [&] {
        CreateSaveFolder();
        const std::string text = GetFileItemAll_str() + CrLf;
        if (strA_FileName.empty()) {
            if (msgDisplayFlg_) {
                ShowMessage(MsgStyle::Ok + MsgStyle::Exclamation, "ファイル名が設定されてません。", "設定ミス");
            }
            return false;
        }
        const bool topLevel = isTopLevel_;
        // The function passed along changes the header alone, for output in UTF-8. A nested
        // fragment has no header and is returned as it is.
        TextFileCodec::WriteTextFile(JoinFolderFile(saveFilePath_, strA_FileName), text,
                                     [topLevel](const std::string& original) {
                                         if (!topLevel || !original.starts_with(HeaderShiftJis)) return original;
                                         return HeaderUtf8 + original.substr(HeaderShiftJis.size());
                                     });
        return true;
    });
}

std::string Cls_XML::ReadWholeFile(const std::string& fileName) const {
    return TextFileCodec::NormalizeLineEnds(
        TextFileCodec::ReadTextFile(JoinFolderFile(saveFilePath_, fileName)).text);
}

bool Cls_XML::ReadFile_bln(const std::string& strA_FileName) {
    return Trapped("ReadFile_bln", false, [&] {
        // The file is read before the loaded text is touched, so a read that throws leaves the
        // earlier text in place.
        SetLoadedText(ReadWholeFile(strA_FileName));
        return true;
    });
}

bool Cls_XML::OnlyReadFile_bln(const std::string& strA_FileName) {
    return Trapped("OnlyReadFile_bln", false, [&] {
        // The getters do not search this text; passing FileData() to SetFileItem makes it the
        // loaded text.
        fileData_ = ReadWholeFile(strA_FileName);
        return true;
    });
}

// ---- values ----

void Cls_XML::SetLoadedText(std::string text) {
    // The index was built from the old text and its positions would not fit the new one; the next
    // lookup builds another.
    loadedIndex_.reset();
    loadedText_ = std::move(text);
}

std::string Cls_XML::FindTagContent(const std::string& text, const std::string& name) {
    // Cleared first so that each early return below reports the tag as not found.
    isFoundTag_ = false;
    const std::string open = "<" + name + ">";
    const std::string close = "</" + name + ">";
    // Compared by address, not by content: the index belongs to the member itself, and another
    // string is searched directly even if it is equal.
    const bool inLoaded = &text == &loadedText_;
    if (inLoaded && !loadedIndex_) loadedIndex_ = std::make_unique<TagIndex>(loadedText_);
    const auto find = [&](const std::string& tag, std::size_t from) {
        return inLoaded ? loadedIndex_->Find(tag, from) : text.find(tag, from);
    };
    const std::size_t openAt = find(open, 0);
    if (openAt == std::string::npos) return {};
    const std::size_t closeAt = find(close, openAt + 1);
    // A closing tag that overlaps the opening one (a name holding "<" or
    // "/") encloses nothing.
    if (closeAt == std::string::npos || closeAt < openAt + open.size()) return {};
    // Tells an empty element from a missing one, since both return an empty string.
    isFoundTag_ = true;
    // For "<a>1</a>" the opening tag is at 0 and the closing one at 4, so one character (4 - 0 -
    // 3) is taken from position 3.
    return text.substr(openAt + open.size(), closeAt - openAt - open.size());
}

std::string Cls_XML::FindInLoadedText(const std::string& name) { return FindTagContent(loadedText_, name); }

bool Cls_XML::SetFileItem(const std::string& strA_FileData, const std::string& strA_Key) {
    return Trapped("SetFileItem", false, [&] {
        // An empty key takes the whole text. A key that is not found leaves the loaded text empty
        // and the result still true; isFoundTag tells the difference.
        SetLoadedText(strA_Key.empty() ? strA_FileData : FindTagContent(strA_FileData, strA_Key));
        return true;
    });
}

std::string Cls_XML::GetFileItem_str(const std::string& strA_Key) {
    return Trapped("GetFileItem_str", std::string(), [&] { return FindInLoadedText(strA_Key); });
}

std::string Cls_XML::GetFileItemDefault_str(const std::string& strA_Key, const std::string& strA_DefaultValue) {
    return Trapped("GetFileItemDefault_str", std::string(), [&] {
        std::string value = FindInLoadedText(strA_Key);
        // An element that is present but empty also yields the default.
        return value.empty() ? strA_DefaultValue : value;
    });
}

std::int32_t Cls_XML::ToInt32(const std::string& text) {
    const std::string trimmed = TrimBlanks(text);
    if (!IsPlainNumber(trimmed)) {
        throw RuntimeError(RuntimeError::TypeMismatch, "Type mismatch", "GetFileItem_lng");
    }
    // strtod sets errno on a range error but does not clear it on success, so an old value would
    // look like an overflow.
    errno = 0;
    // 2.5 becomes 2 and 3.5 becomes 4. The range is tested after rounding, so 2147483647.4 fits
    // while 2147483647.5 becomes 2147483648 and is refused. The test must precede the cast, which
    // is undefined for a value out of range.
    const double value = std::nearbyint(std::strtod(trimmed.c_str(), nullptr));  // half to even
    if (errno == ERANGE || value < std::numeric_limits<std::int32_t>::min() ||
        value > std::numeric_limits<std::int32_t>::max()) {
        throw RuntimeError(OverflowError, "Overflow", "GetFileItem_lng");
    }
    return static_cast<std::int32_t>(value);
}

std::int32_t Cls_XML::GetFileItem_lng(const std::string& strA_Key) {
    // A missing or non-numeric item makes ToInt32 throw, and Trapped turns that into 0, the same
    // result as a stored 0.
    return Trapped("GetFileItem_lng", std::int32_t{0}, [&] { return ToInt32(FindInLoadedText(strA_Key)); });
}

bool Cls_XML::GetFileItem_bln(const std::string& strA_Key) {
    // Whatever is not "true" in some letter case counts as false, a missing item included.
    return Trapped("GetFileItem_bln", false, [&] { return LowerCaseText(FindInLoadedText(strA_Key)) == "true"; });
}

// ---- nested element ----

bool Cls_XML::InitElement_bln() {
    return Trapped("InitElement_bln", false, [&] {
        // The child is complete before it replaces Element, so a failure keeps the previous one.
        // It starts with its own defaults and does not inherit the parent's folder, root tag or
        // message flag.
        auto child = std::make_unique<Cls_XML>();
        child->IndentLevel_Prop(indentLevel_ + 1);
        Element = std::move(child);
        return true;
    });
}

bool Cls_XML::SetElement_bln(const std::string& /*strA_Name*/, const std::string& strA_Item) {
    return Trapped("SetElement_bln", false, [&] {
        InitElement_bln();
        // The empty key loads the item text whole, so it should be the content between the
        // element's tags, as GetFileItem_str returns it.
        Element->SetFileItem(strA_Item, "");
        return true;
    });
}
