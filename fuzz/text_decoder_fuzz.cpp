// Any bytes as a settings file: decoding never stops and gives well-formed
// UTF-8, whatever is encoded from it decodes back unchanged, and the line
// split leaves no line break inside a line.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "storage/TextFileCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const TextFileCodec::DecodedText decoded = TextFileCodec::Decode(bytes);
    if (TextFileCodec::SanitizeUtf8(decoded.text) != decoded.text) std::abort();

    const TextFileCodec::EncodedText encoded = TextFileCodec::Encode(decoded.text);
    const TextFileCodec::DecodedText again = TextFileCodec::Decode(encoded.bytes);
    if (again.text != decoded.text || again.encoding != encoded.encoding) std::abort();

    const std::vector<std::string> lines = TextFileCodec::SplitLines(decoded.text);
    for (const auto& line : lines) {
        if (line.find_first_of("\r\n") != std::string::npos) std::abort();
    }
    const std::string joined = TextFileCodec::JoinLines(lines);
    if (TextFileCodec::SplitLines(joined) != lines) std::abort();
    if (TextFileCodec::NormalizeLineEnds(decoded.text) != joined) std::abort();
    return 0;
}
