#include "batch/batch.h"
#include "batch/display_width.h"
#include "batch/payroll_reader.h"
#include "cli/report.h"
#include "cli/row_spool.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <tuple>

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

// Every kind of row comes back from the spool as it went in, twice over
// (JSON reads the rows a second time): kept in memory, and past a limit so
// small that most of them go through the file, one of them larger than a
// block of it.
TEST(RowSpool, RowsComeBackAsTheyWentIn)
{
    auto paid = [](std::size_t input, long line, std::vector<std::string> names, Amount amount,
                   AmountBreakdown pieces) {
        ReportRow row;
        row.input = input;
        row.line = line;
        row.names = std::move(names);
        row.amount = amount;
        row.pieces = pieces;
        return row;
    };
    std::vector<ReportRow> kinds;
    // Greedy with and without the 2,000 yen note, each on the next line.
    kinds.push_back(paid(0, 2, {"山田　太郎"}, 12'345, breakDownAmount(12'345, true)));
    kinds.push_back(paid(0, 3, {"ｽｽﾞｷ"}, 2'000, breakDownAmount(2'000, false)));
    // Paid otherwise, partly from the bank, with a 社員番号 and a 所属.
    AmountBreakdown coins;
    coins.counts[5] = 5;
    ReportRow fromBank = paid(0, 4, {"a\x1b[1mb"}, 500, coins);
    fromBank.fromBank = coins;
    fromBank.id = "E001";
    fromBank.group = "営業";
    fromBank.bank = BankReason::CoinLimit;
    kinds.push_back(fromBank);
    // Paid only by transfer, a line skipped before it.
    ReportRow transferOnly = paid(0, 9, {"佐藤"}, 0, {});
    transferOnly.id = "E002";
    transferOnly.transfer = 99'999'999;
    transferOnly.envelope = false;
    kinds.push_back(transferOnly);
    // The next input, from its first line; lines going back; several names,
    // one empty, and none at all.
    kinds.push_back(paid(1, 1, {"名", "", "めい"}, 99'999'999, breakDownAmount(99'999'999, true)));
    ReportRow groupOnly = paid(1, 1, {}, 1, breakDownAmount(1, true));
    groupOnly.group = "所属だけ";
    kinds.push_back(groupOnly);
    ReportRow split =
        paid(2, 2'000'000'000L, {std::string("a\0b", 3)}, 7'000, breakDownAmount(7'000, true));
    split.transfer = 3'000;
    split.bank = BankReason::ShortOfStock;
    kinds.push_back(split);
    std::vector<ReportRow> rows;
    for (int round = 0; round < 300; ++round) {
        for (ReportRow row : kinds) {
            row.line += round * 10;
            rows.push_back(row);
        }
    }
    rows.push_back(paid(0, 1, {std::string(3 << 20, 'x')}, 10, breakDownAmount(10, true)));
    rows.push_back(kinds.front());

    for (const std::size_t limit : {RowSpool::kMemoryLimit, std::size_t(4096)}) {
        for (const bool noteWidths : {false, true}) {
            SCOPED_TRACE(testing::Message() << "limit " << limit << ", widths " << noteWidths);
            Result<RowSpool> opened = RowSpool::open(noteWidths, limit);
            ASSERT_TRUE(opened);
            RowSpool& spool = *opened;
            for (const ReportRow& row : rows)
                ASSERT_TRUE(spool.append(row).ok());
            EXPECT_EQ(spool.spilled(), limit < RowSpool::kMemoryLimit);
            for (int pass = 0; pass < 2; ++pass) {
                ASSERT_TRUE(spool.rewind());
                ReportRow back;
                std::size_t i = 0;
                for (; spool.next(back); ++i) {
                    ASSERT_LT(i, rows.size());
                    const ReportRow& row = rows[i];
                    ASSERT_EQ(std::tie(back.input, back.line, back.names, back.amount, back.pieces,
                                       back.fromBank, back.id, back.group, back.bank, back.transfer,
                                       back.envelope),
                              std::tie(row.input, row.line, row.names, row.amount, row.pieces,
                                       row.fromBank, row.id, row.group, row.bank, row.transfer,
                                       row.envelope))
                        << "row " << i << ", pass " << pass;
                    ASSERT_EQ(back.shownNames.size(), noteWidths ? row.names.size() : 0);
                    for (std::size_t n = 0; n < back.shownNames.size(); ++n) {
                        EXPECT_EQ(back.shownNames[n].width,
                                  batch::displayWidth(terminalText(row.names[n])));
                        EXPECT_EQ(back.shownNames[n].asIs,
                                  terminalText(row.names[n]) == row.names[n]);
                    }
                }
                EXPECT_EQ(i, rows.size());
                EXPECT_TRUE(spool.status().ok());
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
