#include "calculation.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

using namespace tallivo;

void BM_BreakDownAmount(benchmark::State& state)
{
    std::mt19937 rng(1);
    std::uniform_int_distribution<Amount> amountOf(0, kMaxEntryAmount);
    std::vector<Amount> amounts(4096);
    for (Amount& a : amounts)
        a = amountOf(rng);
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
