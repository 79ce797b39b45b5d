#include "storage/TextFileCodec.h"

#include <algorithm>
#include <cerrno>
#include <iconv.h>

#include "app/RuntimeError.h"
#include "app/FileSystemObject.h"
#include "app/Utf8Text.h"

namespace TextFileCodec {
namespace {

constexpr const char* CodePage932Name = "CP932";
constexpr const char* Utf8Name = "UTF-8";

// One iconv conversion descriptor, closed when it goes.
class Converter {
public:
    Converter(const char* to, const char* from) : handle_(iconv_open(to, from)) {
        // Both conversions come with every C library: one that cannot be
        // opened is a process short of memory or descriptors for loading
        // it, never a sign of what the text holds.
        if (handle_ == reinterpret_cast<iconv_t>(-1)) {
            throw RuntimeError(RuntimeError::OutOfMemory,
                               std::string("No conversion from ") + from + " to " + to, "TextFileCodec");
        }
    }
    ~Converter() { iconv_close(handle_); }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    enum class Stop { Done, BadInput, TruncatedInput };

    // Converts as much of `input` as it can, appending to `output`. `input`
    // is advanced past what was converted; the result tells why it stopped.
    //
    // The input goes to iconv in pieces that start small after every stop and
    // double while the conversion runs on, so the work of one call stays in
    // proportion to the progress it makes even when nearly every byte is bad
    // (a checking iconv, as under a sanitizer, reads its whole input each call).
    Stop Convert(std::string_view& input, std::string& output) {
        std::size_t piece = SmallPiece;
        while (!input.empty()) {
            const std::size_t take = std::min(piece, input.size());
            char* in = const_cast<char*>(input.data());
            std::size_t inLeft = take;
            char* out = scratch_.data();
            std::size_t outLeft = scratch_.size();
            const std::size_t result = iconv(handle_, &in, &inLeft, &out, &outLeft);
            const int error = errno;
            output.append(scratch_.data(), static_cast<std::size_t>(out - scratch_.data()));
            const bool moreAfterPiece = take < input.size();
            const std::size_t converted = take - inLeft;
            input.remove_prefix(converted);
            piece = std::min(piece * 2, LargePiece);
            if (result != static_cast<std::size_t>(-1)) continue;
            // A character cut by the end of the piece: the next piece starts with it.
            if (error == EINVAL && moreAfterPiece && converted > 0) continue;
            if (error == E2BIG && converted > 0) continue;
            return error == EINVAL ? Stop::TruncatedInput : Stop::BadInput;
        }
        return Stop::Done;
    }

private:
    static constexpr std::size_t SmallPiece = 64;
    static constexpr std::size_t LargePiece = 16384;
    // One input byte becomes at most three output bytes either way.
    std::vector<char> scratch_ = std::vector<char>(4 * LargePiece);
    iconv_t handle_;
};

std::string DecodeCodePage932(std::string_view bytes) {
    Converter converter(Utf8Name, CodePage932Name);
    std::string text;
    text.reserve(bytes.size() + bytes.size() / 2);
    while (!bytes.empty()) {
        switch (converter.Convert(bytes, text)) {
        case Converter::Stop::Done:
            return text;
        case Converter::Stop::BadInput:
            // One byte that starts no character: replace it and go on with the next.
            text += ReplacementCharacter;
            bytes.remove_prefix(1);
            break;
        case Converter::Stop::TruncatedInput:
            text += ReplacementCharacter;
            return text;
        }
    }
    return text;
}

}  // namespace

std::string SanitizeUtf8(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size());
    while (!bytes.empty()) {
        const std::size_t length = Utf8Text::WellFormedLength(bytes);
        if (length == 0) {
            text += ReplacementCharacter;
            bytes.remove_prefix(1);
        } else {
            text.append(bytes.substr(0, length));
            bytes.remove_prefix(length);
        }
    }
    return text;
}

bool TryEncodeCodePage932(std::string_view text, std::string& bytes) {
    bytes.clear();
    bytes.reserve(text.size());
    Converter converter(CodePage932Name, Utf8Name);
    std::string_view rest = text;
    if (converter.Convert(rest, bytes) != Converter::Stop::Done) return false;
    // Some characters map one way only (U+301C goes out as 0x8160, which comes
    // back as U+FF5E); such a text is not representable either.
    if (bytes.starts_with(Utf8ByteOrderMark)) return false;
    return DecodeCodePage932(bytes) == text;
}

EncodedText Encode(std::string_view text) {
    EncodedText encoded{{}, Encoding::CodePage932};
    if (TryEncodeCodePage932(text, encoded.bytes)) return encoded;
    encoded.encoding = Encoding::Utf8WithBom;
    encoded.bytes.assign(Utf8ByteOrderMark);
    encoded.bytes.append(text);
    return encoded;
}

DecodedText Decode(std::string_view bytes) {
    if (bytes.starts_with(Utf8ByteOrderMark)) {
        return {SanitizeUtf8(bytes.substr(Utf8ByteOrderMark.size())), Encoding::Utf8WithBom};
    }
    return {DecodeCodePage932(bytes), Encoding::CodePage932};
}

std::vector<std::string> SplitLines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            lines.emplace_back(text.substr(start));
            break;
        }
        lines.emplace_back(text.substr(start, end - start));
        start = end + 1;
        if (text[end] == '\r' && start < text.size() && text[start] == '\n') ++start;
    }
    return lines;
}

std::string JoinLines(const std::vector<std::string>& lines) {
    std::size_t size = 0;
    for (const auto& line : lines) size += line.size() + CrLf.size();
    std::string text;
    text.reserve(size);
    for (const auto& line : lines) {
        text += line;
        text += CrLf;
    }
    return text;
}

std::string NormalizeLineEnds(std::string_view text) {
    std::string normalized;
    normalized.reserve(text.size() + text.size() / 16 + 2);
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) end = text.size();
        normalized.append(text.substr(start, end - start));
        normalized += CrLf;
        start = end + 1;
        if (end < text.size() && text[end] == '\r' && start < text.size() && text[start] == '\n') ++start;
    }
    return normalized;
}

Encoding WriteTextFile(const std::string& path, const std::string& text, const Utf8Rewrite& rewriteForUtf8) {
    EncodedText encoded = Encode(text);
    if (encoded.encoding == Encoding::Utf8WithBom && rewriteForUtf8) {
        encoded.bytes.assign(Utf8ByteOrderMark);
        encoded.bytes += rewriteForUtf8(text);
    }
    const FileSystemObject fso;
    // A settings file marked read-only keeps its contents, for root too.
    const EntryStatus old = fso.Probe(path);
    if (old.IsFileLike() && old.IsReadOnly()) {
        throw RuntimeError(RuntimeError::PermissionDenied, "Permission denied: " + path, "WriteTextFile");
    }
    fso.WriteFileAtomically(path, encoded.bytes, FileSystemObject::Backup::KeepPrevious);
    return encoded.encoding;
}

DecodedText ReadTextFile(const std::string& path) { return Decode(FileSystemObject().ReadWholeFile(path)); }

}  // namespace TextFileCodec
