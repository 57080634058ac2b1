/*
 * Checks how a list of payouts is paid from a limited stock, what has to be ordered from the bank
 * for it, and what the order costs. Rows go through planStock, or singly through Payout, in list
 * order, and each finds only what the rows before it left. Pieces beyond the stock gather in a
 * BankOrder, whose piece count a FeeProfile prices. Small cases worked by hand fix the exact
 * pieces, a long payroll checks that the totals balance, and a table of faulty profiles fixes the
 * error messages. Counts are listed by slot, from 10,000 yen at 0 down to 1 yen at 9.
 */
#include "core/fee_profile.h"
#include "core/stock_plan.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>

namespace tallivo {
namespace {

using Counts = std::array<Amount, kSlotCount>;

// Uses EXPECT because ASSERT returns without a value and so works only in functions returning
// void. A text that does not read fails the test, which still runs on with whatever stock the
// reading holds.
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
// 30,000 then finds three 1,000s and is paid with what the bank brings;
// 3,000 still gets the 1,000s.
class FourRows : public testing::Test {
protected:
    // The stock is worth 40,000 yen and the rows come to 70,000, so at least 30,000 has to come
    // from the bank.
    const CashStock m_stock = stockOf("10000,3\n5000,1\n1000,5\n");
    const std::vector<PayoutRow> m_rows{{25000, {}}, {12000, {}}, {30000, {}}, {3000, {}}};
};

//                                  10000 5000 2000 1000 500 100 50 10 5 1
TEST_F(FourRows, TheShortRowIsMarkedWithWhatItLacked)
{
    const StockPlan plan = planStock(m_rows, m_stock);
    const std::vector<PaidRow>& paid = plan.rows;
    EXPECT_EQ(paid[0].payment.pieces.counts, (Counts{2, 1, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(paid[1].payment.pieces.counts, (Counts{1, 0, 0, 2, 0, 0, 0, 0, 0, 0}));
    ASSERT_EQ(paid[2].bank, BankReason::ShortOfStock);
    // Three fetched 10,000s beat fetching 27,000 yen in smaller notes.
    EXPECT_EQ(paid[2].payment.pieces.counts, (Counts{3, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    // The short row leaves the three 1,000s in the stock alone: using them would still mean
    // fetching 27,000 yen in more pieces. That is why the next row can be paid with them.
    EXPECT_EQ(paid[2].payment.fromBank, paid[2].payment.pieces);
    // The row holds both outcomes: payment is what it is finally paid, shortfall the failure that
    // says what the stock lacked.
    EXPECT_EQ(describeFailure(paid[2].shortfall), "在庫が足りません: 一万円 3 枚");
    EXPECT_EQ(paid[3].payment.pieces.counts, (Counts{0, 0, 0, 3, 0, 0, 0, 0, 0, 0}));
    for (std::size_t i : {0u, 1u, 3u})
        EXPECT_EQ(paid[i].bank, BankReason::None) << "row " << i;
    EXPECT_EQ(plan.rowsFromBank, 1);
}

TEST_F(FourRows, TheOrderIsWhatTheShortRowTakes)
{
    const StockPlan plan = planStock(m_rows, m_stock);
    EXPECT_EQ(plan.order.count(0), 3);
    EXPECT_EQ(plan.order.totalPieces(), 3);
    EXPECT_EQ(plan.order.totalAmount(), 30000);
    // The fetched pieces go straight to the row that needed them, so they never show up as stock.
    // The stock itself is used up: the first two rows take the 10,000s, the 5,000 and two 1,000s,
    // the last row the other three.
    EXPECT_EQ(plan.leftAfterOrder, CashStock::empty());
}

TEST(Payout, ARowAfterAFetchingOneIsMarkedWhenItFetchesToo)
{
    // 6,000 is paid as a fetched 5,000 and a 1,000 from the stock, so 5,000
    // no longer finds five 1,000s and fetches a 5,000 as well: both rows take
    // from the bank, and both are counted.
    const CashStock stock = stockOf("1000,5\n");
    const std::vector<PayoutRow> rows{{6000, {}}, {5000, {}}};
    const StockPlan plan = planStock(rows, stock);
    // Five 1,000s from the stock and a sixth fetched would also fetch just one piece, but take six
    // in all. With the fetches equal, the fewer pieces win.
    EXPECT_EQ(plan.rows[0].payment.pieces.counts, (Counts{0, 1, 0, 1, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(plan.rows[0].payment.fromBank.counts, (Counts{0, 1, 0, 0, 0, 0, 0, 0, 0, 0}));
    // Four 1,000s are left, so one piece must be fetched either way, and a single 5,000 beats five
    // 1,000s.
    EXPECT_EQ(plan.rows[1].payment.pieces.counts, (Counts{0, 1, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(plan.rows[1].bank, BankReason::ShortOfStock);
    EXPECT_EQ(describeFailure(plan.rows[1].shortfall), "在庫が足りません: 五千円 1 枚");
    EXPECT_EQ(plan.order.count(1), 2);
    EXPECT_EQ(plan.order.totalPieces(), 2);
    EXPECT_EQ(plan.rowsFromBank, 2);
}

// 3,000 cannot be made from 5,000s and 2,000s, and 1,005 is not a multiple of 10. The 7,000 row
// needs the only 5,000 and the only 2,000, so it is paid without the bank only if the two failed
// rows took nothing.
TEST(Payout, RowsTheRuleCannotPayOrderNothingAndTakeNothing)
{
    const CashStock stock = stockOf("5000,1\n2000,1\n");
    const std::vector<PayoutRow> rows{{3000, ruleOf("only=5000,2000")},
                                      {1005, ruleOf("only=1000,10")},
                                      {7000, ruleOf("only=5000,2000")}};
    const StockPlan plan = planStock(rows, stock);
    EXPECT_EQ(plan.rows[0].payment.failure, PaymentFailure::NoCombination);
    EXPECT_EQ(plan.rows[1].payment.failure, PaymentFailure::NotMultiple);
    EXPECT_TRUE(plan.rows[2].payment.paid());
    for (const PaidRow& row : plan.rows)
        EXPECT_EQ(row.bank, BankReason::None);
    EXPECT_TRUE(plan.order.empty());
    EXPECT_EQ(plan.rowsFromBank, 0);
}

TEST(Payout, WithoutAStockEveryRowIsPaidOnItsOwn)
{
    Payout payout;
    // Twenty-five 100 yen coins are more than 20 of a kind, yet the row is not marked: without a
    // stock, the result is simply what solvePayment gives.
    const PaidRow row = payout.pay(2500, ruleOf("only=100"));
    EXPECT_EQ(row.payment, solvePayment(2500, ruleOf("only=100")));
    EXPECT_EQ(row.bank, BankReason::None);
    EXPECT_FALSE(payout.hasStock());
    EXPECT_TRUE(payout.order().empty());
}

TEST(BankOrder, NotesInBundlesOfAHundredCoinsInRollsOfFifty)
{
    BankOrder order;
    AmountBreakdown pieces;
    pieces.counts[3] = 250; // 1,000 yen notes
    pieces.counts[5] = 120; // 100 yen coins
    pieces.counts[9] = 49;  // 1 yen coins
    order.add(pieces);
    // 250 notes make two bundles of 100 with 50 loose; 120 coins make two rolls of 50 with 20
    // loose; 49 coins do not fill a roll.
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
    // A fixed seed with plain remainders gives the same rows on every platform. The standard fixes
    // the output of mt19937 but not that of the distribution classes.
    std::mt19937 rng(300);
    const std::array<CashRule, 4> rules{CashRule(), ruleOf("exclude=10000"), ruleOf("min=1000:5"),
                                        ruleOf("exclude=2000,500")};
    std::vector<PayoutRow> rows;
    for (int i = 0; i < 300; ++i) {
        // Wages run from 150,000 to 299,999 yen. About seven rows in ten get the plain rule, the
        // others one of the three special ones.
        const Amount wage = static_cast<Amount>(150'000 + rng() % 150'000);
        rows.push_back({wage, rules[rng() % 10 < 7 ? 0 : 1 + rng() % 3]});
    }
    // The safe holds 33,259,600 yen, while 300 wages of at least 150,000 come to 45,000,000 or
    // more, so it falls short whatever wages are drawn. Keep that gap when changing the figures.
    const CashStock stock = stockOf("10000,3000\n5000,400\n2000,50\n1000,900\n500,300\n"
                                    "100,900\n50,200\n10,800\n5,200\n1,600\n");
    const StockPlan plan = planStock(rows, stock);

    // Without a row that fetches, the checks on the order below would pass with nothing to
    // compare.
    ASSERT_GT(plan.rowsFromBank, 0);
    ASSERT_FALSE(plan.order.empty());
    WideTally paid;
    BankOrder fetched;
    std::int64_t fromBank = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Payment& p = plan.rows[i].payment;
        ASSERT_TRUE(p.paid()) << "row " << i;
        for (int slot = 0; slot < kSlotCount; ++slot) {
            EXPECT_GE(p.pieces.count(slot), rows[i].rule.minCount(slot)) << "row " << i;
            EXPECT_LE(p.pieces.count(slot), rows[i].rule.maxCount(slot)) << "row " << i;
            EXPECT_LE(p.fromBank.count(slot), p.pieces.count(slot)) << "row " << i;
        }
        // The mark on a row and its fetched pieces must go together: no mark without a fetch, and
        // no fetch without a mark. Added as 0 or 1, the marks give the count to compare with the
        // plan's.
        EXPECT_EQ(plan.rows[i].fromBank(), p.fromBank != AmountBreakdown{}) << "row " << i;
        fromBank += plan.rows[i].fromBank();
        paid.add(p.pieces);
        fetched.add(p.fromBank);
        std::int64_t sum = 0;
        for (int slot = 0; slot < kSlotCount; ++slot)
            sum += std::int64_t{p.pieces.count(slot)} * kDenominations[slot].faceValue;
        EXPECT_EQ(sum, rows[i].amount) << "row " << i;
    }
    EXPECT_EQ(plan.rowsFromBank, fromBank);
    // The order is rebuilt here from the single rows, so a fetch that the plan dropped or counted
    // twice would show.
    EXPECT_EQ(plan.order, fetched);
    // The stock, less what it has left, plus the order: the pieces paid.
    for (int slot = 0; slot < kSlotCount; ++slot)
        EXPECT_EQ(stock.count(slot) - plan.leftAfterOrder.count(slot) + plan.order.count(slot),
                  paid.count(slot))
            << "slot " << slot;
}

TEST(StockPlan, AFetchedNoteRatherThanCoinsBeyondTheLegalTenderLimit)
{
    // 16,000 yen from one 5,000 yen note and a hundred 500 yen coins: the safe
    // alone pays it only with 22 coins; the order fetches one note instead
    // (a 10,000 yen note: one piece fetched, and the fewest pieces in all),
    // and the row is marked as taking from the bank to keep to the limit.
    const CashStock stock = stockOf("5000,1\n500,100\n");
    // The stock alone does pay: the 5,000 note leaves 11,000, which is 22 coins of 500. The fetch
    // below is therefore due to the coin limit and not to a shortage.
    const Payment fromStock = solvePayment(16000, CashRule(), stock);
    ASSERT_TRUE(fromStock.paid());
    EXPECT_EQ(fromStock.pieces.count(4), 22);
    EXPECT_NE(legalTenderMask(fromStock.pieces), 0);

    Payout payout(stock);
    const PaidRow row = payout.pay(16000, CashRule());
    ASSERT_TRUE(row.payment.paid());
    // Fetching a 5,000 instead would also be one piece and keep to the limit, but it takes two
    // notes and twelve coins, 14 pieces against the 4 here.
    EXPECT_EQ(row.payment.pieces.count(0), 1);
    EXPECT_EQ(row.payment.pieces.count(1), 1);
    EXPECT_EQ(row.payment.pieces.count(4), 2);
    EXPECT_EQ(payout.order().totalPieces(), 1);
    EXPECT_EQ(legalTenderMask(row.payment.pieces), 0);
    EXPECT_EQ(row.bank, BankReason::CoinLimit);
    EXPECT_EQ(describeBankReason(row.bank), "硬貨 20 枚の上限を守るため");

    // A rule that asks for more coins than the limit gets them, from the stock.
    const PaidRow asked = Payout(stock).pay(16000, ruleOf("min=500:22"));
    // The note and 22 coins make exactly 16,000, all from the stock. This Payout starts from the
    // full stock again, untouched by what the first one paid out.
    ASSERT_TRUE(asked.payment.paid());
    EXPECT_EQ(asked.payment.pieces.count(4), 22);
    EXPECT_EQ(asked.bank, BankReason::None);
}

// The rows the stock could pay only with more than 20 coins of a kind take
// pieces from the bank, and are marked for it: 2,500 yen without notes from
// twenty-five 100 yen coins, 21 yen from twenty-five 1 yen coins.
TEST(Payout, RowsKeptToTheCoinLimitAreMarked)
{
    struct Case {
        Amount amount;
        const char* rule;
        const char* stock;
        Counts fetched;
    };
    //                                                        10000 5000 2000 1000 500 100 50 10 5 1
    for (const Case& c :
         {Case{2500, "exclude=10000,5000,2000,1000", "100,25", {0, 0, 0, 0, 1, 0, 0, 0, 0, 0}},
          Case{21, "", "1,25", {0, 0, 0, 0, 0, 0, 0, 1, 0, 0}}}) {
        SCOPED_TRACE(c.amount);
        const CashStock stock = stockOf(c.stock);
        // An empty text stands for the plain rule and is not passed to the reader.
        const CashRule rule = c.rule[0] ? ruleOf(c.rule) : CashRule();
        // The stock can pay each case by itself, which rules out a shortage as the reason for the
        // fetch.
        ASSERT_TRUE(solvePayment(c.amount, rule, stock).paid());
        const PaidRow row = Payout(stock).pay(c.amount, rule);
        ASSERT_TRUE(row.payment.paid());
        // One fetched 500 leaves 2,000 yen, twenty 100s and so just within the limit. For 21 yen,
        // a fetched 10 leaves eleven 1s.
        EXPECT_EQ(row.payment.fromBank.counts, c.fetched);
        EXPECT_EQ(row.bank, BankReason::CoinLimit);
        EXPECT_EQ(legalTenderMask(row.payment.pieces), 0);
    }
}

TEST(FeeProfile, ExampleProfileReadsAndPricesEachTier)
{
    // Opened as binary so that line ends arrive unconverted; the text is compared byte for byte
    // with the built-in copy.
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

    // Pairs of piece count and fee, taken on both sides of each step. Up to 10 pieces are free;
    // above that, each 500 begun costs 550: 1,001 pieces begin a third 500 and cost 1,650, and
    // 1,000,000 make 2,000 of them, 1,100,000 yen.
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
    // 300 notes and 250 coins are 550 pieces, which falls between 501 and 1,000.
    EXPECT_EQ(profile.feeFor(order), 1100);
}

// Beyond a closed last tier the fee is unknown, which must differ from a fee of 0: 100 pieces
// still cost 330, 101 have no fee at all. A profile without a name line still reads and has an
// empty name.
TEST(FeeProfile, ClosedLastTierHasNoFeeBeyondIt)
{
    const FeeProfileReading reading = readFeeProfile("1-10 = 0\n11-100 = 330\n");
    ASSERT_TRUE(reading.ok());
    EXPECT_EQ(reading.profile.name(), "");
    EXPECT_EQ(reading.profile.feeFor(100), 330);
    EXPECT_EQ(reading.profile.feeFor(101), std::nullopt);
}

// One faulty profile and the error expected for it. The line counts from 1; 0 with an empty token
// means that the error belongs to no single line.
struct FeeErrorCase {
    const char* name;
    const char* text;
    int line;
    const char* token;
    const char* reason;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in messages;
// without it, the struct would be shown as raw bytes.
void PrintTo(const FeeErrorCase& c, std::ostream* os)
{
    *os << c.name;
}

class FeeProfileError : public testing::TestWithParam<FeeErrorCase> {};

TEST_P(FeeProfileError, NamesTheLineTheTokenAndTheReason)
{
    const FeeErrorCase& c = GetParam();
    const FeeProfileReading reading = readFeeProfile(c.text);
    // Has to be an ASSERT: the lines below dereference the error, which a profile that reads does
    // not have.
    ASSERT_FALSE(reading.ok());
    EXPECT_EQ(reading.error->line, c.line);
    EXPECT_EQ(reading.error->token, c.token);
    EXPECT_EQ(reading.error->reason, c.reason);
}

// Shared by the cases whose fee is not a number or too large; 1,000,000,000,000 is the first value
// past the limit. The piece count after "per" has a message of its own, because there 0 is refused
// as well.
constexpr const char* kNotANumber = "0 から 999,999,999,999 までの半角数字で書いてください";

// The first field becomes part of the test's name, so it must be unique and made of letters,
// digits or underscores. Gap and Overlap expect the same reason, as a tier must start right after
// the one before: following 1-10, both 12 and 10 are wrong and only 11 fits. A new message in the
// reader needs its case here, with the token exactly as the text has it.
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
    [](const auto& test) { return std::string(test.param.name); });

} // namespace
} // namespace tallivo
