/*
 * Runs small payroll exports through the reader and the payment splitter together and checks how
 * the pay divides into cash and transfer. splitText does one run: the header's shape goes to the
 * splitter first, then the rows, and the outcome gathers in a Split. A table of ExportCase entries
 * covers exports that are accepted, with their good and bad lines. Separate tests cover options
 * refused at the header and lists for which the step stays inactive. The CashPartRule tests at the
 * end call the rule's parser and its arithmetic directly, without a file.
 */
#include "batch/cash_part.h"
#include "batch/payroll_reader.h"
#include "tests/support/temp_stream.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace tallivo::batch {
namespace {

// What the step made of an export: the tally, and each bad line as its line
// and the column of the cell it names.
struct Split {
    // Empty as long as the options fit the file. Any text here makes the row callback drop the
    // rows that follow.
    std::string refusal;
    // Set only after the shape was accepted, so a refused export leaves it false.
    bool active = false;
    PaymentTally tally;
    std::vector<std::pair<long, int>> bad;
    // Only the rows that could be split, in file order; a bad line leaves no entry here and adds
    // nothing to the tally.
    std::vector<PaySplit> rows;
};

// The callbacks capture splitter and out by reference, so both have to outlive readPayroll. The
// checks inside do not end the function when they fail, so the caller gets a Split in any case and
// can compare the rest.
Split splitText(std::string_view text, const PaymentOptions& payment = {})
{
    Split out;
    PaymentSplitter splitter(payment);
    ReadEvents events;
    // The row callback depends on this having run first, because it looks at refusal before it
    // splits anything.
    events.shaped = [&](const InputShape& shape) {
        if (splitter.shape(shape, out.refusal))
            out.active = splitter.active();
    };
    events.row = [&](const PayrollRow& row) {
        // The shape callback returns nothing the reader could stop on, so rows may still arrive
        // after a refusal. They must not reach a splitter that turned the file down.
        if (!out.refusal.empty())
            return;
        std::string problem;
        int column = 0;
        const std::optional<PaySplit> split = splitter.split(row, problem, column);
        if (!split) {
            // A row that cannot be split has to say why. Only its line and column are kept, so the
            // table does not depend on the wording of the reason.
            EXPECT_FALSE(problem.empty());
            out.bad.emplace_back(row.line, column);
            return;
        }
        out.tally.add(*split);
        out.rows.push_back(*split);
    };
    // The texts here are all meant to get past the reader; only the splitter may object to a row.
    // Without this, a line the reader refused would show up merely as a tally that is too small.
    events.badLine = [&](const ReadProblem& problem) {
        ADD_FAILURE() << "the reader refused line " << problem.line << ": " << problem.reason;
    };
    // readPayroll works on a C stream, so the text is wrapped in one. This function owns the
    // stream and closes it as soon as the read is over.
    std::FILE* in = test::streamOf(text);
    const ReadResult result = readPayroll(in, ReadOptions{}, events);
    std::fclose(in);
    // Expected of exports with bad rows and with refused options as well: the splitter's
    // objections are not read errors, and the reader still goes to the end.
    EXPECT_EQ(result.status, ReadStatus::Done) << result.error;
    return out;
}

// The rule must be a text readCashPartRule accepts, because the optional is dereferenced without a
// look. Texts that are rejected belong in ReadsItsForms.
PaymentOptions withRule(std::string_view rule)
{
    PaymentOptions options;
    options.cashPart = *readCashPartRule(rule);
    return options;
}

// A good row is counted in either envelopes or noEnvelope, and a row with both parts is counted in
// envelopes, byTransfer and split. The expected figures therefore have to satisfy envelopes +
// noEnvelope = envelopes + byTransfer - split = good rows. For SplitInColumns that is 2 + 1 = 2 +
// 2 - 1 = 3.
struct ExportCase {
    // Becomes part of the test's name, so it has to be unique in the table and made of ASCII
    // letters, digits or underscores, or GoogleTest rejects it.
    const char* name;
    const char* text;
    PaymentOptions options;
    // Expected: envelopes and their cash, transfers and their sum, the rows
    // with both, those without an envelope, and the bad lines.
    std::int64_t envelopes;
    // In whole yen, like transfer. The table writes the sums out, such as 214907 + 628 + 628, so
    // that a reader can see which row gave which part.
    std::int64_t cash;
    std::int64_t byTransfer;
    std::int64_t transfer;
    std::int64_t split;
    std::int64_t noEnvelope;
    // In file order, as splitText collects them. In FixedTransferColumn the three bad rows all
    // name column 4, the transfer cell: 2000 is more than the pay of 1000, a 現金 row carries a
    // transfer of 5000, and a 振込 row has no amount. The empty cell of the other 現金 row is fine.
    std::vector<std::pair<long, int>> bad;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ExportCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const ExportCase& c, std::ostream* os)
{
    *os << c.name;
}

// The table's tests run as the suite Table/PaymentExports. The plain TEST(PaymentExports, ...)
// tests below form a suite of their own and do not use this fixture, which is why the shared name
// causes no clash.
class PaymentExports : public testing::TestWithParam<ExportCase> {};

TEST_P(PaymentExports, CashAndTransferAsTheExportSays)
{
    const ExportCase& c = GetParam();
    const Split split = splitText(c.text, c.options);
    // Fatal, because after a refusal no row is split and the counts below would only fail again as
    // zeros.
    ASSERT_EQ(split.refusal, "");
    // A payment column is not needed for this: in BelowAThousandForEveryoneWithoutAColumn the rule
    // alone makes the step active.
    EXPECT_TRUE(split.active);
    EXPECT_EQ(split.tally.envelopes, c.envelopes);
    EXPECT_EQ(split.tally.cash, c.cash);
    EXPECT_EQ(split.tally.byTransfer, c.byTransfer);
    EXPECT_EQ(split.tally.transfer, c.transfer);
    EXPECT_EQ(split.tally.split, c.split);
    EXPECT_EQ(split.tally.noEnvelope, c.noEnvelope);
    EXPECT_EQ(split.bad, c.bad);
}

// Either list may be left empty, as the last refused case below does with the transfer words.
PaymentOptions withValues(std::vector<std::string> cash, std::vector<std::string> transfer)
{
    PaymentOptions options;
    options.cashValues = std::move(cash);
    options.transferValues = std::move(transfer);
    return options;
}

// The words decide which way a row is paid, the rule how much of a transfer stays in cash.
// OwnWordsAndARule needs both: 手元 keeps 214907 whole, while 送金 turns 191628 into 628 in cash and
// 191000 by transfer.
PaymentOptions ruleWithValues(std::string_view rule, std::vector<std::string> cash,
                              std::vector<std::string> transfer)
{
    PaymentOptions options = withValues(std::move(cash), std::move(transfer));
    options.cashPart = *readCashPartRule(rule);
    return options;
}

// In MixedColumnAndRule, below:1000 leaves the 現金 row whole, while 振込 splits 191628 into 628 and
// 191000, and 併用 splits the same way; 150000 has no remainder and needs no envelope. Where only a
// cash column stands beside the net pay, the transfer is the difference: 214907 - 14907 = 200000.
// Where only a transfer column does, the difference is the cash, 214907 - 214000 = 907, and an
// empty cell means nothing is transferred. A part larger than the pay makes a bad line in both.
INSTANTIATE_TEST_SUITE_P(
    Table, PaymentExports,
    testing::Values(ExportCase{"Words",
                               "社員番号,氏名,支払区分,差引支給額\n"
                               "1001,山田 太郎,現金,214907\n"
                               "1002,佐藤 花子,振込,191628\n"
                               "1003,鈴木 一郎,口座振込,166628\n"
                               "1004,高橋 次郎,現金支給,150000\n"
                               "1005,田中 三郎,手渡し,99999\n"
                               "1006,伊藤 四郎,銀行振込,180000\n",
                               {},
                               3,
                               214907 + 150000 + 99999,
                               3,
                               191628 + 166628 + 180000,
                               0,
                               3,
                               {}},
                    ExportCase{"WordsOfEitherWidthAndSpaced",
                               "氏名,支給方法,手取額\n"
                               "山田,現　金,1000\n"
                               "佐藤, 振込 ,2000\n"
                               "鈴木,ＣＡＳＨ,3000\n",
                               {},
                               2,
                               4000,
                               1,
                               2000,
                               0,
                               1,
                               {}},
                    ExportCase{"CodesWithTheirLegend",
                               "氏名,\"支払区分(0:現金,1:振込)\",差引支給額\n"
                               "山田,0,214907\n"
                               "佐藤,1,191628\n"
                               "鈴木,1,166628\n",
                               {},
                               1,
                               214907,
                               2,
                               191628 + 166628,
                               0,
                               2,
                               {}},
                    ExportCase{"FullWidthLegendAndCodes",
                               "氏名,支給方法（１：振込／２：現金）,差引支給額\n"
                               "山田,２,5000\n"
                               "佐藤,1,7000\n",
                               {},
                               1,
                               5000,
                               1,
                               7000,
                               0,
                               1,
                               {}},
                    ExportCase{"LegendWithoutBrackets",
                               "氏名,支払区分 1=現金 2=振込,差引支給額\n"
                               "山田,1,5000\n"
                               "佐藤,2,7000\n",
                               {},
                               1,
                               5000,
                               1,
                               7000,
                               0,
                               1,
                               {}},
                    ExportCase{"CodesWithoutALegendAreBadLinesNamingTheirCell",
                               "氏名,支払区分,差引支給額\n"
                               "山田,0,5000\n"
                               "佐藤,振込,7000\n"
                               "鈴木,1,9000\n",
                               {},
                               0,
                               0,
                               1,
                               7000,
                               0,
                               1,
                               {{2, 2}, {4, 2}}},
                    ExportCase{"CodesGivenOnTheCommandLine",
                               "氏名,支払区分,差引支給額\n"
                               "山田,0,5000\n"
                               "佐藤,1,7000\n"
                               "鈴木,現金,9000\n",
                               withValues({"0"}, {"1"}),
                               1,
                               5000,
                               1,
                               7000,
                               0,
                               1,
                               // The given words replace the usual ones.
                               {{4, 2}}},
                    ExportCase{"ValuesNeitherCashNorTransferOrEmpty",
                               "氏名,支払区分,差引支給額\n"
                               "山田,小切手,5000\n"
                               "佐藤,,7000\n"
                               "鈴木,現金,9000\n",
                               {},
                               1,
                               9000,
                               0,
                               0,
                               0,
                               0,
                               {{2, 2}, {3, 2}}},
                    ExportCase{"SplitInColumns",
                               "社員番号,氏名,部署,差引支給額,振込支給額,現金支給額\n"
                               "1001,山田 太郎,総務,214907,200000,14907\n"
                               "1002,佐藤 花子,経理,191628,191628,0\n"
                               "1003,鈴木 一郎,営業,166628,0,166628\n",
                               {},
                               2,
                               14907 + 166628,
                               2,
                               391628,
                               1,
                               1,
                               {}},
                    ExportCase{"CashColumnBesideTheNetPayOnly",
                               "氏名,差引支給額,現金支給額\n"
                               "山田,214907,14907\n"
                               "佐藤,191628,0\n"
                               "鈴木,1000,2000\n",
                               {},
                               1,
                               14907,
                               2,
                               200000 + 191628,
                               1,
                               1,
                               {{4, 2}}},
                    ExportCase{"TransferColumnBesideTheNetPay",
                               "氏名,差引支給額,振込額\n"
                               "山田,214907,214000\n"
                               "佐藤,191628,\n"
                               "鈴木,1000,\"1,001\"\n",
                               {},
                               2,
                               907 + 191628,
                               1,
                               214000,
                               1,
                               0,
                               {{4, 3}}},
                    ExportCase{"BelowAThousandForEveryoneWithoutAColumn",
                               "氏名,差引支給額\n"
                               "山田,214907\n"
                               "佐藤,191000\n"
                               "鈴木,999\n",
                               withRule("below:1000"),
                               2,
                               907 + 999,
                               2,
                               214000 + 191000,
                               1,
                               1,
                               {}},
                    ExportCase{"BelowTenThousand",
                               "氏名,差引支給額\n"
                               "山田,214907\n",
                               withRule("below:10000"),
                               1,
                               4907,
                               1,
                               210000,
                               1,
                               0,
                               {}},
                    ExportCase{"MixedColumnAndRule",
                               "氏名,支払区分,差引支給額\n"
                               "山田,現金,214907\n"
                               "佐藤,振込,191628\n"
                               "鈴木,併用,166628\n"
                               "高橋,振込,150000\n",
                               withRule("below:1000"),
                               3,
                               214907 + 628 + 628,
                               3,
                               191000 + 166000 + 150000,
                               2,
                               1,
                               {}},
                    ExportCase{"BothWithoutARuleIsABadLine",
                               "氏名,支払区分,差引支給額\n"
                               "山田,併用,214907\n"
                               "佐藤,振込,191628\n",
                               {},
                               0,
                               0,
                               1,
                               191628,
                               0,
                               1,
                               {{2, 2}}},
                    ExportCase{"FixedTransferColumn",
                               "氏名,支払区分,差引支給額,送金\n"
                               "山田,振込,214907,210000\n"
                               "佐藤,現金,191628,\n"
                               "鈴木,振込,1000,2000\n"
                               "高橋,現金,5000,5000\n"
                               "伊藤,振込,5000,\n",
                               withRule("fixed-transfer-column=4"),
                               2,
                               4907 + 191628,
                               1,
                               210000,
                               1,
                               0,
                               {{4, 4}, {5, 4}, {6, 4}}},
                    ExportCase{"OwnWordsAndARule",
                               "氏名,受取方法,差引支給額\n"
                               "山田,手元,214907\n"
                               "佐藤,送金,191628\n",
                               ruleWithValues("below:1000", {"手元"}, {"送金"}),
                               2,
                               214907 + 628,
                               1,
                               191000,
                               1,
                               0,
                               {}}),
    [](const testing::TestParamInfo<ExportCase>& test) { return std::string(test.param.name); });

// The header and the options are enough to see each of these conflicts, so the refusal comes with
// the shape and no row is split.
TEST(PaymentExports, OptionsThatDoNotFitTheFileAreRefused)
{
    PaymentOptions outside;
    // Columns count from 1 and the file has two, so this one does not exist.
    outside.paymentColumn = 9;
    PaymentOptions onTheAmount;
    // This is 支給額 itself, which cannot also say how a row is paid.
    onTheAmount.paymentColumn = 2;
    // The two fixed-transfer-column rules repeat these mistakes through the rule: 2 is the
    // amount's own column and 3 lies past the last one.
    for (const auto& [text, options] : std::vector<std::pair<const char*, PaymentOptions>>{
             // The export splits itself: a rule would pay its cash twice.
             {"氏名,差引支給額,現金支給額\n山田,2000,1000\n", withRule("below:1000")},
             {"氏名,支給額\n山田,2000\n", outside},
             {"氏名,支給額\n山田,2000\n", onTheAmount},
             {"氏名,支給額\n山田,2000\n", withRule("fixed-transfer-column=2")},
             {"氏名,支給額\n山田,2000\n", withRule("fixed-transfer-column=3")},
             // Words for a column the file does not have.
             {"氏名,支給額\n山田,2000\n", withValues({"現金"}, {})},
         }) {
        const Split split = splitText(text, options);
        EXPECT_NE(split.refusal, "") << text;
        EXPECT_TRUE(split.rows.empty()) << text;
    }
}

TEST(PaymentExports, APlainListIsAllCashAsBefore)
{
    // Nothing says who is paid by transfer: the step stands aside, and every
    // row is paid in cash as it always was.
    EXPECT_FALSE(splitText("氏名,支給額\n山田,2000\n").active);
    // A 現金支給額 column on its own is the amount to pay and not a part of something larger, so there
    // is no rest to transfer, not even for the row with 0.
    EXPECT_FALSE(splitText("氏名,現金支給額\n山田,1000\n佐藤,0\n").active);
    // The net pay beside the cash column says the rest went by transfer.
    EXPECT_TRUE(splitText("氏名,差引支給額,現金支給額\n山田,2000,1000\n").active);
}

TEST(CashPartRule, ReadsItsForms)
{
    using Kind = CashPartRule::Kind;
    // A rule of nullopt marks a text that has to be rejected.
    struct Case {
        const char* text;
        std::optional<CashPartRule> rule;
    };
    // The second member is the limit in yen and the third the column; the one its kind does not
    // use stays 0. Digits may be grouped with a comma, and the column may follow either = or a
    // colon. Column 0 is rejected since columns count from 1, and so are a missing number,
    // anything after the number, and a bare 1000 without the name of its form.
    for (const Case& c : std::initializer_list<Case>{
             {"none", CashPartRule{}},
             {"below:1000", CashPartRule{Kind::Below, 1000, 0}},
             {"below:10,000", CashPartRule{Kind::Below, 10000, 0}},
             {"below:100", CashPartRule{Kind::Below, 100, 0}},
             {"fixed-transfer-column=5", CashPartRule{Kind::TransferColumn, 0, 5}},
             {"fixed-transfer-column:5", CashPartRule{Kind::TransferColumn, 0, 5}},
             {"below:500", std::nullopt},
             {"below:", std::nullopt},
             {"below:1000x", std::nullopt},
             {"fixed-transfer-column=0", std::nullopt},
             {"fixed-transfer-column", std::nullopt},
             {"1000", std::nullopt},
         }) {
        EXPECT_EQ(readCashPartRule(c.text), c.rule) << c.text;
        if (c.rule) {
            // The written text need not match the text that was read, only mean the same rule:
            // below:10,000 and below:10000 are equal once read, and so are the two spellings of
            // the column form.
            EXPECT_EQ(readCashPartRule(cashPartRuleText(*c.rule)), c.rule) << c.text;
        }
    }
}

TEST(CashPartRule, SplitsWithoutLosingAYen)
{
    const CashPartRule thousands = *readCashPartRule("below:1000");
    // split lists the cash, the transfer and then the way, which comes back as it was given. Cash
    // and transfer together have to make up pay exactly.
    struct Case {
        Amount pay;
        PaymentWay way;
        PaySplit split;
    };
    // The cash is the remainder below the limit: 214907 leaves 907 and transfers 214000. A round
    // 214000 leaves no cash, and 999 is below the limit, so nothing is transferred.
    // PaymentWay::Cash is not touched by the rule, and a pay of 0 splits into two zeros.
    for (const Case& c : std::initializer_list<Case>{
             {214907, PaymentWay::Transfer, {907, 214000, PaymentWay::Transfer}},
             {214000, PaymentWay::Transfer, {0, 214000, PaymentWay::Transfer}},
             {999, PaymentWay::Unsaid, {999, 0, PaymentWay::Unsaid}},
             {214907, PaymentWay::Cash, {214907, 0, PaymentWay::Cash}},
             {0, PaymentWay::Both, {0, 0, PaymentWay::Both}},
             {99999999, PaymentWay::Both, {999, 99999000, PaymentWay::Both}},
         })
        EXPECT_EQ(splitByRule(c.pay, c.way, thousands), c.split) << c.pay;
    // No rule: a transfer is all of the pay, a list without a 支払区分 all cash.
    EXPECT_EQ(splitByRule(5000, PaymentWay::Transfer, {}),
              (PaySplit{0, 5000, PaymentWay::Transfer}));
    // The braces make a default CashPartRule, the same rule that the text none reads as.
    EXPECT_EQ(splitByRule(5000, PaymentWay::Unsaid, {}), (PaySplit{5000, 0, PaymentWay::Unsaid}));
}

} // namespace
} // namespace tallivo::batch
