#include "app/Utf8Text.h"

namespace Utf8Text {
namespace {

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The length a lead byte announces and the range its second byte must lie
// in (no overlong forms, no surrogates, nothing above U+10FFFF); 0 for a
// byte that leads nothing.
std::size_t AnnouncedLength(unsigned char lead, unsigned char& low, unsigned char& high) {
    low = 0x80;
    high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) {
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
        return 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
        return 4;
    }
    return 0;
}

}  // namespace

std::size_t WellFormedLength(std::string_view bytes) {
    if (bytes.empty()) return 0;
    const auto at = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    if (at(0) < 0x80) return 1;
    unsigned char low = 0, high = 0;  // allowed range of the second byte
    const std::size_t length = AnnouncedLength(at(0), low, high);
    if (length == 0 || bytes.size() < length || at(1) < low || at(1) > high) return 0;
    for (std::size_t i = 2; i < length; ++i) {
        if (!IsContinuation(at(i))) return 0;
    }
    return length;
}

std::size_t CharacterLength(std::string_view bytes, std::size_t at) {
    const std::size_t length = WellFormedLength(bytes.substr(at));
    return length == 0 ? 1 : length;
}

}  // namespace Utf8Text
