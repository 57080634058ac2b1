#include "batch/text_encoding.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <iconv.h>
#endif

#include <string>

namespace tallivo::batch {
namespace {

std::string decodedWhole(std::string_view cp932)
{
    Cp932Decoder decoder;
    std::string out;
    std::string tail;
    decoder.decode(cp932, out);
    decoder.finish(tail);
    return out + tail;
}

TEST(Cp932, SecondByte5CIsPartOfTheCharacterAndALone5CIsTheYenSign)
{
    // ソ 表 能 end in 0x5C; a lone 0x5C is ¥ in Japanese text.
    EXPECT_EQ(decodedWhole("\x83\x5C\x95\x5C\x94\x5C"), "ソ表能");
    EXPECT_EQ(decodedWhole("\x5C"
                           "1,000"),
              "¥1,000");
    EXPECT_EQ(decodedWhole("\xB1\xB2\xB3"), "ｱｲｳ");
}

TEST(Cp932, BytesThatAreNoCharacterBecomeReplacementCharacters)
{
    const std::string r(kReplacementCharacter);
    EXPECT_EQ(decodedWhole("a\x80"
                           "b"),
              "a" + r + "b");
    EXPECT_EQ(decodedWhole("\xA0\xFD\xFE\xFF"), r + r + r + r);
    // A lead byte without a fitting trail byte: the trail byte is read on its own.
    EXPECT_EQ(decodedWhole("\x81"
                           "1"),
              r + "1");
    // Cut by the end of the input.
    EXPECT_EQ(decodedWhole("\x88"), r);
    EXPECT_FALSE(isValidCp932("\x88"));
    EXPECT_TRUE(isValidCp932("\x88\x9F"));
}

TEST(Cp932, ACharacterCutByAChunkIsCarriedOver)
{
    const std::string text = "\x8E\x52\x93\x63 \x91\xBE\x98\x59,\x5C"
                             "1,000\r\n\xB1";
    const std::string whole = decodedWhole(text);
    for (std::size_t cut = 0; cut <= text.size(); ++cut) {
        Cp932Decoder decoder;
        std::string first;
        std::string second;
        std::string tail;
        decoder.decode(std::string_view(text).substr(0, cut), first);
        decoder.decode(std::string_view(text).substr(cut), second);
        decoder.finish(tail);
        EXPECT_EQ(first + second + tail, whole) << "cut at " << cut;
    }
    EXPECT_EQ(whole, "山田 太郎,¥1,000\r\nｱ");
}

TEST(Cp932, EncodingWritesWhatWindowsWritesAndRefusesTheRest)
{
    std::string out;
    EXPECT_EQ(encodeCp932("ソ表能 ¥1,000 ｱ", out), std::nullopt);
    EXPECT_EQ(out, "\x83\x5C\x95\x5C\x94\x5C \x5C"
                   "1,000 \xB1");
    // One character, two codes: the IBM extension row, not the NEC-selected one.
    out.clear();
    EXPECT_EQ(encodeCp932("纊", out), std::nullopt);
    EXPECT_EQ(out, "\xFA\x5C");
    out.clear();
    EXPECT_EQ(encodeCp932("≒", out), std::nullopt);
    EXPECT_EQ(out, "\x81\xE0");
    out.clear();
    EXPECT_EQ(encodeCp932("李😀", out), std::size_t{3});
    out.clear();
    EXPECT_EQ(encodeCp932("김", out), std::size_t{0});
}

#ifndef _WIN32
// The table against the system's converter, for every code either may know:
// the two must read every byte pair alike, and write every character alike.
class AgainstIconv : public testing::Test {
protected:
    static std::optional<std::string> convert(const char* to, const char* from, std::string_view in)
    {
        iconv_t cd = iconv_open(to, from);
        if (cd == reinterpret_cast<iconv_t>(-1))
            return std::nullopt;
        std::string input(in);
        std::string out(in.size() * 4 + 8, '\0');
        char* inPtr = input.data();
        std::size_t inLeft = input.size();
        char* outPtr = out.data();
        std::size_t outLeft = out.size();
        const std::size_t result = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
        iconv_close(cd);
        if (result == static_cast<std::size_t>(-1))
            return std::nullopt;
        out.resize(out.size() - outLeft);
        return out;
    }

