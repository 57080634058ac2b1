#include "batch.h"
#include "report.h"
#include "temp_stream.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace tallivo::cli {
namespace {

using namespace tallivo::batch;

std::string slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Reads the inputs into a batch; every line must be an amount.
void readAll(Batch& batch, const std::vector<std::string>& files)
{
    batch.onBadLine = [](const BadLine& bad) { ADD_FAILURE() << bad.file << ":" << bad.line; };
    for (const std::string& name : files) {
        std::FILE* in = std::fopen((std::string(TALLIVO_FIXTURES) + "/" + name).c_str(), "rb");
        ASSERT_NE(in, nullptr) << name;
        std::string error;
        EXPECT_TRUE(readInput(in, name, batch, error)) << error;
        std::fclose(in);
    }
}

std::string render(const Batch& batch, const ReportOptions& report)
{
    return test::captured([&](std::FILE* out) { writeReport(out, batch, report); });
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
    Options options;
    options.includeNisen = c.includeNisen;
    options.keepRows = !c.report.totalsOnly;
    Batch batch(options);
    readAll(batch, c.inputs);
    EXPECT_EQ(render(batch, c.report), slurp(std::string(TALLIVO_GOLDEN) + "/" + c.golden));
}

// payroll.csv is UTF-8 with a BOM and CRLF, a header row, Japanese names,
// quoted and full-width amounts; payroll-cp932.csv is the same table as a
// Japanese spreadsheet writes it (CP932, ¥ as 0x5C).
INSTANTIATE_TEST_SUITE_P(
    Formats, Golden,
    testing::Values(
        GoldenCase{"Text", {"payroll.csv"}, true, {Format::Text, false, false}, "payroll.txt"},
        GoldenCase{"TextFromCp932",
                   {"payroll-cp932.csv"},
                   true,
                   {Format::Text, false, false},
                   "payroll.txt"},
        GoldenCase{"Csv", {"payroll.csv"}, true, {Format::Csv, false, false}, "payroll.out.csv"},
        GoldenCase{"Json", {"payroll.csv"}, true, {Format::Json, false, false}, "payroll.json"},
        GoldenCase{"TotalsBankNoNisenTwoFiles",
                   {"payroll.csv", "amounts.txt"},
                   false,
                   {Format::Text, true, true},
                   "totals-bank-no-nisen.txt"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Report, EmptyInputGivesZeroTotals)
{
    Batch batch(Options{});
    std::FILE* in = test::streamOf("");
    std::string error;
    EXPECT_TRUE(readInput(in, "(test)", batch, error));
    std::fclose(in);
    const std::string json = render(batch, {Format::Json, false, false});
    EXPECT_NE(json.find("\"rows\": [],"), std::string::npos);
    EXPECT_NE(json.find("\"amount\": 0}"), std::string::npos);
}

} // namespace
} // namespace tallivo::cli
