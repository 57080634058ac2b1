/*
 * Checks how amounts turn into text and text into amounts. Tables of cases drive the parameterised
 * tests: one formats numbers under two patterns, one formats and parses the same typed or pasted
 * text, and one reads text under the stricter comma rule. The plain tests at the end of each group
 * look at what a table of results can't show: the status that tells empty, too large and
 * unreadable text apart, very long input, and the agreement of the quick reading with the full
 * one. The tests share no state, so they can run in any order.
 */
#include "core/amount_text.h"

#include <gtest/gtest.h>

#include <limits>

namespace tallivo {
namespace {

// The value is 64 bits wide so that totals far beyond a single entry can be cases too. The tables
// fill the members by position, so their order here matters.
struct NumberCase {
    const char* name;
    std::int64_t value;
    const char* text;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// NumberCase. Without it a failure would show the parameter as raw bytes.
void PrintTo(const NumberCase& c, std::ostream* os)
{
    *os << c.name;
}

class FormatNumber : public testing::TestWithParam<NumberCase> {};

TEST_P(FormatNumber, SameTextUnderBothPatterns)
{
    const NumberCase& c = GetParam();
    EXPECT_EQ(formatAmount(c.value, kEntryPattern), c.text);
    EXPECT_EQ(formatAmount(c.value, kDisplayPattern), c.text);
    // The cast would change a value outside the range of Amount, so only values that fit are
    // formatted as Amount as well.
    if (c.value >= std::numeric_limits<Amount>::min() &&
        c.value <= std::numeric_limits<Amount>::max()) {
        EXPECT_EQ(formatAmount(static_cast<Amount>(c.value), kDisplayPattern), c.text);
    }
}

// Zero gives empty text, not "0". Int64Min has no positive counterpart in 64 bits, so a formatter
// that simply negated the value to get its digits would overflow on it.
INSTANTIATE_TEST_SUITE_P(
    AmountText, FormatNumber,
    testing::Values(NumberCase{"Zero", 0, ""}, NumberCase{"One", 1, "1"},
                    NumberCase{"Seven", 7, "7"}, NumberCase{"ThreeDigits", 999, "999"},
                    NumberCase{"OneThousand", 1000, "1,000"},
                    NumberCase{"FiveDigits", 12345, "12,345"},
                    NumberCase{"SixDigits", 123456, "123,456"},
                    NumberCase{"EntryMaximum", 99999999, "99,999,999"},
                    NumberCase{"MoreDigitsThanPattern", 1999999980, "1,999,999,980"},
                    NumberCase{"Int32Max", 2147483647, "2,147,483,647"},
                    NumberCase{"WideTotal", 99999999000000, "99,999,999,000,000"},
                    NumberCase{"Int64Min", std::numeric_limits<std::int64_t>::min(),
                               "-9,223,372,036,854,775,808"}),
    [](const auto& test) { return std::string(test.param.name); });

// The two results are independent. "0" formats to empty text yet parses as 0, while "123456789"
// gets its commas but parses to nothing because it is one digit too long.
struct TextCase {
    const char* name;
    const char* entryText;
    const char* formatted; // formatAmount(entryText, kEntryPattern)
    // Empty, unreadable and too large text all give nullopt here; only readAmountText tells them
    // apart.
    std::optional<Amount> parsed;
};

void PrintTo(const TextCase& c, std::ostream* os)
{
    *os << c.name;
}

class EntryText : public testing::TestWithParam<TextCase> {};

TEST_P(EntryText, FormatsAndParses)
{
    const TextCase& c = GetParam();
    // Unreadable text must come back byte for byte, as "12.5" or a truncated UTF-8 character does,
    // so that formatting never loses what was entered.
    EXPECT_EQ(formatAmount(c.entryText, kEntryPattern), c.formatted);
    // Commas may stand anywhere in this reading: "1,2345" is 12345.
    EXPECT_EQ(parseAmount(c.entryText), c.parsed);
}

// Typed text: digits and commas in any places.
INSTANTIATE_TEST_SUITE_P(
    Typed, EntryText,
    testing::Values(TextCase{"Empty", "", "", std::nullopt}, TextCase{"LoneZero", "0", "", 0},
                    TextCase{"LeadingZeros", "007", "7", 7},
                    TextCase{"DigitAfterGroup", "1,0005", "10,005", 10005},
                    TextCase{"BackspaceAtEnd", "1,00", "100", 100},
                    TextCase{"MisplacedComma", "1,2345", "12,345", 12345},
                    TextCase{"Grouped", "12,345", "12,345", 12345},
                    TextCase{"Thousand", "1,000", "1,000", 1000},
                    TextCase{"FullEntry", "99,999,999", "99,999,999", 99999999},
                    TextCase{"EleventhCharacterCut", "99,999,99", "9,999,999", 9999999},
                    TextCase{"CommaLeft", ",234", "234", 234},
                    TextCase{"OnlyCommas", ",,", ",,", std::nullopt}),
    [](const auto& test) { return std::string(test.param.name); });

// Pasted text: what a Japanese document or spreadsheet holds.
INSTANTIATE_TEST_SUITE_P(
    Pasted, EntryText,
    testing::Values(TextCase{"FullWidthDigits", "１２３４５", "12,345", 12345},
                    TextCase{"FullWidthComma", "１２，３４５", "12,345", 12345},
                    TextCase{"MixedWidths", "1２,3４5", "12,345", 12345},
                    TextCase{"YenSign", "¥12,345", "12,345", 12345},
                    TextCase{"FullWidthYenSign", "￥12,345", "12,345", 12345},
                    TextCase{"EnSuffix", "12,345円", "12,345", 12345},
                    TextCase{"Spaces", "  12345\t", "12,345", 12345},
                    TextCase{"IdeographicSpaces", "\u3000１２３\u3000", "123", 123},
                    TextCase{"KanjiNumeral", "１万", "１万", std::nullopt},
                    TextCase{"SpacesAroundYen", " ¥1,000 ", "1,000", 1000},
                    TextCase{"YenSignAlone", "¥", "¥", std::nullopt},
                    TextCase{"EnAlone", "円", "円", std::nullopt},
                    TextCase{"YenAfterDigits", "123¥", "123¥", std::nullopt},
                    TextCase{"InnerSpace", "12 345", "12 345", std::nullopt},
                    TextCase{"Negative", "-500", "-500", std::nullopt},
                    TextCase{"Decimal", "12.5", "12.5", std::nullopt},
                    TextCase{"Letters", "abc", "abc", std::nullopt},
                    TextCase{"TwoLines", "1\n2", "1\n2", std::nullopt},
                    TextCase{"NotUtf8", "12\xff", "12\xff", std::nullopt},
                    TextCase{"TruncatedFullWidth", "1\xef\xbc", "1\xef\xbc", std::nullopt},
                    // Longer than an entry holds: kept as the same number, never cut or read.
                    TextCase{"NineDigits", "123456789", "123,456,789", std::nullopt},
                    TextCase{"TenDigits", "1234567890", "1,234,567,890", std::nullopt},
                    TextCase{"PastInt64", "99999999999999999999999",
                             "99,999,999,999,999,999,999,999", std::nullopt},
                    TextCase{"ZerosBeforeEightDigits", "000099999999", "99,999,999", 99999999}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(AmountReading, TellsTooLargeFromUnreadable)
{
    EXPECT_EQ(readAmountText("").status, AmountReading::Status::Empty);
    // 100,000,000 is one more than the largest entry, 99,999,999.
    EXPECT_EQ(readAmountText("100,000,000").status, AmountReading::Status::TooLarge);
    // The digits are kept without commas even when the number is too large to be an amount.
    EXPECT_EQ(readAmountText("100,000,000").digits, "100000000");
    EXPECT_EQ(readAmountText("1e9").status, AmountReading::Status::Unreadable);
    // Full-width sign, digits and commas together with the suffix, at the largest entry.
    const AmountReading ok = readAmountText("￥９９，９９９，９９９円");
    EXPECT_EQ(ok.status, AmountReading::Status::Amount);
    EXPECT_EQ(ok.amount, 99999999);
}

struct GroupingCase {
    const char* text;
    std::optional<Amount> strict; // read with commas only where thousands are grouped
};

class StrictGrouping : public testing::TestWithParam<GroupingCase> {};

TEST_P(StrictGrouping, CommasStandOnlyBetweenGroupsOfThousands)
{
    const AmountReading reading = readAmountText(GetParam().text, Commas::Grouping);
    if (GetParam().strict) {
        EXPECT_EQ(reading.status, AmountReading::Status::Amount);
        EXPECT_EQ(reading.amount, *GetParam().strict);
    } else {
        // Misplaced commas make the text unreadable, not too large, and no amount is guessed from
        // the digits.
        EXPECT_EQ(reading.status, AmountReading::Status::Unreadable);
    }
    // Text that reads strictly reads the same when commas may stand anywhere.
    if (GetParam().strict) {
        EXPECT_EQ(readAmountText(GetParam().text).amount, *GetParam().strict);
    }
}

// The refused cases break the grouping in different places: four digits after a comma in "1,0005",
// two in "1,00", four before the first in "1234,567", none after the last in "1,000,". Full-width
// commas follow the same rule. Having no commas at all is fine, as in "12345".
INSTANTIATE_TEST_SUITE_P(
    AmountReading, StrictGrouping,
    testing::Values(GroupingCase{"1,000", 1000}, GroupingCase{"99,999,999", 99999999},
                    GroupingCase{"12345", 12345}, GroupingCase{"１，０００円", 1000},
                    GroupingCase{"¥1,234,567", 1234567}, GroupingCase{"1,0005", std::nullopt},
                    GroupingCase{",5", std::nullopt}, GroupingCase{"1,,0,0,0", std::nullopt},
                    GroupingCase{"1,00", std::nullopt}, GroupingCase{"1234,567", std::nullopt},
                    GroupingCase{"1,000,", std::nullopt},
                    GroupingCase{"１，００００", std::nullopt}));

TEST(AmountReading, MegabyteOfDigitsIsTooLargeNotOverflowed)
{
    // 1,048,576 nines: a reader that summed the digits before checking their number would overflow
    // and might return a wrong amount.
    const std::string digits(1 << 20, '9');
    EXPECT_EQ(readAmountText(digits).status, AmountReading::Status::TooLarge);
    EXPECT_EQ(parseAmount(digits), std::nullopt);
}

// The quick reading of plain digits gives what the full reading gives, and
// leaves every other text to it.
TEST(AmountReading, PlainDigitsReadAsTheFullReadingReadsThem)
{
    // Here nullopt means only that the quick reading declines; "1,000" and "¥500" are still
    // amounts to the full one. The limit is on length, not value: "00001000" has eight characters
    // and reads as 1000, while "000000001" has nine and is declined though it is worth 1.
    const struct {
        const char* text;
        std::optional<Amount> plain;
    } cases[] = {
        {"0", 0},
        {"5", 5},
        {"00001000", 1000},
        {"99999999", 99999999},
        {"", std::nullopt},
        {"123456789", std::nullopt},
        {"000000001", std::nullopt},
        {" 5", std::nullopt},
        {"5 ", std::nullopt},
        {"1,000", std::nullopt},
        {"５", std::nullopt},
        {"¥500", std::nullopt},
        {"-5", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(readPlainAmount(c.text), c.plain) << c.text;
        // Declined texts have no quick result to compare, so only accepted ones go through the
        // full reading.
        if (c.plain) {
            const AmountReading full = readAmountText(c.text, Commas::Grouping);
            EXPECT_EQ(full.status, AmountReading::Status::Amount) << c.text;
            EXPECT_EQ(full.amount, *c.plain) << c.text;
        }
    }
}

} // namespace
} // namespace tallivo
