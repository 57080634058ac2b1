/*
 * Runs payroll files and short texts through readPayroll and checks the rows, refused lines,
 * skipped lines and detected shape that come back. readBytes gathers the reader's callbacks into
 * an Outcome, and readStream does that three times over one stream with different access and
 * survey settings. A test that goes through readText or readFixture therefore checks the three
 * ways of reading at once. The two parameterized suites read fixtures from under TALLIVO_FIXTURES.
 * Tests that need their own callbacks, such as those for progress and titled columns, call the
 * reader directly and close the stream themselves.
 */
#include "batch/byte_source.h"
#include "batch/payroll_reader.h"
#include "core/calculation.h"
#include "tests/support/temp_stream.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace tallivo::batch {
namespace {

struct Expected {
    long line;
    std::vector<std::string> names;
    Amount amount;
};

// What one read reported, sorted by kind of callback. Order is kept within each list but not
// between them, so a check on how rows and bad lines interleave has to go by the line numbers.
struct Outcome {
    ReadResult result;
    std::vector<Expected> rows;
    std::vector<std::pair<long, std::string>> bad; // line, reason
    std::vector<std::pair<long, SkipReason>> skipped;
};

// The callbacks write into the local outcome by reference, so events must not be used after the
// return. No progress callback is set, which means that tests reading this way also cover a reader
// that has nobody to report progress to.
Outcome readBytes(ByteSource& in, const ReadOptions& options)
{
    Outcome outcome;
    ReadEvents events;
    events.row = [&](const PayrollRow& row) {
        outcome.rows.push_back({row.line, row.names, row.amount});
    };
    events.badLine = [&](const ReadProblem& bad) {
        outcome.bad.emplace_back(bad.line, bad.reason);
    };
    events.skipped = [&](SkipReason why, const ReadProblem& line) {
        outcome.skipped.emplace_back(line.line, why);
    };
    outcome.result = readPayroll(in, options, events);
    return outcome;
}

// Uses EXPECT throughout, so one disagreement between two ways of reading does not hide the
// others. Pass false for countedFirst when one of the reads did not survey the input first: the
// record count is then compared only if the reading got to the end.
void expectAlike(const Outcome& whole, const Outcome& outcome, bool countedFirst = true)
{
    EXPECT_EQ(whole.rows, outcome.rows);
    EXPECT_EQ(whole.bad, outcome.bad);
    EXPECT_EQ(whole.skipped, outcome.skipped);
    // The statuses are compared before the shapes, and a difference fails the test. The check of
    // outcome's status below can therefore stand for both reads.
    EXPECT_EQ(whole.result.status, outcome.result.status);
    EXPECT_EQ(whole.result.error, outcome.result.error);
    const InputShape& a = whole.result.shape;
    const InputShape& b = outcome.result.shape;
    EXPECT_EQ(a.encoding, b.encoding);
    EXPECT_EQ(a.byteOrderMark, b.byteOrderMark);
    EXPECT_EQ(a.tabSeparated, b.tabSeparated);
    EXPECT_EQ(a.byteCount, b.byteCount);
    EXPECT_EQ(a.fieldCount, b.fieldCount);
    // Counted by the rows when not first: only a read that got to them has it.
    if (countedFirst || outcome.result.status == ReadStatus::Done) {
        EXPECT_EQ(a.recordCount, b.recordCount);
    }
    EXPECT_EQ(a.headerLine, b.headerLine);
    EXPECT_EQ(a.amountColumn, b.amountColumn);
    EXPECT_EQ(a.preview, b.preview);
}

// Every file is read three times: a mebibyte at a time, and mapped whole (cut
// in place, the survey in one look), surveyed all first and laid out from its
// first records where they tell. All must read it alike.
Outcome readStream(std::FILE* in, const ReadOptions& options)
{
    // The three sources are built in turn on the same FILE, and each read must see the input from
    // its start, wherever the one before left the stream. The reading in pieces is the one
    // returned, so the callers' own expectations are about that one.
    FileBytes inPieces(in);
    Outcome outcome = readBytes(inPieces, options);
    FileBytes mapped(in, FileBytes::Access::Map);
    expectAlike(readBytes(mapped, options), outcome);
    // A copy, so that surveyFirst is the one setting that differs from the read before it. A
    // disagreement in the last comparison but not in the second then points to laying out from the
    // first records, not to mapping.
    ReadOptions fromHead = options;
    fromHead.surveyFirst = false;
    FileBytes mappedAgain(in, FileBytes::Access::Map);
    expectAlike(readBytes(mappedAgain, fromHead), outcome, false);
    return outcome;
}

// A fixture that cannot be opened gives an empty Outcome and no failure here. The table of
// PayrollFiles still catches it, because each of its cases expects at least one row or one bad
// line. Keep that true of new cases, or check the file as the Exports test does.
Outcome readFixture(const std::string& name, const ReadOptions& options)
{
    // Binary mode matters: text mode on Windows would turn CR LF into LF and could stop at a 0x1A
    // byte, which would spoil the UTF-16 fixtures and the tests of line ends.
    std::FILE* in = std::fopen((std::string(TALLIVO_FIXTURES) + "/reading/" + name).c_str(), "rb");
    if (!in)
        return {};
    Outcome outcome = readStream(in, options);
    std::fclose(in);
    return outcome;
}

// Puts a literal through the same three reads as a fixture. With the default options the reader
// has to find the encoding, the header and the columns by itself.
Outcome readText(std::string_view text, const ReadOptions& options = {})
{
    std::FILE* in = test::streamOf(text);
    Outcome outcome = readStream(in, options);
    std::fclose(in);
    return outcome;
}

// Found by argument-dependent lookup when vectors of Expected are compared, which is why
// expectAlike can use it from further up. It has to stay in the same namespace as Expected.
bool operator==(const Expected& a, const Expected& b)
{
    return a.line == b.line && a.names == b.names && a.amount == b.amount;
}

// GoogleTest finds this overload the same way and uses it for the elements of a vector, so a
// failed comparison of rows shows lines, names and amounts and not raw bytes.
void PrintTo(const Expected& e, std::ostream* os)
{
    *os << "line " << e.line << " " << testing::PrintToString(e.names) << " " << e.amount;
}

// Columns count from 1: in "a,1000" the amount is column 2. Asking for a column also changes the
// basis the reader reports to AmountBasis::Asked.
ReadOptions withAmountColumn(int column)
{
    ReadOptions options;
    options.amountColumn = column;
    return options;
}

// Also counted from 1. A row then carries one name for each column asked for, as {"101", "山田"} for
// columns 1 and 2.
ReadOptions withNameColumns(std::vector<int> columns)
{
    ReadOptions options;
    options.nameColumns = std::move(columns);
    return options;
}

// Moves total lines from the bad lines to the skipped ones. It covers lines known by a word such
// as 合計 and also lines without a word whose amount gives them away as a sum.
ReadOptions skippingTotals()
{
    ReadOptions options;
    options.skipTotalRows = true;
    return options;
}

ReadOptions skippingLines(int lines)
{
    ReadOptions options;
    options.skipLines = lines;
    return options;
}

struct FileCase {
    // Becomes part of the test's name, so it must be unique within the table and hold only
    // characters that GoogleTest accepts there, without spaces or hyphens.
    const char* name;
    const char* fixture;
    ReadOptions options;
    Encoding encoding;
    std::vector<Expected> rows;
    // Only the line numbers are compared; the wording of the reasons is left to the Exports cases
    // and the Reader tests.
    std::vector<long> badLines;
    std::vector<std::pair<long, SkipReason>> skipped;
};

// Without this GoogleTest would describe the parameter by dumping the bytes of the struct,
// pointers included, which differ from run to run.
void PrintTo(const FileCase& c, std::ostream* os)
{
    *os << c.name;
}

class PayrollFiles : public testing::TestWithParam<FileCase> {};

TEST_P(PayrollFiles, ReadAsTheirShapeSays)
{
    const FileCase& c = GetParam();
    const Outcome outcome = readFixture(c.fixture, c.options);
    // Stops here when the read did not finish, since the lists below would then differ only as a
    // consequence. The reader's own error is printed, which says more than they would.
    ASSERT_EQ(outcome.result.status, ReadStatus::Done) << outcome.result.error;
    EXPECT_EQ(outcome.result.shape.encoding, c.encoding);
    EXPECT_EQ(outcome.rows, c.rows);
    std::vector<long> bad;
    for (const auto& [line, reason] : outcome.bad)
        bad.push_back(line);
    EXPECT_EQ(bad, c.badLines);
    EXPECT_EQ(outcome.skipped, c.skipped);
}

constexpr auto kHeader = SkipReason::Header;
constexpr auto kTitle = SkipReason::Title;

// One fixture per way a payroll file has been read wrong.
INSTANTIATE_TEST_SUITE_P(
    Reader, PayrollFiles,
    testing::Values(FileCase{"NumericFirstColumnIsAName",
                             "numeric-first-column.csv",
                             {},
                             Encoding::Utf8,
                             {{2, {"101"}, 5000}, {3, {"102"}, 12345}},
                             {},
                             {{1, kHeader}}},
                    FileCase{"UnquotedGroupingIsABadLineNeverOneYen",
                             "unquoted-grouping.csv",
                             {},
                             Encoding::Utf8,
                             {{3, {"鈴木"}, 2000}},
                             {2},
                             {{1, kHeader}}},
                    FileCase{"UnquotedGroupingOnEveryLine",
                             "unquoted-grouping-throughout.csv",
                             {},
                             Encoding::Utf8,
                             {},
                             {1, 2},
                             {}},
                    FileCase{"EmptyFieldsKeepTheirColumns",
                             "empty-field.csv",
                             withAmountColumn(3),
                             Encoding::Utf8,
                             {{1, {"12"}, 3400}},
                             {},
                             {}},
                    FileCase{"AFirstLineWithoutATitleIsNoHeader",
                             "unreadable-first-line.csv",
                             {},
                             Encoding::Utf8,
                             {{2, {"鈴木"}, 3000}},
                             {1},
                             {}},
                    FileCase{"TotalRowRefused",
                             "total-row.csv",
                             {},
                             Encoding::Utf8,
                             {{2, {"田中"}, 3000}},
                             {3},
                             {{1, kHeader}}},
                    FileCase{"TotalRowPassedOverOnRequest",
                             "total-row.csv",
                             skippingTotals(),
                             Encoding::Utf8,
                             {{2, {"田中"}, 3000}},
                             {},
                             {{1, kHeader}, {3, SkipReason::TotalRow}}},
                    FileCase{"AStrayByteSpoilsItsLineOnly",
                             "utf8-stray-byte.csv",
                             {},
                             Encoding::Utf8,
                             {{2, {"山田 1"}, 1001},
                              {3, {"山田 2"}, 1002},
                              {5, {"山田 4"}, 1004},
                              {6, {"山田 5"}, 1005}},
                             {4},
                             {{1, kHeader}}},
                    FileCase{"Cp932NamesEndingIn5C",
                             "cp932-names.csv",
                             {},
                             Encoding::Cp932,
                             {{2, {"ソ野 表子"}, 1000}, {3, {"能登 太郎"}, 2000}},
                             {},
                             {{1, kHeader}}},
                    FileCase{"UnicodeTextLittleEndian",
                             "unicode-text-utf16le.txt",
                             {},
                             Encoding::Utf16Le,
                             {{2, {"山田 太郎"}, 1000}, {3, {"佐藤 花子"}, 2500}},
                             {},
                             {{1, kHeader}}},
                    FileCase{"UnicodeTextBigEndian",
                             "unicode-text-utf16be.txt",
                             {},
                             Encoding::Utf16Be,
                             {{2, {"山田 太郎"}, 1000}},
                             {},
                             {{1, kHeader}}},
                    FileCase{"QuotedLineBreakIsOneRecord",
                             "quoted-line-break.csv",
                             {},
                             Encoding::Utf8,
                             {{2, {"山田\n太郎"}, 5000}, {6, {"佐藤"}, 100}},
                             {4},
                             {{1, kHeader}}},
                    FileCase{"CarriageReturnsEndLines",
                             "cr-line-ends.csv",
                             {},
                             Encoding::Utf8,
                             {{2, {"山田"}, 1000}, {3, {"鈴木"}, 2000}},
                             {},
                             {{1, kHeader}}},
                    FileCase{"GroupingCommasOnlyBetweenThousands",
                             "strict-grouping.txt",
                             {},
                             Encoding::Utf8,
                             {{1, {}, 1000}, {5, {}, 12345}},
                             {2, 3, 4},
                             {}},
                    FileCase{"SeveralNameColumns",
                             "several-name-columns.csv",
                             withNameColumns({1, 2}),
                             Encoding::Utf8,
                             {{2, {"101", "山田"}, 5000}, {3, {"102", "佐藤"}, 1000}},
                             {},
                             {{1, kHeader}}},
                    FileCase{"NameColumnFromTheHeader",
                             "several-name-columns.csv",
                             {},
                             Encoding::Utf8,
                             {{2, {"山田"}, 5000}, {3, {"佐藤"}, 1000}},
                             {},
                             {{1, kHeader}}},
                    FileCase{"TitleLinesAboveTheHeader",
                             "title-lines.csv",
                             {},
                             Encoding::Utf8,
                             {{4, {"山田"}, 5000}},
                             {},
                             {{1, kTitle}, {2, kTitle}, {3, kHeader}}},
                    FileCase{"SpreadsheetTitleWithEmptyCells",
                             "spreadsheet-title.csv",
                             {},
                             Encoding::Utf8,
                             {{4, {"山田"}, 5000}},
                             {},
                             {{1, kTitle}, {3, kHeader}}},
                    FileCase{"SkipLinesAsked",
                             "title-lines.csv",
                             skippingLines(2),
                             Encoding::Utf8,
                             {{4, {"山田"}, 5000}},
                             {},
                             {{3, kHeader}}}),
    [](const auto& test) { return std::string(test.param.name); });

// Exports shaped as payroll packages and spreadsheets write them: each read to
// its exact total, or refused exactly (the lines and why, or the whole input).
struct ExportCase {
    const char* name;
    const char* fixture; // under fixtures/exports
    ReadOptions options;
    ReadStatus status;
    // Checked for refused inputs too: the reader still names a column, for example 4 in
    // id-two-amounts-no-header.csv, while the basis says Unclear.
    int amountColumn;
    // Why that column was taken: because it was asked for, because its title says net pay or cash,
    // or because no other column holds amounts. Checking it catches a right column chosen for a
    // wrong reason.
    AmountBasis basis;
    // The sum over the rows handed over. Refused and skipped lines add nothing to it, so it is 0
    // when the whole input is refused.
    Amount total;
    long rows;
    std::vector<std::pair<long, std::string>> bad; // line, the start of the reason
};

void PrintTo(const ExportCase& c, std::ostream* os)
{
    *os << c.name;
}

class Exports : public testing::TestWithParam<ExportCase> {};

TEST_P(Exports, ReadToTheEnvelopesTotalOrRefused)
{
    const ExportCase& c = GetParam();
    std::FILE* in =
        std::fopen((std::string(TALLIVO_FIXTURES) + "/exports/" + c.fixture).c_str(), "rb");
    // Stops at a missing fixture before the null stream can reach readStream or fclose.
    ASSERT_NE(in, nullptr) << c.fixture;
    const Outcome outcome = readStream(in, c.options);
    std::fclose(in);
    ASSERT_EQ(outcome.result.status, c.status) << outcome.result.error;
    EXPECT_EQ(outcome.result.shape.amountColumn, c.amountColumn);
    EXPECT_EQ(outcome.result.shape.amountBasis, c.basis);
    // A total line taken for a person would raise this sum, and a row lost would lower it. The row
    // count beside it catches errors that happen to leave the sum alone, such as a dropped row of
    // zero yen.
    Amount total = 0;
    for (const Expected& row : outcome.rows)
        total += row.amount;
    EXPECT_EQ(total, c.total);
    EXPECT_EQ(long(outcome.rows.size()), c.rows);
    // Must be an ASSERT: the loop below indexes both lists by the same i and would run past the
    // end of the shorter one.
    ASSERT_EQ(outcome.bad.size(), c.bad.size());
    for (std::size_t i = 0; i < c.bad.size(); ++i) {
        EXPECT_EQ(outcome.bad[i].first, c.bad[i].first);
        // Compares only the start of the reason, cut to the length of the expected text. A shorter
        // reason is left whole by substr and simply fails to match. The full reason is printed on
        // failure.
        EXPECT_EQ(outcome.bad[i].second.substr(0, c.bad[i].second.size()), c.bad[i].second)
            << outcome.bad[i].second;
    }
}

// Ends at the opening bracket on purpose, so that what the reader puts inside it can vary from
// line to line without touching the cases.
constexpr const char* kTotalLine = "合計の行 (";
// The reason for a line that has no total word but whose amount fits a sum of the rows above it.
constexpr const char* kLikelyTotal = "合計の行に見えます";

INSTANTIATE_TEST_SUITE_P(Reader, Exports,
                         testing::Values(
                             // Gross and net pay: the net is what goes into the envelope, the
                             // package's total line is refused, or passed over on request.
                             ExportCase{"GrossAndNetTakesTheNetAndRefusesTheTotal",
                                        "gross-net.csv",
                                        {},
                                        ReadStatus::Done,
                                        14,
                                        AmountBasis::NetPay,
                                        573163,
                                        3,
                                        {{7, kTotalLine}}},
                             ExportCase{"GrossAndNetWithTotalsPassedOver",
                                        "gross-net.csv",
                                        skippingTotals(),
                                        ReadStatus::Done,
                                        14,
                                        AmountBasis::NetPay,
                                        573163,
                                        3,
                                        {}},
                             ExportCase{"PayDeductionsAndNet",
                                        "gross-net-short.csv",
                                        {},
                                        ReadStatus::Done,
                                        4,
                                        AmountBasis::NetPay,
                                        406535,
                                        2,
                                        {}},
                             ExportCase{"CashBesideTheTransferIsTheEnvelope",
                                        "cash-transfer.csv",
                                        {},
                                        ReadStatus::Done,
                                        6,
                                        AmountBasis::Cash,
                                        181535,
                                        3,
                                        {}},
                             ExportCase{"AskedForTheTransferColumn",
                                        "cash-transfer.csv",
                                        withAmountColumn(5),
                                        ReadStatus::Done,
                                        5,
                                        AmountBasis::Asked,
                                        391628,
                                        3,
                                        {}},
                             ExportCase{"TotalWordInTheIdColumn",
                                        "footer-in-id-column.csv",
                                        {},
                                        ReadStatus::Done,
                                        3,
                                        AmountBasis::NetPay,
                                        350000,
                                        2,
                                        {{4, kTotalLine}}},
                             ExportCase{"SubtotalsWithoutAWord",
                                        "wordless-subtotals.csv",
                                        {},
                                        ReadStatus::Done,
                                        3,
                                        AmountBasis::NetPay,
                                        4200,
                                        4,
                                        {{4, kLikelyTotal}, {7, kLikelyTotal}, {8, kLikelyTotal}}},
                             ExportCase{"SubtotalsWithoutAWordPassedOver",
                                        "wordless-subtotals.csv",
                                        skippingTotals(),
                                        ReadStatus::Done,
                                        3,
                                        AmountBasis::NetPay,
                                        4200,
                                        4,
                                        {}},
                             ExportCase{"PayDayAndHeadCountsWithoutAHeader",
                                        "title-trailer-no-header.csv",
                                        {},
                                        ReadStatus::Done,
                                        2,
                                        AmountBasis::OnlyAmounts,
                                        3000,
                                        2,
                                        {{1, "日付の行"}, {4, "人数の行"}, {5, "人数の行"}}},
                             ExportCase{"ZeroPaddedIdIsNeverTheAmount",
                                        "id-no-header.csv",
                                        {},
                                        ReadStatus::Done,
                                        3,
                                        AmountBasis::OnlyAmounts,
                                        418150,
                                        3,
                                        {}},
                             ExportCase{"TwoAmountsWithoutAHeaderAreRefused",
                                        "id-two-amounts-no-header.csv",
                                        {},
                                        ReadStatus::Refused,
                                        4,
                                        AmountBasis::Unclear,
                                        0,
                                        0,
                                        {}},
                             ExportCase{"TwoAmountsWithoutAHeaderAsked",
                                        "id-two-amounts-no-header.csv",
                                        withAmountColumn(4),
                                        ReadStatus::Done,
                                        4,
                                        AmountBasis::Asked,
                                        401628,
                                        2,
                                        {}},
                             ExportCase{"TwoAmountTitlesAreRefused",
                                        "two-amount-titles.csv",
                                        {},
                                        ReadStatus::Refused,
                                        3,
                                        AmountBasis::Unclear,
                                        0,
                                        0,
                                        {}}),
                         [](const auto& test) { return std::string(test.param.name); });

// A package's total line, however it spells it and in whichever column its
// word stands: refused naming its line, or passed over on request.
TEST(Reader, TotalLinesInEverySpellingAndColumn)
{
    // Mixes half-width and full-width letters, brackets of several kinds, ordinary and ideographic
    // spaces inside the word, a department in front, and a head count, colon or number behind.
    const std::vector<std::string> spellings{
        "合計",   "小計",      "総計",   "総合計",      "合計（12名）", "【合計】",   "＜合計＞",
        "部門計", "所属計",    "累計",   "計",          "Total",        "ＴＯＴＡＬ", "合 計",
        "合　計", "営業部 計", "[総計]", "Grand Total", "合計:",        "（小計）",   "Total 2"};
    for (const std::string& word : spellings) {
        for (int column = 1; column <= 3; ++column) {
            // The 21 spellings in 3 columns are 63 footers in a single test, so a failure needs
            // the word and the column to be traceable.
            SCOPED_TRACE(word + " in column " + std::to_string(column));
            // The commas around the word keep the line at four fields, so the amount stays under
            // 差引支給額 whichever column the word is in: column 2 gives ,"合計",,3000. The quotes keep a
            // spelling in one field whatever characters it has.
            std::string footer = column == 1   ? "\"" + word + "\",,,"
                                 : column == 2 ? ",\"" + word + "\",,"
                                               : ",,\"" + word + "\",";
            // 3000 is 1000 + 2000, the true sum of the rows above, so the line could be recognised
            // by its amount alone. The check of the reason below makes sure that the word was what
            // decided it.
            footer += "3000\n";
            const std::string text = "社員番号,氏名,所属,差引支給額\n"
                                     "0101,山田 太郎,総務,1000\n"
                                     "0102,佐藤 花子,営業,2000\n" +
                                     footer;
            const Outcome refused = readText(text);
            ASSERT_EQ(refused.rows.size(), 2u);
            ASSERT_EQ(refused.bad.size(), 1u);
            EXPECT_EQ(refused.bad[0].first, 4);
            EXPECT_EQ(refused.bad[0].second.substr(0, std::string_view(kTotalLine).size()),
                      kTotalLine);
            const Outcome skipped = readText(text, skippingTotals());
            EXPECT_EQ(skipped.rows.size(), 2u);
            EXPECT_TRUE(skipped.bad.empty());
            EXPECT_EQ(skipped.skipped.back(),
                      (std::pair<long, SkipReason>{4, SkipReason::TotalRow}));
        }
    }
}

// Names that only look like the words of a label are people's, and an empty
// name is a total only when its amount is the sum above.
TEST(Reader, NamesThatAreNoLabelsAreRows)
{
    // The names begin or end like label words: 日, 計, 名, Total, Date. The nameless 900 follows rows
    // that add up to 4500, so it is no sum and stays a row. 山田 計 ends in the same word as the
    // label 営業部 計 in the test above, yet has to be read as a person.
    const Outcome outcome = readText("氏名,支給額\n"
                                     "日野 明美,1000\n"
                                     "計良 一,2000\n"
                                     "Tom Stats,500\n"
                                     "Totalia Date,300\n"
                                     "名取 月子,700\n"
                                     ",900\n"
                                     "山田 計,4500\n");
    // The message is evaluated only when the check fails, that is when bad has an element, so
    // bad[0] is not touched on an empty list.
    EXPECT_TRUE(outcome.bad.empty()) << outcome.bad[0].second;
    EXPECT_EQ(outcome.rows.size(), 7u);

    // A department of one and its total without a word.
    const Outcome one = readText("所属,氏名,支給額\n総務,山田,1000\n,,1000\n営業,佐藤,500\n");
    ASSERT_EQ(one.bad.size(), 1u);
    EXPECT_EQ(one.bad[0].first, 3);
}

// Plain digits are read eight bytes at once, the bytes before a short
// amount standing as its leading zeros: every length reads as its digits, and
// a record too short to load the word from reads as well.
TEST(Reader, AmountsOfEveryLengthAreTheirDigits)
{
    // The amounts probe the edges of an eight-byte word: shorter than it, exactly filling it with
    // 99999999 and 00000012, and one digit longer. A letter stands in the last byte of 1234567a.
    // The characters / and : are the neighbours of 0 and 9 in ASCII, so a digit check that is off
    // by one at either end would let them through.
    const Outcome outcome = readText("氏名,支給額\n"
                                     "a,1\n"
                                     "b,12\n"
                                     "山田,0001234\n"
                                     "c,12345\n"
                                     "dd,123456\n"
                                     "e,1234567\n"
                                     "f,99999999\n"
                                     "g,00000012\n"
                                     "h,123456789\n"
                                     "i,1234567a\n"
                                     "j,1/34\n"
                                     "k,12:4\n");
    EXPECT_EQ(outcome.rows, (std::vector<Expected>{{2, {"a"}, 1},
                                                   {3, {"b"}, 12},
                                                   {4, {"山田"}, 1234},
                                                   {5, {"c"}, 12345},
                                                   {6, {"dd"}, 123456},
                                                   {7, {"e"}, 1234567},
                                                   {8, {"f"}, 99999999},
                                                   {9, {"g"}, 12}}));
    // Nine digits are a readable number that is too large and get their own reason; the other
    // three are not numbers at all.
    EXPECT_EQ(outcome.bad,
              (std::vector<std::pair<long, std::string>>{{10, "99,999,999 円を超える金額"},
                                                         {11, "金額として読めない行"},
                                                         {12, "金額として読めない行"},
                                                         {13, "金額として読めない行"}}));

    // A caller that shows no names is handed none.
    ReadOptions nameless;
    // The row still has one name, but it is empty: the number of names does not change, only their
    // content.
    nameless.rowNames = false;
    EXPECT_EQ(readText("氏名,支給額\n山田,1000\n", nameless).rows,
              (std::vector<Expected>{{2, {""}, 1000}}));
}

TEST(Reader, TheSheetsOwnListTakesEveryRow)
{
    // Both later lines look like totals: 合計 with 1000 matches the row above it, and the nameless
    // 2000 is the sum of the two before it. With ownList they are rows like the first.
    ReadOptions options;
    options.ownList = true;
    const Outcome outcome = readText("氏名,支給額\n山田,1000\n合計,1000\n,2000\n", options);
    EXPECT_TRUE(outcome.bad.empty());
    EXPECT_EQ(outcome.rows.size(), 3u);
}

TEST(Reader, TheEncodingIsDecidedFromAllOfTheInput)
{
    // More than a mebibyte of ASCII, then CP932 names: all of it is CP932.
    std::vector<Expected> last;
    ReadEvents events;
    long rows = 0;
    events.row = [&](const PayrollRow& row) {
        ++rows;
        if (row.line > 140000)
            last.push_back({row.line, row.names, row.amount});
    };
    std::FILE* in = std::fopen(
        (std::string(TALLIVO_FIXTURES) + "/reading/cp932-after-a-mebibyte.csv").c_str(), "rb");
    ASSERT_NE(in, nullptr);
    // ASCII is valid UTF-8 as well, so a decision made from the first mebibyte could settle on
    // UTF-8 and then fail on the last two names. Both kinds of access are tried, and the shared
    // counters are reset for each.
    for (const FileBytes::Access access : {FileBytes::Access::Read, FileBytes::Access::Map}) {
        rows = 0;
        last.clear();
        FileBytes bytes(in, access);
        const ReadResult result = readPayroll(bytes, {}, events);
        EXPECT_EQ(result.shape.encoding, Encoding::Cp932);
        EXPECT_EQ(rows, 140002);
        EXPECT_EQ(last, (std::vector<Expected>{{140001, {"ソ表能"}, 1000},
                                               {140002, {"山田 太郎"}, 2000}}));
    }
    std::fclose(in);
}

TEST(Reader, ANameColumnThatIsTheAmountColumnIsRefused)
{
    // The line itself is fine with amount column 2; the conflict is in the options. The input is
    // therefore refused as a whole, not line by line.
    ReadOptions options = withAmountColumn(2);
    options.nameColumns = {2};
    const Outcome outcome = readText("a,1000\n", options);
    EXPECT_EQ(outcome.result.status, ReadStatus::Refused);
    EXPECT_TRUE(outcome.rows.empty());
}

TEST(Reader, EncodingAskedForIsKeptAndItsBadLinesNamed)
{
    ReadOptions options;
    options.encoding = Encoding::Cp932;
    const Outcome outcome = readText("\x8E\x52\x93\x63,1000\n\xFF,2000\n", options);
    EXPECT_EQ(outcome.rows, (std::vector<Expected>{{1, {"山田"}, 1000}}));
    ASSERT_EQ(outcome.bad.size(), 1u);
    EXPECT_EQ(outcome.bad[0].first, 2);
}

TEST(Reader, RecordsAcrossReadChunksAreWhole)
{
    // Quoted names with line breaks, CRLF and CR, and CP932 characters cut by
    // the 1 MiB reads at every offset the lines happen to fall on.
    std::string input = "氏名,支給額\r\n";
    std::vector<Expected> expected;
    long line = 2;
    // Three mebibytes make the input cross several boundaries between 1 MiB reads, and the varying
    // record lengths move the place where a record is cut.
    for (int i = 0; input.size() < (3u << 20); ++i) {
        // Multiplied in 64 bits so that the product cannot overflow, however many rows the loop
        // needs. The remainder is at most 99,999,998, which stays within the limit of 99,999,999
        // yen that the reader accepts.
        const Amount amount = Amount((std::int64_t{i} * 7919) % 99'999'999);
        const std::string name =
            i % 7 == 0 ? "\"名\r\n" + std::to_string(i) + "\"" : "名" + std::to_string(i);
        // The amount is quoted so that grouping commas do not split it into fields. For zero a 0
        // is added, so that the first record has at least one digit to read.
        input +=
            name + ",\"" + formatAmount(amount, kDisplayPattern) + (amount == 0 ? "0" : "") + "\"";
        input += i % 3 == 0 ? "\r" : "\r\n";
        // The input has CR LF inside the quoted names, but the reader gives a line break in a cell
        // as a plain \n, so that is what is expected.
        expected.push_back(
            {line, {i % 7 == 0 ? "名\n" + std::to_string(i) : "名" + std::to_string(i)}, amount});
        line += i % 7 == 0 ? 2 : 1;
    }
    const Outcome outcome = readText(input);
    EXPECT_TRUE(outcome.bad.empty());
    EXPECT_EQ(outcome.rows.size(), expected.size());
    EXPECT_EQ(outcome.rows, expected);
}

TEST(Reader, ProgressCoversBothPassesAndCancels)
{
    std::string input;
    // Each line is 12 bytes in UTF-8, 2,400,000 in all, so reading a mebibyte at a time takes
    // several pieces and progress has something to report.
    for (int i = 0; i < 200000; ++i)
        input += "名前,1000\n";
    std::FILE* in = test::streamOf(input);
    std::uint64_t last = 0;
    std::uint64_t total = 0;
    ReadEvents events;
    long rows = 0;
    events.row = [&](const PayrollRow&) { ++rows; };
    events.progress = [&](std::uint64_t done, std::uint64_t of) {
        EXPECT_GE(done, last);
        last = done;
        total = of;
        return true;
    };
    for (const FileBytes::Access access : {FileBytes::Access::Read, FileBytes::Access::Map}) {
        FileBytes bytes(in, access);
        last = 0;
        rows = 0;
        // Set again on each round, because the cancelling callback at the end of the round before
        // has replaced it. last goes back to 0 with it, or the first report of the second round
        // would seem to go backwards.
        events.progress = [&](std::uint64_t done, std::uint64_t of) {
            EXPECT_GE(done, last);
            last = done;
            total = of;
            return true;
        };
        EXPECT_EQ(readPayroll(bytes, {}, events).status, ReadStatus::Done);
        EXPECT_EQ(rows, 200000);
        // The survey and the reading of rows each go over the whole input, so the total is twice
        // its size, here 4,800,000, and the last report must reach it.
        EXPECT_EQ(total, 2 * input.size());
        EXPECT_EQ(last, total);

        // Returning false asks the reader to stop. The first report at or past half, here
        // 2,400,000, does so, which is about where the survey ends and the rows begin; not all
        // rows can have been handed over by then.
        events.progress = [](std::uint64_t done, std::uint64_t of) { return done < of / 2; };
        rows = 0;
        EXPECT_EQ(readPayroll(bytes, {}, events).status, ReadStatus::Cancelled);
        EXPECT_LT(rows, 200000);
    }
    std::fclose(in);
}

TEST(Reader, InspectionFindsTheShapeForAPreview)
{
    std::FILE* in = test::streamOf("社員番号,所属,氏名,支給額\n101,総務,山田,5000\n");
    const ReadResult result = inspectPayroll(in, {});
    // The stream is closed before the checks, so the shape and its preview must not depend on it
    // any more.
    std::fclose(in);
    EXPECT_EQ(result.shape.fieldCount, 4);
    EXPECT_EQ(result.shape.headerLine, 1);
    EXPECT_EQ(result.shape.amountColumn, 4);
    // 氏名 is picked by its title, although 社員番号 and 所属 stand before it.
    EXPECT_EQ(result.shape.nameColumns, std::vector<int>{3});
    EXPECT_TRUE(result.shape.columnsFromHeader);
    ASSERT_EQ(result.shape.preview.size(), 2u);
    EXPECT_EQ(result.shape.preview[1][2], "山田");
}

// Columns asked for by their title come with each row, wherever they stand;
// a title the file lacks gives empty cells, and a cell may span lines.
TEST(Reading, ColumnsFoundByTheirTitle)
{
    ReadOptions options;
    options.otherColumns = {4};
    // A row's others hold the cells for otherColumns first, then one for each title in the order
    // given here, not in the file's order. 在庫 is also column 4, so its cell comes twice, and 備考 is
    // not in the file and stays empty.
    options.otherTitles = {"在庫", "金種指定", "備考"};
    std::vector<std::vector<std::string>> others;
    std::vector<Amount> amounts;
    ReadEvents events;
    events.row = [&](const PayrollRow& row) {
        others.push_back(row.others);
        amounts.push_back(row.amount);
    };
    std::FILE* in = test::streamOf("氏名,金種指定,支給額,在庫\r\n"
                                   "山田,exclude=2000,6000,\"10000,1\r\n5000,*\"\r\n"
                                   "佐藤,,8000,\r\n");
    const ReadResult result = readPayroll(in, options, events);
    std::fclose(in);
    ASSERT_EQ(result.status, ReadStatus::Done);
    EXPECT_EQ(amounts, (std::vector<Amount>{6000, 8000}));
    const std::vector<std::vector<std::string>> expected{
        // A line break inside the cell reads as \n, whatever the file had.
        {"10000,1\n5000,*", "10000,1\n5000,*", "exclude=2000", ""},
        {"", "", "", ""},
    };
    EXPECT_EQ(others, expected);

    // Without a header nothing has a title.
    others.clear();
    // With the numbered column gone, the three titles remain in the options. Each still gets its
    // place, so the row carries three empty cells and not an empty list.
    options.otherColumns.clear();
    in = test::streamOf("山田,6000\n");
    ASSERT_EQ(readPayroll(in, options, events).status, ReadStatus::Done);
    std::fclose(in);
    EXPECT_EQ(others, (std::vector<std::vector<std::string>>{{"", "", ""}}));
}

} // namespace
} // namespace tallivo::batch
