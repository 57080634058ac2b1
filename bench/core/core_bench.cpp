#include "core/calculation.h"
#include "core/cash_count.h"
#include "core/cash_solver.h"
#include "core/stock_plan.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

using namespace tallivo;

// The same 4,096 amounts for the greedy breakdown and the solver's cases.
const std::vector<Amount>& randomAmounts()
{
    static const std::vector<Amount> amounts = [] {
        std::mt19937 rng(1);
        std::uniform_int_distribution<Amount> amountOf(0, kMaxEntryAmount);
        std::vector<Amount> list(4096);
        for (Amount& a : list)
            a = amountOf(rng);
        return list;
    }();
    return amounts;
}

CashRule ruleOf(const char* text)
{
    return readRuleText(text).rule;
}

CashStock stockOf(const char* text)
{
    return readStockText(text).stock;
}

void BM_BreakDownAmount(benchmark::State& state)
{
    const Amount* const amounts = randomAmounts().data(); // held in a register
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(breakDownAmount(amounts[i++ & 4095], true));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BreakDownAmount);

void BM_RunCalculationFullEntries(benchmark::State& state)
{
    EntryTexts texts;
    texts.fill("99,999,999");
    for (auto _ : state)
        benchmark::DoNotOptimize(runCalculation(texts, true));
}
BENCHMARK(BM_RunCalculationFullEntries);

void BM_RunCalculationTypicalMix(benchmark::State& state)
{
    // A pay-envelope day: a dozen wages, a few small sums, the rest empty.
    const EntryTexts texts{"215,400", "198,750", "243,120", "187,300", "305,000",
                           "176,480", "221,905", "199,999", "264,010", "158,230",
                           "230,000", "189,640", "3,500",   "12,345",  "870",
                           "",        "",        "",        "",        ""};
    for (auto _ : state)
        benchmark::DoNotOptimize(runCalculation(texts, true));
}
BENCHMARK(BM_RunCalculationTypicalMix);

void BM_FormatEntryText(benchmark::State& state)
{
    const std::string typed = "1,234,5678";
    for (auto _ : state)
        benchmark::DoNotOptimize(formatAmount(typed, kEntryPattern));
}
BENCHMARK(BM_FormatEntryText);

} // namespace

// The default rule and an unlimited stock: the greedy table look-ups.
void BM_SolveFastPath(benchmark::State& state)
{
    const Amount* const amounts = randomAmounts().data(); // held in a register
    const CashRule rule;
    const CashStock stock;
    std::size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(solvePayment(amounts[i++ & 4095], rule, stock));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SolveFastPath);

// Rows the stock can pay under a rule: denominations excluded, minimums,
// maximums, bounded stock. Arg 0-3 picks the case; arg 1 = 1 runs the general
// method (cost functions) on the same rows instead of the candidate counts.
struct ConstrainedCase {
    const char* label;
    const char* rule;
    const char* stock; // nullptr: unlimited
};

constexpr std::array<ConstrainedCase, 4> kConstrained{{
    {"excluded", "exclude=1000,500", nullptr},
    {"minimums", "min=1000:5,100:10", nullptr},
    {"stock", "",
     "10000,100000000\n5000,1000000\n2000,1000000\n1000,1000000\n500,1000000\n"
     "100,1000000\n50,1000000\n10,1000000\n5,1000000\n1,1000000\n"},
    {"all", "exclude=10000,2000 min=1000:5 max=100:20",
     "5000,100000000\n1000,1000000\n500,1000000\n100,1000000\n50,1000000\n10,1000000\n"
     "5,1000000\n1,1000000\n"},
}};

