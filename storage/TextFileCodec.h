#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

// The one codec of the settings files (status file, INI file, name list).
//
// In memory every text is UTF-8. On disk a file is code page 932 (Shift_JIS as
// Windows extends it) whenever every character of its text survives the trip
// to code page 932 and back unchanged; otherwise the whole file is UTF-8 with
// a byte-order mark, so no character is ever replaced by "?". Reading goes by
// the byte-order mark: with one the rest is UTF-8, without one it is code
// page 932. Bytes that do not decode become U+FFFD and never stop a read.
//
// Line ends are CR LF; callers build their text with CrLf. Lines are split on
// the decoded text, so a two-byte character whose second byte is 0x5C (表)
// or 0x7C never splits a value.
namespace TextFileCodec {

inline constexpr std::string_view CrLf = "\r\n";
inline constexpr std::string_view Utf8ByteOrderMark = "\xEF\xBB\xBF";
inline constexpr std::string_view ReplacementCharacter = "\xEF\xBF\xBD";  // U+FFFD

enum class Encoding { CodePage932, Utf8WithBom };

struct EncodedText {
    std::string bytes;
    Encoding encoding;
};

struct DecodedText {
    std::string text;  // UTF-8
    Encoding encoding;
};

// Code page 932 bytes of `text`, or false when some character does not come
// back unchanged from code page 932 (an emoji, a wave dash U+301C, bytes that
// are not UTF-8).
bool TryEncodeCodePage932(std::string_view text, std::string& bytes);

// Code page 932 when the text fits, else the byte-order mark and the UTF-8 text.
EncodedText Encode(std::string_view text);

// Decodes file bytes by their byte-order mark (see above).
DecodedText Decode(std::string_view bytes);

// UTF-8 with each byte that is not part of a well-formed sequence replaced by
// U+FFFD (overlong forms, surrogates and code points above U+10FFFF included).
std::string SanitizeUtf8(std::string_view bytes);

// Lines of a decoded text. CR LF, a lone CR and a lone LF each end a line; a
// final line without a line end still counts, an empty text has no lines.
std::vector<std::string> SplitLines(std::string_view text);

// Every line followed by CR LF.
std::string JoinLines(const std::vector<std::string>& lines);

// JoinLines(SplitLines(text)) in one pass: every line end becomes CR LF and a
// last line without one gets it.
std::string NormalizeLineEnds(std::string_view text);

// Called with the text when it has to be written as UTF-8; returns the text
// to write instead (the status file names its encoding in its header line).
using Utf8Rewrite = std::function<std::string(const std::string& text)>;

// Encodes `text` and writes it through the file-system service's atomic write
// (temporary file beside the target, renamed into place), so a failed write
// leaves the previous file as it was; the file replaced stays as one backup,
// "<name>.bak", and a file that is a symbolic link is written where the link
// leads. A file marked read-only (no write bit) is refused with 70, as the
// read-only attribute refuses it elsewhere.
// Returns the encoding used. A failure is thrown as RuntimeError.
Encoding WriteTextFile(const std::string& path, const std::string& text, const Utf8Rewrite& rewriteForUtf8 = {});

// Reads and decodes a whole file through the file-system service. A file that
// cannot be opened is thrown as RuntimeError (53 when it is missing).
DecodedText ReadTextFile(const std::string& path);

}  // namespace TextFileCodec
