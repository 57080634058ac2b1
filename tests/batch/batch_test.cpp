#include "batch.h"
#include "csv.h"
#include "display_width.h"
#include "temp_stream.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace tallivo::batch {
namespace {

std::string fixture(const std::string& name)
{
    return std::string(TALLIVO_FIXTURES) + "/" + name;
}

struct Collected {
    std::vector<BadLine> bad;
};

// Reads the inputs into a batch, collecting the lines that are not amounts.
void readAll(Batch& batch, const std::vector<std::string>& files, Collected& collected)
{
    batch.onBadLine = [&](const BadLine& bad) { collected.bad.push_back(bad); };
    for (const std::string& name : files) {
        std::FILE* in = std::fopen(fixture(name).c_str(), "rb");
        ASSERT_NE(in, nullptr) << name;
        std::string error;
        EXPECT_TRUE(readInput(in, name, batch, error)) << error;
        std::fclose(in);
    }
}

void readString(std::string_view input, Batch& batch)
{
    std::FILE* in = test::streamOf(input);
    ASSERT_NE(in, nullptr);
    std::string error;
    EXPECT_TRUE(readInput(in, "(test)", batch, error)) << error;
    std::fclose(in);
}

TEST(Batch, BadLinesAreReportedWithFileLineAndText)
{
    Batch batch(Options{});
    Collected collected;
    readAll(batch, {"bad.tsv"}, collected);
    ASSERT_EQ(collected.bad.size(), 3u);
    EXPECT_EQ(collected.bad[0].file, "bad.tsv");
    EXPECT_EQ(collected.bad[0].line, 3);
    EXPECT_EQ(collected.bad[0].text, "佐藤\t-500");
    EXPECT_EQ(collected.bad[1].line, 4);
    EXPECT_EQ(collected.bad[2].text, "高橋\t12.5");
    EXPECT_EQ(batch.rowCount(), 1);
    EXPECT_EQ(batch.tally().totalAmount(), 1000);
}

TEST(Batch, EmptyInputGivesZeroTotals)
{
    Batch batch(Options{});
    readString("", batch);
    EXPECT_EQ(batch.rowCount(), 0);
    EXPECT_EQ(batch.tally().totalAmount(), 0);
}

TEST(Batch, TwentyAmountsMatchTheWindowsCalculation)
{
    const EntryTexts entries{"215,400", "198,750", "243,120", "187,300",    "305,000",
                             "176,480", "221,905", "199,999", "264,010",    "158,230",
                             "230,000", "189,640", "3,500",   "12,345",     "870",
                             "4,000",   "9,000",   "1",       "99,999,999", "5"};
    for (bool includeNisen : {true, false}) {
        Options options;
        options.includeNisen = includeNisen;
        Batch batch(options);
        std::string input;
        for (const std::string& e : entries)
            input += "\"" + e + "\"\n";
        readString(input, batch);
        const ResultView window = runCalculation(entries, includeNisen).view;
        const WideTally& tally = batch.tally();
        for (int slot = 0; slot < kSlotCount; ++slot) {
            EXPECT_EQ(formatAmount(tally.count(slot), kDisplayPattern), window.countText[slot]);
            EXPECT_EQ(formatAmount(tally.slotValue(slot), kDisplayPattern),
                      window.amountText[slot]);
        }
        EXPECT_EQ(formatAmount(tally.totalCount(), kDisplayPattern), window.totalCountText);
        EXPECT_EQ(formatAmount(tally.totalAmount(), kDisplayPattern), window.totalAmountText);
    }
}

TEST(Batch, AMillionFullAmountsAddUpWithoutBeingKept)
{
    Options options;
    options.keepRows = false;
    Batch batch(options);
    std::string input;
    for (int i = 0; i < 1'000'000; ++i)
        input += (i % 2 == 0) ? "99,999,999\n" : "99999999\r\n";
    readString(input, batch);
    EXPECT_EQ(batch.rowCount(), 1'000'000);
    EXPECT_TRUE(batch.rows().empty());
    EXPECT_EQ(batch.tally().totalAmount(), std::int64_t{99'999'999} * 1'000'000);
    EXPECT_EQ(batch.tally().count(0), std::int64_t{9999} * 1'000'000);
    EXPECT_EQ(batch.tally().totalCount(), std::int64_t{10017} * 1'000'000);
}

TEST(Batch, LinesCutByTheReadBufferAreWhole)
{
    // Lines of varying length across many 1 MiB reads, in CP932 as well.
    Options options;
    options.keepRows = false;
    for (Encoding encoding : {Encoding::Utf8, Encoding::Cp932}) {
        options.encoding = encoding;
        Batch batch(options);
        std::string input;
        std::int64_t sum = 0;
        for (int i = 0; input.size() < (3u << 20); ++i) {
            const int amount = int((std::int64_t{i} * 7919) % 99'999'999);
            input += std::to_string(amount) + (i % 3 == 0 ? "\r\n" : "\n");
            sum += amount;
        }
        readString(input, batch);
        EXPECT_EQ(batch.badLineCount(), 0);
        EXPECT_EQ(batch.tally().totalAmount(), sum);
    }
}

struct FieldsCase {
    const char* name;
    const char* line;
    std::vector<std::string> fields;
};

void PrintTo(const FieldsCase& c, std::ostream* os)
{
    *os << c.name;
}

class Fields : public testing::TestWithParam<FieldsCase> {};

TEST_P(Fields, Split)
{
    EXPECT_EQ(splitFields(GetParam().line), GetParam().fields);
}

INSTANTIATE_TEST_SUITE_P(
    Csv, Fields,
    testing::Values(FieldsCase{"Plain", "a,b", {"a", "b"}},
                    FieldsCase{"QuotedComma", "山田,\"12,345\"", {"山田", "12,345"}},
                    FieldsCase{"EscapedQuote", "\"a \"\"b\"\"\",1", {"a \"b\"", "1"}},
                    FieldsCase{"TabsWin", "a,b\t1,000", {"a,b", "1,000"}},
                    FieldsCase{"EmptyFields", ",,", {"", "", ""}},
                    FieldsCase{"UnclosedQuote", "\"abc", {"abc"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DisplayWidth, WideCharactersTakeTwoColumns)
{
    EXPECT_EQ(displayWidth("abc"), 3);
    EXPECT_EQ(displayWidth("山田"), 4);
    EXPECT_EQ(displayWidth("１２"), 4);
    EXPECT_EQ(displayWidth("ﾔﾏﾀﾞ"), 4); // half-width katakana stay narrow
    EXPECT_EQ(displayWidth("\xff"), 1);
}

} // namespace
} // namespace tallivo::batch
