/*
 * Checks TextMatcher, built from a typed query, against the two kinds of cell it searches. A table
 * of query, cell and expected result drives inText through one parameterized test, covering
 * spaces, kana, width and letter case. A separate test covers inFigure, where the query is read as
 * an amount.
 */
#include "batch/text_search.h"

#include <gtest/gtest.h>

namespace tallivo::batch {
namespace {

struct SearchCase {
    // Becomes the end of the test's name, so it must be unique in the table and hold only ASCII
    // letters and digits.
    const char* name;
    const char* query;
    const char* cell;
    bool found;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in SearchCase's namespace;
// without it a failure prints the struct's raw bytes.
void PrintTo(const SearchCase& c, std::ostream* os)
{
    *os << c.name;
}

class TextSearch : public testing::TestWithParam<SearchCase> {};

TEST_P(TextSearch, FindsWhatAClerkTypes)
{
    const SearchCase& c = GetParam();
    EXPECT_EQ(TextMatcher(c.query).inText(c.cell), c.found);
}

// Half-width ﾀﾞ is two code points, yet must match the single ダ and must not match a plain タ.
INSTANTIATE_TEST_SUITE_P(
    Text, TextSearch,
    testing::Values(SearchCase{"PartOfAName", "田", "山田 太郎", true},
                    SearchCase{"SpacesLeftOut", "山田太郎", "山田　太郎", true},
                    SearchCase{"SpacesInTheQuery", "山田 太", "山田太郎", true},
                    SearchCase{"HalfWidthKana", "ヤマダ", "ﾔﾏﾀﾞ ﾀﾛｳ", true},
                    SearchCase{"VoicedMarksJoin", "ダ", "ﾔﾏﾀﾞ", true},
                    SearchCase{"SemiVoicedMark", "ポ", "ﾎﾟﾝ", true},
                    SearchCase{"AMarkThatJoinsNothing", "ン゛", "ﾝﾞ", true},
                    SearchCase{"VoicedIsNotPlain", "タ", "ﾔﾏﾀﾞ", false},
                    SearchCase{"HiraganaFindsKatakana", "やまだ", "ヤマダ ハナコ", true},
                    SearchCase{"KatakanaFindsHiragana", "ハナコ", "やまだ はなこ", true},
                    SearchCase{"FullWidthDigits", "0101", "０１０１", true},
                    SearchCase{"LatinInEitherCase", "SMITH", "John Smith", true},
                    SearchCase{"FullWidthLatin", "abe", "ＡＢＥ", true},
                    SearchCase{"KanjiAreThemselves", "吉田", "𠮷田", false},
                    SearchCase{"ExtensionBFound", "𠮷", "𠮷田 花子", true},
                    SearchCase{"OtherName", "佐藤", "山田 太郎", false},
                    SearchCase{"NothingToFind", "  ", "山田", false}),
    [](const auto& test) { return std::string(test.param.name); });

// The table's cases register under Text/TextSearch, so this plain suite can share the fixture's
// name without a clash.
TEST(TextSearch, AnAmountIsFoundInFiguresAsTyped)
{
    EXPECT_TRUE(TextMatcher("250,000").inFigure("250000"));
    EXPECT_TRUE(TextMatcher("￥２５０，０００円").inFigure("250000"));
    EXPECT_TRUE(TextMatcher("5000").inFigure("125000"));    // a part, as in text
    EXPECT_FALSE(TextMatcher("250,00").inFigure("250000")); // no amount: commas group thousands
    EXPECT_FALSE(TextMatcher("山田").inFigure("250000"));
    // The same pair matches in inFigure; here the comma counts.
    EXPECT_FALSE(TextMatcher("250,000").inText("250000")); // text is compared as text
    EXPECT_TRUE(TextMatcher("1001").inText("1001"));
}

} // namespace
} // namespace tallivo::batch
