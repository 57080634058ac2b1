#include "payroll_file.h"
#include "payroll_list.h"

#include <gtest/gtest.h>

#include <random>

namespace tallivo::batch {
namespace {

WideTally freshTally(const PayrollList& list)
{
    WideTally tally;
    for (const PayrollListRow& row : list.rows())
        tally.add(breakDownAmount(row.amount, list.includeNisen()));
    return tally;
}

void expectTallyOfAllRows(const PayrollList& list)
{
    const WideTally fresh = freshTally(list);
    for (int slot = 0; slot < kSlotCount; ++slot)
        ASSERT_EQ(list.tally().count(slot), fresh.count(slot)) << "slot " << slot;
    for (const PayrollListRow& row : list.rows())
        ASSERT_EQ(row.breakdown, breakDownAmount(row.amount, list.includeNisen()));
}

std::vector<PayrollEntry> entriesOf(const PayrollList& list)
{
    return list.entries(0, list.size());
}

// Every kind of change, at random, against a plain vector of entries: the rows
// stay in the same order as the vector's and the running tally always equals
// the tally of all rows counted afresh.
TEST(PayrollList, RunningTallyEqualsAFreshTallyAfterAnyChanges)
{
    std::mt19937 random(20261222);
    auto chance = [&](int n) { return int(random() % unsigned(n)); };
    auto anyAmount = [&] {
        switch (chance(4)) {
        case 0:
            return Amount(0);
        case 1:
            return kMaxEntryAmount;
        default:
            return Amount(random() % unsigned(kMaxEntryAmount + 1));
        }
    };

    PayrollList list;
    std::vector<PayrollEntry> expected;
    for (int step = 0; step < 4000; ++step) {
        const int size = int(expected.size());
        const int kind = chance(10);
        if (kind < 3 || size == 0) {
            const int at = chance(size + 1);
            std::vector<PayrollEntry> added(std::size_t(1 + chance(4)));
            for (PayrollEntry& e : added)
                e = {"名前" + std::to_string(step), anyAmount()};
            list.insert(at, added);
            expected.insert(expected.begin() + at, added.begin(), added.end());
        } else if (kind < 6) {
            const int at = chance(size);
            const Amount amount = anyAmount();
            list.setAmount(at, amount);
            expected[std::size_t(at)].amount = amount;
        } else if (kind < 7) {
            const int at = chance(size);
            const int count = 1 + chance(size - at);
            const std::vector<PayrollEntry> removed = list.remove(at, count);
            ASSERT_EQ(removed, std::vector<PayrollEntry>(expected.begin() + at,
                                                         expected.begin() + at + count));
            expected.erase(expected.begin() + at, expected.begin() + at + count);
        } else if (kind < 9) {
            const int from = chance(size);
            const int count = 1 + chance(size - from);
            const int to = chance(size - count + 1);
            list.move(from, count, to);
            std::vector<PayrollEntry> block(expected.begin() + from,
                                            expected.begin() + from + count);
            expected.erase(expected.begin() + from, expected.begin() + from + count);
            expected.insert(expected.begin() + to, block.begin(), block.end());
        } else {
            list.setIncludeNisen(!list.includeNisen());
        }
        ASSERT_EQ(entriesOf(list), expected) << "after step " << step;
        expectTallyOfAllRows(list);
        if (HasFatalFailure())
            return;
    }
}

struct MoveCase {
    const char* name;
    int from, count, to;
    const char* order; // the rows a..e after the move
};

class PayrollListMove : public testing::TestWithParam<MoveCase> {};

TEST_P(PayrollListMove, PutsTheBlockWhereItSays)
{
    PayrollList list;
    list.assign({{"a", 1}, {"b", 2}, {"c", 3}, {"d", 4}, {"e", 5}});
    const MoveCase& c = GetParam();
    list.move(c.from, c.count, c.to);
    std::string order;
    for (const PayrollListRow& row : list.rows())
        order += row.name;
    EXPECT_EQ(order, c.order);
}

INSTANTIATE_TEST_SUITE_P(Blocks, PayrollListMove,
                         testing::Values(MoveCase{"OneUp", 2, 1, 1, "acbde"},
                                         MoveCase{"OneDown", 1, 1, 2, "acbde"},
                                         MoveCase{"TwoToTheTop", 3, 2, 0, "deabc"},
                                         MoveCase{"TwoToTheBottom", 0, 2, 3, "cdeab"},
                                         MoveCase{"InPlace", 1, 3, 1, "abcde"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PayrollList, TheSwitchTakesTheTwoThousandYenNoteOutOfEveryRow)
{
    PayrollList list;
    list.assign({{"a", 4000}, {"b", 2000}});
    EXPECT_EQ(list.tally().count(kNisenSlot), 3);
    list.setIncludeNisen(false);
    EXPECT_EQ(list.tally().count(kNisenSlot), 0);
    EXPECT_EQ(list.tally().count(3), 6); // six 1,000 yen notes instead
    EXPECT_EQ(list.row(0).breakdown.count(kNisenSlot), 0);
    EXPECT_EQ(list.tally().totalAmount(), 6000);
}

TEST(PayrollList, TalliesRowsBeyondWhatAnAmountCanHold)
{
    PayrollList list;
    list.assign(std::vector<PayrollEntry>(100, {"x", kMaxEntryAmount}));
    EXPECT_EQ(list.tally().totalAmount(), std::int64_t(kMaxEntryAmount) * 100);
    EXPECT_EQ(list.tally().count(0), std::int64_t(9999) * 100);
}

// ソ, 表 and 能 end in the byte 0x5C in CP932: written as they are, never
// escaped or cut.
TEST(PayrollFile, WritesTheHeaderQuotedNamesAndCrlfInEitherEncoding)
{
    PayrollList list;
    list.assign({{"ソニア 表能", 215400}, {"鈴木, 一郎", 0}, {"\"愛称\"", 12}});
    const EncodedFile utf8 = payrollFile(list, FileEncoding::Utf8Bom);
    ASSERT_TRUE(utf8.ok());
    EXPECT_EQ(utf8.bytes, "\xEF\xBB\xBF"
                          "氏名,支給額\r\n"
                          "ソニア 表能,215400\r\n"
                          "\"鈴木, 一郎\",0\r\n"
                          "\"\"\"愛称\"\"\",12\r\n");

    const EncodedFile cp932 = payrollFile(list, FileEncoding::Cp932);
    ASSERT_TRUE(cp932.ok());
    const std::string expected = "\x8E\x81\x96\xBC,\x8E\x78\x8B\x8B\x8A\x7A\r\n"
                                 "\x83\x5C\x83\x6A\x83\x41 \x95\x5C\x94\x5C,215400\r\n";
    EXPECT_EQ(cp932.bytes.substr(0, expected.size()), expected);
}

TEST(PayrollFile, NamesTheRowShiftJisCannotHoldAndWritesNothing)
{
    PayrollList list;
    list.assign({{"山田", 1}, {"𠮷田 花子", 2}, {"髙橋", 3}});
    const EncodedFile file = payrollFile(list, FileEncoding::Cp932);
    EXPECT_FALSE(file.ok());
    EXPECT_EQ(file.unencodableRow, 1);
    EXPECT_EQ(file.unencodableCharacter, "𠮷");
    EXPECT_TRUE(file.bytes.empty());
}

TEST(KinshuTable, HasEveryColumnTheTotalsAndTheBankOrder)
{
    PayrollList list(false);
    list.assign({{"山田", 12345}, {"=SUM(A1)", 2000}});
    EXPECT_EQ(kinshuTableCsv(list),
              "\xEF\xBB\xBF"
              "No,氏名,金額,一万円,五千円,二千円,千円,五百円,百円,五十円,十円,五円,一円,枚数\r\n"
              "1,山田,12345,1,0,-,2,0,3,0,4,1,0,11\r\n"
              // A name a spreadsheet would run is written as text.
              "2,'=SUM(A1),2000,0,0,-,2,0,0,0,0,0,0,2\r\n"
              ",合計枚数,,1,0,-,4,0,3,0,4,1,0,13\r\n"
              ",合計金額,14345,10000,0,-,4000,0,300,0,40,5,0,\r\n"
              ",帯封・棒金,,0,0,-,0,0,0,0,0,0,0,\r\n"
              ",バラ,,1,0,-,4,0,3,0,4,1,0,13\r\n");
}

} // namespace
} // namespace tallivo::batch
