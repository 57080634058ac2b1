#include "batch/text_encoding.h"

#include <array>
#include <bit>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#if (defined(__GNUC__) || defined(__clang__)) && (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>
#define TALLIVO_UTF8_SSSE3 1
#endif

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

constexpr int leadIndex(unsigned char byte)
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

namespace {

// Past a run of ASCII (the amount after a name), a word at a time.
const unsigned char* pastAscii(const unsigned char* p, const unsigned char* end)
{
    while (end - p >= 8) {
        std::uint64_t word;
        std::memcpy(&word, p, sizeof word);
        if (word & 0x8080808080808080u)
            break;
        p += 8;
    }
    return p;
}

// A character at a time, by its bytes rather than through its code point:
// short texts (a record) are checked on every record of a survey.
bool isValidUtf8Scalar(std::string_view text)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    // A byte that follows a lead byte is 0x80-0xBF: 0x00-0x3F once its top
    // bit is flipped.
    auto follow = [](unsigned char c) { return unsigned(c ^ 0x80); };
    while (p < end) {
        const unsigned char c = *p;
        if (c < 0x80) {
            p = pastAscii(p + 1, end);
        } else if ((c & 0xF0) == 0xE0) {
            if (end - p < 3 || (follow(p[1]) | follow(p[2])) >= 0x40 ||
                (c == 0xE0 && p[1] < 0xA0) || (c == 0xED && p[1] >= 0xA0))
                return false;
            p += 3;
        } else if ((c & 0xE0) == 0xC0) {
            if (c < 0xC2 || end - p < 2 || follow(p[1]) >= 0x40)
                return false;
            p += 2;
        } else if (c >= 0xF0 && c <= 0xF4) {
            if (end - p < 4 || (follow(p[1]) | follow(p[2]) | follow(p[3])) >= 0x40 ||
                (c == 0xF0 && p[1] < 0x90) || (c == 0xF4 && p[1] >= 0x90))
                return false;
            p += 4;
        } else {
            return false;
        }
    }
    return true;
}

#ifdef TALLIVO_UTF8_SSSE3
// Sixteen bytes at a time, by what each pair of neighbouring bytes may be
// (three table look-ups by their high and low halves) and where a character's
// second and third continuation bytes must stand: the errors of UTF-8, as
// isValidUtf8Scalar finds them (a cut character, a continuation where none may
// stand, a form longer than it must be, a surrogate, past U+10FFFF), for a
// whole file at memory speed rather than a character at a time.
constexpr std::uint8_t kTooShort = 1 << 0;     // a lead byte, then no continuation
constexpr std::uint8_t kTooLong = 1 << 1;      // ASCII, then a continuation
constexpr std::uint8_t kOverlong3 = 1 << 2;    // E0 80-9F
constexpr std::uint8_t kTooLarge = 1 << 3;     // F4 90-BF, F5-FF
constexpr std::uint8_t kSurrogate = 1 << 4;    // ED A0-BF
constexpr std::uint8_t kOverlong2 = 1 << 5;    // C0, C1
constexpr std::uint8_t kTooLarge1000 = 1 << 6; // F5-FF 80-8F
constexpr std::uint8_t kOverlong4 = 1 << 6;    // F0 80-8F
constexpr std::uint8_t kTwoContinuations = 1 << 7;
constexpr std::uint8_t kCarry = kTooShort | kTooLong | kTwoContinuations;

// The tables by their nibbles: what the first byte of a pair may be followed
// by (by its high and its low half) and what the second may follow.
constexpr std::uint8_t kFirstHigh[16] = {kTooLong,
                                         kTooLong,
                                         kTooLong,
                                         kTooLong,
                                         kTooLong,
                                         kTooLong,
                                         kTooLong,
                                         kTooLong,
                                         kTwoContinuations,
                                         kTwoContinuations,
                                         kTwoContinuations,
                                         kTwoContinuations,
                                         kTooShort | kOverlong2,
                                         kTooShort,
                                         kTooShort | kOverlong3 | kSurrogate,
                                         kTooShort | kTooLarge | kTooLarge1000 | kOverlong4};
constexpr std::uint8_t kFirstLow[16] = {kCarry | kOverlong3 | kOverlong2 | kOverlong4,
                                        kCarry | kOverlong2,
                                        kCarry,
                                        kCarry,
                                        kCarry | kTooLarge,
                                        kCarry | kTooLarge | kTooLarge1000,
                                        kCarry | kTooLarge | kTooLarge1000,
                                        kCarry | kTooLarge | kTooLarge1000,
                                        kCarry | kTooLarge | kTooLarge1000,
                                        kCarry | kTooLarge | kTooLarge1000,
                                        kCarry | kTooLarge | kTooLarge1000,
                                        kCarry | kTooLarge | kTooLarge1000,
                                        kCarry | kTooLarge | kTooLarge1000,
                                        kCarry | kTooLarge | kTooLarge1000 | kSurrogate,
                                        kCarry | kTooLarge | kTooLarge1000,
                                        kCarry | kTooLarge | kTooLarge1000};
