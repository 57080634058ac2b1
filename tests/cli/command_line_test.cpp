/*
 * Feeds argument lists to parseCommandLine and checks how it can end: with a filled CommandLine,
 * with a refusal that carries a reason and kUsage, or with the text of the help or the version and
 * kOk. The commandLine is unset in the last two, so the tests assert it before looking inside.
 * Refusals and locales are tables of cases run by parameterized suites, whose case names become
 * the test names. The language of the help is worked out from strings passed in, so no test has to
 * change the environment.
 */
#include "cli/command_line.h"
#include "cli/user_language.h"
#include "core/cash_rule.h"
#include "core/version.h"

#include <gtest/gtest.h>

namespace tallivo::cli {
namespace {

using batch::Encoding;
using batch::Header;

// Takes the arguments without the program's name. The language is fixed to English, so the
// messages compared below do not depend on the user's locale.
ParsedCommandLine parse(std::vector<std::string> arguments)
{
    return parseCommandLine(arguments, HelpLanguage::English);
}

TEST(CommandLine, OptionsInEveryFormTheToolsAccept)
{
    // Short and long, joined and separate values, bundled flags, shortened
    // long names, options after the files, and -- before a file named like one.
    const ParsedCommandLine parsed = parse({"-tb",
                                            "-fcsv",
                                            "--enc",
                                            "cp932",
                                            "a.csv",
                                            "--header=no",
                                            "--no-nisen",
                                            "--amount-column",
                                            "3",
                                            "--name-column=1,2",
                                            "-k",
                                            "--skip-lines=2",
                                            "--skip-total-rows",
                                            "-o",
                                            "out.csv",
                                            "--output-encoding=cp932",
                                            "--expect-total=1,234,567",
                                            "--expect-count",
                                            "12",
                                            "--",
                                            "-odd.csv",
                                            "-"});
    // A refused line leaves commandLine empty, and reading through it below would be undefined.
    // The parser's own reason is printed instead.
    ASSERT_TRUE(parsed.commandLine) << parsed.error;
    const CommandLine& c = *parsed.commandLine;
    // -tb is two flags in one word, while in -fcsv the rest of the word is the value of -f. A
    // letter that takes a value therefore ends the bundle.
    EXPECT_TRUE(c.report.totalsOnly);
    EXPECT_TRUE(c.report.bankOrder);
    EXPECT_EQ(c.report.format, Format::Csv);
    // --enc is a shortened name and is accepted because it fits a single option. The encoding of
    // the output is a separate setting, checked further down.
    EXPECT_EQ(c.reading.encoding, Encoding::Cp932);
    EXPECT_EQ(c.reading.header, Header::No);
    EXPECT_FALSE(c.rule.allows(kNisenSlot));
    // --no-nisen has no field of its own. It becomes part of the cash rule, and the result equals
    // the rule made by the plain switch.
    EXPECT_EQ(c.rule, CashRule::fromNisenSwitch(false));
    EXPECT_EQ(c.reading.amountColumn, 3);
    EXPECT_EQ(c.reading.nameColumns, (std::vector<int>{1, 2}));
    EXPECT_EQ(c.reading.skipLines, 2);
    EXPECT_TRUE(c.reading.skipTotalRows);
    EXPECT_EQ(c.outputPath, "out.csv");
    EXPECT_EQ(c.report.encoding, Encoding::Cp932);
    // The commas that group the yen are accepted and dropped: 1,234,567 is read as 1234567.
    EXPECT_EQ(c.expectTotal, std::int64_t{1234567});
    EXPECT_EQ(c.expectCount, std::int64_t{12});
    EXPECT_TRUE(c.skipBad);
    // Files keep their order wherever they stand among the options. After -- the name -odd.csv is
    // a file and no bundle of flags, and a single dash stands for standard input.
    EXPECT_EQ(c.inputs, (std::vector<std::string>{"a.csv", "-odd.csv", "-"}));
}

// The page options: what every page says, the columns of the 社員番号 and
// the 所属 handed to each row after its rule's, the envelope's paper.
TEST(CommandLine, PageOptions)
{
    const ParsedCommandLine parsed =
        parse({"-f", "pdf", "-o", "x.pdf", "--company=株式会社タリボ商事", "--title=賞与",
               "--period=2027-01", "--stamps=担当、課長", "--rule-column=5", "--id-column=1",
               "--group-by=3", "--page-per-group", "--carried-totals", "--orientation=landscape",
               "--paper=A3"});
    ASSERT_TRUE(parsed.commandLine) << parsed.error;
    const PdfOptions& pdf = parsed.commandLine->pdf;
    EXPECT_EQ(pdf.company, "株式会社タリボ商事");
    EXPECT_EQ(pdf.title, "賞与");
    // A year and month are rewritten for the page, without the zero before the month. Text of
    // another form, such as the one in the envelope case below, is kept as typed.
    EXPECT_EQ(pdf.period, "2027年1月分");
    EXPECT_EQ(pdf.stamps, (std::vector<std::string>{"担当", "課長"}));
    EXPECT_EQ(pdf.idColumn, 1);
    // One option does two things here: --group-by=3 names the column and switches the grouping on.
    EXPECT_EQ(pdf.groupColumn, 3);
    EXPECT_TRUE(pdf.byGroup);
    EXPECT_TRUE(pdf.pagePerGroup);
    EXPECT_TRUE(pdf.carriedTotals);
    EXPECT_EQ(pdf.pageSetup.paper, print::Paper::A3);
    EXPECT_EQ(pdf.pageSetup.orientation, print::Orientation::Landscape);
    // The order matters, because the values reach each row in it: first the rule's column 5, then
    // the 社員番号 in 1, then the 所属 in 3.
    EXPECT_EQ(parsed.commandLine->reading.otherColumns, (std::vector<int>{5, 1, 3}));

    // Here the column comes from --group-column, and --group-by=所属 asks for the grouping. Both
    // mean column 2, which must be listed once in otherColumns. No paper and no stamps are given,
    // so the checks below show the defaults for this layout.
    const ParsedCommandLine envelope =
        parse({"-f", "pdf", "-o", "x.pdf", "--layout=envelope", "--group-column=2",
               "--group-by=所属", "--period=2026年度 夏季"});
    ASSERT_TRUE(envelope.commandLine) << envelope.error;
    EXPECT_EQ(envelope.commandLine->pdf.pageSetup.paper, print::Paper::Naga3);
    EXPECT_EQ(envelope.commandLine->pdf.period, "2026年度 夏季");
    EXPECT_EQ(envelope.commandLine->pdf.stamps, print::defaultStamps());
    EXPECT_EQ(envelope.commandLine->reading.otherColumns, std::vector<int>{2});
}

TEST(CommandLine, NoFileMeansStandardInput)
{
    const ParsedCommandLine parsed = parse({});
    ASSERT_TRUE(parsed.commandLine);
    // The missing file is filled in as a dash, so code that walks the inputs needs no special case
    // for an empty list.
    EXPECT_EQ(parsed.commandLine->inputs, std::vector<std::string>{"-"});
    EXPECT_TRUE(parsed.commandLine->outputPath.empty());
}

// The name becomes part of the test's name, so it may hold letters and digits but no spaces or
// dashes, and has to be unique. The message is a part of the expected reason and not the whole of
// it.
struct WrongCase {
    const char* name;
    std::vector<std::string> arguments;
    const char* message;
};

// GoogleTest finds this by the type's namespace and prints a failing case by its name instead of
// its raw bytes.
void PrintTo(const WrongCase& c, std::ostream* os)
{
    *os << c.name;
}

class WrongCommandLine : public testing::TestWithParam<WrongCase> {};

TEST_P(WrongCommandLine, IsRefusedWithTheReason)
{
    const ParsedCommandLine parsed = parse(GetParam().arguments);
    EXPECT_FALSE(parsed.commandLine);
    // A refusal leaves output empty, so the reason reaches the user as an error and cannot mix
    // with results. The pointer to --help closes the message for each case in the table.
    EXPECT_EQ(parsed.exitStatus, kUsage);
    EXPECT_TRUE(parsed.output.empty());
    EXPECT_NE(parsed.error.find(GetParam().message), std::string::npos) << parsed.error;
    EXPECT_NE(parsed.error.find("Try 'tallivo-cli --help'."), std::string::npos);
}

// The first cases are wrong by themselves, the later ones in combination. --n fits both --no-nisen
// and --name-column, and in -tz the t is valid, so the message names just z. --orientation=up is
// refused for its value although -f pdf is missing too, so that value is judged before the
// combination. Cases about layouts therefore give -f pdf and an output file, else the missing
// format would be the reason reported. 1,0000 fails because a group has to have three digits.
INSTANTIATE_TEST_SUITE_P(
    CommandLine, WrongCommandLine,
    testing::Values(
        WrongCase{"UnknownLong", {"--frobnicate"}, "unknown option '--frobnicate'"},
        WrongCase{"UnknownShort", {"-tz"}, "unknown option '-z'"},
        WrongCase{"Ambiguous", {"--n"}, "ambiguous option '--n'"},
        WrongCase{"MissingValue", {"--format"}, "missing value for '--format'"},
        WrongCase{"MissingShortValue", {"-f"}, "missing value for '-f'"},
        WrongCase{"ValueForAFlag", {"--bank=yes"}, "'--bank' takes no value"},
        WrongCase{"UnknownFormat", {"--format=xls"}, "unknown format 'xls'"},
        WrongCase{"UnknownEncoding", {"-e", "latin1"}, "unknown encoding 'latin1'"},
        WrongCase{"HeaderChoice", {"--header=maybe"}, "auto, yes or no, not 'maybe'"},
        WrongCase{"ColumnZero", {"--amount-column=0"}, "not a column number: '0'"},
        WrongCase{"ColumnNotANumber", {"--amount-column=2a"}, "not a column number: '2a'"},
        WrongCase{"NameColumnTwice", {"--name-column=1,1"}, "different column numbers: '1,1'"},
        WrongCase{"NameColumnIsTheAmountColumn",
                  {"--name-column=2", "--amount-column=2"},
                  "the amount column 2 cannot also be a name column"},
        WrongCase{"ExpectedTotalBadlyGrouped", {"--expect-total=1,0000"}, "not an amount of yen"},
        WrongCase{"NegativeSkip", {"--skip-lines=-1"}, "not a number of lines: '-1'"},
        WrongCase{"JsonInCp932", {"-f", "json", "--output-encoding=cp932"}, "JSON is always"},
        WrongCase{"PageOptionWithoutPdf", {"--company=x"}, "go with -f pdf"},
        WrongCase{"UnknownOrientation", {"--orientation=up"}, "unknown orientation 'up'"},
        WrongCase{"EnvelopeForTheTable",
                  {"-f", "pdf", "-o", "x.pdf", "--paper=naga3"},
                  "--paper=naga3 is an envelope"},
        WrongCase{"SheetForTheEnvelope",
                  {"-f", "pdf", "-o", "x.pdf", "--layout=envelope", "--paper=A4"},
                  "prints on envelopes"},
        WrongCase{"EnvelopeOnItsSide",
                  {"-f", "pdf", "-o", "x.pdf", "--layout=envelope", "--orientation=landscape"},
                  "upright"},
        WrongCase{"FiveStamps", {"--stamps=一,二,三,四,五"}, "not one to four labels"},
        WrongCase{"EmptyStamp", {"--stamps=作成,,承認"}, "not one to four labels"},
        WrongCase{"GroupByAnotherTitle", {"--group-by=部署"}, "takes 所属 or a column number"},
        WrongCase{"GroupByAnotherColumn",
                  {"--group-column=3", "--group-by=4"},
                  "another column than --group-column"},
        WrongCase{"PagePerGroupUngrouped",
                  {"-f", "pdf", "-o", "x.pdf", "--page-per-group"},
                  "goes with --group-by"},
        WrongCase{
            "PagePerGroupOfSlips",
            {"-f", "pdf", "-o", "x.pdf", "--layout=slips", "--group-by=3", "--page-per-group"},
            "on the 金種表 or the receipt list"},
        WrongCase{"CarriedTotalsOfTheReceiptList",
                  {"-f", "pdf", "-o", "x.pdf", "--layout=receipt", "--carried-totals"},
                  "--carried-totals goes with the 金種表"},
        WrongCase{"OneColumnForTwo",
                  {"-f", "pdf", "-o", "x.pdf", "--rule-column=3", "--id-column=3"},
                  "column 3 is given for two"},
        WrongCase{"NoNisenWithAMinimumForIt",
                  {"--min=2000:1", "--no-nisen"},
                  "--no-nisen leaves out the 2,000 yen note"},
        WrongCase{"RuleItemThatIsNoFace", {"--exclude=7"}, "the denominations asked for: 「7」"}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(CommandLine, HelpAndVersionEndTheCommandWithTheirText)
{
    const ParsedCommandLine help = parse({"a.csv", "--help"});
    // No command line, yet the status is kOk: a caller has to look at exitStatus to tell the help
    // from a refusal. The file given before --help makes no difference.
    EXPECT_FALSE(help.commandLine);
    EXPECT_EQ(help.exitStatus, kOk);
    EXPECT_EQ(help.output, usageText(HelpLanguage::English));
    // Every option is listed, with its help aligned in one column.
    for (const char* option : {"  -f, --format=FORMAT     text", "      --no-nisen          make",
                               "      --amount-column=N   the column of the amounts",
                               "      --name-column=N[,N]...\n                          the",
                               "  4  the output could not be written", "  5  the total"})
        EXPECT_NE(help.output.find(option), std::string::npos) << option;

    const ParsedCommandLine version = parse({"-V"});
    EXPECT_EQ(version.exitStatus, kOk);
    // TALLIVO_VERSION is a string literal, joined to its neighbours by the compiler.
    EXPECT_EQ(version.output, "tallivo-cli " TALLIVO_VERSION "\n");
}

TEST(CommandLine, NoNisenJoinsTheOtherWishesAsOneRule)
{
    // --no-nisen stands between the other two wishes on purpose: it adds 2000 to the faces already
    // excluded and must not replace the rule so far, nor be replaced by --max after it.
    const ParsedCommandLine parsed = parse({"--exclude=10000", "--no-nisen", "--max=100:3"});
    ASSERT_TRUE(parsed.commandLine) << parsed.error;
    EXPECT_EQ(parsed.commandLine->rule, readRuleText("exclude=10000,2000 max=100:3").rule);
}

TEST(CommandLine, HelpInJapaneseKeepsTheColumnsOfTheEnglish)
{
    const ParsedCommandLine help = parse({"--help"});
    const std::string japanese = usageText(HelpLanguage::Japanese);
    // rfind with position 0 tests whether the text starts with these words, without searching the
    // rest.
    EXPECT_EQ(japanese.rfind("使い方: tallivo-cli", 0), 0u);
    for (const char* option :
         {"  -f, --format=FORMAT     text (桁をそろえた表、既定)",
          "      --no-nisen          二千円札を使わずに",
          "      --name-column=N[,N]...\n                          名前の列", "  5  合計か行数が"})
        EXPECT_NE(japanese.find(option), std::string::npos) << option;
    EXPECT_EQ(parseCommandLine({"-h"}, HelpLanguage::Japanese).output, japanese);
    // The two texts have to differ, so Japanese help that fell back to English would be noticed
    // here.
    EXPECT_NE(help.output, japanese);
}

// An empty string stands for a variable that is not set. The order of the fields is the order in
// which helpLanguageFrom takes them.
struct LanguageCase {
    const char* name;
    const char* language; // LANGUAGE, LC_ALL, LC_MESSAGES, LANG
    const char* lcAll;
    const char* lcMessages;
    const char* lang;
    HelpLanguage expected;
};

void PrintTo(const LanguageCase& c, std::ostream* os)
{
    *os << c.name;
}

class UserLanguage : public testing::TestWithParam<LanguageCase> {};

// The four settings are passed as plain strings, so the result does not depend on the machine that
// runs the test.
TEST_P(UserLanguage, FollowsTheLocaleForMessages)
{
    const LanguageCase& c = GetParam();
    EXPECT_EQ(helpLanguageFrom(c.language, c.lcAll, c.lcMessages, c.lang), c.expected);
}

constexpr HelpLanguage kJa = HelpLanguage::Japanese;
constexpr HelpLanguage kEn = HelpLanguage::English;

// Of the locale variables LC_ALL wins over LC_MESSAGES, and that over LANG. The LANGUAGE list goes
// before them and its first entry decides, so en:ja is English even with a Japanese LANG. A C
// locale overrides the list: LANGUAGE=ja with LC_ALL=C stays English, and C.UTF-8 counts as
// English too. Japanese needs the code ja, alone or with a region and an encoding; jv_ID shares
// just the first letter.
INSTANTIATE_TEST_SUITE_P(
    CommandLine, UserLanguage,
    testing::Values(LanguageCase{"NothingSet", "", "", "", "", kEn},
                    LanguageCase{"Lang", "", "", "", "ja_JP.UTF-8", kJa},
                    LanguageCase{"LangPlainJa", "", "", "", "ja", kJa},
                    LanguageCase{"LangEnglish", "", "", "", "en_US.UTF-8", kEn},
                    LanguageCase{"MessagesOverLang", "", "", "en_GB.UTF-8", "ja_JP.UTF-8", kEn},
                    LanguageCase{"AllOverMessages", "", "ja_JP.eucJP", "en_GB.UTF-8", "", kJa},
                    LanguageCase{"CLocaleIsEnglish", "ja", "C", "", "ja_JP.UTF-8", kEn},
                    LanguageCase{"CUtf8IsEnglish", "", "C.UTF-8", "", "ja_JP.UTF-8", kEn},
                    LanguageCase{"LanguageListFirst", "ja:en", "", "", "en_US.UTF-8", kJa},
                    LanguageCase{"LanguageListEnglishFirst", "en:ja", "", "", "ja_JP.UTF-8", kEn},
                    LanguageCase{"NotJavanese", "", "", "", "jv_ID.UTF-8", kEn}),
    [](const auto& test) { return std::string(test.param.name); });

} // namespace
} // namespace tallivo::cli