void BM_SolveConstrained(benchmark::State& state)
{
    const ConstrainedCase& c = kConstrained[state.range(0)];
    const bool costFunctions = state.range(1) == 1;
    const CashRule rule = ruleOf(c.rule);
    const CashStock stock = c.stock ? stockOf(c.stock) : CashStock();
    const Amount* const amounts = randomAmounts().data(); // held in a register
    for (const Amount a : randomAmounts()) {
        if (!solvePayment(a, rule, stock).paid()) {
            state.SkipWithError("a row of the case is not paid");
            return;
        }
    }
    std::size_t i = 0;
    for (auto _ : state) {
        const Amount a = amounts[i++ & 4095];
        benchmark::DoNotOptimize(costFunctions ? detail::solvePaymentByCostFunctions(a, rule, stock)
                                               : solvePayment(a, rule, stock));
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel(std::string(c.label) + (costFunctions ? " cost functions" : " candidates"));
}
BENCHMARK(BM_SolveConstrained)->ArgsProduct({{0, 1, 2, 3}, {0, 1}});

// 99,999,999 yen with only 1 yen coins, from a stock that has them all.
void BM_SolveOneYenOnlyEntryMaximum(benchmark::State& state)
{
    const CashRule rule = ruleOf("only=1");
    const CashStock stock = stockOf("1,99999999\n");
    for (auto _ : state)
        benchmark::DoNotOptimize(solvePayment(kMaxEntryAmount, rule, stock));
}
BENCHMARK(BM_SolveOneYenOnlyEntryMaximum);

// Rows the stock cannot pay: the reason names the fewest pieces to fetch, so
// the general method runs after the candidates fail.
void BM_SolveShortOfStock(benchmark::State& state)
{
    const CashRule rule;
    const CashStock stock = stockOf("10000,100000\n5000,3\n2000,0\n1000,2\n500,1\n100,3\n"
                                    "50,0\n10,2\n5,0\n1,3\n");
    const Amount* const amounts = randomAmounts().data(); // held in a register
    std::size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(solvePayment(amounts[i++ & 4095], rule, stock));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SolveShortOfStock);

// The slowest row found: a search over rules, stocks and amounts for the most
// segments in the cost functions (288 in all) settled on rows like this one,
// every slot with a minimum, stock and bank pieces, and a large amount.
void BM_PayWithFetchWorstCase(benchmark::State& state)
{
    const CashRule rule =
        ruleOf("min=10000:23,5000:22,2000:16,1000:16,500:20,50:33,10:34,5:21,1:24 "
               "max=10000:6780309,5000:1991786,2000:4731394,50:2955133,10:715905,1:1792936");
    const CashStock stock = stockOf("10000,1\n5000,61\n2000,47\n1000,89\n500,86\n100,683798\n"
                                    "50,342446\n10,428329\n5,6229415\n1,588051\n");
    for (auto _ : state)
        benchmark::DoNotOptimize(payWithFetch(89781647, rule, stock));
}
BENCHMARK(BM_PayWithFetchWorstCase);

// A payroll list served from a safe that runs out part of the way, with the
// bank order for the rest: both passes over the rows.
void BM_PlanStock(benchmark::State& state)
{
    std::mt19937 rng(300);
    const std::array<CashRule, 3> rules{CashRule(), ruleOf("exclude=10000"), ruleOf("min=1000:5")};
    std::vector<PayoutRow> rows(static_cast<std::size_t>(state.range(0)));
    for (PayoutRow& row : rows)
        row = {static_cast<Amount>(150'000 + rng() % 150'000), rules[rng() % 3]};
    CashStock stock;
    for (int slot = 0; slot < kSlotCount; ++slot)
        stock.setCount(slot, static_cast<std::int64_t>(rows.size()) * (slot == 0 ? 12 : 1));
    for (auto _ : state)
        benchmark::DoNotOptimize(planStock(rows, stock));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PlanStock)->Arg(300)->Arg(100'000)->Unit(benchmark::kMillisecond);

// The float kept by amount, as the count window works it out on every
// keystroke: an evening's drawer and 30,000 yen; a safe full to the limit
// and the largest float. Beside them, the solver's one payment the earlier
// rule made of the same drawer (its deposit from the counted pieces), as
// the baseline.
CashCount benchDrawer()
{
    CashCount count;
    const std::int64_t pieces[kSlotCount] = {12, 6, 1, 25, 14, 63, 22, 48, 9, 37};
    for (int slot = 0; slot < kSlotCount; ++slot)
        count.set(slot, pieces[slot]);
    return count;
}

void BM_KeepFloatAmountDrawer(benchmark::State& state)
{
    const CashCount count = benchDrawer();
    for (auto _ : state)
        benchmark::DoNotOptimize(keepFloatAmount(count, 30000));
}
BENCHMARK(BM_KeepFloatAmountDrawer);

void BM_DepositBySolverDrawer(benchmark::State& state)
{
    const CashCount count = benchDrawer();
    CashStock usable = CashStock::empty();
    for (int slot = 0; slot < kSlotCount; ++slot)
        usable.setCount(slot, std::min<std::int64_t>(count.pieces(slot),
                                                     30000 / kDenominations[slot].faceValue));
    for (auto _ : state)
        benchmark::DoNotOptimize(
            solvePayment(Amount(count.totalAmount() - 30000), CashRule(), usable));
}
BENCHMARK(BM_DepositBySolverDrawer);

void BM_KeepFloatAmountFullSafe(benchmark::State& state)
{
    CashCount count;
    for (int slot = 0; slot < kSlotCount; ++slot)
        count.set(slot, kMaxLooseCount, kMaxPackCount);
    for (auto _ : state)
        benchmark::DoNotOptimize(keepFloatAmount(count, kMaxFloatAmount));
}
BENCHMARK(BM_KeepFloatAmountFullSafe);