constexpr std::uint8_t kSecondHigh[16] = {
    kTooShort,
    kTooShort,
    kTooShort,
    kTooShort,
    kTooShort,
    kTooShort,
    kTooShort,
    kTooShort,
    kTooLong | kOverlong2 | kTwoContinuations | kOverlong3 | kTooLarge1000 | kOverlong4,
    kTooLong | kOverlong2 | kTwoContinuations | kOverlong3 | kTooLarge,
    kTooLong | kOverlong2 | kTwoContinuations | kSurrogate | kTooLarge,
    kTooLong | kOverlong2 | kTwoContinuations | kSurrogate | kTooLarge,
    kTooShort,
    kTooShort,
    kTooShort,
    kTooShort};
// A block must not end inside a character: its last byte no lead, the one
// before no lead of three or four bytes, the one before that none of four.
constexpr std::uint8_t kLastComplete[16] = {255, 255, 255, 255, 255, 255,      255,      255,
                                            255, 255, 255, 255, 255, 0xF0 - 1, 0xE0 - 1, 0xC0 - 1};

struct Utf8Blocks {
    __m128i previous = _mm_setzero_si128();
    __m128i incomplete = _mm_setzero_si128();
    __m128i error = _mm_setzero_si128();
};

__attribute__((target("ssse3"))) inline __m128i table16(const std::uint8_t (&t)[16])
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(t));
}

__attribute__((target("ssse3"))) inline void checkUtf8Block(Utf8Blocks& b, __m128i input)
{
    if (_mm_movemask_epi8(input) == 0) {
        b.error = _mm_or_si128(b.error, b.incomplete); // ASCII after a cut character
        b.incomplete = _mm_setzero_si128();
    } else {
        const __m128i nibble = _mm_set1_epi8(0x0F);
        const __m128i prev1 = _mm_alignr_epi8(input, b.previous, 15);
        const __m128i special = _mm_and_si128(
            _mm_and_si128(_mm_shuffle_epi8(table16(kFirstHigh),
                                           _mm_and_si128(_mm_srli_epi16(prev1, 4), nibble)),
                          _mm_shuffle_epi8(table16(kFirstLow), _mm_and_si128(prev1, nibble))),
            _mm_shuffle_epi8(table16(kSecondHigh),
                             _mm_and_si128(_mm_srli_epi16(input, 4), nibble)));
        const __m128i prev2 = _mm_alignr_epi8(input, b.previous, 14);
        const __m128i prev3 = _mm_alignr_epi8(input, b.previous, 13);
        // The second and third bytes after a lead of three or four bytes.
        const __m128i mustContinue =
            _mm_or_si128(_mm_subs_epu8(prev2, _mm_set1_epi8(char(0xE0 - 0x80))),
                         _mm_subs_epu8(prev3, _mm_set1_epi8(char(0xF0 - 0x80))));
        b.error = _mm_or_si128(
            b.error,
            _mm_xor_si128(_mm_and_si128(mustContinue, _mm_set1_epi8(char(0x80))), special));
        b.incomplete = _mm_subs_epu8(input, table16(kLastComplete));
    }
    b.previous = input;
}

__attribute__((target("ssse3"))) inline bool noError(__m128i error)
{
    return _mm_movemask_epi8(_mm_cmpeq_epi8(error, _mm_setzero_si128())) == 0xFFFF;
}

__attribute__((target("ssse3"))) bool isValidUtf8Ssse3(std::string_view text)
{
    Utf8Blocks blocks;
    const char* p = text.data();
    std::size_t left = text.size();
    for (; left >= 64; p += 64, left -= 64) {
        for (int part = 0; part < 4; ++part)
            checkUtf8Block(blocks,
                           _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * part)));
        // A file of another encoding is told at once, not at its end.
        if (!noError(blocks.error))
            return false;
    }
    for (; left >= 16; p += 16, left -= 16)
        checkUtf8Block(blocks, _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
    if (left > 0) {
        // The rest, followed by zeros: ASCII, so a character cut by the end is
        // an error of its own.
        alignas(16) char padded[16] = {};
        std::memcpy(padded, p, left);
        checkUtf8Block(blocks, _mm_load_si128(reinterpret_cast<const __m128i*>(padded)));
    }
    return noError(_mm_or_si128(blocks.error, blocks.incomplete));
}
#endif

} // namespace

