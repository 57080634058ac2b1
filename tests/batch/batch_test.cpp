// The batch's totals: exact, refused rather than wrapped, and the same as the
// main window's for the same amounts.

#include "batch/batch.h"
#include "batch/payroll_reader.h"
#include "core/calculation.h"
#include "tests/support/temp_stream.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <vector>

namespace tallivo::batch {
namespace {

TEST(Batch, TotalsPastSixtyFourBitsAreRefusedNotWrapped)
{
    const AmountBreakdown largest = breakDownAmount(99'999'999, true);
    const AmountBreakdown four = breakDownAmount(4, true);
    Batch batch;
    EXPECT_TRUE(batch.add(99'999'999, largest, 1'000'000));
    // 92,233,720,368 amounts of 99,999,999 would pass 2^63 yen.
    EXPECT_FALSE(batch.add(99'999'999, largest, 92'233'720'368));
    EXPECT_EQ(batch.rowCount(), 1'000'000);
    EXPECT_EQ(batch.tally().totalAmount(), std::int64_t{99'999'999} * 1'000'000);
    // Four one-yen coins, 2^62 times over: the count of coins passes 64 bits too.
    EXPECT_FALSE(batch.add(4, four, std::int64_t{1} << 62));
    EXPECT_TRUE(batch.add(4, four, 1));
}

// Counted by their rests, summed once: the same batch as each amount added
// with its own breakdown.
TEST(Batch, GreedyTotalsAreTheRowsBrokenDownOneByOne)
{
    std::vector<Amount> amounts{0, 1, 9'999, 10'000, 12'345, 99'999'999, 2'000, 7'654'321};
    std::uint32_t seed = 7;
    for (int i = 0; i < 20'000; ++i) {
        seed = seed * 1'664'525u + 1'013'904'223u;
        amounts.push_back(Amount(seed % 100'000'000u));
    }
    for (bool includeNisen : {true, false}) {
        Batch byRow;
        Batch byRest;
        EXPECT_TRUE(byRest.add(500, breakDownAmount(500, includeNisen))); // a batch already begun
        EXPECT_TRUE(byRow.add(500, breakDownAmount(500, includeNisen)));
        GreedyTotals totals(byRest.totalAmount());
        for (Amount amount : amounts) {
            EXPECT_TRUE(byRow.add(amount, breakDownAmount(amount, includeNisen)));
            EXPECT_TRUE(totals.add(amount));
        }
        EXPECT_TRUE(totals.addTo(byRest, includeNisen));
        EXPECT_EQ(byRest.rowCount(), byRow.rowCount());
        EXPECT_EQ(byRest.totalAmount(), byRow.totalAmount());
        for (int slot = 0; slot < kSlotCount; ++slot)
            EXPECT_EQ(byRest.tally().count(slot), byRow.tally().count(slot)) << slot;
    }
    // The row that would pass 2^63 yen is refused, and nothing of it added.
    GreedyTotals nearTheTop(INT64_MAX - 5);
    EXPECT_TRUE(nearTheTop.add(5));
    EXPECT_FALSE(nearTheTop.add(1));
}

TEST(Batch, TwentyAmountsMatchTheWindowsCalculation)
{
    const EntryTexts entries{"215,400", "198,750", "243,120", "187,300",    "305,000",
                             "176,480", "221,905", "199,999", "264,010",    "158,230",
                             "230,000", "189,640", "3,500",   "12,345",     "870",
                             "4,000",   "9,000",   "1",       "99,999,999", "5"};
    for (bool includeNisen : {true, false}) {
        std::string input;
        for (const std::string& e : entries)
            input += "\"" + e + "\"\n";
        Batch batch;
        ReadEvents events;
        events.row = [&](const PayrollRow& row) {
            EXPECT_TRUE(batch.add(row.amount, breakDownAmount(row.amount, includeNisen)));
        };
        std::FILE* in = test::streamOf(input);
        EXPECT_EQ(readPayroll(in, {}, events).status, ReadStatus::Done);
        std::fclose(in);
        const ResultView window = runCalculation(entries, includeNisen).view;
        const WideTally& tally = batch.tally();
        for (int slot = 0; slot < kSlotCount; ++slot) {
            EXPECT_EQ(formatAmount(tally.count(slot), kDisplayPattern), window.countText[slot]);
            EXPECT_EQ(formatAmount(tally.slotValue(slot), kDisplayPattern),
                      window.amountText[slot]);
        }
        EXPECT_EQ(formatAmount(tally.totalAmount(), kDisplayPattern), window.totalAmountText);
    }
}

} // namespace
} // namespace tallivo::batch
