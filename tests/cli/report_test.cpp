#include "batch/batch.h"
#include "batch/payroll_reader.h"
#include "cli/report.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace tallivo::cli {
namespace {

std::string slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

class Rows final : public RowSource {
public:
    bool rewind() override
    {
        m_next = 0;
        return true;
    }
    bool next(ReportRow& row) override
    {
        if (m_next == rows.size())
            return false;
        row = rows[m_next++];
        return true;
    }
    std::vector<ReportRow> rows;

private:
    std::size_t m_next = 0;
};

class Text final : public OutputSink {
public:
    bool write(std::string_view text, const ReportRow*) override
    {
        written.append(text);
        return true;
    }
    std::string written;
};

// Reads the inputs as the command does; every line must be read.
void readAll(batch::Batch& batch, Rows& rows, const std::vector<std::string>& files,
             bool includeNisen)
{
    for (std::size_t i = 0; i < files.size(); ++i) {
        std::FILE* in = std::fopen((std::string(TALLIVO_FIXTURES) + "/" + files[i]).c_str(), "rb");
        ASSERT_NE(in, nullptr) << files[i];
        batch::ReadEvents events;
        events.row = [&](const batch::PayrollRow& row) {
            const AmountBreakdown pieces = breakDownAmount(row.amount, includeNisen);
            EXPECT_TRUE(batch.add(row.amount, pieces));
            rows.rows.push_back({i, row.line, row.names, row.amount, pieces, {}, {}, {}});
        };
        events.badLine = [&](const batch::ReadProblem& bad) {
            ADD_FAILURE() << files[i] << ":" << bad.line << " " << bad.reason;
        };
        EXPECT_EQ(batch::readPayroll(in, {}, events).status, batch::ReadStatus::Done);
        std::fclose(in);
    }
}

struct GoldenCase {
    const char* name;
    std::vector<std::string> inputs;
    bool includeNisen;
    ReportOptions report;
    const char* golden;
};

void PrintTo(const GoldenCase& c, std::ostream* os)
{
    *os << c.name;
}

class Golden : public testing::TestWithParam<GoldenCase> {};

TEST_P(Golden, ReportMatches)
{
    const GoldenCase& c = GetParam();
    batch::Batch batch;
    Rows rows;
    readAll(batch, rows, c.inputs, c.includeNisen);
    ReportData data;
    data.rows = &rows;
    data.totals = &batch;
    data.nisenColumn = c.includeNisen;
    Text out;
    ASSERT_TRUE(writeReport(out, data, c.report));
    EXPECT_EQ(out.written, slurp(std::string(TALLIVO_GOLDEN) + "/" + c.golden));
}

// payroll.csv is UTF-8 with a BOM and CRLF, a header row, Japanese names,
// quoted and full-width amounts; payroll-cp932.csv is the same table as a
// Japanese spreadsheet writes it (CP932, ¥ as 0x5C).
INSTANTIATE_TEST_SUITE_P(
    Formats, Golden,
    testing::Values(
        GoldenCase{"Text", {"payroll.csv"}, true, {Format::Text}, "payroll.txt"},
        GoldenCase{"TextFromCp932", {"payroll-cp932.csv"}, true, {Format::Text}, "payroll.txt"},
        GoldenCase{"Csv", {"payroll.csv"}, true, {Format::Csv}, "payroll.out.csv"},
        GoldenCase{"Json", {"payroll.csv"}, true, {Format::Json}, "payroll.json"},
        GoldenCase{"TotalsBankNoNisenTwoFiles",
                   {"payroll.csv", "amounts.txt"},
                   false,
                   {Format::Text, true, true},
                   "totals-bank-no-nisen.txt"}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(Report, LeftOutLinesAreCountedInEveryFormat)
{
    batch::Batch batch;
    Rows rows;
    ReportData data;
    data.rows = &rows;
    data.totals = &batch;
    data.skippedLines = 3;
    for (const auto& [format, told] : {std::pair{Format::Text, "読み飛ばした行     3\n"},
                                       std::pair{Format::Csv, "読み飛ばした行,3\r\n"},
                                       std::pair{Format::Json, "\"skippedLines\": 3}"}}) {
        Text out;
        ASSERT_TRUE(writeReport(out, data, {format}));
        EXPECT_NE(out.written.find(told), std::string::npos) << out.written;
    }
}

TEST(Report, NamesCannotMoveTheCursor)
{
    EXPECT_EQ(terminalText("\x1b[31m赤\x1b[0m"), "\\x1B[31m赤\\x1B[0m");
    EXPECT_EQ(terminalText(std::string("a\0b", 3)), "a\\x00b");
    EXPECT_EQ(terminalText("\u202Eabc"), "\\u202Eabc");
    EXPECT_EQ(terminalText("名\t前"), "名\\x09前");
    EXPECT_EQ(terminalText("名\t前", true), "名\t前");
}

TEST(Report, AFailedWriteStopsTheReport)
{
    class Failing final : public OutputSink {
    public:
        bool write(std::string_view, const ReportRow*) override
        {
            ++writes;
            return false;
        }
        int writes = 0;
    };
    batch::Batch batch;
    Rows rows;
    for (int i = 0; i < 100; ++i) {
        ASSERT_TRUE(batch.add(1000, breakDownAmount(1000, true)));
        rows.rows.push_back({0, i + 1, {"名"}, 1000, breakDownAmount(1000, true), {}, {}, {}});
    }
    ReportData data;
    data.rows = &rows;
    data.totals = &batch;
    for (Format format : {Format::Text, Format::Csv, Format::Json}) {
        Failing out;
        EXPECT_FALSE(writeReport(out, data, {format}));
        EXPECT_EQ(out.writes, 1);
    }
}

} // namespace
} // namespace tallivo::cli
