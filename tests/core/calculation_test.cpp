/*
 * Takes entry texts through a whole calculation and checks the display texts, the beep flag and
 * the list of entries that could not be read. Table rows state the expected texts literally, while
 * the random test builds its expectation from the breakdown, tally and formatting functions, so
 * that both routes must meet. Entry numbers start at 1 in the rows and in the list of unreadable
 * entries, but the texts themselves are indexed from 0.
 */
#include "core/calculation.h"

#include <gtest/gtest.h>

#include <random>

namespace tallivo {
namespace {

using Texts = std::array<const char*, kSlotCount>;

struct RunCase {
    const char* name;
    // Sparse: a row names just the entries it fills.
    std::vector<std::pair<int, const char*>> entries; // entry number (1-20), text
    bool includeNisen;
    bool beep;
    Texts counts;
    Texts amounts;
    const char* totalCount;
    const char* totalAmount;
};

void PrintTo(const RunCase& c, std::ostream* os)
{
    *os << c.name;
}

EntryTexts entriesOf(const std::vector<std::pair<int, const char*>>& entries)
{
    // Entries a row leaves out stay empty. Entry 20 goes to index 19; nothing here checks the
    // number, so rows must keep to 1-20.
    EntryTexts texts;
    for (const auto& [number, text] : entries)
        texts[number - 1] = text;
    return texts;
}

class Run : public testing::TestWithParam<RunCase> {};

TEST_P(Run, ProducesTheDisplayTexts)
{
    const RunCase& c = GetParam();
    const CalculationResult result = runCalculation(entriesOf(c.entries), c.includeNisen);
    EXPECT_EQ(result.beep, c.beep);
    // Rows may therefore hold readable or empty texts only; unreadable ones have their own test
    // below.
    EXPECT_TRUE(result.unreadableEntries.empty());
    for (int slot = 0; slot < kSlotCount; ++slot) {
        // A denomination that isn't used is expected as an empty text, not as "0".
        EXPECT_EQ(result.view.countText[slot], c.counts[slot]) << "slot " << slot;
        EXPECT_EQ(result.view.amountText[slot], c.amounts[slot]) << "slot " << slot;
    }
    EXPECT_EQ(result.view.totalCountText, c.totalCount);
    EXPECT_EQ(result.view.totalAmountText, c.totalAmount);
}

// Spelled out in full because an element left out would be a null pointer, not an empty text.
constexpr Texts kNone{"", "", "", "", "", "", "", "", "", ""};

// In TwentyFullEntries each 99,999,999 splits into 9,999 + 1 + 2 + 1 + 4 + 1 + 4 + 1 + 4 = 10,017
// pieces, and twenty of them give 200,340. Example12345 needs 10 pieces, or 11 without the 2,000
// note, which two 1,000 notes replace.
INSTANTIATE_TEST_SUITE_P(
    Calculation, Run,
    testing::Values(
        RunCase{"AllEmptyBeeps", {}, true, true, kNone, kNone, "", ""},
        // Blank means that no entry reads as an amount above zero, whatever
        // the texts look like.
        RunCase{
            "OnlyZerosBeep", {{1, "0"}, {2, "00"}, {3, "0,000"}}, true, true, kNone, kNone, "", ""},
        RunCase{"SpacedAmountIsNoBlank",
                {{1, " 5"}},
                true,
                false,
                {"", "", "", "", "", "", "", "", "1", ""},
                {"", "", "", "", "", "", "", "", "5", ""},
                "1",
                "5"},
        RunCase{"OnlyEntry20",
                {{20, "1,000"}},
                true,
                false,
                {"", "", "", "1", "", "", "", "", "", ""},
                {"", "", "", "1,000", "", "", "", "", "", ""},
                "1",
                "1,000"},
        RunCase{"TwoFiveThousandsStayApart",
                {{1, "5,000"}, {2, "5,000"}},
                true,
                false,
                {"", "2", "", "", "", "", "", "", "", ""},
                {"", "10,000", "", "", "", "", "", "", "", ""},
                "2",
                "10,000"},
        RunCase{"Example12345",
                {{1, "12,345"}},
                true,
                false,
                {"1", "", "1", "", "", "3", "", "4", "1", ""},
                {"10,000", "", "2,000", "", "", "300", "", "40", "5", ""},
                "10",
                "12,345"},
        RunCase{"Example12345NoNisen",
                {{1, "12,345"}},
                false,
                false,
                {"1", "", "", "2", "", "3", "", "4", "1", ""},
                {"10,000", "", "", "2,000", "", "300", "", "40", "5", ""},
                "11",
                "12,345"},
        RunCase{"TwentyFullEntries",
                {{1, "99,999,999"},  {2, "99,999,999"},  {3, "99,999,999"},  {4, "99,999,999"},
                 {5, "99,999,999"},  {6, "99,999,999"},  {7, "99,999,999"},  {8, "99,999,999"},
                 {9, "99,999,999"},  {10, "99,999,999"}, {11, "99,999,999"}, {12, "99,999,999"},
                 {13, "99,999,999"}, {14, "99,999,999"}, {15, "99,999,999"}, {16, "99,999,999"},
                 {17, "99,999,999"}, {18, "99,999,999"}, {19, "99,999,999"}, {20, "99,999,999"}},
                true,
                false,
                {"199,980", "20", "40", "", "20", "80", "20", "80", "20", "80"},
                {"1,999,800,000", "100,000", "80,000", "", "10,000", "8,000", "1,000", "800", "100",
                 "80"},
                "200,340",
                "1,999,999,980"}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(Run, UnreadableEntriesAreReportedNotCounted)
{
    EntryTexts texts;
    texts[0] = "1,000";
    texts[3] = "-5";
    texts[4] = "123456789";
    texts[19] = "abc";
    const CalculationResult result = runCalculation(texts, true);
    // One readable amount above zero is enough to keep the beep off, even beside three bad
    // entries.
    EXPECT_FALSE(result.beep);
    // Indices 3, 4 and 19 come back as entry numbers, in ascending order.
    EXPECT_EQ(result.unreadableEntries, (std::vector<int>{4, 5, 20}));
    EXPECT_EQ(result.view.totalAmountText, "1,000");
}

TEST(Run, RandomEntriesAgreeWithTheirBreakdowns)
{
    // The fixed seed makes a failure repeatable with the same standard library; the distributions
    // may draw differently in another.
    std::mt19937 rng(20261222);
    std::uniform_int_distribution<int> amountOf(0, kMaxEntryAmount);
    std::uniform_int_distribution<int> shape(0, 3);
    std::bernoulli_distribution coin(0.5);
    for (int run = 0; run < 5000; ++run) {
        EntryTexts texts;
        Tally expected;
        // Summed apart from the tally, so the total is also checked against plain addition.
        std::int64_t sum = 0;
        bool anyText = false;
        const bool includeNisen = coin(rng);
        for (std::string& text : texts) {
            Amount amount = 0;
            switch (shape(rng)) {
            case 0:
                // Continues the loop over the entries, not just the switch: the text stays empty
                // and nothing is added to the expectation.
                continue; // empty entry
            case 1:
                // Remainders give amounts of 0-999 here and 0-99,999 in the next case, so small
                // coins and middling notes also occur without a long row of 10,000 notes.
                amount = amountOf(rng) % 1000;
                break;
            case 2:
                amount = amountOf(rng) % 100000;
                break;
            default:
                amount = amountOf(rng);
                break;
            }
            text = formatAmount(amount, kEntryPattern);
            // Follows the text, not the amount. A zero has to format as an empty text for the two
            // to agree, because a run of nothing but zeros beeps.
            anyText = anyText || !text.empty();
            // Split entry by entry, never from the sum, because equal notes from different entries
            // must not merge into larger ones.
            expected.add(breakDownAmount(amount, includeNisen));
            sum += amount;
        }
        const CalculationResult first = runCalculation(texts, includeNisen);
        ASSERT_EQ(first.beep, !anyText);
        ASSERT_EQ(first.view.totalAmountText, formatAmount(std::int64_t{sum}, kDisplayPattern));
        ASSERT_EQ(first.view, makeResultView(expected));
        // Whatever formatAmount writes with the entry pattern must read back as an amount.
        ASSERT_TRUE(first.unreadableEntries.empty());
        // Nothing is carried from one run to the next.
        ASSERT_EQ(runCalculation(texts, includeNisen).view, first.view);
    }
}

} // namespace
} // namespace tallivo