bool isValidUtf8(std::string_view text)
{
#ifdef TALLIVO_UTF8_SSSE3
    static const bool ssse3 = __builtin_cpu_supports("ssse3");
    if (ssse3 && text.size() >= 64)
        return isValidUtf8Ssse3(text);
#endif
    return isValidUtf8Scalar(text);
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

namespace {

// Which double-byte codes are characters, a bit per code: the table itself
// is 22 KiB, this 1.4 KiB, and a whole file is checked against it.
constexpr int kTrailWords = (kTrailCount + 63) / 64;
constexpr auto kCp932Pairs = [] {
    std::array<std::array<std::uint64_t, kTrailWords>, kLeadCount> bits{};
    for (int lead = 0; lead < kLeadCount; ++lead) {
        for (int trail = 0; trail < kTrailCount; ++trail) {
            if (kCp932DoubleByte[lead][trail] != 0)
                bits[std::size_t(lead)][std::size_t(trail / 64)] |= std::uint64_t(1)
                                                                    << (trail % 64);
        }
    }
    return bits;
}();

constexpr auto kLeadIndex = [] {
    std::array<std::int8_t, 256> index{};
    for (int c = 0; c < 256; ++c)
        index[std::size_t(c)] = std::int8_t(leadIndex(static_cast<unsigned char>(c)));
    return index;
}();

} // namespace

bool isValidCp932(std::string_view text)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* const end = p + text.size();
    while (p < end) {
        const unsigned char c = *p;
        if (c < 0x80) {
            p = pastAscii(p + 1, end);
            continue;
        }
        if (c >= kHalfWidthKatakanaFirstByte && c <= kHalfWidthKatakanaLastByte) {
            ++p;
            continue;
        }
        const int lead = kLeadIndex[c];
        if (lead < 0 || end - p < 2)
            return false;
        const unsigned trail = unsigned(p[1]) - kFirstTrail;
        if (trail >= unsigned(kTrailCount) ||
            !((kCp932Pairs[std::size_t(lead)][trail / 64] >> (trail % 64)) & 1))
            return false;
        p += 2;
    }
    return true;
}

namespace {

// Each character's UTF-8 in the low three bytes of a word, its length in the
// top one; 0 where there is none. Every CP932 character is in the Basic
// Multilingual Plane, so three bytes hold it.
constexpr std::uint32_t packedUtf8(std::uint32_t cp)
{
    if (cp < 0x80)
        return cp | 1u << 24;
    if (cp < 0x800)
        return (0xC0 | (cp >> 6)) | (0x80 | (cp & 0x3F)) << 8 | 2u << 24;
    return (0xE0 | (cp >> 12)) | (0x80 | ((cp >> 6) & 0x3F)) << 8 | (0x80 | (cp & 0x3F)) << 16 |
           3u << 24;
}

constexpr auto kCp932SingleUtf8 = [] {
    std::array<std::uint32_t, 256> packed{};
    for (int c = 0; c < 0x80; ++c)
        packed[std::size_t(c)] = packedUtf8(c == kCp932YenByte ? kYenSign : std::uint32_t(c));
    for (int c = kHalfWidthKatakanaFirstByte; c <= kHalfWidthKatakanaLastByte; ++c)
        packed[std::size_t(c)] =
            packedUtf8(kHalfWidthKatakanaFirst + std::uint32_t(c - kHalfWidthKatakanaFirstByte));
    return packed;
}();

constexpr auto kCp932DoubleUtf8 = [] {
    std::array<std::array<std::uint32_t, kTrailCount>, kLeadCount> packed{};
    for (int lead = 0; lead < kLeadCount; ++lead) {
        for (int trail = 0; trail < kTrailCount; ++trail) {
            const std::uint16_t unicode = kCp932DoubleByte[lead][trail];
            packed[std::size_t(lead)][std::size_t(trail)] = unicode ? packedUtf8(unicode) : 0;
        }
    }
    return packed;
}();

} // namespace

std::string_view decodeCp932Whole(std::string_view bytes, std::string& out)
{
    // U+FFFD for every byte at most, and a byte to spare for whole words.
    out.resize(bytes.size() * 3 + 1);
    char* o = out.data();
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* const end = p + bytes.size();
    while (p < end) {
        // A run of ASCII (the amount after a name) eight bytes at a time.
        if (end - p >= 8) {
            std::uint64_t word;
            std::memcpy(&word, p, sizeof word);
            const std::uint64_t yen = word ^ 0x5C5C5C5C5C5C5C5Cu; // a zero byte where 0x5C is
            if (((word | ((yen - 0x0101010101010101u) & ~yen)) & 0x8080808080808080u) == 0) {
                std::memcpy(o, &word, sizeof word);
                o += 8;
                p += 8;
                continue;
            }
        }
        std::uint32_t packed = kCp932SingleUtf8[*p];
        std::size_t length = 1;
        if (packed == 0) {
            const int lead = kLeadIndex[*p];
            const unsigned trail = end - p >= 2 ? unsigned(p[1]) - kFirstTrail : ~0u;
            if (lead >= 0 && trail < unsigned(kTrailCount))
                packed = kCp932DoubleUtf8[std::size_t(lead)][trail];
            if (packed != 0)
                length = 2;
            else
                packed = packedUtf8(0xFFFD);
        }
        // Three bytes whatever the length: those past it are written over next.
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(o, &packed, sizeof packed); // its length byte too, written over next
        } else {
            o[0] = char(packed & 0xFF);
            o[1] = char((packed >> 8) & 0xFF);
            o[2] = char((packed >> 16) & 0xFF);
        }
        o += packed >> 24;
        p += length;
    }
    out.resize(std::size_t(o - out.data()));
    return out;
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
