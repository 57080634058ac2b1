#include "batch/display_width.h"

#include "batch/text_encoding.h"

#include <array>
#include <cstdint>

namespace tallivo::batch {
namespace {

constexpr bool isWide(std::uint32_t cp)
{
    return (cp >= 0x1100 && cp <= 0x115F) || (cp >= 0x2E80 && cp <= 0x303E) ||
           (cp >= 0x3041 && cp <= 0x33FF) || (cp >= 0x3400 && cp <= 0x4DBF) ||
           (cp >= 0x4E00 && cp <= 0x9FFF) || (cp >= 0xA000 && cp <= 0xA4CF) ||
           (cp >= 0xAC00 && cp <= 0xD7A3) || (cp >= 0xF900 && cp <= 0xFAFF) ||
           (cp >= 0xFE30 && cp <= 0xFE4F) || (cp >= 0xFF00 && cp <= 0xFF60) ||
           (cp >= 0xFFE0 && cp <= 0xFFE6) || (cp >= 0x20000 && cp <= 0x3FFFD);
}

// The columns of each block of 256 code points below U+10000: 1 or 2 where
// the whole block takes as many, 0 where isWide must tell. Japanese text is
// almost all in blocks that are wide throughout.
inline constexpr auto kBlockWidths = [] {
    std::array<std::uint8_t, 256> widths{};
    for (std::uint32_t block = 0; block < 256; ++block) {
        const bool first = isWide(block << 8);
        bool same = true;
        for (std::uint32_t cp = block << 8; cp < ((block + 1) << 8); ++cp)
            same = same && isWide(cp) == first;
        widths[block] = same ? (first ? 2 : 1) : 0;
    }
    return widths;
}();

int widthOf(std::uint32_t cp)
{
    if (cp < 0x10000) {
        if (const int width = kBlockWidths[cp >> 8])
            return width;
    }
    return isWide(cp) ? 2 : 1;
}

} // namespace

namespace {

// The columns of the character at the start of `text`, and its length; a
// length of 0 where the bytes there are no UTF-8.
struct Measured {
    int width = 1;
    std::size_t length = 0;
};

Measured measure(const char* at, std::size_t left)
{
    const auto c = static_cast<unsigned char>(at[0]);
    if (c < 0x80)
        return {1, 1};
    // Most of a Japanese text: three bytes of a character past U+0800 that
    // is no surrogate (the lead bytes 0xE1-0xEC and 0xEE-0xEF need no more
    // check than their followers).
    const auto c1 = left >= 3 ? static_cast<unsigned char>(at[1]) : 0;
    const auto c2 = left >= 3 ? static_cast<unsigned char>(at[2]) : 0;
    if (c >= 0xE1 && c <= 0xEF && c != 0xED && (c1 & 0xC0) == 0x80 && (c2 & 0xC0) == 0x80) {
        const std::uint32_t cp =
            (std::uint32_t(c & 0x0F) << 12) | (std::uint32_t(c1 & 0x3F) << 6) | (c2 & 0x3F);
        return {widthOf(cp), 3};
    }
    const DecodedCharacter decoded = decodeUtf8(std::string_view(at, left));
    if (decoded.length == 0)
        return {1, 0};
    return {widthOf(decoded.codePoint), decoded.length};
}

} // namespace

int displayWidth(std::string_view text)
{
    int width = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        const Measured c = measure(text.data() + i, text.size() - i);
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
        const Measured c = measure(text.data() + i, text.size() - i);
        if (c.length == 0)
            return std::nullopt;
        width += c.width;
        i += c.length;
    }
    return width;
}

int codePointWidth(std::uint32_t codePoint)
{
    return widthOf(codePoint);
}

} // namespace tallivo::batch
