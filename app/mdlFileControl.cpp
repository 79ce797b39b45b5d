/*
 * Normalizes line ends, joins and splits paths, creates folder chains and renders raw bytes with
 * escapes. MakeDirChain puts AppPath in front, then feeds each position NextToken returns back
 * into it, growing the folder with JoinPath until no piece is left. ShownText and ShownTextInto
 * stand apart and use Utf8Text to tell characters from stray bytes.
 */
#include "app/mdlFileControl.h"

#include "app/Utf8Text.h"

#include <filesystem>
#include <system_error>

#include "app/mdl_ErrorFunction.h"

std::string AppPath;

std::string ToLineFeeds(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t index = 0; index < text.size(); ++index) {
        // The line feed itself is copied on the next pass, so "a\r\nb\rc" becomes "a\nb\nc".
        if (text[index] == '\r' && index + 1 < text.size() && text[index + 1] == '\n') continue;
        out += text[index] == '\r' ? '\n' : text[index];
    }
    return out;
}

std::string TrimBlanks(const std::string& text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(' ');
    return text.substr(first, last - first + 1);
}

// Positions count from 1. A result above 1 is where the next piece starts, 1 means `piece` is the
// last, and 0 means a bad start was reported and `piece` left unchanged.
int NextToken(const std::string& source, const std::string& delimiter, int start, std::string& piece) {
    try {
        if (start < 1) {
            throw RuntimeError(RuntimeError::InvalidArgument, "Invalid procedure call or argument", "NextToken");
        }
        const auto from = static_cast<std::size_t>(start - 1);
        const auto found = from <= source.size() ? source.find(delimiter, from) : std::string::npos;
        if (found != std::string::npos && !delimiter.empty()) {
            piece = source.substr(from, found - from);
            // One for counting from 1, one to step over a one-byte delimiter: "a/b" from 1 finds
            // index 1 and returns 3.
            return static_cast<int>(found) + 2;
        }
        piece = from < source.size() ? source.substr(from) : std::string();
        return 1;
    } catch (const RuntimeError& error) {
        ShowRuntimeError(error);
        return 0;
    }
}

std::string JoinPath(const std::string& left, const std::string& right) {
    const std::string trimmed = TrimBlanks(left);
    if (trimmed.empty()) return right;
    const bool leftEnds = trimmed.back() == PathSeparator;
    const bool rightBegins = !right.empty() && right.front() == PathSeparator;
    // Separators on both sides merge into one: "/a/" and "/b" give "/a/b".
    if (!leftEnds) return rightBegins ? trimmed + right : trimmed + PathSeparator + right;
    return rightBegins ? trimmed + right.substr(1) : trimmed + right;
}

void MakeDirChain(std::string& path) {
    // The caller's string keeps the joined path, even when no folder is created.
    path = JoinPath(AppPath, path);
    // The chain starts at the path's own root ("/" here); a path without one
    // starts nowhere and creates nothing.
    if (path.empty() || path.front() != PathSeparator) return;
    std::string built = PathSeparatorText;
    const std::string chain = path.substr(1);
    std::string piece;
    std::error_code ignored;
    int position = 1;
    while (true) {
        const int next = NextToken(chain, PathSeparatorText, position, piece);
        if (!piece.empty()) {
            built = JoinPath(built, piece);
            // A folder that exists already is no error; a real failure is dropped and the caller
            // not told.
            std::filesystem::create_directory(built, ignored);
        }
        if (next <= 1) break;
        position = next;
    }
}


void ShownTextInto(std::string& shown, std::string_view bytes) {
    static const char hex[] = "0123456789ABCDEF";
    shown.clear();
    for (std::size_t at = 0; at < bytes.size();) {
        // Runs of plain ASCII, the usual case, go over in one piece.
        std::size_t plain = at;
        while (plain < bytes.size() && bytes[plain] >= 0x20 && bytes[plain] < 0x7F && bytes[plain] != '\\') ++plain;
        shown.append(bytes, at, plain - at);
        if (plain == bytes.size()) break;
        at = plain;
        const unsigned char c = static_cast<unsigned char>(bytes[at]);
        if (c == '\\') {
            // Doubled, so that a real backslash cannot pass for the start of an escape.
            shown += "\\\\";
            ++at;
            continue;
        }
        // ASCII that gets here is a control byte, which WellFormedLength would accept as a
        // character; size 0 sends it to the escape.
        const std::size_t size = c >= 0x80 ? Utf8Text::WellFormedLength(bytes.substr(at)) : 0;
        if (size > 0) {
            shown.append(bytes, at, size);
            at += size;
            continue;
        }
        shown += "\\x";
        shown += hex[c >> 4];
        shown += hex[c & 0xF];
        ++at;
    }
}

std::string ShownText(const std::string& bytes) {
    std::string shown;
    shown.reserve(bytes.size());
    ShownTextInto(shown, bytes);
    return shown;
}