    void SetUp() override
    {
        if (!convert("UTF-8", "CP932", "a"))
            GTEST_SKIP() << "this system's iconv has no CP932";
    }
};

TEST_F(AgainstIconv, EveryCodeReadsAlike)
{
    int characters = 0;
    for (int first = 0; first < 256; ++first) {
        for (int second = -1; second < 256; ++second) {
            std::string code(1, char(first));
            if (second >= 0)
                code.push_back(char(second));
            const DecodedCharacter ours = decodeCp932(code);
            if (second >= 0 && ours.length == 1)
                continue; // a single-byte character and whatever follows
            std::optional<std::string> theirs = convert("UTF-8", "CP932", code);
            if (code == "\x5C")
                theirs = "¥"; // the one place we read differently, on purpose
            std::string mine;
            if (ours.length == code.size())
                appendUtf8(mine, ours.codePoint);
            ASSERT_EQ(ours.length == code.size(), theirs.has_value())
                << std::hex << first << " " << second;
            if (theirs) {
                ASSERT_EQ(mine, *theirs) << std::hex << first << " " << second;
                ++characters;
            }
        }
    }
    EXPECT_GT(characters, 9000);
}

TEST_F(AgainstIconv, EveryCharacterWritesAlike)
{
    for (std::uint32_t cp = 0x80; cp < 0x10000; ++cp) {
        if (cp >= 0xD800 && cp <= 0xDFFF)
            continue;
        std::string utf8;
        appendUtf8(utf8, cp);
        std::string mine;
        const bool ours = !encodeCp932(utf8, mine).has_value();
        const std::optional<std::string> theirs = convert("CP932", "UTF-8", utf8);
        if (cp == 0xA5) // ¥ is 0x5C for us, as it reads
            continue;
        ASSERT_EQ(ours, theirs.has_value()) << std::hex << cp;
        if (ours) {
            ASSERT_EQ(mine, *theirs) << std::hex << cp;
        }
    }
}
#endif

// A message names a character the reader may not see: shown, and by its code
// point, whatever its length in UTF-8.
TEST(Characters, AreNamedByTheirCodePoint)
{
    EXPECT_EQ(describeCharacter("𠮷田"), "「𠮷」（U+20BB7）");
    EXPECT_EQ(describeCharacter("\xE2\x80\x8B"), "「\xE2\x80\x8B」（U+200B）"); // zero width
    EXPECT_EQ(describeCharacter("é"), "「é」（U+00E9）");
    EXPECT_EQ(describeCharacter("\xF0\x9F\x98\x80"), "「😀」（U+1F600）");
    EXPECT_EQ(describeCharacter("\xFF"), "バイト 0xFF");
}

TEST(Utf8, ValidationFollowsTheStandard)
{
    EXPECT_TRUE(isValidUtf8("山田 ¥ 😀"));
    EXPECT_FALSE(isValidUtf8("\xC0\xAF"));         // overlong
    EXPECT_FALSE(isValidUtf8("\xED\xA0\x80"));     // a surrogate
    EXPECT_FALSE(isValidUtf8("\xF4\x90\x80\x80")); // beyond U+10FFFF
    EXPECT_FALSE(isValidUtf8("\xE5\xB1"));         // cut
    EXPECT_EQ(decodeUtf8("\xF0\x9F\x98\x80").length, 4u);
}

// What a character at a time says, to check the whole-text forms against.
template <typename Decode> bool validByCharacters(std::string_view text, Decode decode)
{
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = decode(text.substr(i)).length;
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}

// Whole files are checked and decoded many bytes at a time: a fault at any
// place in them, at a block's edge or among the last bytes, is told as a
// character at a time tells it.
TEST(WholeText, ValidationAndDecodingHoldAtEveryPlace)
{
    const std::string lines[] = {"山田　太郎,250000\n",
                                 "\x8E\x52\x93\x63\x81\x40\x91\xBE\x98\x59,\\250000\n"};
    const std::string_view faults[] = {
        "",
        "\xF0\x9F\x98\x80", // a four-byte character
        "\xC0\xAF",         // overlong
        "\xE0\x80\xAF",     // overlong, three bytes
        "\xED\xA0\x80",     // a surrogate
        "\xF4\x90\x80\x80", // past U+10FFFF
        "\x80",             // a lone continuation
        "\xE5\xB1",         // a cut character of UTF-8, a character of CP932
        "\xB1",             // a half-width katakana
        "\x88\n",           // a lead byte before a line break
        "\x85\x40",         // no character of CP932
        "\xFD",
    };
    const auto utf8 = [](std::string_view t) { return validByCharacters(t, decodeUtf8); };
    const auto cp932 = [](std::string_view t) { return validByCharacters(t, decodeCp932); };
    for (const std::string& line : lines) {
        for (const std::string_view fault : faults) {
            for (std::size_t at = 0; at <= 140; ++at) {
                const std::string before = std::string(at, 'x') + line;
                std::string after;
                for (int i = 0; i < 4; ++i)
                    after += line;
                for (const std::string& text :
                     {before + std::string(fault) + after, before + std::string(fault)}) {
                    SCOPED_TRACE(testing::PrintToString(text));
                    EXPECT_EQ(isValidUtf8(text), utf8(text));
                    EXPECT_EQ(isValidCp932(text), cp932(text));
                    Cp932Decoder decoder;
                    std::string decoded;
                    std::string tail;
                    decoder.decode(text, decoded);
                    decoder.finish(tail);
                    std::string whole;
                    EXPECT_EQ(decodeCp932Whole(text, whole), decoded + tail);
                }
            }
        }
    }
}

} // namespace
} // namespace tallivo::batch
