#pragma once

// The encodings payroll files come in, and UTF-8, which everything inside the
// program is. Plain C++: the same behaviour on every platform.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tallivo::batch {

inline constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
inline constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD"; // U+FFFD

// One character read from the start of a text: its code point and how many
// bytes it takes, or a length of 0 when the bytes there are no character of
// the encoding (a character cut by the end of the text included).
struct DecodedCharacter {
    std::uint32_t codePoint = 0;
    std::size_t length = 0;
};

DecodedCharacter decodeUtf8(std::string_view text);
bool isValidUtf8(std::string_view text);
void appendUtf8(std::string& out, std::uint32_t codePoint);

// CP932, the Shift_JIS of Japanese Windows, as Windows reads it, except that a
// lone 0x5C is the yen sign: in Japanese text it always is one. Bytes that are
// no CP932 character (0x80, 0xA0, 0xFD-0xFF, a lead byte without a trail byte
// that makes a character) are not characters.
DecodedCharacter decodeCp932(std::string_view text);
bool isValidCp932(std::string_view text);

// Whole CP932 text (a record) as UTF-8 into `out`, as Cp932Decoder reads it
// (a lead byte cut by the end, or any byte that is no character, as U+FFFD):
// a table look-up per character that writes its UTF-8 bytes at once.
std::string_view decodeCp932Whole(std::string_view bytes, std::string& out);

// Decodes CP932 to UTF-8 a chunk at a time. A byte that is no character
// becomes U+FFFD, so the line it stands in is reported, never silently
// changed; a character cut by the end of a chunk waits for the next one.
class Cp932Decoder {
public:
    // Replaces `out` with the UTF-8 text of the chunk.
    void decode(std::string_view chunk, std::string& out);
    // What is left at the end of the input is a cut character.
    void finish(std::string& out);

private:
    std::string m_carry;
};

// Writes UTF-8 text as CP932, choosing the code Windows chooses where several
// codes stand for one character. Returns the byte offset of the first
// character CP932 cannot hold, leaving `out` as far as it got; nothing when all
// of it was written.
std::optional<std::size_t> encodeCp932(std::string_view utf8, std::string& out);

// The character at the start of a UTF-8 text as a message names it, shown and
// by its code point, for one the reader may not see or tell from another:
// "「𠮷」（U+20BB7）". A byte that starts no character is named as the byte.
std::string describeCharacter(std::string_view utf8);

} // namespace tallivo::batch
