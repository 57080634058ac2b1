/*
 * Works out one fixed drawer with workOutCount and checks how CountTable writes the resulting
 * sheet. The table has its denominations in slot order and a totals row last; a row's cells follow
 * the column list the table was given. The lines outside the rows are fetched with find(), which
 * gives null for a line the table does not have. The tests vary the style, the columns and the way
 * the float is given.
 */
#include "batch/count_table.h"

#include <gtest/gtest.h>

namespace tallivo::batch {
namespace {

using Column = CountTable::Column;
using Line = CountTable::Line;
using Style = CountTable::Style;

// The order matters, because the tests pick cells by position: 3 is Pieces, 5 Kept, 6 Deposit, 7
// KeptValue and 8 DepositValue.
const std::vector<Column> kAll{Column::Name,    Column::Loose,     Column::Packs,
                               Column::Pieces,  Column::Value,     Column::Kept,
                               Column::Deposit, Column::KeptValue, Column::DepositValue};

CountSheet drawer(std::optional<PieceCounts> floatCounts, std::optional<std::int64_t> floatAmount)
{
    CountInputs inputs;
    // The third argument counts packs, so slot 0 holds 2 + 100 = 102 notes. The whole drawer comes
    // to 1,020,000 + 25,000 + 15 + 7 = 1,045,022 yen in 137 pieces.
    inputs.count.set(0, 2, 1); // 一万円: 2 loose and a bundle
    inputs.count.set(3, 25);   // 千円
    inputs.count.set(8, 3);    // 五円
    inputs.count.set(9, 7);    // 一円
    // The expected cash is 30,000 + 1,000,000 - 3,900 = 1,026,100 yen, which puts the drawer
    // 18,922 over.
    inputs.expectedParts = ExpectedCash{30000, 1000000, 3900};
    inputs.floatCounts = floatCounts;
    inputs.floatAmount = floatAmount;
    return workOutCount(inputs);
}

std::vector<std::string> texts(const CountTable::Row& row)
{
    std::vector<std::string> out;
    for (const CountTable::Cell& cell : row.cells)
        out.push_back(cell.text);
    return out;
}

TEST(CountTable, EachStyleWritesTheSameFiguresItsOwnWay)
{
    PieceCounts floatCounts{};
    floatCounts[3] = 20;
    floatCounts[9] = 10; // three more one-yen coins than there are
    const CountSheet sheet = drawer(floatCounts, std::nullopt);

    const CountTable screen(sheet, kAll, Style::Screen);
    EXPECT_EQ(texts(screen.rows()[0]), (std::vector<std::string>{"一万円", "2", "1 帯", "102",
                                                                 "1,020,000", "", "102", "", ""}));
    EXPECT_EQ(texts(screen.rows()[5]), // 百円: nothing counted, nothing shown
              (std::vector<std::string>{"百円", "", "", "", "", "", "", "", ""}));
    const CountTable::Row& ones = screen.rows()[9];
    // 7 coins less the 10 to be kept is 3 short, and it is the Deposit cell that carries the
    // shortfall, not the Kept one.
    EXPECT_EQ(ones.cells[6].text, "不足 3");
    EXPECT_TRUE(ones.cells[6].shortfall);
    EXPECT_FALSE(ones.cells[5].shortfall);
    const CountTable::Row& totals = screen.rows().back();
    EXPECT_TRUE(totals.emphasis);
    EXPECT_FALSE(screen.rows()[0].emphasis);
    // A float the drawer cannot leave has no totals to show.
    EXPECT_EQ(texts(totals),
              (std::vector<std::string>{"合計", "", "", "137", "1,045,022", "", "", "", ""}));

    const CountTable printed(sheet, kAll, Style::Printed);
    EXPECT_EQ(printed.rows()[5].cells[3].text, "0");
    EXPECT_EQ(printed.find(Line::Expected)->values, std::vector<std::string>{"1,026,100 円"});
    EXPECT_EQ(printed.find(Line::Balance)->values, std::vector<std::string>{"過剰 18,922 円"});
    EXPECT_TRUE(printed.find(Line::Balance)->emphasis);
    EXPECT_EQ(printed.find(Line::Kept)->values, std::vector<std::string>{"残せません"});
    EXPECT_TRUE(printed.find(Line::Kept)->shortfall);
    EXPECT_EQ(printed.find(Line::Deposit), nullptr);
    const CountTable::Summary* lacking = printed.find(Line::Lacking);
    // The lines below read through this pointer, so a null has to end the test here.
    ASSERT_NE(lacking, nullptr);
    EXPECT_EQ(lacking->caption, "一円 不足");
    EXPECT_EQ(lacking->slot, 9);
    EXPECT_EQ(printed.find(Line::Status)->values[0], "準備金を残せません: 一円が 3 枚足りません");

    const CountTable plain(sheet, {Column::Name, Column::Pieces, Column::Value}, Style::Plain);
    EXPECT_EQ(texts(plain.rows()[0]), (std::vector<std::string>{"一万円", "102", "1020000"}));
    // Plain drops the grouping and the unit, and gives the balance as two values, the amount and
    // its direction.
    EXPECT_EQ(plain.find(Line::Balance)->values, (std::vector<std::string>{"18922", "過剰"}));
    EXPECT_EQ(plain.find(Line::Opening)->values, std::vector<std::string>{"30000"});
}

TEST(CountTable, AFloatKeptShowsItsPiecesTheirValueAndTheDeposit)
{
    // Twenty 1000-yen notes and two 5-yen coins can make 20,010, which leaves 1,045,022 - 20,010 =
    // 1,025,012 to deposit.
    const CountTable table(drawer(std::nullopt, 20'010), kAll, Style::Printed);
    const CountTable::Row& totals = table.rows().back();
    EXPECT_EQ(totals.cells[7].text, "20,010");    // kept, in yen
    EXPECT_EQ(totals.cells[8].text, "1,025,012"); // deposited, in yen
    EXPECT_EQ(table.find(Line::Deposit)->values, std::vector<std::string>{"1,025,012 円"});
    EXPECT_TRUE(table.find(Line::Deposit)->emphasis);
    EXPECT_EQ(table.find(Line::Status)->values[0], "入金 1,025,012 円、準備金 20,010 円");
    EXPECT_FALSE(table.find(Line::Status)->shortfall);
}

TEST(CountTable, AFloatByAmountThatCannotBeKeptKeepsAndDepositsNothing)
{
    // Below the 1000-yen notes the drawer has only 3 × 5 + 7 = 22 yen, so the last 23 yen of
    // 20,023 cannot be made.
    const CountTable table(drawer(std::nullopt, 20'023), kAll, Style::Printed);
    for (const CountTable::Row& row : table.rows()) {
        EXPECT_EQ(row.cells[5].text, "") << row.cells[0].text;
        EXPECT_EQ(row.cells[8].text, "") << row.cells[0].text;
    }
    EXPECT_TRUE(table.find(Line::Status)->shortfall);
}

TEST(CountTable, WithoutExpectedOrFloatTheLinesSayNothingIsGiven)
{
    CountInputs inputs;
    inputs.count.set(3, 4);
    const CountTable table(workOutCount(inputs), {Column::Name}, Style::Printed);
    // A line can be present without values or absent altogether: Expected and Balance are there
    // but empty, while find() gives null for Opening and Status.
    EXPECT_TRUE(table.find(Line::Expected)->values.empty());
    EXPECT_TRUE(table.find(Line::Balance)->values.empty());
    EXPECT_EQ(table.find(Line::Opening), nullptr);
    EXPECT_EQ(table.find(Line::Status), nullptr);
    EXPECT_EQ(table.find(Line::Counted)->values, std::vector<std::string>{"4,000 円"});
}

} // namespace
} // namespace tallivo::batch
