#include "cli/windows_arguments.h"

#include <gtest/gtest.h>

namespace tallivo::cli {
namespace {

struct Split {
    const char16_t* line;
    std::vector<WindowsArgument> arguments;
};

class SplitTest : public testing::TestWithParam<Split> {};

TEST_P(SplitTest, AsTheCRuntimeSplitsIt)
{
    const std::vector<WindowsArgument> got = splitWindowsCommandLine(GetParam().line);
    ASSERT_EQ(got.size(), GetParam().arguments.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].text, GetParam().arguments[i].text) << i;
        EXPECT_EQ(got[i].wildcard, GetParam().arguments[i].wildcard) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    CommandLines, SplitTest,
    testing::Values(
        Split{u"tallivo-cli.exe", {}},
        Split{u"\"C:\\Program Files\\Tallivo\\tallivo-cli.exe\" -t  給与.csv",
              {{u"-t", false}, {u"給与.csv", false}}},
        // A pattern outside quotes is expanded; inside quotes it is a name.
        Split{u"cli 給与*.csv \"給与 *.csv\" a?b",
              {{u"給与*.csv", true}, {u"給与 *.csv", false}, {u"a?b", true}}},
        Split{u"cli \"C:\\給与\"\\*.csv", {{u"C:\\給与\\*.csv", true}}},
        // Backslashes count only before a quote.
        Split{u"cli a\\\\b \"c\\\\\" d\\\"e \"f\\\\\\\"g\"",
              {{u"a\\\\b", false}, {u"c\\", false}, {u"d\"e", false}, {u"f\\\"g", false}}},
        Split{u"cli \"a\"\"b\" \"\"", {{u"a\"b \"", false}}},
        Split{u"cli \"\" x", {{u"", false}, {u"x", false}}},
        Split{u"cli\t-o\t\"out file.csv\"\t", {{u"-o", false}, {u"out file.csv", false}}}));

TEST(Wildcard, MatchesAsWindowsCompares)
{
    EXPECT_TRUE(wildcardMatches(u"給与*.csv", u"給与2026年1月.csv"));
    EXPECT_TRUE(wildcardMatches(u"*.CSV", u"payroll.csv"));
    EXPECT_TRUE(wildcardMatches(u"ａ*", u"Ａ社.tsv")); // full-width letters, no case either
    EXPECT_TRUE(wildcardMatches(u"?月.csv", u"1月.csv"));
    EXPECT_TRUE(wildcardMatches(u"*", u"x"));
    EXPECT_TRUE(wildcardMatches(u"a*b*c", u"aXbYbc"));
    // The short name of "a.csvx" is A~1.CSV, which Windows' own search matches.
    EXPECT_FALSE(wildcardMatches(u"*.csv", u"a.csvx"));
    EXPECT_FALSE(wildcardMatches(u"?月.csv", u"12月.csv"));
    EXPECT_FALSE(wildcardMatches(u"給与*.csv", u"賞与.csv"));
}

TEST(Wildcard, TheFileNamePartOfAPath)
{
    EXPECT_EQ(fileNameStart(u"給与*.csv"), 0u);
    EXPECT_EQ(fileNameStart(u"C:\\data\\給与*.csv"), 8u);
    EXPECT_EQ(fileNameStart(u"C:*.csv"), 2u);
    EXPECT_EQ(fileNameStart(u"data/x?.tsv"), 5u);
}

TEST(ConsoleText, ACharacterCutAtTheEndWaitsForTheRest)
{
    const std::string yen = "円"; // E5 86 86
    EXPECT_EQ(wholeUtf8Length("abc"), 3u);
    EXPECT_EQ(wholeUtf8Length("a" + yen), 4u);
    EXPECT_EQ(wholeUtf8Length("a" + yen.substr(0, 1)), 1u);
    EXPECT_EQ(wholeUtf8Length("a" + yen.substr(0, 2)), 1u);
    EXPECT_EQ(wholeUtf8Length("\xF0\x9F\x92"), 0u); // three bytes of a four-byte character
    EXPECT_EQ(wholeUtf8Length(""), 0u);
    // Bytes that are no UTF-8 go on at once, to be shown as replacements.
    EXPECT_EQ(wholeUtf8Length("\x80\x80\x80\x80\x80"), 5u);
}

} // namespace
} // namespace tallivo::cli
