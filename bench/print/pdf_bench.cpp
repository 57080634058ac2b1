// The 金種表 as a PDF file against the same rows written as the command's CSV,
// in the same run: 300 rows (a payroll) and 10,000 (a large one). Both write
// a real file through a temporary file and a rename.

#include "batch/batch.h"
#include "batch/file_io.h"
#include "cli/report.h"
#include "print/print_pdf.h"
#include "print/print_report.h"
#include "ui/toolkit.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using namespace tallivo;

struct Line {
    std::string name;
    Amount amount = 0;
};

// Invented names and payroll-sized amounts, the same for every run.
std::vector<Line> payroll(int rows)
{
    static const char* const surnames[] = {"青木", "石川", "上野", "江口", "大森", "加納", "北村",
                                           "久保", "小林", "坂口", "柴田", "菅原", "瀬川", "高田"};
    static const char* const given[] = {"葵",   "明美", "勇気", "恵子", "和也", "健太", "早紀",
                                        "翔太", "真一", "隆",   "智子", "直樹", "七海", "浩二"};
    std::vector<Line> lines;
    // The fixed seed makes the amounts repeat from run to run, so the PDF and CSV cases that ask
    // for the same number of rows get identical data.
    std::uint32_t state = 20261225;
    for (int i = 0; i < rows; ++i) {
        // Unsigned arithmetic wraps modulo 2^32, which this generator relies on. Its low bits
        // repeat with short periods, so the amount below drops eight of them before the remainder,
        // giving 120,000 to 649,999.
        state = state * 1103515245u + 12345u;
        // The surname changes on each row and the given name every 14 rows, so the pairs repeat
        // after 196. The appended index keeps each name distinct: row 15 is "石川 明美15".
        lines.push_back(
            {std::string(surnames[i % 14]) + " " + given[(i / 14) % 14] + std::to_string(i),
             Amount(120000 + (state >> 8) % 530000)});
    }
    return lines;
}

QTemporaryDir& workDir()
{
    // Created on the first call and shared by the benchmarks, which use different file names in
    // it. The directory is removed when statics are destroyed, after main returns.
    static QTemporaryDir dir;
    return dir;
}

void BM_Pdf(benchmark::State& state, print::Layout layout)
{
    const std::vector<Line> lines = payroll(int(state.range(0)));
    print::Report report;
    report.payDate = print::today();
    long number = 0;
    // Rows are broken down and added before the timed loop, so only writePdf is measured.
    for (const Line& line : lines)
        report.addRow(++number, {line.name}, line.amount, breakDownAmount(line.amount, true));
    const QString path = QDir(workDir().path()).filePath(QStringLiteral("bench.pdf"));
    for (auto _ : state) {
        if (const Result<print::Finished> written = print::writePdf(path, report, layout, {});
            !written)
            state.SkipWithError(written.error().reason.c_str());
    }
    // Counting rows as items makes the reported rate rows per second, comparable between 300 and
    // 10,000 rows.
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.counters["file_bytes"] = double(QFileInfo(path).size());
}

// The same rows with a 社員番号 and one of eight departments each, grouped:
// a subtotal per department and their summary at the end.
void BM_PdfGrouped(benchmark::State& state)
{
    static const char* const departments[] = {"営業部", "総務部", "製造部",     "経理部",
                                              "人事部", "開発部", "品質保証部", "物流センター"};
    const std::vector<Line> lines = payroll(int(state.range(0)));
    print::Report report;
    report.payDate = print::today();
    report.company = "株式会社タリボ商事";
    report.byDepartment = true;
    long number = 0;
    for (const Line& line : lines) {
        print::ReportRow row;
        row.number = ++number;
        row.names = {line.name};
        row.id = std::to_string(100000 + number);
        // 7 and 8 share no factor, so eight consecutive rows visit all eight departments: numbers
        // 1, 2, 3 give indexes 7, 6, 5. Neighbouring rows never share a department.
        row.group = departments[(number * 7) % 8];
        row.amount = line.amount;
        row.breakdown = breakDownAmount(line.amount, true);
        report.addRow(std::move(row));
    }
    const QString path = QDir(workDir().path()).filePath(QStringLiteral("grouped.pdf"));
    for (auto _ : state) {
        if (const Result<print::Finished> written =
                print::writePdf(path, report, print::Layout::Table, {});
            !written)
            state.SkipWithError(written.error().reason.c_str());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.counters["file_bytes"] = double(QFileInfo(path).size());
}

// The command's rows, from memory, and its output to a file.
class Rows final : public cli::RowSource {
public:
    // After a full pass m_next stays at the end, so the same object yields rows again only once
    // this has been called.
    bool rewind() override
    {
        m_next = 0;
        return true;
    }
    bool next(cli::ReportRow& row) override
    {
        if (m_next == rows.size())
            return false;
        // Copied, not moved: the same rows must still be intact for the next iteration.
        row = rows[m_next++];
        return true;
    }
    std::vector<cli::ReportRow> rows;

private:
    std::size_t m_next = 0;
};

// Borrows the stream and never closes it, so the file it came from must outlive the sink.
class FileSink final : public cli::OutputSink {
public:
    explicit FileSink(std::FILE* file) : m_file(file) {}
    bool write(std::string_view text, const cli::ReportRow*) override
    {
        // A short write returns false. Empty text counts as success, since zero bytes are both
        // asked for and written.
        return std::fwrite(text.data(), 1, text.size(), m_file) == text.size();
    }

private:
    std::FILE* m_file;
};

void BM_Csv(benchmark::State& state)
{
    const std::vector<Line> lines = payroll(int(state.range(0)));
    batch::Batch totals;
    Rows rows;
    long number = 0;
    for (const Line& line : lines) {
        const AmountBreakdown pieces = breakDownAmount(line.amount, true);
        totals.add(line.amount, pieces);
        rows.rows.push_back({0, ++number, {line.name}, line.amount, pieces, {}, {}, {}});
    }
    cli::ReportData data;
    // The report data points at locals of this function, which have to stay alive through the
    // loop.
    data.rows = &rows;
    data.totals = &totals;
    data.nameTitles = {"氏名"};
    // Built only after the loop above, because it starts from the tally of all rows.
    const BankOrder order(totals.tally());
    data.bankOrder = &order;
    cli::ReportOptions options;
    options.format = cli::Format::Csv;
    const std::string path = workDir().filePath(QStringLiteral("bench.csv")).toStdString();
    for (auto _ : state) {
        // As the command writes -o FILE: a temporary file renamed over it.
        Result<batch::AtomicFile> file = batch::AtomicFile::open(path);
        if (!file) {
            state.SkipWithError("the CSV was not written");
            // Leaves the loop, since a failed result has no stream to take below.
            break;
        }
        FileSink sink(file->stream());
        // The short circuit means commit is called only after the whole report was written.
        if (!cli::writeReport(sink, data, options) || !file->commit())
            state.SkipWithError("the CSV was not written");
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK_CAPTURE(BM_Pdf, table, print::Layout::Table)
    ->Arg(300)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Pdf, receipt, print::Layout::Receipt)->Arg(300)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Pdf, slips, print::Layout::Slips)->Arg(300)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PdfGrouped)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Csv)->Arg(300)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char* argv[])
{
    // Must precede the application object, whose constructor picks the platform plugin. It
    // replaces any value already in the environment.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    installFontSubstitutions();
    // Runs after QGuiApplication has taken its own options out of argv, leaving the rest for the
    // benchmark library.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}
