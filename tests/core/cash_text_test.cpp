/*
 * Checks the text forms of a rule and of a stock: what is read, what is written back and how a bad
 * text is reported. A text becomes a reading, which holds an error if the text is refused. Good
 * readings are formatted or put into words, and the canonical text is read again and compared as a
 * value, so parser and formatter are tested against each other. Bad texts are checked by place,
 * token and reason. The remaining tests change rules and stocks directly, through the switch for
 * the 2,000 yen note and by taking and adding pieces.
 */
#include "core/cash_rule.h"
#include "core/cash_stock.h"

#include <gtest/gtest.h>

#include <random>

namespace tallivo {
namespace {

// Different texts can mean the same rule, and the canonical form settles how it is written:
// exclude or only first, then min, then max, with faces from the largest down. A maximum of 0
// becomes an exclusion, and a minimum of 0 vanishes.
struct RuleTextCase {
    const char* name;
    const char* text;
    const char* canonical; // formatRule(readRuleText(text).rule)
};

void PrintTo(const RuleTextCase& c, std::ostream* os)
{
    *os << c.name;
}

class RuleText : public testing::TestWithParam<RuleTextCase> {};

TEST_P(RuleText, ReadsAndWritesTheCanonicalForm)
{
    const RuleTextCase& c = GetParam();
    const RuleReading reading = readRuleText(c.text);
    // The streamed message is evaluated only when the assertion fails, so error is not
    // dereferenced after a good reading.
    ASSERT_TRUE(reading.ok()) << reading.error->message();
    EXPECT_EQ(formatRule(reading.rule), c.canonical);
    // Reading the canonical text again shows that it lost nothing. Rules are compared and not
    // texts, so \"max=1000:0\" and \"exclude=1000\" have to give equal rules.
    const RuleReading again = readRuleText(c.canonical);
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(again.rule, reading.rule);
}

INSTANTIATE_TEST_SUITE_P(
    CashRule, RuleText,
    testing::Values(RuleTextCase{"Empty", "", ""}, RuleTextCase{"OnlySpaces", "  \t ", ""},
                    RuleTextCase{"NoNisen", "exclude=2000", "exclude=2000"},
                    RuleTextCase{"FullExample", "exclude=10000,2000 min=1000:5 max=100:20",
                                 "exclude=10000,2000 min=1000:5 max=100:20"},
                    RuleTextCase{"FacesLargestFirst", "exclude=5,10000 max=1:3,500:2",
                                 "exclude=10000,5 max=500:2,1:3"},
                    RuleTextCase{"RepeatedItemsMerge",
                                 "exclude=10000 exclude=2000 min=1000:1 min=100:2",
                                 "exclude=10000,2000 min=1000:1,100:2"},
                    RuleTextCase{"MaxZeroIsExclusion", "max=1000:0", "exclude=1000"},
                    RuleTextCase{"MinZeroIsNoMinimum", "min=1000:0", ""},
                    RuleTextCase{"OnlyWhenShorter", "only=1", "only=1"},
                    RuleTextCase{"OnlyWrittenAsExcludeWhenLonger",
                                 "only=10000,5000,1000,500,100,50,10", "exclude=2000,5,1"},
                    RuleTextCase{"OnlyThenExclude", "only=1000,100,10 exclude=10", "only=1000,100"},
                    RuleTextCase{"NothingAllowed", "exclude=10000,5000,2000,1000,500,100,50,10,5,1",
                                 "exclude=10000,5000,2000,1000,500,100,50,10,5,1"},
                    RuleTextCase{"IdeographicSpaceAndTab", "exclude=2000\u3000min=1000:5\tmax=1:4",
                                 "exclude=2000 min=1000:5 max=1:4"},
                    RuleTextCase{"LargestCount", "max=1:99999999 min=1:99999999",
                                 "min=1:99999999 max=1:99999999"},
                    RuleTextCase{"MinEqualsMax", "min=500:3 max=500:3", "min=500:3 max=500:3"}),
    [](const auto& test) { return std::string(test.param.name); });

// The faces left out come first, then the bounds from the largest face down, whatever the order in
// the text. Bounds of 5 and 10 are worded as a range, and equal bounds as an exact count.
struct RuleWordsCase {
    const char* name;
    const char* text;
    const char* words;
};

void PrintTo(const RuleWordsCase& c, std::ostream* os)
{
    *os << c.name;
}

class RuleWords : public testing::TestWithParam<RuleWordsCase> {};

TEST_P(RuleWords, SaysTheRuleAsAClerkWould)
{
    const RuleWordsCase& c = GetParam();
    const RuleReading reading = readRuleText(c.text);
    ASSERT_TRUE(reading.ok()) << reading.error->message();
    EXPECT_EQ(describeRule(reading.rule), c.words);
}

INSTANTIATE_TEST_SUITE_P(
    CashRule, RuleWords,
    testing::Values(RuleWordsCase{"DefaultSaysNothing", "", ""},
                    RuleWordsCase{"OneFaceLeftOut", "exclude=2000", "二千円なし"},
                    RuleWordsCase{"LeftOutThenAMinimum", "exclude=10000 min=1000:5",
                                  "一万円なし、千円 5 枚以上"},
                    RuleWordsCase{"FacesJoinedLargestFirst", "exclude=2000,10000",
                                  "一万円・二千円なし"},
                    RuleWordsCase{"FewFacesUsed", "only=1000,100", "千円・百円だけ"},
                    RuleWordsCase{"NothingUsed", "exclude=10000,5000,2000,1000,500,100,50,10,5,1",
                                  "どの金種も使わない"},
                    RuleWordsCase{"AMaximum", "max=100:20", "百円 20 枚まで"},
                    RuleWordsCase{"MinimumAndMaximum", "min=1000:5 max=1000:10", "千円 5〜10 枚"},
                    RuleWordsCase{"Exactly", "min=500:3 max=500:3", "五百円 3 枚ちょうど"},
                    RuleWordsCase{"EachFaceInOrder", "max=1:4 min=5000:1 exclude=10000",
                                  "一万円なし、五千円 1 枚以上、一円 4 枚まで"},
                    RuleWordsCase{"CountsGrouped", "min=1:12000", "一円 12,000 枚以上"}),
    [](const auto& test) { return std::string(test.param.name); });

// The place can lie before the item that reveals the error: in \"min=1000:3 exclude=1000\" the
// minimum at offset 4 is blamed, though it becomes wrong only with the exclusion after it.
struct RuleErrorCase {
    const char* name;
    const char* text;
    std::size_t offset;
    // The smallest piece at fault. Commas split a list before the colon is looked for, so
    // \"min=10,000:1\" is refused at \"10\", an element without a count.
    const char* token;
    const char* reason;
};

void PrintTo(const RuleErrorCase& c, std::ostream* os)
{
    *os << c.name;
}

class RuleTextError : public testing::TestWithParam<RuleErrorCase> {};

TEST_P(RuleTextError, NamesTheTokenAndTheReason)
{
    const RuleErrorCase& c = GetParam();
    const RuleReading reading = readRuleText(c.text);
    ASSERT_FALSE(reading.ok());
    EXPECT_EQ(reading.error->line, 0);
    EXPECT_EQ(reading.error->offset, c.offset);
    EXPECT_EQ(reading.error->token, c.token);
    EXPECT_EQ(reading.error->reason, c.reason);
    // Ties offset and token together, both counted in bytes. An empty token is allowed at the very
    // end: \"min=1000:\" has nine bytes and offset 9, where substr still gives an empty string
    // instead of throwing.
    EXPECT_EQ(std::string(c.text).substr(c.offset, reading.error->token.size()), c.token);
}

constexpr const char* kNotAFace = "金種ではありません (10000 5000 2000 1000 500 100 50 10 5 1)";
// Both ends of the range are tested: 99999999 is read as a count, and 100000000 is refused with
// this text.
constexpr const char* kNotACount = "枚数は 0 から 99999999 までの半角数字です";

INSTANTIATE_TEST_SUITE_P(
    CashRule, RuleTextError,
    testing::Values(
        RuleErrorCase{"UnknownItem", "exclude=2000 mni=1000:5", 13, "mni=1000:5",
                      "exclude=、only=、min=、max= のどれかで始めてください"},
        RuleErrorCase{"NoEquals", "2000", 0, "2000",
                      "exclude=、only=、min=、max= のどれかで始めてください"},
        RuleErrorCase{"NotAFace", "exclude=10000,300", 14, "300", kNotAFace},
        RuleErrorCase{"FullWidthDigits", "exclude=１０００", 8, "１０００", kNotAFace},
        RuleErrorCase{"FaceWithGrouping", "min=10,000:1", 4, "10",
                      "金種:枚数 の形で書いてください"},
        RuleErrorCase{"EmptyList", "min=1000:5 exclude=", 11, "exclude=", "金種を書いてください"},
        RuleErrorCase{"EmptyElement", "exclude=1000,,100", 13, "", "金種を書いてください"},
        RuleErrorCase{"NoCount", "min=1000", 4, "1000", "金種:枚数 の形で書いてください"},
        RuleErrorCase{"BadFaceInCount", "max=3000:2", 4, "3000", kNotAFace},
        RuleErrorCase{"CountNotDigits", "min=1000:x", 9, "x", kNotACount},
        RuleErrorCase{"CountEmpty", "min=1000:", 9, "", kNotACount},
        RuleErrorCase{"CountNegative", "max=100:-1", 8, "-1", kNotACount},
        RuleErrorCase{"CountTooLarge", "max=1:100000000", 6, "100000000", kNotACount},
        RuleErrorCase{"HugeCountDoesNotOverflow", "max=1:99999999999999999999999", 6,
                      "99999999999999999999999", kNotACount},
        RuleErrorCase{"MinimumTwice", "min=1000:1,100:2 min=1000:2", 21, "1000:2",
                      "この金種の最小枚数が二度あります"},
        RuleErrorCase{"MaximumTwice", "max=5:1,5:2", 8, "5:2", "この金種の最大枚数が二度あります"},
        RuleErrorCase{"MinimumOnExcluded", "min=1000:3 exclude=1000", 4, "1000:3",
                      "使わない金種に最小枚数があります"},
        RuleErrorCase{"MinimumOutsideOnly", "only=100 min=1000:3", 13, "1000:3",
                      "使わない金種に最小枚数があります"},
        RuleErrorCase{"MaximumOnExcluded", "exclude=1000 max=1000:2", 17, "1000:2",
                      "使わない金種に最大枚数があります"},
        RuleErrorCase{"MinimumAboveMaximum", "min=1000:5 max=1000:3", 4, "1000:5",
                      "最小枚数が最大枚数 (3) を超えています"}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(CashRule, TextErrorMessageQuotesTheToken)
{
    const RuleReading reading = readRuleText("exclude=300");
    ASSERT_FALSE(reading.ok());
    EXPECT_EQ(reading.error->message(), std::string("「300」: ") + kNotAFace);
}

TEST(CashRule, RandomRulesRoundTrip)
{
    std::mt19937 rng(3);
    for (int i = 0; i < 2000; ++i) {
        CashRule rule;
        for (int slot = 0; slot < kSlotCount; ++slot) {
            // Some slots get both a minimum and a maximum or an exclusion, and
            // some of those conflict.
            const unsigned kind = rng() % 6;
            // Kinds 0 and 1 set one bound, 2 excludes, 3 sets both bounds, and 4 and 5 leave the
            // slot alone. The two bounds are drawn separately, so kind 3 can give a maximum of 10
            // with a minimum of 60.
            if (kind == 0 || kind == 3)
                rule.setMaxCount(slot, static_cast<Amount>(rng() % 100));
            if (kind == 1 || kind == 3)
                rule.setMinCount(slot, static_cast<Amount>(rng() % 100));
            if (kind == 2)
                rule.exclude(slot);
        }
        const std::string text = formatRule(rule);
        const RuleReading reading = readRuleText(text);
        if (rule.firstConflict()) {
            EXPECT_FALSE(reading.ok()) << text;
            continue;
        }
        ASSERT_TRUE(reading.ok()) << text << ": " << reading.error->message();
        EXPECT_EQ(reading.rule, rule) << text;
    }
}

TEST(CashRule, GreedyRulesAreTheNisenSwitch)
{
    // isGreedy reports through this variable which of the two greedy rules it found. It starts as
    // false so that the first check proves it was set, and the second that it is set back.
    bool includeNisen = false;
    EXPECT_TRUE(CashRule().isGreedy(includeNisen));
    EXPECT_TRUE(includeNisen);
    EXPECT_TRUE(CashRule::fromNisenSwitch(false).isGreedy(includeNisen));
    EXPECT_FALSE(includeNisen);
    EXPECT_EQ(CashRule::fromNisenSwitch(false), readRuleText("exclude=2000").rule);
    // Near misses: a bound on the 2,000 yen note, another face excluded, a minimum of one, or a
    // second exclusion beside 2000 each rule out the greedy breakdown.
    for (const char* text : {"max=2000:3", "exclude=1", "min=1:1", "exclude=2000,1000"})
        EXPECT_FALSE(readRuleText(text).rule.isGreedy(includeNisen)) << text;
}

// The switch on a rule of the user's own: only the 2,000 yen note changes,
// and a minimum on it goes when the note does.
TEST(CashRule, TheNisenSwitchKeepsTheRestOfTheRule)
{
    CashRule rule = readRuleText("min=2000:2,100:3 max=2000:5 exclude=1").rule;
    // Both bounds of the 2,000 yen note go with it, since the reader refuses a bound on an
    // excluded face. The minimum on 100 and the exclusion of 1 stay.
    rule.setNisen(false);
    EXPECT_EQ(rule, readRuleText("min=100:3 exclude=2000,1").rule);
    // Switching back on does not restore the old minimum of 2 or maximum of 5; the note returns
    // without bounds.
    rule.setNisen(true);
    EXPECT_EQ(rule, readRuleText("min=100:3 exclude=1").rule);
    // A second call with the same value changes nothing.
    rule.setNisen(true);
    EXPECT_EQ(rule, readRuleText("min=100:3 exclude=1").rule);
}

TEST(CashStock, ReadsCountsUnlimitedAndComments)
{
    // One text gathers what the reader has to put up with: a UTF-8 byte order mark before the
    // first comment, CRLF line ends, a blank line, spaces around fields, a tab as separator and no
    // line end after the last entry.
    const StockReading reading = readStockText("\xEF\xBB\xBF# 金庫 3月\r\n"
                                               "10000,25\r\n"
                                               "  5000 , 4 \r\n"
                                               "\r\n"
                                               "1000\t300\r\n"
                                               "1,*\r\n"
                                               "500,999999999999");
    ASSERT_TRUE(reading.ok()) << reading.error->message();
    const CashStock& s = reading.stock;
    EXPECT_EQ(s.count(0), 25);
    EXPECT_EQ(s.count(1), 4);
    EXPECT_EQ(s.count(2), 0); // not listed: none in stock
    EXPECT_EQ(s.count(3), 300);
    EXPECT_EQ(s.count(4), 999'999'999'999);
    EXPECT_TRUE(s.isUnlimited(9));
    // Without a slot the question is about the stock as a whole, and one unlimited face is not
    // enough for a yes.
    EXPECT_FALSE(s.isUnlimited());
    const StockReading again = readStockText(formatStock(s));
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(again.stock, s);
}

struct StockErrorCase {
    const char* name;
    const char* text;
    int line;
    // Counted from the start of that line and not of the text: the second 100 in \"100,1\\n
    // 100,2\" is at offset 1, behind the space.
    std::size_t offset;
    const char* token;
    const char* reason;
};

void PrintTo(const StockErrorCase& c, std::ostream* os)
{
    *os << c.name;
}

class StockTextError : public testing::TestWithParam<StockErrorCase> {};

TEST_P(StockTextError, NamesTheLineTheTokenAndTheReason)
{
    const StockErrorCase& c = GetParam();
    const StockReading reading = readStockText(c.text);
    ASSERT_FALSE(reading.ok());
    EXPECT_EQ(reading.error->line, c.line);
    EXPECT_EQ(reading.error->offset, c.offset);
    EXPECT_EQ(reading.error->token, c.token);
    EXPECT_EQ(reading.error->reason, c.reason);
}

// The limit is twelve digits, far above that of a rule's counts: 999999999999 is read, and
// 1000000000000 is refused.
constexpr const char* kBadStockCount =
    "枚数は 0 から 999999999999 までの半角数字か、無制限の * です";

INSTANTIATE_TEST_SUITE_P(
    CashStock, StockTextError,
    testing::Values(StockErrorCase{"NoSeparator", "10000,1\n5000 3\n", 2, 0, "5000 3",
                                   "金種,枚数 の形で書いてください"},
                    StockErrorCase{"NotAFace", "# safe\n\n3000,1\n", 3, 0, "3000", kNotAFace},
                    StockErrorCase{"FaceTwice", "100,1\n 100,2\n", 2, 1, "100",
                                   "この金種は二度目です"},
                    StockErrorCase{"CountNotDigits", "100, 1.5\n", 1, 5, "1.5", kBadStockCount},
                    StockErrorCase{"CountNegative", "100,-1\n", 1, 4, "-1", kBadStockCount},
                    StockErrorCase{"CountTooLarge", "100,1000000000000\n", 1, 4, "1000000000000",
                                   kBadStockCount},
                    StockErrorCase{"CountEmpty", "100,\n", 1, 4, "", kBadStockCount},
                    StockErrorCase{"ThirdField", "100,5,3\n", 1, 4, "5,3", kBadStockCount}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(CashStock, TakeAndAddKeepUnlimitedSlotsUnlimited)
{
    // Starts from zero counts, unlike a default CashStock, which is unlimited. Slots 3 and 9 are
    // then the only ones that can supply pieces.
    CashStock s = CashStock::empty();
    s.setCount(3, 10);
    s.setUnlimited(9);
    AmountBreakdown pieces;
    pieces.counts[3] = 4;
    pieces.counts[9] = 1000;
    // Checked before take: the four 1,000s fit into the ten in stock, and the unlimited slot
    // covers any number of 1 yen coins.
    ASSERT_TRUE(s.covers(pieces));
    s.take(pieces);
    EXPECT_EQ(s.count(3), 6);
    EXPECT_TRUE(s.isUnlimited(9));
    // One more than the six left, so the stock no longer covers the pieces. add needs no such
    // check and brings the slot to 6 + 7 = 13.
    pieces.counts[3] = 7;
    EXPECT_FALSE(s.covers(pieces));
    s.add(pieces);
    EXPECT_EQ(s.count(3), 13);
}

} // namespace
} // namespace tallivo
