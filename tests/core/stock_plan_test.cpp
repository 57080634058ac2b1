#include "core/fee_profile.h"
#include "core/stock_plan.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>

namespace tallivo {
namespace {

using Counts = std::array<Amount, kSlotCount>;

CashStock stockOf(const char* text)
{
    const StockReading reading = readStockText(text);
    EXPECT_TRUE(reading.ok()) << text;
    return reading.stock;
}

CashRule ruleOf(const char* text)
{
    const RuleReading reading = readRuleText(text);
    EXPECT_TRUE(reading.ok()) << text;
    return reading.rule;
}

// Rows in list order: 25,000 and 12,000 take all the 10,000s and the 5,000;
// 30,000 then finds three 1,000s and is left unpaid; 3,000 still gets them.
class FourRows : public testing::Test {
protected:
    const CashStock m_stock = stockOf("10000,3\n5000,1\n1000,5\n");
    const std::vector<PayoutRow> m_rows{{25000, {}}, {12000, {}}, {30000, {}}, {3000, {}}};
};

//                                  10000 5000 2000 1000 500 100 50 10 5 1
TEST_F(FourRows, LedgerMarksTheShortRowAndGoesOn)
{
    StockLedger ledger(m_stock);
    std::vector<Payment> paid;
    for (const PayoutRow& row : m_rows)
        paid.push_back(ledger.serve(row.amount, row.rule));

    EXPECT_EQ(paid[0].pieces.counts, (Counts{2, 1, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(paid[1].pieces.counts, (Counts{1, 0, 0, 2, 0, 0, 0, 0, 0, 0}));
    ASSERT_EQ(paid[2].failure, PaymentFailure::ShortOfStock);
    // Three fetched 10,000s beat fetching 27,000 yen in smaller notes.
    EXPECT_EQ(paid[2].fromBank.counts, (Counts{3, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(describeFailure(paid[2]), "在庫が足りません: 一万円 3 枚");
    EXPECT_EQ(paid[3].pieces.counts, (Counts{0, 0, 0, 3, 0, 0, 0, 0, 0, 0}));

    EXPECT_EQ(ledger.unpaidRows(), 1);
    EXPECT_EQ(ledger.remaining(), CashStock::empty());
    EXPECT_EQ(ledger.paidPieces().totalAmount(), 25000 + 12000 + 3000);
}

TEST_F(FourRows, PlannerFetchesForTheShortRowOnly)
{
    const StockPlan plan = planStock(m_rows, m_stock);
    EXPECT_EQ(plan.unpaidRows, 1);
    for (const Payment& p : plan.withOrder)
        EXPECT_TRUE(p.paid());
    EXPECT_EQ(plan.withOrder[2].pieces.counts, (Counts{3, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(plan.withOrder[2].fromBank, plan.withOrder[2].pieces);
    EXPECT_EQ(plan.withOrder[3], plan.fromStock[3]);
    EXPECT_EQ(plan.order.count(0), 3);
    EXPECT_EQ(plan.order.totalPieces(), 3);
    EXPECT_EQ(plan.order.totalAmount(), 30000);
}

TEST(BankOrderPlanner, OrdersWhatAFetchingRowTakesFromTheRowsAfterIt)
{
    // From the stock alone 6,000 lacks one 5,000 and 5,000 is paid in 1,000s.
    // With the order, 6,000 is paid as the fetched 5,000 and a 1,000 from the
    // stock, so 5,000 no longer finds five 1,000s and fetches a 5,000 too.
    const CashStock stock = stockOf("1000,5\n");
    const std::vector<PayoutRow> rows{{6000, {}}, {5000, {}}};
    const StockPlan plan = planStock(rows, stock);
    EXPECT_EQ(plan.fromStock[0].fromBank.counts, (Counts{0, 1, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_TRUE(plan.fromStock[1].paid());
    EXPECT_EQ(plan.withOrder[0].pieces.counts, (Counts{0, 1, 0, 1, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(plan.withOrder[1].pieces.counts, (Counts{0, 1, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(plan.order.count(1), 2);
    EXPECT_EQ(plan.order.totalPieces(), 2);
}

TEST(BankOrderPlanner, RowsTheRuleCannotPayOrderNothingAndTakeNothing)
{
    const CashStock stock = stockOf("5000,1\n2000,1\n");
    const std::vector<PayoutRow> rows{{3000, ruleOf("only=5000,2000")},
                                      {1005, ruleOf("only=1000,10")},
                                      {7000, ruleOf("only=5000,2000")}};
    const StockPlan plan = planStock(rows, stock);
    EXPECT_EQ(plan.fromStock[0].failure, PaymentFailure::NoCombination);
    EXPECT_EQ(plan.withOrder[0].failure, PaymentFailure::NoCombination);
    EXPECT_EQ(plan.withOrder[1].failure, PaymentFailure::NotMultiple);
    EXPECT_TRUE(plan.fromStock[2].paid());
    EXPECT_TRUE(plan.order.empty());
    EXPECT_EQ(plan.unpaidRows, 2);
}

TEST(BankOrder, NotesInBundlesOfAHundredCoinsInRollsOfFifty)
{
    BankOrder order;
    AmountBreakdown pieces;
    pieces.counts[3] = 250; // 1,000 yen notes
    pieces.counts[5] = 120; // 100 yen coins
    pieces.counts[9] = 49;  // 1 yen coins
    order.add(pieces);
    EXPECT_EQ(order.bundles(3), 2);
    EXPECT_EQ(order.loose(3), 50);
    EXPECT_EQ(order.bundles(5), 2);
    EXPECT_EQ(order.loose(5), 20);
    EXPECT_EQ(order.bundles(9), 0);
    EXPECT_EQ(order.loose(9), 49);
    EXPECT_EQ(order.totalPieces(), 419);
    EXPECT_EQ(order.totalAmount(), 250'000 + 12'000 + 49);
}

// A payroll of 300 rows, some with their own rule, from a safe that runs
// short part of the way down.
TEST(StockPlan, PayrollOf300RowsWithAShortSafe)
{
    std::mt19937 rng(300);
    const std::array<CashRule, 4> rules{CashRule(), ruleOf("exclude=10000"), ruleOf("min=1000:5"),
                                        ruleOf("exclude=2000,500")};
    std::vector<PayoutRow> rows;
    for (int i = 0; i < 300; ++i) {
        const Amount wage = static_cast<Amount>(150'000 + rng() % 150'000);
        rows.push_back({wage, rules[rng() % 10 < 7 ? 0 : 1 + rng() % 3]});
    }
    const CashStock stock = stockOf("10000,3000\n5000,400\n2000,50\n1000,900\n500,300\n"
                                    "100,900\n50,200\n10,800\n5,200\n1,600\n");
    const StockPlan plan = planStock(rows, stock);

    ASSERT_GT(plan.unpaidRows, 0);
    ASSERT_FALSE(plan.order.empty());
    WideTally fromStock;
    WideTally withOrder;
    bool shortfallSeen = false;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Payment& a = plan.fromStock[i];
        const Payment& b = plan.withOrder[i];
        ASSERT_TRUE(b.paid()) << "row " << i;
        for (int slot = 0; slot < kSlotCount; ++slot) {
            EXPECT_GE(b.pieces.count(slot), rows[i].rule.minCount(slot)) << "row " << i;
            EXPECT_LE(b.pieces.count(slot), rows[i].rule.maxCount(slot)) << "row " << i;
        }
        if (a.paid()) {
            fromStock.add(a.pieces);
        } else {
            EXPECT_EQ(a.failure, PaymentFailure::ShortOfStock) << "row " << i;
        }
        // Until the first shortfall both passes pay alike: a row the stock
        // can pay only beyond the legal-tender limit is one.
        shortfallSeen = shortfallSeen || !a.paid() || legalTenderMask(a.pieces) != 0;
        if (!shortfallSeen) {
            EXPECT_EQ(a, b) << "row " << i;
        }
        withOrder.add(b.pieces);
        std::int64_t sum = 0;
        for (int slot = 0; slot < kSlotCount; ++slot)
            sum += std::int64_t{b.pieces.count(slot)} * kDenominations[slot].faceValue;
        EXPECT_EQ(sum, rows[i].amount) << "row " << i;
    }
    for (int slot = 0; slot < kSlotCount; ++slot) {
        // The stock alone pays what it pays; the stock and the order pay every row.
        EXPECT_EQ(fromStock.count(slot) + plan.remaining.count(slot), stock.count(slot));
        EXPECT_LE(withOrder.count(slot), stock.count(slot) + plan.order.count(slot));
    }
}

TEST(StockPlan, AFetchedNoteRatherThanCoinsBeyondTheLegalTenderLimit)
{
    // 16,000 yen from one 5,000 yen note and a hundred 500 yen coins: the safe
    // alone pays it only with 22 coins; the order fetches one note instead
    // (a 10,000 yen note: one piece fetched, and the fewest pieces in all).
    const CashStock stock = stockOf("5000,1\n500,100\n");
    StockLedger ledger(stock);
    const Payment fromStock = ledger.serve(16000, CashRule());
    ASSERT_TRUE(fromStock.paid());
    EXPECT_EQ(fromStock.pieces.count(4), 22);
    EXPECT_NE(legalTenderMask(fromStock.pieces), 0);

    BankOrderPlanner planner(stock);
    const Payment withOrder = planner.serve(16000, CashRule());
    ASSERT_TRUE(withOrder.paid());
    EXPECT_EQ(withOrder.pieces.count(0), 1);
    EXPECT_EQ(withOrder.pieces.count(1), 1);
    EXPECT_EQ(withOrder.pieces.count(4), 2);
    EXPECT_EQ(planner.order().totalPieces(), 1);
    EXPECT_EQ(legalTenderMask(withOrder.pieces), 0);

    // A rule that asks for more coins than the limit gets them.
    const Payment asked = BankOrderPlanner(stock).serve(16000, ruleOf("min=500:22"));
    ASSERT_TRUE(asked.paid());
    EXPECT_EQ(asked.pieces.count(4), 22);
}

TEST(FeeProfile, ExampleProfileReadsAndPricesEachTier)
{
    std::ifstream file(TALLIVO_EXAMPLE_FEE_PROFILE, std::ios::binary);
    ASSERT_TRUE(file) << TALLIVO_EXAMPLE_FEE_PROFILE;
    std::stringstream text;
    text << file.rdbuf();
    // The copy built in for a program that is not installed is the file's text.
    EXPECT_EQ(std::string(kBuiltInFeeProfile), text.str());
    const FeeProfileReading reading = readFeeProfile(text.str());
    ASSERT_TRUE(reading.ok()) << reading.error->message();
    const FeeProfile& profile = reading.profile;
    EXPECT_EQ(profile.name(), "見本: 架空の両替手数料");

    const std::array<std::pair<std::int64_t, std::int64_t>, 13> fees{{{0, 0},
                                                                      {1, 0},
                                                                      {10, 0},
                                                                      {11, 550},
                                                                      {500, 550},
                                                                      {501, 1100},
                                                                      {1000, 1100},
                                                                      {1001, 1650},
                                                                      {1500, 1650},
                                                                      {1501, 2200},
                                                                      {2000, 2200},
                                                                      {2001, 2750},
                                                                      {1'000'000, 1'100'000}}};
    for (const auto& [pieces, fee] : fees)
        EXPECT_EQ(profile.feeFor(pieces), fee) << pieces << " pieces";

    BankOrder order;
    AmountBreakdown pieces;
    pieces.counts[3] = 300;
    pieces.counts[5] = 250;
    order.add(pieces);
    EXPECT_EQ(profile.feeFor(order), 1100);
}

TEST(FeeProfile, ClosedLastTierHasNoFeeBeyondIt)
{
    const FeeProfileReading reading = readFeeProfile("1-10 = 0\n11-100 = 330\n");
    ASSERT_TRUE(reading.ok());
    EXPECT_EQ(reading.profile.name(), "");
    EXPECT_EQ(reading.profile.feeFor(100), 330);
    EXPECT_EQ(reading.profile.feeFor(101), std::nullopt);
}

struct FeeErrorCase {
    const char* name;
    const char* text;
    int line;
    const char* token;
    const char* reason;
};

void PrintTo(const FeeErrorCase& c, std::ostream* os)
{
    *os << c.name;
}

class FeeProfileError : public testing::TestWithParam<FeeErrorCase> {};

TEST_P(FeeProfileError, NamesTheLineTheTokenAndTheReason)
{
    const FeeErrorCase& c = GetParam();
    const FeeProfileReading reading = readFeeProfile(c.text);
    ASSERT_FALSE(reading.ok());
    EXPECT_EQ(reading.error->line, c.line);
    EXPECT_EQ(reading.error->token, c.token);
    EXPECT_EQ(reading.error->reason, c.reason);
}

constexpr const char* kNotANumber = "0 から 999,999,999,999 までの半角数字で書いてください";

INSTANTIATE_TEST_SUITE_P(
    FeeProfile, FeeProfileError,
    testing::Values(
        FeeErrorCase{"NoTier", "# nothing\nname = x\n", 0, "", "手数料の段がありません"},
        FeeErrorCase{"NoEquals", "1-10 0\n", 1, "1-10 0",
                     "「段 = 手数料」か「name = 名前」の形で書いてください"},
        FeeErrorCase{"NotARange", "10 = 0\n", 1, "10",
                     "段は「11-500」のように枚数の範囲で書きます"},
        FeeErrorCase{"FirstTierNotFromOne", "# fees\n2-10 = 0\n", 2, "2",
                     "最初の段は 1 枚からです"},
        FeeErrorCase{"Gap", "1-10 = 0\n12-500 = 550\n", 2, "12",
                     "前の段に続けて 11 枚からにしてください"},
        FeeErrorCase{"Overlap", "1-10 = 0\n10-500 = 550\n", 2, "10",
                     "前の段に続けて 11 枚からにしてください"},
        FeeErrorCase{"Backwards", "1-10 = 0\n11-5 = 550\n", 2, "11-5",
                     "範囲の終わりが始まりより小さくなっています"},
        FeeErrorCase{"TierAfterOpenTier", "1- = 0\n11-20 = 5\n", 2, "11-20",
                     "終わりのない段のあとに段は書けません"},
        FeeErrorCase{"FeeNotANumber", "1-10 = free\n", 1, "free", kNotANumber},
        FeeErrorCase{"FeeTooLarge", "1-10 = 1000000000000\n", 1, "1000000000000", kNotANumber},
        FeeErrorCase{"StepOnClosedTier", "1-10 = 0 + 5 per 1\n", 1, "5 per 1",
                     "「+ 手数料 per 枚数」は終わりのない最後の段だけに書けます"},
        FeeErrorCase{"StepWithoutPer", "1- = 0 + 550/500\n", 1, "550/500",
                     "「+ 550 per 500」のように書いてください"},
        FeeErrorCase{"StepEveryZero", "1- = 0 + 550 per 0\n", 1, "0",
                     "1 から 999,999,999,999 までの半角数字で書いてください"},
        FeeErrorCase{"NameTwice", "name = a\nname = b\n1- = 0\n", 2, "name", "名前が二度あります"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace tallivo
