// Reading a payroll list from a workbook against the same list as CSV, in
// the same run: the records of the sheet (one pass, and the two passes the
// reader's rules make), and the CSV through the whole reader. The files come
// from bench/batch/workbook.sh (TALLIVO_BENCH_CSV, TALLIVO_BENCH_XLSX).

#include "batch/payroll_reader.h"
#include "batch/workbook_reader.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

using namespace tallivo::batch;

namespace {

std::string path(const char* variable)
{
    const char* value = std::getenv(variable);
    return value ? value : "";
}

void csvThroughTheReader(benchmark::State& state)
{
    std::FILE* file = std::fopen(path("TALLIVO_BENCH_CSV").c_str(), "rb");
    if (!file) {
        state.SkipWithError("TALLIVO_BENCH_CSV names no file");
        return;
    }
    long rows = 0;
    for (auto _ : state) {
        rows = 0;
        ReadEvents events;
        events.row = [&](const PayrollRow&) { ++rows; };
        const ReadResult result = readPayroll(file, {}, events);
        benchmark::DoNotOptimize(result.status);
    }
    state.counters["rows"] = double(rows);
    std::fclose(file);
}

void workbookRecords(benchmark::State& state)
{
    std::FILE* file = std::fopen(path("TALLIVO_BENCH_XLSX").c_str(), "rb");
    if (!file) {
        state.SkipWithError("TALLIVO_BENCH_XLSX names no file");
        return;
    }
    const int passes = int(state.range(0));
    long records = 0;
    for (auto _ : state) {
        WorkbookError error;
        std::unique_ptr<Workbook> book = Workbook::open(file, error);
        if (!book) {
            state.SkipWithError(error.message.c_str());
            break;
        }
        const std::optional<std::size_t> sheet = book->findSheet("", error);
        for (int pass = 0; pass < passes; ++pass) {
            records = 0;
            WorksheetEvents events;
            events.record = [&](const WorksheetRecord& record) {
                benchmark::DoNotOptimize(record.cells.data());
                return ++records, true;
            };
            benchmark::DoNotOptimize(book->readSheet(*sheet, events).records);
        }
    }
    state.counters["records"] = double(records);
    std::fclose(file);
}

} // namespace

BENCHMARK(csvThroughTheReader)->Unit(benchmark::kMillisecond);
BENCHMARK(workbookRecords)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
