#include "batch/text_encoding.h"

#include <cstdio>
#include <utility>
#include <vector>

namespace tallivo::batch {
namespace {

constexpr int kLeadCount = 60;   // 0x81-0x9F, 0xE0-0xFC
constexpr int kTrailCount = 189; // 0x40-0xFC
constexpr unsigned char kFirstTrail = 0x40;

constexpr std::uint16_t kCp932DoubleByte[kLeadCount][kTrailCount] = {
#include "batch/cp932_table.inc"
};

constexpr std::uint32_t kYenSign = 0x00A5;
constexpr unsigned char kCp932YenByte = 0x5C;
constexpr std::uint32_t kHalfWidthKatakanaFirst = 0xFF61; // 0xA1 in CP932
constexpr unsigned char kHalfWidthKatakanaFirstByte = 0xA1;
constexpr unsigned char kHalfWidthKatakanaLastByte = 0xDF;

int leadIndex(unsigned char byte)
{
    if (byte >= 0x81 && byte <= 0x9F)
        return byte - 0x81;
    if (byte >= 0xE0 && byte <= 0xFC)
        return 31 + (byte - 0xE0);
    return -1;
}

unsigned char leadByte(int index)
{
    return static_cast<unsigned char>(index < 31 ? 0x81 + index : 0xE0 + (index - 31));
}

// Characters that text from other systems writes where Windows has its own
// form (WAVE DASH for FULLWIDTH TILDE, and the like): written as that form.
constexpr std::pair<std::uint16_t, std::uint16_t> kVariantCodes[] = {
    {0x00A2, 0x8191}, {0x00A3, 0x8192}, {0x00AC, 0x81CA}, {0x2014, 0x815C},
    {0x2016, 0x8161}, {0x203E, 0x007E}, {0x2212, 0x817C}, {0x301C, 0x8160},
};

// Unicode (all of CP932 lies in the Basic Multilingual Plane) to the
// double-byte code Windows writes for it, 0 where there is none. Where
// several codes read as one character, Windows writes the lowest, except that
// the NEC-selected rows (lead bytes 0xED and 0xEE) give way to any other.
const std::vector<std::uint16_t>& cp932Encoding()
{
    static const std::vector<std::uint16_t> table = [] {
        std::vector<std::uint16_t> codes(0x10000, 0);
        auto rank = [](std::uint16_t code) {
            const unsigned lead = code >> 8;
            return (lead == 0xED || lead == 0xEE ? 0x10000u : 0u) + code;
        };
        for (int lead = 0; lead < kLeadCount; ++lead) {
            for (int trail = 0; trail < kTrailCount; ++trail) {
                const std::uint16_t unicode = kCp932DoubleByte[lead][trail];
                if (unicode == 0)
                    continue;
                const auto code =
                    static_cast<std::uint16_t>((leadByte(lead) << 8) | (kFirstTrail + trail));
                std::uint16_t& slot = codes[unicode];
                if (slot == 0 || rank(code) < rank(slot))
                    slot = code;
            }
        }
        for (const auto& [unicode, code] : kVariantCodes)
            codes[unicode] = code;
        return codes;
    }();
    return table;
}

} // namespace

DecodedCharacter decodeUtf8(std::string_view text)
{
    if (text.empty())
        return {};
    const auto c = static_cast<unsigned char>(text[0]);
    if (c < 0x80)
        return {c, 1};
    std::size_t length = 0;
    std::uint32_t min = 0;
    if ((c & 0xE0) == 0xC0) {
        length = 2;
        min = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
        length = 3;
        min = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
        length = 4;
        min = 0x10000;
    } else {
        return {};
    }
    if (text.size() < length)
        return {};
    std::uint32_t cp = c & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[i]);
        if ((next & 0xC0) != 0x80)
            return {};
        cp = (cp << 6) | (next & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return {};
    return {cp, length};
}

bool isValidUtf8(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size()) {
        // Runs of ASCII are the common case.
        if (static_cast<unsigned char>(text[i]) < 0x80) {
            ++i;
            continue;
        }
        const std::size_t length = decodeUtf8(text.substr(i)).length;
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}

void appendUtf8(std::string& out, std::uint32_t cp)
{
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

DecodedCharacter decodeCp932(std::string_view text)
{
    if (text.empty())
        return {};
    const auto c = static_cast<unsigned char>(text[0]);
    if (c < 0x80)
        return {c == kCp932YenByte ? kYenSign : c, 1};
    if (c >= kHalfWidthKatakanaFirstByte && c <= kHalfWidthKatakanaLastByte)
        return {kHalfWidthKatakanaFirst + (c - kHalfWidthKatakanaFirstByte), 1};
    const int lead = leadIndex(c);
    if (lead < 0 || text.size() < 2)
        return {};
    const auto trail = static_cast<unsigned char>(text[1]);
    if (trail < kFirstTrail || trail >= kFirstTrail + kTrailCount)
        return {};
    const std::uint16_t unicode = kCp932DoubleByte[lead][trail - kFirstTrail];
    if (unicode == 0)
        return {};
    return {unicode, 2};
}

bool isValidCp932(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t length = decodeCp932(text.substr(i)).length;
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}

void Cp932Decoder::decode(std::string_view chunk, std::string& out)
{
    out.clear();
    out.reserve(chunk.size() + chunk.size() / 2 + m_carry.size() + 4);
    std::string joined;
    if (!m_carry.empty()) {
        joined = m_carry;
        joined.append(chunk);
        chunk = joined;
        m_carry.clear();
    }
    std::size_t i = 0;
    while (i < chunk.size()) {
        const auto c = static_cast<unsigned char>(chunk[i]);
        if (c < 0x80 && c != kCp932YenByte) {
            out.push_back(static_cast<char>(c));
            ++i;
            continue;
        }
        const DecodedCharacter decoded = decodeCp932(chunk.substr(i));
        if (decoded.length != 0) {
            appendUtf8(out, decoded.codePoint);
            i += decoded.length;
        } else if (i + 1 == chunk.size() && leadIndex(c) >= 0) {
            m_carry.assign(1, static_cast<char>(c)); // its trail byte is in the next chunk
            break;
        } else {
            out.append(kReplacementCharacter);
            ++i;
        }
    }
}

void Cp932Decoder::finish(std::string& out)
{
    out.clear();
    if (!m_carry.empty())
        out.append(kReplacementCharacter);
    m_carry.clear();
}

std::optional<std::size_t> encodeCp932(std::string_view utf8, std::string& out)
{
    const std::vector<std::uint16_t>& codes = cp932Encoding();
    std::size_t i = 0;
    while (i < utf8.size()) {
        const DecodedCharacter c = decodeUtf8(utf8.substr(i));
        if (c.length == 0)
            return i;
        const std::uint32_t cp = c.codePoint;
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp == kYenSign) {
            out.push_back(static_cast<char>(kCp932YenByte));
        } else if (cp >= kHalfWidthKatakanaFirst &&
                   cp <= kHalfWidthKatakanaFirst +
                             (kHalfWidthKatakanaLastByte - kHalfWidthKatakanaFirstByte)) {
            out.push_back(
                static_cast<char>(kHalfWidthKatakanaFirstByte + (cp - kHalfWidthKatakanaFirst)));
        } else if (cp < 0x10000 && codes[cp] != 0) {
            if (codes[cp] > 0xFF)
                out.push_back(static_cast<char>(codes[cp] >> 8));
            out.push_back(static_cast<char>(codes[cp] & 0xFF));
        } else {
            return i;
        }
        i += c.length;
    }
    return std::nullopt;
}

std::string describeCharacter(std::string_view utf8)
{
    char code[16];
    const DecodedCharacter c = decodeUtf8(utf8);
    if (c.length == 0) {
        std::snprintf(code, sizeof code, "0x%02X",
                      utf8.empty() ? 0u : unsigned(static_cast<unsigned char>(utf8[0])));
        return std::string("バイト ") + code;
    }
    std::snprintf(code, sizeof code, "U+%04X", unsigned(c.codePoint));
    return "「" + std::string(utf8.substr(0, c.length)) + "」（" + code + "）";
}

} // namespace tallivo::batch
