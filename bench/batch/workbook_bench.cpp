// Reading a payroll list from a workbook against the same list as CSV, in
// the same run: the CSV and the workbook through the whole reader (the rules
// over each source), the records of the sheet alone (one pass, and two, as
// the rules made before a workbook's survey came from its first rows), and
// the sheet's XML only unpacked. The files come from bench/batch/workbook.sh
// (TALLIVO_BENCH_CSV, TALLIVO_BENCH_XLSX).

#include "batch/payroll_reader.h"
#include "batch/workbook_reader.h"
#include "batch/workbook_records.h"

#include <benchmark/benchmark.h>
#include <expat.h>
#include <zip.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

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

void workbookThroughTheReader(benchmark::State& state)
{
    std::FILE* file = std::fopen(path("TALLIVO_BENCH_XLSX").c_str(), "rb");
    if (!file) {
        state.SkipWithError("TALLIVO_BENCH_XLSX names no file");
        return;
    }
    long rows = 0;
    for (auto _ : state) {
        rows = 0;
        WorkbookError error;
        std::unique_ptr<Workbook> book = Workbook::open(file, error);
        const std::optional<std::size_t> sheet = book ? book->findSheet("", error) : std::nullopt;
        if (!sheet) {
            state.SkipWithError(error.message.c_str());
            break;
        }
        WorkbookRecords records(*book, *sheet);
        ReadEvents events;
        events.row = [&](const PayrollRow&) { ++rows; };
        const ReadResult result = readTable(records, {}, events);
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

// The two parts a workbook's list is read from, unpacked a chunk at a time
// into `take`: what any reader of the file pays before it parses a byte.
template <typename Take> bool unpackParts(const std::string& file, Take take)
{
    int failure = 0;
    zip_t* archive = zip_open(file.c_str(), ZIP_RDONLY, &failure);
    if (!archive)
        return false;
    std::vector<char> buffer(1 << 16);
    bool read = true;
    for (const char* part : {"xl/sharedStrings.xml", "xl/worksheets/sheet1.xml"}) {
        zip_file_t* entry = zip_fopen(archive, part, 0);
        if (!entry) {
            read = false;
            break;
        }
        zip_int64_t got = 0;
        while ((got = zip_fread(entry, buffer.data(), buffer.size())) > 0)
            take(buffer.data(), std::size_t(got), false);
        take(buffer.data(), 0, true);
        zip_fclose(entry);
    }
    zip_discard(archive);
    return read;
}

void workbookUnpackedOnly(benchmark::State& state)
{
    std::uint64_t bytes = 0;
    for (auto _ : state) {
        bytes = 0;
        if (!unpackParts(path("TALLIVO_BENCH_XLSX"),
                         [&](const char*, std::size_t length, bool) { bytes += length; })) {
            state.SkipWithError("TALLIVO_BENCH_XLSX names no LibreOffice workbook");
            break;
        }
    }
    state.counters["MB"] = double(bytes) / 1e6;
}

// Unpacked and parsed by expat with no handlers at all: the floor of any
// reader built on it.
void workbookParsedBare(benchmark::State& state)
{
    for (auto _ : state) {
        XML_Parser parser = nullptr;
        const bool read = unpackParts(path("TALLIVO_BENCH_XLSX"),
                                      [&](const char* data, std::size_t length, bool last) {
                                          if (!parser)
                                              parser = XML_ParserCreate("UTF-8");
                                          XML_Parse(parser, data, int(length), last);
                                          if (last) {
                                              XML_ParserFree(parser);
                                              parser = nullptr;
                                          }
                                      });
        if (!read) {
            state.SkipWithError("TALLIVO_BENCH_XLSX names no LibreOffice workbook");
            break;
        }
    }
}

} // namespace

BENCHMARK(csvThroughTheReader)->Unit(benchmark::kMillisecond);
BENCHMARK(workbookThroughTheReader)->Unit(benchmark::kMillisecond);
BENCHMARK(workbookRecords)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(workbookUnpackedOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(workbookParsedBare)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
