/*
 * Feeds whole count lists to readCountList and compares the outcome slot by slot. The good texts
 * share one parameterised body that checks the piece counts and the header's line; the later tests
 * check what is said of bad lines, how loose pieces and packs are told apart, and that
 * readCountList takes back what formatCountList writes. Slots run from the largest face to the
 * smallest: 10000 is slot 0, 1000 slot 3, 500 slot 4 and 1 slot 9.
 */
#include "batch/count_list.h"

#include <gtest/gtest.h>

namespace tallivo::batch {
namespace {

struct GoodCase {
    // Becomes part of the test's name, so it must be unique and hold only ASCII letters, digits
    // and underscores.
    const char* name;
    std::string text;
    PieceCounts pieces;
    long headerLine; // 0: none
};

// Named by the case in test lists, not by its bytes.
void PrintTo(const GoodCase& c, std::ostream* out)
{
    *out << c.name;
}

class CountListReads : public testing::TestWithParam<GoodCase> {};

TEST_P(CountListReads, ThePiecesOfEachDenomination)
{
    const GoodCase& c = GetParam();
    const CountListReading reading = readCountList(c.text);
    // The streamed operands are evaluated only when the assertion fails, so front() is not called
    // on the problem list of a good reading.
    ASSERT_TRUE(reading.ok()) << reading.problems.front().line << ": "
                              << reading.problems.front().reason;
    EXPECT_EQ(reading.pieces, c.pieces);
    EXPECT_EQ(reading.header ? reading.header->line : 0, c.headerLine);
}

// In the pack case 2帯+35 is 2 × 100 + 35 = 235 notes, and 1本 ＋ 14 is 50 + 14 = 64 coins, with the
// plus in either width.
INSTANTIATE_TEST_SUITE_P(
    Cases, CountListReads,
    testing::Values(
        GoodCase{"comma", "10000,3\n1000,12\n1,7\n", {3, 0, 0, 12, 0, 0, 0, 0, 0, 7}, 0},
        GoodCase{"tab_equals_and_grouping",
                 "100\t1,200\n500=2,000\n\"50\",\"1,001\"\n",
                 {0, 0, 0, 0, 2000, 1200, 1001, 0, 0, 0},
                 0},
        GoodCase{"names_yen_signs_full_width_and_mai",
                 "一万円,２\n¥5000,1枚\n２０００円 , 3 枚\n",
                 {2, 1, 3, 0, 0, 0, 0, 0, 0, 0},
                 0},
        GoodCase{"bom_crlf_comments_blank_lines_empty_columns",
                 "\xEF\xBB\xBF# 夕方のレジ\r\n\r\n10,48,,\r\n  5 , 9\r\n",
                 {0, 0, 0, 0, 0, 0, 0, 48, 9, 0},
                 0},
        GoodCase{"header_passed_over", "金種,枚数\n1000,4\n", {0, 0, 0, 4, 0, 0, 0, 0, 0, 0}, 1},
        // CP932 from a spreadsheet on Windows: 金種,枚数 then a row.
        GoodCase{"cp932_header",
                 "\x8b\xe0\x8e\xed,\x96\x87\x90\x94\r\n500,14\r\n",
                 {0, 0, 0, 0, 14, 0, 0, 0, 0, 0},
                 1},
        // Bundles of 100 notes and rolls of 50 coins, with the loose pieces after a +.
        GoodCase{"bundles_rolls_and_loose",
                 "10000,2帯+35\n500=1本 ＋ 14\n100\t3本\n1,1本+0\n",
                 {235, 0, 0, 0, 64, 150, 0, 0, 0, 50},
                 0},
        GoodCase{"empty", "", {}, 0}),
    [](const testing::TestParamInfo<GoodCase>& test) { return test.param.name; });

TEST(CountList, NamesEveryBadLineWithItsReason)
{
    const CountListReading reading = readCountList("10000,3\n"      // 1 fine
                                                   "1000\n"         // 2 one field
                                                   "100,1,200\n"    // 3 an unquoted comma
                                                   "7,3\n"          // 4 no such face
                                                   "100,abc\n"      // 5 not a count
                                                   "50,\n"          // 6 no count
                                                   "10,123456789\n" // 7 too many
                                                   "10000,1\n"      // 8 twice
                                                   "金種,枚数\n");  // 9 a header below rows
    struct Expected {
        long line;
        // Only a fragment, looked up with find(), so the wording around it may change.
        const char* reason;
    };
    const Expected expected[] = {
        {2, "金種,枚数 の形"},       {3, "列が多すぎます"},     {4, "金種ではありません"},
        {5, "枚数として読めません"}, {6, "枚数がありません"},   {7, "枚数が大きすぎます"},
        {8, "1 行目にもあります"},   {9, "金種ではありません"},
    };
    // Has to stop the test on a mismatch, since the loop indexes problems by the expected entries.
    ASSERT_EQ(reading.problems.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(reading.problems[i].line, expected[i].line);
        EXPECT_NE(reading.problems[i].reason.find(expected[i].reason), std::string::npos)
            << "line " << expected[i].line << ": " << reading.problems[i].reason;
    }
    EXPECT_EQ(reading.problems[1].text, "100,1,200");
    EXPECT_FALSE(reading.header);
}

TEST(CountList, KeepsTheLoosePiecesAndThePacksApart)
{
    const CountListReading reading = readCountList("10000,2帯+35\n500,1本\n1,7\n");
    ASSERT_TRUE(reading.ok());
    EXPECT_EQ(reading.loose, (PieceCounts{35, 0, 0, 0, 0, 0, 0, 0, 0, 7}));
    EXPECT_EQ(reading.packs, (PieceCounts{2, 0, 0, 0, 1, 0, 0, 0, 0, 0}));

    // A note counted in rolls, a coin in bundles, a loose count without its +.
    const CountListReading wrong = readCountList("10000,1本\n500,1帯\n100,1本14\n10,x本\n");
    ASSERT_EQ(wrong.problems.size(), 4u);
    EXPECT_NE(wrong.problems[0].reason.find("札は帯"), std::string::npos);
    EXPECT_NE(wrong.problems[1].reason.find("硬貨は本"), std::string::npos);
    EXPECT_NE(wrong.problems[2].reason.find("枚数として読めません"), std::string::npos);
    EXPECT_NE(wrong.problems[3].reason.find("本の数"), std::string::npos);
}

TEST(CountList, FormatReadsBack)
{
    // 99999999 has eight digits and must survive, while the nine digits of 123456789 are refused
    // above. The zero slots must come back as zero too.
    const PieceCounts pieces{1, 0, 3, 99999999, 5, 0, 7, 0, 0, 12};
    const CountListReading reading = readCountList(formatCountList(pieces));
    ASSERT_TRUE(reading.ok());
    EXPECT_EQ(reading.pieces, pieces);
}

} // namespace
} // namespace tallivo::batch
