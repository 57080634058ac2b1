#include "batch/batch.h"
#include "batch/payroll_reader.h"
#include "cli/report.h"
#include "cli/row_spool.h"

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

// The spool notes the widest cell of each column as rows go in; the table
// laid out from those notes is the one measured row by row: with names that
// are escaped, wide or missing, a second name column, figures of every width,
// the 2,000 yen column off, the bank column of a stock, and people paid by
// transfer (in part, and wholly: the widest name, which is in no row of the
// table). The JSON from the spool is the one from the rows, transfers and all.
TEST(Report, TheTextTableFromNotedWidthsIsTheMeasuredOne)
{
    const std::vector<std::vector<std::string>> names = {
        {"山田 太郎", "やまだ"},
        {"\x1b[31m\x1b[1m\x1b[4mRed\x1b[0m\x1b[0m", ""},
        {"Ｗｉｄｅ　名前ですよ"},
        {"\u202Eabc", "b\tc"},
        {"", "x"},
        {std::string("a\0b", 3), "c"},
        {"振込だけで払われるとても長い名前の人と、その名前の続き"}};
    const std::vector<Amount> amounts = {99'999'999, 0, 2'000, 1, 123'456, 88'888'888, 0};
    const std::vector<Amount> transfers = {0, 0, 0, 0, 191'000, 0, 99'999'999};
    for (const bool withStock : {false, true}) {
        for (const bool nisen : {true, false}) {
            batch::Batch batch;
            Rows rows;
            Result<RowSpool> opened = RowSpool::open(true);
            ASSERT_TRUE(opened);
            RowSpool& spool = *opened;
            for (std::size_t i = 0; i < amounts.size(); ++i) {
                const AmountBreakdown pieces = breakDownAmount(amounts[i], nisen);
                ASSERT_TRUE(batch.add(amounts[i], pieces));
                const BankReason bank = !withStock ? BankReason::None : BankReason(i % 3);
                ReportRow row{0,      long(i + 1), names[i], amounts[i], pieces,
                              pieces, "",          "",       bank,       transfers[i]};
                row.envelope = amounts[i] > 0 || transfers[i] == 0;
                rows.rows.push_back(row);
                ASSERT_TRUE(spool.append(row).ok());
            }
            ReportData data;
            data.totals = &batch;
            data.nisenColumn = nisen;
            data.withStock = withStock;
            data.nameTitles = {"氏名", "ふりがな"};
            const batch::PaymentTally payments{7, 6, 0, 2, 100'190'999, 1, 1, 0, 2, 0};
            data.payments = &payments;
            for (const ReportOptions& options :
                 {ReportOptions{Format::Text, false, true}, ReportOptions{Format::Json}}) {
                Text measured;
                data.rows = &rows;
                data.maxima = nullptr;
                ASSERT_TRUE(writeReport(measured, data, options));
                Text noted;
                data.rows = &spool;
                data.maxima = &spool.maxima();
                ASSERT_TRUE(writeReport(noted, data, options));
                EXPECT_EQ(noted.written, measured.written);
                EXPECT_EQ(measured.written.find("振込だけ") == std::string::npos,
                          options.format == Format::Text);
            }
        }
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
