/*
 * Checks the report behind the printed pages without opening a window, from the texts that set it
 * up to the workbook made from it. Option texts are parsed first, with an empty optional for what
 * is refused. Rows then enter a report through addRow, which takes them only if their pieces make
 * the amount, and the totals, departments and print order are worked out from the rows taken. The
 * last test writes such a report as a workbook and reads the bytes back with the batch reader, so
 * writer and reader are checked against each other.
 */
#include "batch/workbook_reader.h"
#include "print/print_report.h"
#include "print/report_workbook.h"
#include "tests/support/temp_stream.h"

#include <gtest/gtest.h>

namespace tallivo::print {
namespace {

using namespace std::chrono;

// An empty date means that the text must be refused.
struct DateCase {
    const char* text;
    std::optional<year_month_day> date;
};

class IsoDate : public testing::TestWithParam<DateCase> {};

// Comparing optionals covers both outcomes in one line; the text is printed on failure because the
// cases have no names.
TEST_P(IsoDate, ReadsOnlyRealCalendarDays)
{
    const DateCase& c = GetParam();
    EXPECT_EQ(parseIsoDate(c.text), c.date) << c.text;
}

// The refused texts each miss by one thing. "+026-01-25" has the right length and a number reader
// could accept its sign, so the year has to be checked digit by digit; "2026-01-25x" begins with a
// good date, so the end must be checked too.
INSTANTIATE_TEST_SUITE_P(
    Dates, IsoDate,
    testing::Values(DateCase{"2026-01-25", 2026y / January / 25d},
                    DateCase{"2028-02-29", 2028y / February / 29d},
                    DateCase{"2026-02-29", std::nullopt}, // not a leap year
                    DateCase{"2026-13-01", std::nullopt}, DateCase{"2026-00-10", std::nullopt},
                    DateCase{"2026-1-25", std::nullopt}, DateCase{"+026-01-25", std::nullopt},
                    DateCase{"2026/01/25", std::nullopt}, DateCase{"2026-01-25x", std::nullopt},
                    DateCase{"", std::nullopt}));

TEST(PrintReport, JapaneseDateHasNoLeadingZeros)
{
    EXPECT_EQ(japaneseDate(2026y / January / 5d), "2026年1月5日");
    EXPECT_EQ(japaneseDate(2026y / December / 25d), "2026年12月25日");
}

// Layout names must match in case, so "Table" is refused, while paper names are taken in either
// case, as "a4" and "kaku8" show. "A" is merely the start of a name and matches nothing.
TEST(PrintReport, ChoicesByName)
{
    EXPECT_EQ(layoutFromOption("table"), Layout::Table);
    EXPECT_EQ(layoutFromOption("receipt"), Layout::Receipt);
    EXPECT_EQ(layoutFromOption("slips"), Layout::Slips);
    EXPECT_EQ(layoutFromOption("envelope"), Layout::Envelope);
    EXPECT_EQ(layoutFromOption("Table"), std::nullopt);
    EXPECT_EQ(paperFromName("a4"), Paper::A4);
    EXPECT_EQ(paperFromName("B5"), Paper::B5);
    EXPECT_EQ(paperFromName("A3"), Paper::A3);
    EXPECT_EQ(paperFromName("A5"), std::nullopt);
    EXPECT_EQ(paperFromName("Naga3"), Paper::Naga3);
    EXPECT_EQ(paperFromName("kaku8"), Paper::Kaku8);
    EXPECT_TRUE(isEnvelope(Paper::Naga4));
    EXPECT_FALSE(isEnvelope(Paper::A3));
    EXPECT_EQ(paperFromName("A"), std::nullopt);
}

// With 2,000 yen notes, 12,000 is 10,000 + 2,000 and 7,777 begins 5,000 + 2,000, one such note
// each and 2 in the totals. Without them the slot stays 0, while the amount is 19,777 either way.
TEST(PrintReport, RowsAreBrokenDownAndTotalled)
{
    for (const bool nisen : {true, false}) {
        Report report;
        EXPECT_TRUE(
            report.addRow(1, {"営業部", "青木 葵"}, 12'000, breakDownAmount(12'000, nisen)));
        EXPECT_TRUE(report.addRow(2, {"石川 隆"}, 7'777, breakDownAmount(7'777, nisen)));
        ASSERT_EQ(report.rows().size(), 2u);
        EXPECT_EQ(report.rows()[0].names.size(), 2u);
        EXPECT_EQ(report.rows()[0].breakdown, breakDownAmount(12'000, nisen));
        EXPECT_EQ(report.totals().totalAmount(), 19'777);
        EXPECT_EQ(report.totals().count(kNisenSlot), nisen ? 2 : 0) << nisen;
    }
}

// A row paid by a rule or from a stock keeps its own pieces, but only pieces
// that make up its amount: a report never prints a wrong figure.
TEST(PrintReport, GivenPiecesMustMakeTheAmount)
{
    Report report;
    AmountBreakdown threeThousands;
    // Slot 3 is the 1,000 yen note, so three of them make 3,000.
    threeThousands.counts[3] = 3;
    EXPECT_TRUE(report.addRow(1, {"青木 葵"}, 3'000, threeThousands));
    EXPECT_EQ(report.rows()[0].breakdown, threeThousands);
    EXPECT_EQ(report.totals().count(3), 3);

    AmountBreakdown tooFew;
    // Two notes make 2,000, short of the 3,000 claimed.
    tooFew.counts[3] = 2;
    // The value still adds up, 3,000 + 5 - 5, so it takes a check of the signs to refuse this row.
    AmountBreakdown negative = threeThousands;
    negative.counts[8] = 1;  // a 5 yen coin
    negative.counts[9] = -5; // and minus five 1 yen coins: 3,000 in value, but no pieces
    EXPECT_FALSE(report.addRow(2, {"石川 隆"}, 3'000, tooFew));
    EXPECT_FALSE(report.addRow(3, {"上野 誠"}, 3'000, negative));
    // A refused row leaves nothing behind, neither in the list nor in the totals.
    EXPECT_EQ(report.rows().size(), 1u);
    EXPECT_EQ(report.totals().totalAmount(), 3'000);
}

// The main window's Ctrl+P prints what Execute would show: the same totals,
// one row per entry that holds an amount, numbered by its entry.
TEST(PrintReport, EntriesGiveTheSameTotalsAsExecute)
{
    EntryTexts entries;
    entries[0] = "12,345";
    entries[2] = "99,999,999";
    // Zero is readable but no amount to pay, so it gets no row. Of the five texts set here three
    // become rows, numbered by index + 1: 1, 3 and 20.
    entries[5] = "0";
    entries[7] = "abc"; // unreadable: left out, as Execute leaves it out
    entries[19] = "2,000";
    for (const bool nisen : {true, false}) {
        const Report report = reportFromEntries(entries, nisen, 2026y / January / 25d);
        ASSERT_EQ(report.rows().size(), 3u);
        EXPECT_EQ(report.rows()[0].number, 1);
        EXPECT_EQ(report.rows()[1].number, 3);
        EXPECT_EQ(report.rows()[2].number, 20);
        const CalculationResult shown = runCalculation(entries, nisen);
        // Built again from the rows, so that the rows themselves are compared with Execute and not
        // just the report's own totals. Both must come to 12,345 + 99,999,999 + 2,000 =
        // 100,014,344.
        Tally tally;
        for (const ReportRow& row : report.rows())
            tally.add(row.breakdown);
        EXPECT_EQ(makeResultView(tally), shown.view);
        EXPECT_EQ(groupedNumber(report.totals().totalAmount()), shown.view.totalAmountText);
    }
}

// No labels means that the whole text is refused, not that the list is empty.
struct StampsCase {
    const char* text;
    std::optional<std::vector<std::string>> labels;
};

class Stamps : public testing::TestWithParam<StampsCase> {};

TEST_P(Stamps, OneToFourLabels)
{
    EXPECT_EQ(parseStamps(GetParam().text), GetParam().labels) << GetParam().text;
}

// The plain comma, the full-width comma and 、 all separate labels and may be mixed, and spaces
// around a label are dropped, the full-width one included. An empty label in the middle or at the
// end refuses the whole text instead of being passed over.
INSTANTIATE_TEST_SUITE_P(
    Labels, Stamps,
    testing::Values(StampsCase{"作成,確認,承認", std::vector<std::string>{"作成", "確認", "承認"}},
                    StampsCase{"担当", std::vector<std::string>{"担当"}},
                    StampsCase{" 担当 、　課長，部長,社長 ",
                               std::vector<std::string>{"担当", "課長", "部長", "社長"}},
                    StampsCase{"一,二,三,四,五", std::nullopt},
                    StampsCase{"作成,,承認", std::nullopt}, StampsCase{"", std::nullopt},
                    StampsCase{"作成,", std::nullopt}));

// The headline is the period, then a space and the title if there is one. A period that is set
// wins over the pay date: the date stays in January 2027 while the headline turns to December
// 2026.
TEST(PrintReport, PeriodFromThePayDateOrAsGiven)
{
    Report report;
    report.payDate = 2027y / January / 25d;
    EXPECT_EQ(report.periodText(), "2027年1月分");
    EXPECT_EQ(report.headline(), "2027年1月分");
    report.title = "給与";
    EXPECT_EQ(report.headline(), "2027年1月分 給与");
    report.period = periodFromOption("2026-12");
    EXPECT_EQ(report.headline(), "2026年12月分 給与");
    EXPECT_EQ(periodFromOption("2026-13"), "2026-13"); // not a month: as written
    EXPECT_EQ(periodFromOption("令和9年 夏季"), "令和9年 夏季");
}

// Departments in the order they first appear, the rows without one after
// them; each with its rows in list order and their sums.
TEST(PrintReport, DepartmentsInTheOrderTheyFirstAppear)
{
    Report report;
    const char* groups[] = {"製造部", "", "営業部", "製造部", "営業部", ""};
    // Row i pays 1,000 * (i + 1), so a department's sum tells which rows went into it: 製造部 has
    // rows 0 and 3, which is 1,000 + 4,000 = 5,000.
    for (long i = 0; i < 6; ++i) {
        ReportRow row;
        row.number = i + 1;
        row.group = groups[i];
        row.amount = Amount(1000 * (i + 1));
        row.breakdown = breakDownAmount(row.amount, true);
        ASSERT_TRUE(report.addRow(row));
    }
    EXPECT_TRUE(report.hasGroups());
    EXPECT_FALSE(report.hasIds());
    // Works whether or not byDepartment is set; that flag changes the print order only, as the end
    // of the test shows.
    const std::vector<Department> departments = report.departments();
    ASSERT_EQ(departments.size(), 3u);
    EXPECT_EQ(departments[0].name, "製造部");
    EXPECT_EQ(departments[0].rows, (std::vector<std::size_t>{0, 3}));
    EXPECT_EQ(departments[0].amount, 5000);
    EXPECT_EQ(departments[0].tally.totalAmount(), 5000);
    EXPECT_EQ(departments[0].tally.count(kNisenSlot), 2); // 4,000 as two 2,000 yen notes
    EXPECT_EQ(departments[1].name, "営業部");
    EXPECT_EQ(departments[1].rows, (std::vector<std::size_t>{2, 4}));
    // Row 1 has no department and comes before 営業部 first appears, yet the nameless group still
    // goes last.
    EXPECT_EQ(departments[2].name, "");
    EXPECT_EQ(departments[2].rows, (std::vector<std::size_t>{1, 5}));

    EXPECT_EQ(report.printOrder(), (std::vector<std::size_t>{0, 1, 2, 3, 4, 5}));
    report.byDepartment = true;
    // The departments' rows strung together: 0 and 3, then 2 and 4, then 1 and 5.
    EXPECT_EQ(report.printOrder(), (std::vector<std::size_t>{0, 3, 2, 4, 1, 5}));
}

// No entry with an amount is a valid case: no rows and a total of zero, not an error.
TEST(PrintReport, EmptyEntriesGiveAnEmptyReport)
{
    const Report report = reportFromEntries(EntryTexts{}, true, 2026y / January / 25d);
    EXPECT_TRUE(report.rows().empty());
    EXPECT_EQ(report.totals().totalAmount(), 0);
    EXPECT_EQ(groupedNumber(0), "0");
}

// The preview's workbook: the rows in the order they print, each with its
// No, 社員番号 and 所属, the totals under them, the 金種別集計 beside.
TEST(ReportWorkbook, TheRowsAsTheyPrintWithTheirIdsAndDepartments)
{
    Report report;
    report.title = "給与";
    report.payDate = 2027y / January / 25d;
    report.byDepartment = true;
    // Goes with the false given to breakDownAmount below. The column stays in the sheet but shows
    // "-", which is not the same as a count of 0.
    report.nisenColumn = false;
    // An ASSERT inside the lambda leaves the lambda only, so a refused row fails the test but the
    // lines after the call still run. The id is text, which keeps the leading zeros of 00101.
    auto add = [&](long number, const char* id, const char* name, const char* group,
                   Amount amount) {
        ReportRow row;
        row.number = number;
        row.names = {name};
        row.id = id;
        row.group = group;
        row.amount = amount;
        row.breakdown = breakDownAmount(amount, false);
        ASSERT_TRUE(report.addRow(std::move(row)));
    };
    // 215,400 breaks down into 21 x 10,000, 1 x 5,000 and 4 x 100, 26 pieces in all, the figure
    // expected under 枚数.
    add(1, "00101", "山田 太郎", "総務部", 215400);
    add(2, "00102", "佐藤 花子", "営業部", 10000);
    // In the same department as the first row, so by department it prints second although it was
    // added last.
    add(3, "00103", "鈴木 一郎", "総務部", 3);
    const Result<std::string> bytes = reportWorkbook(report, "経理");
    ASSERT_TRUE(bytes) << bytes.error().reason;

    // The workbook reads through this stream, so it is closed only after the sheet has been read.
    std::FILE* in = test::streamOf(*bytes);
    batch::WorkbookError error;
    std::unique_ptr<batch::Workbook> book = batch::Workbook::open(in, error);
    ASSERT_TRUE(book) << error.message;
    ASSERT_EQ(book->sheets().size(), 2u);
    EXPECT_EQ(book->sheets()[1].name, "金種別集計");
    std::vector<std::vector<std::string>> rows;
    batch::WorksheetEvents events;
    events.record = [&](const batch::WorksheetRecord& record) {
        rows.push_back(record.cells);
        return true;
    };
    EXPECT_FALSE(book->readSheet(0, events).error);
    std::fclose(in);
    using Cells = std::vector<std::string>;
    ASSERT_EQ(rows.size(), 8u);
    // 社員番号 and 所属 have columns here because the rows carry them, which moves 氏名 to cell 3 and 金額
    // to cell 4.
    EXPECT_EQ(rows[0],
              (Cells{"No", "社員番号", "所属", "氏名", "金額", "一万円", "五千円", "二千円", "千円",
                     "五百円", "百円", "五十円", "十円", "五円", "一円", "枚数"}));
    // By department, as the pages put them.
    EXPECT_EQ(rows[1], (Cells{"1", "00101", "総務部", "山田 太郎", "215400", "21", "1", "-", "0",
                              "0", "4", "0", "0", "0", "0", "26"}));
    // No keeps the number from the list: the second person printed is number 3, and number 2
    // follows.
    EXPECT_EQ(rows[2][0], "3");
    EXPECT_EQ(rows[3][3], "佐藤 花子");
    EXPECT_EQ(rows[4][0], "合計枚数");
    // Each column holds the value of its pieces, not their count: 21 + 1 notes of 10,000 give
    // 220000. The columns add up to 220,000 + 5,000 + 400 + 3 = 225,403, and 枚数 is left blank
    // because this row is in yen.
    EXPECT_EQ(rows[5], (Cells{"合計金額", "", "", "", "225403", "220000", "5000", "-", "0", "0",
                              "400", "0", "0", "0", "3", ""}));
}

} // namespace
} // namespace tallivo::print
