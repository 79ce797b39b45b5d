#pragma once

#include <string>
#include <string_view>

// The platform's path separator; every path helper of the program uses it.
constexpr char PathSeparator = '/';
inline const std::string PathSeparatorText(1, PathSeparator);

// The folder that holds the program's executable; set once at start-up.
extern std::string AppPath;

// Splits `source` at the one-character `delimiter`, starting at the 1-based
// byte position `start`. `piece` receives the text up to the delimiter; the
// result is the position after it, 1 when no delimiter is left, and 0 after
// an error (a start position below 1), which is shown as a runtime error.
int NextToken(const std::string& source, const std::string& delimiter, int start, std::string& piece);

// Joins two path pieces with exactly one separator (see the .cpp for the rules).
std::string JoinPath(const std::string& left, const std::string& right);

// Replaces `path` by JoinPath(AppPath, path) and creates that folder and every
// missing level above it. Every failure is ignored.
void MakeDirChain(std::string& path);

// Blanks (spaces only) trimmed from both ends.
std::string TrimBlanks(const std::string& text);

// The text with LF line ends: each CR LF and each lone CR (the runtime error
// box puts one between description and source) becomes one LF, as a
// terminal or a log wants them.
std::string ToLineFeeds(const std::string& text);

// A name or path as a person is shown it: bytes that are not UTF-8, control
// characters and DEL become "\xHH" (two upper-case hex digits) and a
// backslash becomes "\\", so every shown text names exactly one byte string.
// Valid UTF-8 without controls or backslashes comes back unchanged.
std::string ShownText(const std::string& bytes);
// The same into `shown`, whose buffer is reused: for texts made once a file.
void ShownTextInto(std::string& shown, std::string_view bytes);
