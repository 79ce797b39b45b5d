#pragma once

#include <cstddef>
#include <string_view>

// Byte-level facts about UTF-8 text that the file names and settings files
// of the program need. Strict UTF-8: no overlong forms, no surrogates,
// nothing above U+10FFFF.
namespace Utf8Text {

// Length of the well-formed UTF-8 sequence at the start of `bytes`; 0 when
// there is none (an empty text, a stray continuation byte, a cut sequence).
std::size_t WellFormedLength(std::string_view bytes);

// Bytes of the character that begins at `at`: a well-formed sequence, or a
// single byte that starts none, so any byte string splits into characters.
std::size_t CharacterLength(std::string_view bytes, std::size_t at);

}  // namespace Utf8Text
