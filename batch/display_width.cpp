#include "batch/display_width.h"

#include "batch/text_encoding.h"

#include <cstdint>

namespace tallivo::batch {
namespace {

bool isWide(std::uint32_t cp)
{
    return (cp >= 0x1100 && cp <= 0x115F) || (cp >= 0x2E80 && cp <= 0x303E) ||
           (cp >= 0x3041 && cp <= 0x33FF) || (cp >= 0x3400 && cp <= 0x4DBF) ||
           (cp >= 0x4E00 && cp <= 0x9FFF) || (cp >= 0xA000 && cp <= 0xA4CF) ||
           (cp >= 0xAC00 && cp <= 0xD7A3) || (cp >= 0xF900 && cp <= 0xFAFF) ||
           (cp >= 0xFE30 && cp <= 0xFE4F) || (cp >= 0xFF00 && cp <= 0xFF60) ||
           (cp >= 0xFFE0 && cp <= 0xFFE6) || (cp >= 0x20000 && cp <= 0x3FFFD);
}

} // namespace

namespace {

// The columns of the character at the start of `text`, and its length; a
// length of 0 where the bytes there are no UTF-8.
struct Measured {
    int width = 1;
    std::size_t length = 0;
};

Measured measure(std::string_view text)
{
    const auto c = static_cast<unsigned char>(text[0]);
    if (c < 0x80)
        return {1, 1};
    // Most of a Japanese text: three bytes of a character past U+0800 that
    // is no surrogate (the lead bytes 0xE1-0xEC and 0xEE-0xEF need no more
    // check than their followers).
    if (c >= 0xE1 && c <= 0xEF && c != 0xED && text.size() >= 3 &&
        (static_cast<unsigned char>(text[1]) & 0xC0) == 0x80 &&
        (static_cast<unsigned char>(text[2]) & 0xC0) == 0x80) {
        const std::uint32_t cp = (std::uint32_t(c & 0x0F) << 12) |
                                 (std::uint32_t(static_cast<unsigned char>(text[1]) & 0x3F) << 6) |
                                 std::uint32_t(static_cast<unsigned char>(text[2]) & 0x3F);
        return {isWide(cp) ? 2 : 1, 3};
    }
    const DecodedCharacter decoded = decodeUtf8(text);
    if (decoded.length == 0)
        return {1, 0};
    return {isWide(decoded.codePoint) ? 2 : 1, decoded.length};
}

} // namespace

int displayWidth(std::string_view text)
{
    int width = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        const Measured c = measure(text.substr(i));
        width += c.width;
        i += c.length == 0 ? 1 : c.length;
    }
    return width;
}

std::optional<int> displayWidthOfUtf8(std::string_view text)
{
    int width = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        const Measured c = measure(text.substr(i));
        if (c.length == 0)
            return std::nullopt;
        width += c.width;
        i += c.length;
    }
    return width;
}

} // namespace tallivo::batch
