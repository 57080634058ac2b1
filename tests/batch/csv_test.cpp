#include "batch/csv.h"
#include "batch/display_width.h"

#include <gtest/gtest.h>

namespace tallivo::batch {
namespace {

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

// As views the fields are the same, and those the record holds whole point into it.
TEST_P(Fields, SplitAsViews)
{
    const std::string_view line = GetParam().line;
    const char separator = line.find('\t') != std::string_view::npos ? '\t' : ',';
    std::string buffer = "left from the record before";
    std::vector<std::string_view> views;
    splitFieldViews(line, separator, buffer, views);
    EXPECT_EQ(std::vector<std::string>(views.begin(), views.end()), GetParam().fields);
    for (std::string_view view : views) {
        const bool inRecord =
            view.data() >= line.data() && view.data() <= line.data() + line.size();
        const bool inBuffer =
            view.data() >= buffer.data() && view.data() <= buffer.data() + buffer.size();
        EXPECT_TRUE(inRecord || inBuffer) << view;
        if (line.find(view) == std::string_view::npos) {
            EXPECT_TRUE(inBuffer) << view;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Csv, Fields,
    testing::Values(FieldsCase{"Plain", "a,b", {"a", "b"}},
                    FieldsCase{"QuotedComma", "山田,\"12,345\"", {"山田", "12,345"}},
                    FieldsCase{"EscapedQuote", "\"a \"\"b\"\"\",1", {"a \"b\"", "1"}},
                    FieldsCase{"TabsWin", "a,b\t1,000", {"a,b", "1,000"}},
                    FieldsCase{"EmptyFields", ",,", {"", "", ""}},
                    FieldsCase{"UnclosedQuote", "\"abc", {"abc"}},
                    FieldsCase{"QuoteInsideAFieldIsText", "a\"b,1", {"a\"b", "1"}},
                    FieldsCase{"LineBreakInQuotes", "\"a\nb\",1", {"a\nb", "1"}},
                    FieldsCase{
                        "TextAfterTheClosingQuote", "\"ab\"cd,\"\"\"\",x", {"abcd", "\"", "x"}}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(DisplayWidth, WideCharactersTakeTwoColumns)
{
    EXPECT_EQ(displayWidth("abc"), 3);
    EXPECT_EQ(displayWidth("山田"), 4);
    EXPECT_EQ(displayWidth("１２"), 4);
    EXPECT_EQ(displayWidth("ﾔﾏﾀﾞ"), 4); // half-width katakana stay narrow
    EXPECT_EQ(displayWidth("\xff"), 1);
    // Neighbours of which one is wide and one not, in the same block of
    // code points, and a character past U+FFFF.
    EXPECT_EQ(displayWidth("\u303E\u303F"), 3);
    EXPECT_EQ(displayWidth("\u4DBF\u4DC0"), 3);
    EXPECT_EQ(displayWidth("\uFF60\uFF61"), 3);
    EXPECT_EQ(displayWidth("\u115F\u1160"), 3);
    EXPECT_EQ(displayWidth("\U00020000"), 2);
}

TEST(Csv, CellsAreQuotedOnlyWhenTheyMustBe)
{
    EXPECT_EQ(quoteCsvCell("山田"), "山田");
    EXPECT_EQ(quoteCsvCell("鈴木, 一郎"), "\"鈴木, 一郎\"");
    EXPECT_EQ(quoteCsvCell("a \"b\""), "\"a \"\"b\"\"\"");
    EXPECT_EQ(quoteCsvCell("a\nb"), "\"a\nb\"");
    // Read back, each is the cell it was.
    for (const char* cell : {"山田", "鈴木, 一郎", "a \"b\"", "a\nb", ""})
        EXPECT_EQ(splitFields(quoteCsvCell(cell) + ",1", ','),
                  (std::vector<std::string>{cell, "1"}));
    // In TSV a comma is plain text and a tab is what must be quoted.
    EXPECT_EQ(quoteTsvCell("鈴木, 一郎"), "鈴木, 一郎");
    EXPECT_EQ(quoteTsvCell("a\tb"), "\"a\tb\"");
    EXPECT_EQ(quoteTsvCell("a\r\nb"), "\"a\r\nb\"");
    for (const char* cell : {"鈴木, 一郎", "a\tb", "a \"b\"", "a\r\nb"})
        EXPECT_EQ(splitFields(quoteTsvCell(cell) + "\t1", '\t'),
                  (std::vector<std::string>{cell, "1"}));
}

// The guard both the command's CSV and the sheet's 金種表 put on names.
TEST(Csv, TextThatLooksLikeAFormulaIsWrittenAsText)
{
    EXPECT_EQ(csvTextCell("=HYPERLINK(\"x\")"), "\"'=HYPERLINK(\"\"x\"\")\"");
    EXPECT_EQ(csvTextCell("+81-3-1234"), "'+81-3-1234");
    EXPECT_EQ(csvTextCell("-1"), "'-1");
    EXPECT_EQ(csvTextCell("@SUM(A1)"), "'@SUM(A1)");
    EXPECT_EQ(csvTextCell("\tx"), "'\tx");
    EXPECT_EQ(csvTextCell("山田 =1"), "山田 =1");
    EXPECT_EQ(csvTextCell("鈴木, 一郎"), "\"鈴木, 一郎\"");
}

} // namespace
} // namespace tallivo::batch
