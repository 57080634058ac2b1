/*
 * Checks how a single amount is split into counts per denomination, and how such splits add up in
 * a tally. Hand-written rows pin chosen amounts, a sweep up to 20,000 compares each split with a
 * separately computed minimum and with the plain greedy routine, and a chain of larger amounts
 * repeats the greedy comparison. The tally tests then feed whole breakdowns in and look at slot
 * counts, slot values and totals, up to the largest sums.
 */
#include "core/denominations.h"

#include <gtest/gtest.h>

#include <vector>

namespace tallivo {
namespace {

using Counts = std::array<Amount, kSlotCount>;

struct BreakdownCase {
    const char* name;
    Amount amount;
    bool includeNisen;
    // Slots run from the largest face to the smallest. An empty list zero-fills them, as the Zero
    // and NegativeGivesNothing rows need.
    Counts counts;
};

// GoogleTest finds this overload through the argument's namespace and prints the name instead of
// the raw bytes.
void PrintTo(const BreakdownCase& c, std::ostream* os)
{
    *os << c.name;
}

class Breakdown : public testing::TestWithParam<BreakdownCase> {};

TEST_P(Breakdown, GreedyLargestFirst)
{
    const BreakdownCase& c = GetParam();
    EXPECT_EQ(breakDownAmount(c.amount, c.includeNisen).counts, c.counts);
}

//                                   10000 5000 2000 1000 500 100 50 10 5 1
INSTANTIATE_TEST_SUITE_P(
    Denominations, Breakdown,
    testing::Values(
        BreakdownCase{"Zero", 0, true, {}},
        BreakdownCase{"One", 1, true, {0, 0, 0, 0, 0, 0, 0, 0, 0, 1}},
        BreakdownCase{"Four", 4, true, {0, 0, 0, 0, 0, 0, 0, 0, 0, 4}},
        BreakdownCase{"Five", 5, true, {0, 0, 0, 0, 0, 0, 0, 0, 1, 0}},
        BreakdownCase{"Nine", 9, true, {0, 0, 0, 0, 0, 0, 0, 0, 1, 4}},
        BreakdownCase{"Example12345", 12345, true, {1, 0, 1, 0, 0, 3, 0, 4, 1, 0}},
        BreakdownCase{"Example12345NoNisen", 12345, false, {1, 0, 0, 2, 0, 3, 0, 4, 1, 0}},
        BreakdownCase{"FourThousand", 4000, true, {0, 0, 2, 0, 0, 0, 0, 0, 0, 0}},
        BreakdownCase{"FourThousandNoNisen", 4000, false, {0, 0, 0, 4, 0, 0, 0, 0, 0, 0}},
        BreakdownCase{"NineThousand", 9000, true, {0, 1, 2, 0, 0, 0, 0, 0, 0, 0}},
        BreakdownCase{"NineThousandNoNisen", 9000, false, {0, 1, 0, 4, 0, 0, 0, 0, 0, 0}},
        BreakdownCase{"ThreeThousand", 3000, true, {0, 0, 1, 1, 0, 0, 0, 0, 0, 0}},
        BreakdownCase{"EntryMaximum", 99999999, true, {9999, 1, 2, 0, 1, 4, 1, 4, 1, 4}},
        BreakdownCase{"EntryMaximumNoNisen", 99999999, false, {9999, 1, 0, 4, 1, 4, 1, 4, 1, 4}},
        BreakdownCase{"NegativeGivesNothing", -5, true, {}}),
    [](const auto& test) { return std::string(test.param.name); });

// The fewest pieces that make up each amount up to `limit`, by dynamic programming.
std::vector<int> fewestPieces(int limit, bool includeNisen)
{
    // limit + 1 marks an amount not reached yet: it exceeds any real answer, since limit ones
    // always suffice, and adding 1 to it cannot overflow.
    std::vector<int> best(limit + 1, limit + 1);
    best[0] = 0;
    for (const Denomination& d : kDenominations) {
        if (d.optional && !includeNisen)
            continue;
        // Going upwards lets a face be used repeatedly: best[4000] builds on best[2000], already 1
        // from the same 2,000 note, and becomes 2. Going downwards would allow each face just
        // once.
        for (int a = d.faceValue; a <= limit; ++a)
            best[a] = std::min(best[a], best[a - d.faceValue] + 1);
    }
    return best;
}

// Greedy change-making is optimal for all amounts once it is optimal for every
// amount below the sum of the two largest faces (15,000); 20,000 covers that.
TEST(Breakdown, ExactAndFewestPiecesForEveryAmountUpTo20000)
{
    constexpr int kLimit = 20000;
    for (bool includeNisen : {true, false}) {
        const std::vector<int> best = fewestPieces(kLimit, includeNisen);
        for (Amount amount = 0; amount <= kLimit; ++amount) {
            const AmountBreakdown b = breakDownAmount(amount, includeNisen);
            std::int64_t sum = 0;
            int pieces = 0;
            for (int slot = 0; slot < kSlotCount; ++slot) {
                ASSERT_GE(b.count(slot), 0);
                sum += std::int64_t{b.count(slot)} * kDenominations[slot].faceValue;
                pieces += b.count(slot);
            }
            ASSERT_EQ(sum, amount) << "amount " << amount << " nisen " << includeNisen;
            // The right sum alone would also accept nine ones for 9; the minimum is 5 pieces, a
            // five and four ones.
            ASSERT_EQ(pieces, best[amount]) << "amount " << amount << " nisen " << includeNisen;
            if (!includeNisen) {
                ASSERT_EQ(b.count(kNisenSlot), 0);
            }
            // Slot 9 holds the ones; five of them would have to be a 5 yen coin.
            ASSERT_LE(b.count(9), 4);
            ASSERT_EQ(b, detail::greedyBreakdown(amount, includeNisen)) << "amount " << amount;
        }
    }
}

TEST(Breakdown, TablesAgreeWithTheGreedyRuleOnLargeAmounts)
{
    for (bool includeNisen : {true, false}) {
        // Each step keeps about two thirds, so some forty amounts of mixed digits are tried:
        // 99,999,999, then 66,666,659, and so on. The - 7 takes the last one below zero and ends
        // the loop.
        for (Amount amount = 99'999'999; amount > 0; amount = amount / 3 * 2 - 7)
            ASSERT_EQ(breakDownAmount(amount, includeNisen),
                      detail::greedyBreakdown(amount, includeNisen))
                << "amount " << amount;
    }
}

TEST(Tally, SumsBreakdownsWithoutMergingAmounts)
{
    Tally tally;
    tally.add(breakDownAmount(5000, true));
    tally.add(breakDownAmount(5000, true));
    // Splitting the sum of 10,000 would give one note in slot 0; adding the two splits keeps both
    // 5,000 notes.
    EXPECT_EQ(tally.count(0), 0);
    EXPECT_EQ(tally.count(1), 2);
    EXPECT_EQ(tally.slotValue(1), 10000);
    EXPECT_EQ(tally.totalCount(), 2);
    EXPECT_EQ(tally.totalAmount(), 10000);
    tally.reset();
    EXPECT_EQ(tally.totalCount(), 0);
    EXPECT_EQ(tally.totalAmount(), 0);
}

TEST(Tally, TwentyFullEntriesFitAmount)
{
    Tally tally;
    for (int i = 0; i < 20; ++i)
        tally.add(breakDownAmount(99999999, true));
    // 20 × 99,999,999 still fits a signed 32-bit integer, whose maximum is 2,147,483,647; 22 such
    // entries would not.
    EXPECT_EQ(tally.totalAmount(), 1999999980);
    EXPECT_EQ(tally.count(0), 20 * 9999);
    EXPECT_EQ(tally.slotValue(0), 20 * 9999 * 10000);
}

TEST(Tally, WideTallyAddsAMillionFullEntries)
{
    WideTally tally;
    const AmountBreakdown full = breakDownAmount(99999999, false);
    for (int i = 0; i < 1'000'000; ++i)
        tally.add(full);
    // The braces make the whole product 64-bit; in plain int it would overflow.
    EXPECT_EQ(tally.totalAmount(), std::int64_t{99999999} * 1'000'000);
    EXPECT_EQ(tally.slotValue(0), std::int64_t{9999} * 10000 * 1'000'000);
}

} // namespace
} // namespace tallivo
