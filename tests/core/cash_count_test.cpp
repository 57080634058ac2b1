#include "core/cash_count.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <random>
#include <vector>

namespace tallivo {
namespace {

// Written largest face first, as the window lists them:
// 10000 5000 2000 1000 500 100 50 10 5 1.
using Pieces = PieceCounts;

CashCount countOf(const Pieces& pieces)
{
    CashCount count;
    for (int slot = 0; slot < kSlotCount; ++slot)
        EXPECT_TRUE(count.set(slot, pieces[slot]));
    return count;
}

// ---------------------------------------------------------------- counting

struct TotalCase {
    const char* name;
    Pieces loose;
    Pieces packs; // bundles of 100 notes, rolls of 50 coins
    Pieces pieces;
    std::int64_t totalPieces;
    std::int64_t totalAmount;
};

// Named by the case in test lists, not by its bytes.
void PrintTo(const TotalCase& c, std::ostream* out)
{
    *out << c.name;
}

class CountTotals : public testing::TestWithParam<TotalCase> {};

TEST_P(CountTotals, PiecesAndValues)
{
    const TotalCase& c = GetParam();
    CashCount count;
    for (int slot = 0; slot < kSlotCount; ++slot)
        ASSERT_TRUE(count.set(slot, c.loose[slot], c.packs[slot])) << "slot " << slot;
    EXPECT_EQ(count.pieces(), c.pieces);
    EXPECT_EQ(count.totalPieces(), c.totalPieces);
    EXPECT_EQ(count.totalAmount(), c.totalAmount);
    std::int64_t sum = 0;
    for (int slot = 0; slot < kSlotCount; ++slot) {
        EXPECT_EQ(count.loose(slot), c.loose[slot]);
        EXPECT_EQ(count.packs(slot), c.packs[slot]);
        sum += count.value(slot);
    }
    EXPECT_EQ(sum, c.totalAmount);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CountTotals,
    testing::Values(TotalCase{"empty", {}, {}, {}, 0, 0},
                    TotalCase{"loose_only",
                              {12, 6, 1, 25, 14, 63, 22, 48, 9, 37},
                              {},
                              {12, 6, 1, 25, 14, 63, 22, 48, 9, 37},
                              237,
                              120000 + 30000 + 2000 + 25000 + 7000 + 6300 + 1100 + 480 + 45 + 37},
                    // A roll is fifty coins, a bundle a hundred notes, whatever the face.
                    TotalCase{"rolls_and_bundles",
                              {0, 0, 0, 3, 0, 7, 0, 0, 0, 0},
                              {1, 0, 0, 2, 1, 2, 0, 1, 0, 3},
                              {100, 0, 0, 203, 50, 107, 0, 50, 0, 150},
                              660,
                              1000000 + 203000 + 25000 + 10700 + 500 + 150},
                    TotalCase{
                        "the_largest_count",
                        {CashCount::kMaxPieces, 0, 0, 0, 0, 0, 0, 0, 0, CashCount::kMaxPieces},
                        {},
                        {CashCount::kMaxPieces, 0, 0, 0, 0, 0, 0, 0, 0, CashCount::kMaxPieces},
                        2 * CashCount::kMaxPieces,
                        CashCount::kMaxPieces * 10001}),
    [](const testing::TestParamInfo<TotalCase>& test) { return test.param.name; });

TEST(CashCount, RefusesWhatWouldPassTheLimitAndKeepsTheOldFigures)
{
    CashCount count;
    ASSERT_TRUE(count.set(5, 3, 2));
    const CashCount before = count;
    const std::int64_t max = CashCount::kMaxPieces;
    struct Bad {
        std::int64_t loose, packs;
    };
    for (const Bad bad : {Bad{-1, 0}, Bad{0, -1}, Bad{max + 1, 0}, Bad{max - 49, 1},
                          Bad{0, max / 50 + 1}, Bad{0, std::numeric_limits<std::int64_t>::max()}}) {
        EXPECT_FALSE(count.set(5, bad.loose, bad.packs)) << bad.loose << " + " << bad.packs;
        EXPECT_EQ(count, before);
    }
    EXPECT_TRUE(count.set(5, max - 50, 1));
    EXPECT_TRUE(count.set(0, max - 100, 1)); // a bundle of notes is a hundred
    EXPECT_FALSE(count.set(0, max - 99, 1));
}

// ---------------------------------------------------------------- 予定額 and 過不足

TEST(Expected, FromItsParts)
{
    struct Case {
        ExpectedCash parts;
        std::optional<std::int64_t> amount;
    };
    const Case cases[] = {
        {{30000, 185400, 2300}, 213100},
        {{0, 0, 0}, 0},
        {{30000, 0, 30000}, 0},
        {{30000, 1000, 31001}, std::nullopt}, // paid out more than there was
        {{-1, 0, 0}, std::nullopt},
        {{kMaxCountYen, 0, 0}, kMaxCountYen},
        {{kMaxCountYen, 1, 0}, std::nullopt},
        {{0, kMaxCountYen + 1, kMaxCountYen}, std::nullopt},
    };
    for (const Case& c : cases) {
        const ExpectedReading reading = expectedAmount(c.parts);
        EXPECT_EQ(reading.amount, c.amount)
            << c.parts.openingFund << " + " << c.parts.cashSales << " - " << c.parts.payouts;
        EXPECT_EQ(reading.error.empty(), c.amount.has_value());
    }
}

TEST(Expected, DiscrepancySignAndText)
{
    struct Case {
        std::int64_t counted, expected, difference;
        Balance balance;
        const char* text;
    };
    const Case cases[] = {
        {213100, 213100, 0, Balance::Even, "ぴったり"},
        {214334, 213100, 1234, Balance::Over, "過剰 1,234 円"},
        {212600, 213100, -500, Balance::Short, "不足 500 円"},
        {0, 1, -1, Balance::Short, "不足 1 円"},
        {0, kMaxCountYen, -kMaxCountYen, Balance::Short, "不足 100,000,000,000,000,000 円"},
    };
    for (const Case& c : cases) {
        const Discrepancy d = compareWithExpected(c.counted, c.expected);
        EXPECT_EQ(d.difference, c.difference);
        EXPECT_EQ(d.balance, c.balance);
        EXPECT_EQ(describeDiscrepancy(d), c.text);
    }
}

TEST(Expected, TheSheetTakesThePartsOverTheFigure)
{
    CountInputs inputs;
    inputs.count = countOf({0, 0, 0, 6, 0, 0, 0, 0, 0, 0}); // 6,000 yen
    EXPECT_FALSE(workOutCount(inputs).discrepancy);         // nothing to compare with

    inputs.expected = 6500;
    EXPECT_EQ(workOutCount(inputs).discrepancy, (Discrepancy{-500, Balance::Short}));
    inputs.expectedParts = ExpectedCash{3000, 4000, 2000};
    const CountSheet fromParts = workOutCount(inputs);
    EXPECT_EQ(fromParts.expected, 5000);
    EXPECT_EQ(fromParts.discrepancy, (Discrepancy{1000, Balance::Over}));
    inputs.expectedParts = ExpectedCash{3000, 0, 4000};
    const CountSheet overspent = workOutCount(inputs);
    EXPECT_FALSE(overspent.discrepancy);
    EXPECT_FALSE(overspent.expectedError.empty());

    EXPECT_FALSE(workOutCount(inputs).floatPlan);
    inputs.floatAmount = 2000;
    EXPECT_EQ(workOutCount(inputs).floatPlan->depositAmount(), 4000);
    inputs.floatCounts = Pieces{0, 0, 0, 1, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(workOutCount(inputs).floatPlan->depositAmount(), 5000);
}

// ---------------------------------------------------------------- the float

// An evening's drawer: 191,962 yen.
const Pieces kDrawer{12, 6, 1, 25, 14, 63, 22, 48, 9, 37};

void expectConsistent(const CashCount& count, const FloatPlan& plan)
{
    for (int slot = 0; slot < kSlotCount; ++slot) {
        EXPECT_GE(plan.kept[slot], 0) << "slot " << slot;
        EXPECT_GE(plan.deposit[slot], 0) << "slot " << slot;
        EXPECT_EQ(plan.kept[slot] + plan.deposit[slot], count.pieces(slot)) << "slot " << slot;
    }
    EXPECT_EQ(plan.keptAmount() + plan.depositAmount(), count.totalAmount());
}

struct CountsCase {
    const char* name;
    Pieces counted;
    Pieces target;
    FloatStatus status;
    Pieces deposit;
    Pieces shortfall;
};

// Named by the case in test lists, not by its bytes.
void PrintTo(const CountsCase& c, std::ostream* out)
{
    *out << c.name;
}

class FloatByCounts : public testing::TestWithParam<CountsCase> {};

TEST_P(FloatByCounts, DepositsTheSurplusOfEachDenomination)
{
    const CountsCase& c = GetParam();
    const CashCount count = countOf(c.counted);
    const FloatPlan plan = keepFloatCounts(count, c.target);
    EXPECT_EQ(plan.status, c.status);
    if (c.status == FloatStatus::OutOfRange)
        return;
    EXPECT_EQ(plan.deposit, c.deposit);
    EXPECT_EQ(plan.shortfall, c.shortfall);
    expectConsistent(count, plan);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FloatByCounts,
    testing::Values(
        // 30,000 yen of change: 10 × 1,000, 2 × 5,000, and coins.
        CountsCase{"kept",
                   kDrawer,
                   {0, 2, 0, 10, 10, 40, 10, 40, 5, 30},
                   FloatStatus::Kept,
                   {12, 4, 1, 15, 4, 23, 12, 8, 4, 7},
                   {}},
        CountsCase{"exactly_the_float", kDrawer, kDrawer, FloatStatus::Kept, {}, {}},
        CountsCase{"no_float", kDrawer, {}, FloatStatus::Kept, kDrawer, {}},
        // Short of 1 yen and 5 yen coins: those keep all they have, the
        // others still deposit their surplus.
        CountsCase{"short_of_small_coins",
                   kDrawer,
                   {0, 2, 0, 10, 10, 40, 10, 40, 20, 50},
                   FloatStatus::Short,
                   {12, 4, 1, 15, 4, 23, 12, 8, 0, 0},
                   {0, 0, 0, 0, 0, 0, 0, 0, 11, 13}},
        CountsCase{"negative_target",
                   kDrawer,
                   {0, 0, 0, 0, 0, 0, 0, 0, 0, -1},
                   FloatStatus::OutOfRange,
                   {},
                   {}},
        CountsCase{"target_beyond_any_count",
                   kDrawer,
                   {0, 0, 0, 0, 0, 0, 0, 0, 0, CashCount::kMaxPieces + 1},
                   FloatStatus::OutOfRange,
                   {},
                   {}}),
    [](const testing::TestParamInfo<CountsCase>& test) { return test.param.name; });

// The shop's own float of 30,000 yen (the fixture float.txt).
const Pieces kShopFloat{0, 2, 0, 10, 10, 40, 10, 45, 9, 5};

struct AmountCase {
    const char* name;
    Pieces counted;
    std::int64_t target;
    std::optional<Pieces> pattern; // none: the default
    FloatStatus status;
    Pieces kept;
    Pieces shortfall;
};

// Named by the case in test lists, not by its bytes.
void PrintTo(const AmountCase& c, std::ostream* out)
{
    *out << c.name;
}

class FloatByAmount : public testing::TestWithParam<AmountCase> {};

TEST_P(FloatByAmount, KeepsTheShapeOfTheShopsFloat)
{
    const AmountCase& c = GetParam();
    const CashCount count = countOf(c.counted);
    const FloatPlan plan =
        keepFloatAmount(count, c.target, c.pattern.value_or(kDefaultFloatPattern));
    ASSERT_EQ(plan.status, c.status);
    if (c.status == FloatStatus::OutOfRange)
        return;
    EXPECT_EQ(plan.kept, c.kept);
    EXPECT_EQ(plan.shortfall, c.shortfall);
    expectConsistent(count, plan);
    if (plan.feasible()) {
        EXPECT_EQ(plan.keptAmount(), c.target);
        EXPECT_EQ(plan.shortPieces(), 0);
    } else {
        EXPECT_EQ(plan.depositAmount(), 0);
        EXPECT_GT(plan.shortPieces(), 0);
        // What it lacks, added to the drawer, makes the float.
        Pieces more = c.counted;
        for (int slot = 0; slot < kSlotCount; ++slot)
            more[slot] += plan.shortfall[slot];
        EXPECT_TRUE(keepFloatAmount(countOf(more), c.target).feasible());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FloatByAmount,
    testing::Values(
        // Worked by hand: the default shape scaled to 30,000 wants 9 of
        // 1,000, 18 of 500, 45 of each smaller coin. The drawer's 37 one-yen
        // and nine 5-yen coins leave 82 yen, so two one-yen coins go for the
        // last yen to come out even; the tens, fifties and hundreds give way
        // by one or two for the same reason; ten 1,000, a 2,000 and a 5,000
        // yen note make up the rest. The 1,000 yen notes stay.
        AmountCase{"thirty_thousand_from_the_drawer",
                   kDrawer,
                   30000,
                   std::nullopt,
                   FloatStatus::Kept,
                   {0, 1, 1, 10, 14, 44, 21, 47, 9, 35},
                   {}},
        // The shop's own float, when the drawer has every piece of it.
        AmountCase{"the_shops_float_exactly",
                   kDrawer,
                   30000,
                   kShopFloat,
                   FloatStatus::Kept,
                   kShopFloat,
                   {}},
        // More than the shop's float: the pattern stays whole, the rest of the
        // amount comes in the largest notes.
        AmountCase{"the_shops_float_filled_up",
                   kDrawer,
                   50000,
                   kShopFloat,
                   FloatStatus::Kept,
                   {2, 2, 0, 10, 10, 40, 10, 45, 9, 5},
                   {}},
        // Half the shop's float: half of each, the odd coins evened out.
        AmountCase{"the_shops_float_scaled_down",
                   kDrawer,
                   15000,
                   kShopFloat,
                   FloatStatus::Kept,
                   {0, 1, 0, 5, 5, 20, 5, 23, 4, 0},
                   {}},
        // Worked by hand: fewer coins than the shape wants (30 of each, scaled
        // to 20,000). The thirty 10-yen coins stay; seven of the ten 100-yen
        // coins make the hundreds come out even; four 1,000 yen notes are the
        // nearest to the six wanted that the 5,000 and 10,000 notes can top up.
        AmountCase{"coins_short_of_the_shape",
                   {3, 2, 0, 20, 0, 10, 0, 50, 0, 0},
                   20000,
                   std::nullopt,
                   FloatStatus::Kept,
                   {1, 1, 0, 4, 0, 7, 0, 30, 0, 0},
                   {}},
        AmountCase{
            "the_whole_drawer", kDrawer, 191962, std::nullopt, FloatStatus::Kept, kDrawer, {}},
        AmountCase{"no_float", kDrawer, 0, std::nullopt, FloatStatus::Kept, {}, {}},
        // The missing 25,000 yen in the fewest pieces.
        AmountCase{"too_little_in_all",
                   {0, 0, 0, 5, 0, 0, 0, 0, 0, 0},
                   30000,
                   std::nullopt,
                   FloatStatus::Short,
                   {0, 0, 0, 5, 0, 0, 0, 0, 0, 0},
                   {2, 1, 0, 0, 0, 0, 0, 0, 0, 0}},
        // Plenty of money but no coin below 10 yen: the last 3 yen are missing.
        AmountCase{"no_small_coins",
                   {10, 0, 0, 10, 0, 10, 0, 10, 0, 0},
                   30003,
                   std::nullopt,
                   FloatStatus::Short,
                   {10, 0, 0, 10, 0, 10, 0, 10, 0, 0},
                   {0, 0, 0, 0, 0, 0, 0, 0, 0, 3}},
        // Notes of 10,000 only: a float of 15,000 cannot be left.
        AmountCase{"large_notes_only",
                   {8, 0, 0, 0, 0, 0, 0, 0, 0, 0},
                   15000,
                   std::nullopt,
                   FloatStatus::Short,
                   {8, 0, 0, 0, 0, 0, 0, 0, 0, 0},
                   {0, 1, 0, 0, 0, 0, 0, 0, 0, 0}},
        AmountCase{"negative", kDrawer, -1, std::nullopt, FloatStatus::OutOfRange, {}, {}},
        AmountCase{"a_pattern_below_zero",
                   kDrawer,
                   1000,
                   Pieces{0, 0, 0, -1, 0, 0, 0, 0, 0, 0},
                   FloatStatus::OutOfRange,
                   {},
                   {}},
        AmountCase{"above_the_largest_float",
                   kDrawer,
                   kMaxFloatAmount + 1,
                   std::nullopt,
                   FloatStatus::OutOfRange,
                   {},
                   {}}),
    [](const testing::TestParamInfo<AmountCase>& test) { return test.param.name; });

TEST(FloatByAmount, HugeCountsAndTheLargestFloat)
{
    // A safe's count far beyond what one float may be: the default shape,
    // then 10,000 yen notes for the rest.
    CashCount count;
    for (int slot = 0; slot < kSlotCount; ++slot)
        ASSERT_TRUE(count.set(slot, CashCount::kMaxPieces));
    const FloatPlan plan = keepFloatAmount(count, kMaxFloatAmount);
    ASSERT_TRUE(plan.feasible());
    EXPECT_EQ(plan.keptAmount(), kMaxFloatAmount);
    for (int slot = 3; slot < kSlotCount; ++slot) // 1,000 yen and every coin, near their shape
        EXPECT_NEAR(double(plan.kept[slot]), double(kDefaultFloatPattern[slot]), 3.0) << slot;
    EXPECT_GT(plan.kept[0], 990);
    expectConsistent(count, plan);
}

// The definition, worked out another way: each denomination from the
// smallest up takes the count nearest its wanted one (the smaller first)
// for which a search over the larger denominations finds a way to the rest.
bool searchRest(const Pieces& counted, int slot, std::int64_t rest)
{
    if (rest == 0)
        return true;
    if (slot < 0)
        return false;
    const std::int64_t face = kDenominations[slot].faceValue;
    for (std::int64_t n = 0; n <= counted[slot] && n * face <= rest; ++n) {
        if (searchRest(counted, slot - 1, rest - n * face))
            return true;
    }
    return false;
}

std::optional<Pieces> floatByDefinition(const Pieces& counted, std::int64_t target,
                                        const Pieces& pattern)
{
    if (!searchRest(counted, kSlotCount - 1, target))
        return std::nullopt;
    Pieces wanted{};
    std::int64_t value = 0;
    for (int slot = 0; slot < kSlotCount; ++slot) {
        wanted[slot] = std::min(pattern[slot], target / kDenominations[slot].faceValue);
        value += wanted[slot] * kDenominations[slot].faceValue;
    }
    if (value > target) {
        for (std::int64_t& w : wanted)
            w = w * target / value;
    }
    Pieces kept{};
    std::int64_t rest = target;
    for (int slot = kSlotCount - 1; slot >= 0; --slot) {
        const std::int64_t face = kDenominations[slot].faceValue;
        std::vector<std::int64_t> candidates;
        for (std::int64_t n = 0; n <= counted[slot] && n * face <= rest; ++n)
            candidates.push_back(n);
        std::stable_sort(candidates.begin(), candidates.end(), [&](std::int64_t a, std::int64_t b) {
            return std::abs(a - wanted[slot]) < std::abs(b - wanted[slot]);
        });
        for (std::int64_t n : candidates) {
            if (searchRest(counted, slot - 1, rest - n * face)) {
                kept[slot] = n;
                break;
            }
        }
        rest -= kept[slot] * face;
    }
    return kept;
}

TEST(FloatByAmount, MatchesTheDefinitionOnRandomDrawers)
{
    std::mt19937 random(20261222);
    int feasible = 0;
    for (int round = 0; round < 700; ++round) {
        Pieces counted{};
        Pieces pattern{};
        for (int slot = 0; slot < kSlotCount; ++slot) {
            counted[slot] = std::uniform_int_distribution<int>(0, slot < 4 ? 2 : 6)(random);
            pattern[slot] = std::uniform_int_distribution<int>(0, slot < 4 ? 1 : 5)(random);
        }
        if (round % 2 == 0)
            pattern = kDefaultFloatPattern;
        const std::int64_t total = totalValue(counted);
        const std::int64_t target = std::uniform_int_distribution<std::int64_t>(0, total)(random);
        const std::optional<Pieces> expected = floatByDefinition(counted, target, pattern);
        const FloatPlan plan = keepFloatAmount(countOf(counted), target, pattern);
        SCOPED_TRACE(testing::Message() << "round " << round << ", target " << target);
        ASSERT_EQ(plan.feasible(), expected.has_value());
        if (expected) {
            ASSERT_EQ(plan.kept, *expected);
            ASSERT_EQ(plan.keptAmount(), target);
            ++feasible;
        } else {
            Pieces more = counted;
            for (int slot = 0; slot < kSlotCount; ++slot)
                more[slot] += plan.shortfall[slot];
            ASSERT_GT(plan.shortPieces(), 0);
            ASSERT_TRUE(searchRest(more, kSlotCount - 1, target));
        }
    }
    EXPECT_GT(feasible, 100); // the drawers are not all infeasible
}

// Worked by hand: a busy register opens with 150 thousand-yen notes, 120
// hundreds, 100 tens and 60 ones; tonight 20, 15, 30 and 5 of them stay.
// It lacks 130 notes (one bundle and 30 loose), 105 hundreds (two rolls and
// 5), 70 tens (one roll and 20) and 55 ones (one roll and 5): 360 pieces,
// 141,255 yen; the four 500 yen coins and two 5,000 yen notes are spare.
TEST(ChangeOrder, TomorrowsFloatLessWhatStaysInRollsBundlesAndLoose)
{
    const Pieces tomorrow{0, 0, 0, 150, 0, 120, 0, 100, 0, 60};
    const Pieces stays{0, 2, 0, 20, 4, 15, 0, 30, 0, 5};
    const ChangeOrder change = changeOrderFor(stays, tomorrow);
    const BankOrder& fetch = change.fetch;
    EXPECT_EQ(fetch.bundles(3), 1);
    EXPECT_EQ(fetch.loose(3), 30);
    EXPECT_EQ(fetch.bundles(5), 2);
    EXPECT_EQ(fetch.loose(5), 5);
    EXPECT_EQ(fetch.bundles(7), 1);
    EXPECT_EQ(fetch.loose(7), 20);
    EXPECT_EQ(fetch.bundles(9), 1);
    EXPECT_EQ(fetch.loose(9), 5);
    EXPECT_EQ(fetch.totalPieces(), 360);
    EXPECT_EQ(fetch.totalAmount(), 141255);
    EXPECT_EQ(change.spare, (Pieces{0, 2, 0, 0, 4, 0, 0, 0, 0, 0}));
    EXPECT_TRUE(changeOrderFor(tomorrow, tomorrow).empty());
}

} // namespace
} // namespace tallivo
