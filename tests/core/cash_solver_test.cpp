/*
 * Compares solvePayment and payWithFetch with answers reached in other ways: an exhaustive search
 * over smaller amounts, the solver's second method, the greedy breakdown and counts written by
 * hand. Most rules and stocks are given as text, which rule() and stock() parse inside the running
 * test; the random tests draw them through setters. For one amount, expectSameAsSearch asks the
 * search whether a payment exists and whether pieces must be fetched, and that decides which
 * fields of the Payment are compared. A search is built once per rule and stock, then asked about
 * many amounts up to its limit.
 */
#include "core/cash_solver.h"
#include "tests/core/exhaustive_search.h"

#include <gtest/gtest.h>

#include <random>

namespace tallivo {
namespace {

using test::ExhaustiveSearch;

// EXPECT and not ASSERT, since a fatal assertion returns without a value and does not compile in a
// function that returns a CashRule. A text that does not parse fails the test, which then goes on
// with whatever rule the reading holds.
CashRule rule(const char* text)
{
    const RuleReading reading = readRuleText(text);
    EXPECT_TRUE(reading.ok()) << text << ": " << (reading.error ? reading.error->message() : "");
    return reading.rule;
}

// nullptr and a text mean different stocks. nullptr gives the default CashStock, unlimited in each
// face, while a text leaves the faces it does not list at 0, so one that holds just a comment line
// is an empty safe.
CashStock stock(const char* text)
{
    if (text == nullptr)
        return CashStock();
    const StockReading reading = readStockText(text);
    EXPECT_TRUE(reading.ok()) << text;
    return reading.stock;
}

// Counts written largest face first, as the result display shows them.
using Counts = std::array<Amount, kSlotCount>;

AmountBreakdown pieces(const Counts& counts)
{
    return AmountBreakdown{counts};
}

// Checks the solver's three entry points against the exhaustive search for
// one amount: what the stock pays, what it lacks, what is fetched.
void expectSameAsSearch(const ExhaustiveSearch& search, Amount amount, const CashRule& r,
                        const CashStock& s)
{
    // A failed ASSERT ends this call but not the caller's loop, so the next amount is still
    // checked.
    const std::optional<ExhaustiveSearch::Answer> best = search.answer(amount);
    const Payment payment = solvePayment(amount, r, s);
    const Payment fetched = payWithFetch(amount, r, s);
    if (!best) {
        ASSERT_TRUE(isRuleFailure(payment.failure)) << "amount " << amount;
        // Fetching cannot mend a fault of the rule or the amount, so payWithFetch has to return
        // the same failed Payment.
        ASSERT_EQ(fetched, payment) << "amount " << amount;
        return;
    }
    // With one 5,000 and two 2,000s in stock, 6,000 needs a fetched 1,000. solvePayment must then
    // report ShortOfStock with that one note in fromBank, while payWithFetch must pay 5,000 +
    // 1,000.
    if (best->fetches()) {
        ASSERT_EQ(payment.failure, PaymentFailure::ShortOfStock) << "amount " << amount;
        ASSERT_EQ(payment.fromBank, best->fetched) << "amount " << amount;
    } else {
        ASSERT_TRUE(payment.paid()) << "amount " << amount << ": " << describeFailure(payment);
        ASSERT_EQ(payment.pieces, best->pieces) << "amount " << amount;
        ASSERT_EQ(payment.fromBank, AmountBreakdown{}) << "amount " << amount;
        ASSERT_EQ(payment.overLegalTender, legalTenderMask(best->pieces)) << "amount " << amount;
    }
    // Reached with and without a shortage. pieces is the full payment, and fromBank is the part of
    // it that the stock lacks.
    ASSERT_TRUE(fetched.paid()) << "amount " << amount;
    ASSERT_EQ(fetched.pieces, best->pieces) << "amount " << amount;
    ASSERT_EQ(fetched.fromBank, best->fetched) << "amount " << amount;
    // Whole Payments are compared, so both methods have to report a shortage alike too.
    ASSERT_EQ(detail::solvePaymentByCostFunctions(amount, r, s), payment) << "amount " << amount;
}

// The name becomes the last part of the test's name, so it must be unique in its suite and hold no
// spaces or punctuation. The texts are parsed in the test body, so a bad one fails just its own
// case.
struct SearchCase {
    const char* name;
    const char* rule;
    const char* stock; // nullptr: unlimited
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of SearchCase. Without it a failing case is printed as the raw bytes of the struct.
void PrintTo(const SearchCase& c, std::ostream* os)
{
    *os << c.name;
}

class EveryAmountUpTo30000 : public testing::TestWithParam<SearchCase> {};

constexpr int kExhaustiveLimit = 30000;

TEST_P(EveryAmountUpTo30000, SameAsExhaustiveSearch)
{
    const SearchCase& c = GetParam();
    const CashRule r = rule(c.rule);
    const CashStock s = stock(c.stock);
    const ExhaustiveSearch search(kExhaustiveLimit, r, s);
    for (Amount amount = 0; amount <= kExhaustiveLimit; ++amount)
        expectSameAsSearch(search, amount, r, s);
}

// Worth 28,665 yen in total, so the amounts from 28,666 to 30,000 cannot be paid without fetching.
constexpr const char* kSmallSafe = "10000,1\n5000,2\n2000,2\n1000,3\n500,2\n"
                                   "100,5\n50,2\n10,5\n5,2\n1,5\n";
// The notes come to 5,000 + 3 × 2,000 = 11,000, and the unlimited 500s carry what lies above:
// 12,000 is all four notes and two 500s. Under the default rule no amount is short.
constexpr const char* kIssueSafe = "10000,0\n5000,1\n2000,3\n1000,0\n500,*\n"
                                   "100,*\n50,*\n10,*\n5,*\n1,*\n";
// An amount that does not end in 0 or 5 needs fetched 1 yen coins: 7 is one 5 from stock and two
// 1s from the bank.
constexpr const char* kNoOneYen = "10000,*\n5000,*\n2000,*\n1000,*\n500,*\n"
                                  "100,*\n50,*\n10,*\n5,*\n1,0\n";
constexpr const char* kNotesOnly = "10000,*\n5000,*\n2000,*\n1000,*\n";
// The case that uses this stock excludes 500 and 50, so the 5s have to fill in: 400 is three 100s,
// three 10s and fourteen 5s, with nothing fetched.
constexpr const char* kFewCoins = "10000,*\n5000,*\n2000,*\n1000,*\n500,*\n"
                                  "100,3\n50,*\n10,3\n5,*\n1,*\n";
// Used with a minimum of five 1,000s: below 5,000 the rule itself fails, and from there on at
// least two 1,000s are fetched.
constexpr const char* kThreeThousands = "10000,*\n5000,*\n2000,*\n1000,3\n500,*\n"
                                        "100,*\n50,*\n10,*\n5,*\n1,*\n";
constexpr const char* kNisenHeavy = "10000,2\n5000,0\n2000,20\n1000,0\n500,*\n"
                                    "100,*\n50,*\n10,*\n5,*\n1,*\n";

// 26 rules and stocks, each over the 30,001 amounts 0..30,000: 780,026 cases.
INSTANTIATE_TEST_SUITE_P(
    CashSolver, EveryAmountUpTo30000,
    testing::Values(SearchCase{"DefaultRule", "", nullptr},
                    SearchCase{"NoNisen", "exclude=2000", nullptr},
                    SearchCase{"NoThousandNoFiveHundred", "exclude=1000,500", nullptr},
                    SearchCase{"NotesWithoutThousand", "only=10000,5000,2000", nullptr},
                    SearchCase{"NoTenNoFiveThousand", "exclude=10000,5000", nullptr},
                    SearchCase{"NisenFiveThousandAndCoins", "only=5000,2000,100,10", nullptr},
                    SearchCase{"MinimumThousands", "min=1000:5", nullptr},
                    SearchCase{"MinimumCoins", "min=100:3,10:5,1:2", nullptr},
                    SearchCase{"FewLargeNotes", "max=10000:1,5000:1", nullptr},
                    SearchCase{"FewNisenNoThousand", "exclude=1000 max=2000:3", nullptr},
                    SearchCase{"OneYenOnly", "only=1", nullptr},
                    SearchCase{"FewFiveYen", "only=5,1 max=5:3", nullptr},
                    SearchCase{"TightCoins", "max=500:1,100:2,50:1,10:2,5:1,1:2", nullptr},
                    SearchCase{"NoFiveThousand", "exclude=5000", nullptr},
                    SearchCase{"NoFiveThousandNoThousand", "exclude=5000,1000", nullptr},
                    SearchCase{"NisenBetweenBounds", "min=2000:2 max=2000:4,1000:1", nullptr},
                    SearchCase{"IssueSafe", "", kIssueSafe},
                    SearchCase{"SmallSafe", "", kSmallSafe},
                    SearchCase{"SmallSafeNoNisen", "exclude=2000", kSmallSafe},
                    SearchCase{"SmallSafeMinimumThousands", "min=1000:2", kSmallSafe},
                    SearchCase{"NoOneYenInStock", "", kNoOneYen},
                    SearchCase{"EmptySafe", "", "# nothing at all\n"},
                    SearchCase{"FewCoinsNoFiveHundredNoFifty", "exclude=500,50", kFewCoins},
                    SearchCase{"NotesOnlyInStock", "", kNotesOnly},
                    SearchCase{"MinimumAboveStock", "min=1000:5", kThreeThousands},
                    SearchCase{"NisenHeavySafe", "exclude=500", kNisenHeavy}),
    [](const auto& test) { return std::string(test.param.name); });

// A rule and a stock drawn at random: a few denominations excluded, a few
// minimums and maximums, a few counts in stock.
struct RandomProblem {
    CashRule rule;
    CashStock stock;
};

// Draws from rng slot by slot in a fixed order. An added, removed or reordered draw shifts the
// numbers after it, and the fixed seeds then stand for other problems.
RandomProblem randomProblem(std::mt19937_64& rng)
{
    RandomProblem p;
    auto chance = [&rng](int percent) { return static_cast<int>(rng() % 100) < percent; };
    for (int slot = 0; slot < kSlotCount; ++slot) {
        if (chance(20)) {
            p.rule.exclude(slot);
            // An excluded slot keeps the default unlimited stock and gets no bounds; a minimum on
            // it would contradict the exclusion.
            continue;
        }
        if (chance(15))
            p.rule.setMinCount(slot, static_cast<Amount>(rng() % 4));
        // The maximum is drawn on top of the minimum, so the two cannot conflict: with a minimum
        // of 3 it lies between 3 and 32.
        if (chance(20))
            p.rule.setMaxCount(slot, static_cast<Amount>(p.rule.minCount(slot) + rng() % 30));
        if (chance(60))
            p.stock.setCount(slot, static_cast<std::int64_t>(rng() % (slot < 2 ? 12 : 40)));
    }
    return p;
}

TEST(CashSolver, SameAsExhaustiveSearchOnRandomRulesStocksAndLargerAmounts)
{
    constexpr int kLimit = 150'000;
    constexpr int kProblems = 12;
    constexpr int kAmountsEach = 4000;
    std::mt19937_64 rng(20240614);
    for (int problem = 0; problem < kProblems; ++problem) {
        const RandomProblem p = randomProblem(rng);
        // Joins the message of a failure in this block, which otherwise names the amount but not
        // the drawn rule and stock.
        SCOPED_TRACE("rule \"" + formatRule(p.rule) + "\" stock\n" + formatStock(p.stock));
        const ExhaustiveSearch search(kLimit, p.rule, p.stock);
        for (int i = 0; i < kAmountsEach; ++i) {
            // Multiples of the common units are the interesting ones.
            const int unit = std::array{1, 10, 100, 1000}[rng() % 4];
            // The + 1 lets the limit itself be drawn: with unit 1,000 the remainder is 0 to 150,
            // so the amount stays within the 150,000 the search was built for.
            const Amount amount = static_cast<Amount>(rng() % (kLimit / unit + 1) * unit);
            expectSameAsSearch(search, amount, p.rule, p.stock);
        }
    }
}

// Beyond any search's reach: the two methods of the solver agree, and the
// answer is a payment within the rule and the stock.
TEST(CashSolver, BothMethodsAgreeUpToTheEntryMaximum)
{
    std::mt19937_64 rng(7);
    for (int i = 0; i < 20000; ++i) {
        RandomProblem p = randomProblem(rng);
        // Half of the problems get deep stocks: a count of 12 becomes 12,000 to 12,999. Unlimited
        // slots are passed over, as setting a count would limit them.
        if (i % 2 == 0) {
            for (int slot = 0; slot < kSlotCount; ++slot) {
                if (!p.stock.isUnlimited(slot))
                    p.stock.setCount(slot, p.stock.count(slot) * 1000 + rng() % 1000);
            }
        }
        const Amount amount = static_cast<Amount>(rng() % (kMaxEntryAmount + 1));
        const Payment payment = solvePayment(amount, p.rule, p.stock);
        // Stands before the branch on failures, so the two methods are compared on refused
        // problems as well.
        ASSERT_EQ(detail::solvePaymentByCostFunctions(amount, p.rule, p.stock), payment)
            << amount << " rule \"" << formatRule(p.rule) << "\"";
        const Payment fetched = payWithFetch(amount, p.rule, p.stock);
        if (isRuleFailure(payment.failure)) {
            ASSERT_EQ(fetched, payment);
            continue;
        }
        ASSERT_TRUE(fetched.paid());
        // A count of 99,999,999 times a face of 10,000 does not fit in 32 bits, so the cast comes
        // before the product.
        std::int64_t sum = 0;
        for (int slot = 0; slot < kSlotCount; ++slot) {
            const Amount n = fetched.pieces.count(slot);
            sum += std::int64_t{n} * kDenominations[slot].faceValue;
            ASSERT_GE(n, p.rule.minCount(slot));
            ASSERT_LE(n, p.rule.maxCount(slot));
            // The stock is used up before anything is fetched: seven pieces against four in stock
            // leave three to fetch, against ten none.
            ASSERT_EQ(fetched.fromBank.count(slot),
                      std::max<std::int64_t>(0, n - p.stock.count(slot)));
        }
        ASSERT_EQ(sum, amount);
        // solvePayment succeeds exactly when payWithFetch needs nothing from the bank. Both then
        // return the same Payment; otherwise they agree on what is missing.
        ASSERT_EQ(fetched.fromBank == AmountBreakdown{}, payment.paid());
        if (payment.paid())
            ASSERT_EQ(fetched, payment);
        else
            ASSERT_EQ(fetched.fromBank, payment.fromBank);
    }
}

TEST(CashSolver, DefaultRuleIsTheGreedyBreakdown)
{
    const std::array<Amount, 8> amounts{0, 1, 4, 9, 6000, 12345, 99999999, 87654321};
    // The two passes expect different counts. 99,999,999 leaves 9,999 below the 10,000s, and after
    // the 5,000 the next 4,000 is two 2,000s with the switch on, four 1,000s with it off.
    for (const bool includeNisen : {true, false}) {
        const CashRule r = CashRule::fromNisenSwitch(includeNisen);
        for (const Amount amount : amounts) {
            const Payment payment = solvePayment(amount, r);
            EXPECT_TRUE(payment.paid());
            EXPECT_EQ(payment.pieces, breakDownAmount(amount, includeNisen)) << amount;
            // The general path gives the same counts as the fast one.
            EXPECT_EQ(detail::solvePaymentByCostFunctions(amount, r, CashStock()), payment);
        }
    }
}

// With a minimum of five 1,000s, 23,000 is those five plus 18,000 as 10,000 + 5,000 + 2,000 +
// 1,000, so the expected counts are one, one, one and six.
struct ExampleCase {
    const char* name;
    Amount amount;
    const char* rule;
    const char* stock;
    Counts pieces; // 10000 5000 2000 1000 500 100 50 10 5 1
};

void PrintTo(const ExampleCase& c, std::ostream* os)
{
    *os << c.name;
}

class Example : public testing::TestWithParam<ExampleCase> {};

TEST_P(Example, FewestPieces)
{
    const ExampleCase& c = GetParam();
    const Payment payment = solvePayment(c.amount, rule(c.rule), stock(c.stock));
    ASSERT_TRUE(payment.paid()) << describeFailure(payment);
    EXPECT_EQ(payment.pieces, pieces(c.pieces));
}

//                                             10000 5000 2000 1000 500 100 50 10 5 1
INSTANTIATE_TEST_SUITE_P(
    CashSolver, Example,
    testing::Values(
        // Greedy takes the 5,000 yen note and is stuck.
        ExampleCase{
            "SixThousandFromTheSafe", 6000, "", "5000,1\n2000,3\n", {0, 0, 3, 0, 0, 0, 0, 0, 0, 0}},
        // Greedy gives 5,000 + 2,000 + ten 100s, twelve pieces.
        ExampleCase{"EightThousandWithoutThousandAndFiveHundred",
                    8000,
                    "exclude=1000,500",
                    nullptr,
                    {0, 0, 4, 0, 0, 0, 0, 0, 0, 0}},
        // 5,000 + two 500s and three 2,000s are both three pieces: the larger note wins.
        ExampleCase{"TieGoesToTheLargerNote",
                    6000,
                    "exclude=1000",
                    nullptr,
                    {0, 1, 0, 0, 2, 0, 0, 0, 0, 0}},
        ExampleCase{"AllInThousands", 23000, "only=1000", nullptr, {0, 0, 0, 23, 0, 0, 0, 0, 0, 0}},
        ExampleCase{"MinimumThousandsForChange",
                    23000,
                    "min=1000:5",
                    nullptr,
                    {1, 1, 1, 6, 0, 0, 0, 0, 0, 0}},
        ExampleCase{
            "TenThousandsRunOut", 35000, "", "10000,1\n5000,9\n", {1, 5, 0, 0, 0, 0, 0, 0, 0, 0}},
        // 2,000s make up what the 10,000s and the 5,000 leave.
        ExampleCase{"NisenWhenLargeNotesRunOut",
                    31000,
                    "",
                    "10000,2\n5000,1\n2000,9\n",
                    {2, 1, 3, 0, 0, 0, 0, 0, 0, 0}},
        ExampleCase{"EntryMaximumInOneYenCoins",
                    99999999,
                    "only=1",
                    nullptr,
                    {0, 0, 0, 0, 0, 0, 0, 0, 0, 99999999}},
        ExampleCase{"EntryMaximumFromAHugeOneYenStock",
                    99999999,
                    "only=1",
                    "1,99999999\n",
                    {0, 0, 0, 0, 0, 0, 0, 0, 0, 99999999}}),
    [](const auto& test) { return std::string(test.param.name); });

// Neighbouring amounts can fail for different reasons. With 5,000s and 2,000s, 2,500 is no
// multiple of their shared 1,000, while 3,000 is one and still has no combination.
struct FailureCase {
    const char* name;
    Amount amount;
    const char* rule;
    const char* stock;
    PaymentFailure failure;
    // Figures in the text are derived: a minimum of five 1,000s exceeds 3,000 by 2,000, and a
    // maximum of twenty 100s falls 3,000 short of 5,000.
    const char* text; // describeFailure
};

void PrintTo(const FailureCase& c, std::ostream* os)
{
    *os << c.name;
}

class Failure : public testing::TestWithParam<FailureCase> {};

TEST_P(Failure, SaysWhy)
{
    const FailureCase& c = GetParam();
    const Payment payment = solvePayment(c.amount, rule(c.rule), stock(c.stock));
    EXPECT_EQ(payment.failure, c.failure);
    EXPECT_EQ(describeFailure(payment), c.text);
    // Holds for a shortage too: the missing pieces are in fromBank, and pieces stays at zero.
    EXPECT_EQ(payment.pieces, AmountBreakdown{});
}

INSTANTIATE_TEST_SUITE_P(
    CashSolver, Failure,
    testing::Values(
        FailureCase{"Negative", -1, "", nullptr, PaymentFailure::AmountOutOfRange,
                    "0 から 99,999,999 円までの金額ではありません"},
        FailureCase{"AboveEntryMaximum", 100'000'000, "only=1", nullptr,
                    PaymentFailure::AmountOutOfRange,
                    "0 から 99,999,999 円までの金額ではありません"},
        FailureCase{"NothingAllowed", 100, "exclude=10000,5000,2000,1000,500,100,50,10,5,1",
                    nullptr, PaymentFailure::NothingAllowed, "使える金種がありません"},
        FailureCase{"NotAMultipleOfTen", 1005, "only=1000,10", nullptr, PaymentFailure::NotMultiple,
                    "使える金種では 10 円の倍数しか払えません"},
        // 2,000 and 5,000 share the unit 1,000, which is no denomination.
        FailureCase{"NotAMultipleOfTheNotesUnit", 2500, "only=5000,2000", nullptr,
                    PaymentFailure::NotMultiple, "使える金種では 1,000 円の倍数しか払えません"},
        FailureCase{"MinimumsAboveAmount", 3000, "min=1000:5", nullptr,
                    PaymentFailure::MinimumsExceedAmount, "最小枚数だけで金額を 2,000 円超えます"},
        FailureCase{"MaximumsTooLow", 5000, "only=100 max=100:20", nullptr,
                    PaymentFailure::ExceedsRuleMaximum, "最大枚数まで使っても 3,000 円足りません"},
        FailureCase{"NoCombination", 3000, "only=5000,2000", nullptr, PaymentFailure::NoCombination,
                    "使える金種と枚数ではちょうどの額になりません"},
        // The rule's fault whatever the stock: the stock is not blamed.
        FailureCase{"NoCombinationWithAStock", 3000, "only=5000,2000", "5000,9\n",
                    PaymentFailure::NoCombination, "使える金種と枚数ではちょうどの額になりません"},
        // 5,000 + 1,000 fetches one piece, two 2,000s + one fetched 2,000 one too but
        // makes three pieces.
        FailureCase{"ShortOfOneThousand", 6000, "", "5000,1\n2000,2\n",
                    PaymentFailure::ShortOfStock, "在庫が足りません: 千円 1 枚"},
        FailureCase{"StockBelowMinimum", 10000, "min=1000:5", "5000,1\n1000,3\n",
                    PaymentFailure::ShortOfStock, "在庫が足りません: 千円 2 枚"},
        FailureCase{"EntryMaximumOneYenShort", 99999999, "only=1", "1,99999998\n",
                    PaymentFailure::ShortOfStock, "在庫が足りません: 一円 1 枚"},
        FailureCase{"EmptySafe", 12345, "", "", PaymentFailure::ShortOfStock,
                    "在庫が足りません: 一万円 1 枚、二千円 1 枚、百円 3 枚、十円 4 枚、五円 1 枚"}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(CashSolver, ConflictingRuleFromSettersIsRefused)
{
    // readRuleText refuses a minimum above its maximum, so the conflict has to be built through
    // the setters, which accept it. Five 1,000s fit into 8,000, so the minimums do not exceed the
    // amount and the conflict is what gets reported.
    CashRule r;
    r.setMaxCount(3, 3);
    r.setMinCount(3, 5);
    const Payment payment = solvePayment(8000, r);
    EXPECT_EQ(payment.failure, PaymentFailure::RuleConflict);
    EXPECT_EQ(payment.slot, 3);
    EXPECT_EQ(describeFailure(payment), "千円の最小枚数が最大枚数を超えています");
}

TEST(CashSolver, MoreThanTwentyOfACoinCarriesAWarning)
{
    // 2,520 yen in 100 and 10 yen coins: 25 of the one, 2 of the other.
    const Payment payment = solvePayment(2520, rule("only=100,10"));
    ASSERT_TRUE(payment.paid());
    // Bit n stands for slot n: bit 5 is the 100 yen coin, and the two 10s in slot 7 set nothing.
    EXPECT_EQ(payment.overLegalTender, 1u << 5);
    const std::vector<LegalTenderWarning> warnings = legalTenderWarnings(payment.pieces);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].slot, 5);
    EXPECT_EQ(warnings[0].count, 25);
    EXPECT_EQ(describeLegalTender(warnings[0]),
              "百円硬貨 25 枚: 同じ硬貨は 1 回の支払いで 20 枚までしか法貨として通用しません");

    // Exactly twenty is still legal tender, and notes have no limit.
    EXPECT_EQ(solvePayment(2000, rule("only=100")).overLegalTender, 0u);
    EXPECT_EQ(solvePayment(50000, rule("only=1000")).overLegalTender, 0u);
    EXPECT_EQ(solvePayment(2100, rule("only=100")).overLegalTender, 1u << 5);
}

} // namespace
} // namespace tallivo
