/*
 * Tests workbook handling from the smallest part up: the text of one cell, the records of a sheet,
 * the payroll rules applied to those records, and workbooks written and read back. The reading
 * tests open generated files, and data passes from Workbook::open through findSheet to readSheet,
 * or to a WorkbookRecords handed to readTable. The stream has to stay open while the book reads
 * from it, so it is declared before the book. The writing tests need no generated file: the
 * finished bytes go back through the same reader, which holds writer and reader to one another.
 */
#include "batch/kinshu_workbook.h"
#include "batch/payroll_file.h"
#include "batch/payroll_workbook.h"
#include "batch/workbook_cells.h"
#include "batch/workbook_reader.h"
#include "batch/workbook_records.h"
#include "tests/support/temp_stream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>

// Workbooks made by openpyxl and the hostile files, written by
// make_workbooks.py before these tests run (the workbook_fixtures test).
#ifndef TALLIVO_WORKBOOKS
#error "TALLIVO_WORKBOOKS names the folder of the generated workbooks"
#endif

namespace tallivo::batch {
namespace {

// --- cells ----------------------------------------------------------------------

TEST(WorkbookCells, NumbersAsTheSpreadsheetShowsThem)
{
    // Pairs of stored text and expected text. Rounding keeps 15 significant digits and fills the
    // rest with zeros: 123456789012345678 has 18 digits, so it becomes 123456789012346 followed by
    // 000. Seventeen nines carry into an eighteenth digit. A short exponent is written out in
    // plain digits (1E-7), while 1E+300 keeps its exponent, and a negative zero loses its sign.
    const std::pair<const char*, const char*> cases[] = {
        {"250000", "250000"},
        {"2.5E5", "250000"},
        {"2.5e+5", "250000"},
        {"250000.0", "250000"},
        {"-3", "-3"},
        {"-0", "0"},
        {"0.30000000000000004", "0.3"},   // 15 significant digits
        {"225000.00000000003", "225000"}, // a formula's result
        {"123456789012345678", "123456789012346000"},
        {"99999999999999999", "100000000000000000"}, // rounding carries
        {"1234.5", "1234.5"},
        {"0.000123", "0.000123"},
        {"1E-7", "0.0000001"},
        {"1E+300", "1E+300"},
        {".5", "0.5"},
    };
    for (const auto& [stored, shown] : cases)
        EXPECT_EQ(numberText(stored), std::optional<std::string>(shown)) << stored;
    // The whole text has to be a number. "12a" does not give 12, nor does an empty cell give 0; a
    // leading blank, a grouping comma and the words NaN and inf are refused as well.
    for (const char* bad : {"", "-", "1e", "12a", "1,000", "NaN", "inf", " 1"})
        EXPECT_EQ(numberText(bad), std::nullopt) << bad;
}

TEST(WorkbookCells, DateFormatsByTheirCode)
{
    // The elapsed flag of DateFormat is not compared here: "[h]:mm:ss" is checked just for being a
    // time and no date.
    struct Case {
        const char* code;
        bool date;
        bool time;
    };
    // A letter counts by where it stands. The d of [Red] and the quoted "d" make no date, yet the
    // h of [h] does make a time. The letter m depends on its neighbours: it is a month in "m/d"
    // and minutes in "h:mm" and "mm:ss". The E of "0.00E+00" is an exponent and not a year.
    const Case cases[] = {
        {"General", false, false},
        {"#,##0", false, false},
        {"0.00E+00", false, false},
        {"\"¥\"#,##0;[Red]\\-\"¥\"#,##0", false, false},
        {"#,##0\"円\"", false, false},
        {"0%", false, false},
        {"@", false, false},
        {"yyyy/m/d", true, false},
        {"m/d", true, false},
        {"mmm-yy", true, false},
        {"[$-411]ggge\"年\"m\"月\"d\"日\"", true, false},
        {"yyyy\"年\"m\"月\"d\"日\"(aaa)", true, false},
        {"h:mm", false, true},
        {"h:mm AM/PM", false, true},
        {"mm:ss", false, true},
        {"[h]:mm:ss", false, true},
        {"yyyy/m/d h:mm", true, true},
        {"[Red][<=100]0;0", false, false},
        {"\"d\"0", false, false}, // a quoted letter is text
    };
    for (const Case& c : cases) {
        const DateFormat format = dateFormatOf(c.code);
        EXPECT_EQ(format.date, c.date) << c.code;
        EXPECT_EQ(format.time, c.time) << c.code;
    }
    // A built-in format is known by its number alone, with no code to examine, so the expected
    // kinds are listed per number. Number 22 has to set both flags, and any() is false where
    // neither a date nor a time is shown.
    EXPECT_TRUE(builtInDateFormat(14).date);
    EXPECT_TRUE(builtInDateFormat(31).date); // yyyy"年"m"月"d"日" in a Japanese workbook
    EXPECT_TRUE(builtInDateFormat(20).time);
    EXPECT_TRUE(builtInDateFormat(22).date && builtInDateFormat(22).time);
    EXPECT_FALSE(builtInDateFormat(3).any()); // #,##0
    EXPECT_FALSE(builtInDateFormat(0).any());
}

TEST(WorkbookCells, DatesFromTheirSerialNumbers)
{
    // The flags stand in the order date, time, elapsed. The last argument of dateText tells
    // whether days are counted from 1904.
    const DateFormat date{true, false, false};
    const DateFormat time{false, true, false};
    const DateFormat both{true, true, false};
    const DateFormat elapsed{false, true, true};
    // Serial 1 is 1900-01-01 and the whole part counts days. Serial 60 stands for a 29 February
    // that the real 1900 did not have, so 59, 60 and 61 are checked side by side: leaving that day
    // out would move the later dates by one.
    EXPECT_EQ(dateText(45316, date, false), "2024-01-25");
    EXPECT_EQ(dateText(1, date, false), "1900-01-01");
    EXPECT_EQ(dateText(59, date, false), "1900-02-28");
    EXPECT_EQ(dateText(60, date, false), "1900-02-29"); // as spreadsheets count
    EXPECT_EQ(dateText(61, date, false), "1900-03-01");
    EXPECT_EQ(dateText(2958465, date, false), "9999-12-31");
    // The same day as 45316 above: the two ways of counting lie 1462 days apart, and 45316 - 1462
    // = 43854.
    EXPECT_EQ(dateText(43854, date, true), "2024-01-25"); // counted from 1904
    // This fraction of a day is a hair under 34200 seconds. Cutting it off instead of rounding to
    // the nearest second would show 09:29:59.
    EXPECT_EQ(dateText(0.395833333333333, time, false), "09:30:00");
    EXPECT_EQ(dateText(45316.75, both, false), "2024-01-25 18:00:00");
    // 0.99999999 of a day is 86399.999 seconds, which rounds to a full 86400. The carry has to
    // reach the date too, so day 0 becomes day 1 and the time starts again at zero.
    EXPECT_EQ(dateText(0.99999999, both, false), "1900-01-01 00:00:00"); // rounds to midnight
    // An elapsed time does not wrap at 24 hours: 1.5 days is 36 hours.
    EXPECT_EQ(dateText(1.5, elapsed, false), "36:00:00");
    // Values outside the calendar give no text at all: one below zero, one past 9999-12-31, and
    // one that is not a number.
    EXPECT_EQ(dateText(-1, date, false), std::nullopt);
    EXPECT_EQ(dateText(2958466, date, false), std::nullopt);
    EXPECT_EQ(dateText(std::nan(""), date, false), std::nullopt);
}

TEST(WorkbookCells, References)
{
    // The column comes first and the row second, both counted from 1. The last corner of a sheet
    // is column 16384, XFD, at row 1048576.
    EXPECT_EQ(cellReference(4, 14), "D14");
    EXPECT_EQ(cellReference(27, 1), "AA1");
    EXPECT_EQ(cellReference(kWorkbookMaxColumn, kWorkbookMaxRow), "XFD1048576");
    // These columns sit where the letters roll over: 26 is Z and 27 AA, 702 is ZZ and 703 AAA,
    // 16384 is XFD. The letters have no zero digit, so plain base 26 arithmetic goes wrong at
    // exactly these places. Going there and back checks both directions at once.
    for (int column : {1, 26, 27, 52, 702, 703, 16384}) {
        const std::optional<CellPosition> back = readCellReference(columnLetters(column) + "7");
        ASSERT_TRUE(back) << column;
        EXPECT_EQ(back->column, column);
        EXPECT_EQ(back->row, 7);
    }
    // The dollar signs of an absolute reference are passed over. A column without a row is
    // accepted and reports row 0, which no real cell has, so a caller can tell the two apart.
    EXPECT_EQ(readCellReference("$B$3")->column, 2);
    EXPECT_EQ(readCellReference("G")->row, 0);
    // XFE is one column past the last and 1048577 one row past it. Nothing may follow the row
    // number, and letters have to come before digits.
    for (const char* bad : {"", "7", "A0", "XFE1", "A1048577", "AAAA1", "A1B", "1A"})
        EXPECT_EQ(readCellReference(bad), std::nullopt) << bad;
}

TEST(WorkbookCells, EscapedCharacters)
{
    // An escape holds one UTF-16 unit, so a character beyond 16 bits takes two of them: D83D and
    // DE00 join into one four-byte UTF-8 character. _x005F_ is an underscore. The text made by
    // decoding is not decoded again, otherwise the second case would end as a carriage return.
    // Half a pair becomes U+FFFD, and an unfinished escape stays as it is.
    const std::pair<std::string, std::string> cases[] = {
        {"a_x000D_b", "a\rb"},
        {"_x005F_x000D_", "_x000D_"}, // a literal escape, kept
        {"_xD83D__xDE00_", "\xF0\x9F\x98\x80"},
        {"_xD83D_", "\xEF\xBF\xBD"}, // half a pair
        {"_x00", "_x00"},
        {"山田_太郎", "山田_太郎"},
    };
    // Taken by value, since decodeEscapedCharacters changes the string in place and the table is
    // const.
    for (auto [text, decoded] : cases) {
        decodeEscapedCharacters(text);
        EXPECT_EQ(text, decoded);
    }
}

// --- reading --------------------------------------------------------------------

struct OpenFile {
    // Opened in binary mode, since a workbook is a zip archive and its bytes must arrive
    // unchanged. The file is null when it cannot be opened, which a test has to check before
    // relying on it.
    explicit OpenFile(const std::string& name)
        : file(std::fopen((std::string(TALLIVO_WORKBOOKS) + "/" + name).c_str(), "rb"))
    {
    }
    ~OpenFile()
    {
        // fclose must not be given a null stream.
        if (file)
            std::fclose(file);
    }
    std::FILE* file;
};

// The outcome of reading one sheet next to the records delivered on the way. A reading that ends
// with an error may still have records here, so a test looks at reading.error first.
struct Sheet {
    WorksheetReading reading;
    std::vector<WorksheetRecord> records;
};

// Collects the records of one sheet by copying them out of the callback. It asserts nothing itself
// and leaves the error to the caller.
Sheet readAll(Workbook& book, std::size_t index)
{
    Sheet sheet;
    WorksheetEvents events;
    events.record = [&](const WorksheetRecord& record) {
        sheet.records.push_back(record);
        return true;
    };
    sheet.reading = book.readSheet(index, events);
    return sheet;
}

using K = CellKind;

TEST(WorkbookReader, AScriptsWorkbookAsItsRecords)
{
    OpenFile in("payroll.xlsx");
    ASSERT_TRUE(in.file);
    WorkbookError error;
    std::unique_ptr<Workbook> book = Workbook::open(in.file, error);
    ASSERT_TRUE(book) << error.message;
    ASSERT_EQ(book->sheets().size(), 3u);
    EXPECT_TRUE(book->sheets()[0].hidden);
    EXPECT_EQ(book->sheets()[1].name, "1月");

    // The first sheet a user sees, not the hidden one before it.
    const std::optional<std::size_t> index = book->findSheet("", error);
    // Indexes count from 0 and include hidden sheets, so the first visible sheet is number 1 here.
    ASSERT_EQ(index, std::optional<std::size_t>(1));
    const Sheet sheet = readAll(*book, *index);
    ASSERT_FALSE(sheet.reading.error) << sheet.reading.error.message;

    struct Row {
        long row;
        std::vector<std::string> cells;
        std::vector<CellKind> kinds;
    };
    // Records carry the sheet's own row numbers, and an empty row makes no record: 6 follows 4.
    // The cells are filled up with empty text to the width of the sheet, as in row 1, where the
    // title has text in its first cell alone. The kinds listed here stop after the last cell that
    // is not empty.
    const std::vector<Row> expected = {
        {1, {"2024年1月分 給与一覧", "", "", "", "", "", ""}, {K::Text}},
        {2,
         {"社員番号", "氏名", "所属", "支給額", "支給日", "", "備考"},
         {K::Text, K::Text, K::Text, K::Text, K::Text, K::Empty, K::Text}},
        // A shared string; a number; a date by its format.
        {3,
         {"00123", "山田 太郎", "総務部", "250000", "2024-01-25", "", ""},
         {K::Text, K::Text, K::Text, K::Number, K::Date}},
        // Rich text runs joined without their ふりがな; an amount as text; a 和暦 date.
        {4,
         {"00124", "佐藤 花子", "営業部", "250,000", "2024-01-25", "", "確認済"},
         {K::Text, K::Text, K::Text, K::Text, K::Date, K::Empty, K::Text}},
        // Row 5 is empty. A formula by its stored result; a time; a boolean.
        {6,
         {"00125", "鈴木 一郎", "経理部", "251000", "09:30:00", "", "TRUE"},
         {K::Text, K::Text, K::Text, K::Number, K::Date, K::Empty, K::Boolean}},
        // An inline string of two runs; a formula with no result; an error value.
        {7,
         {"00126", "田中 次郎", "総務部", "", "", "", "#N/A"},
         {K::Text, K::Text, K::Text, K::Formula, K::Empty, K::Empty, K::Error}},
        {8,
         {"00127", "高橋", "開発部", "1234.5", "", "", "0.3"},
         {K::Text, K::Text, K::Text, K::Number, K::Empty, K::Empty, K::Number}},
    };
    // The loop below indexes both lists, so a wrong count has to end the test here.
    ASSERT_EQ(sheet.records.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const WorksheetRecord& got = sheet.records[i];
        EXPECT_EQ(got.row, expected[i].row);
        EXPECT_EQ(got.cells, expected[i].cells) << "row " << got.row;
        // Fills the shortened list with Empty up to the record's width. Row 1 lists one kind and
        // is compared as seven.
        std::vector<CellKind> kinds = expected[i].kinds;
        kinds.resize(got.kinds.size(), K::Empty);
        EXPECT_EQ(got.kinds, kinds) << "row " << got.row;
    }
    EXPECT_EQ(sheet.reading.width, 7);
    ASSERT_EQ(sheet.reading.merged.size(), 1u);
    // The merged title covers columns 1 to 7, the full width of the sheet.
    EXPECT_EQ(sheet.reading.merged[0].last.column, 7);
    // cellKindProblem gives the reason why a kind cannot be an amount, or null where there is no
    // objection.
    EXPECT_NE(cellKindProblem(K::Formula), nullptr);
    EXPECT_EQ(cellKindProblem(K::Number), nullptr);

    // A second pass reads the same; another sheet by its name and by its number.
    EXPECT_EQ(readAll(*book, *index).records.size(), expected.size());
    const std::optional<std::size_t> byName = book->findSheet("2月", error);
    ASSERT_TRUE(byName);
    const Sheet february = readAll(*book, *byName);
    ASSERT_EQ(february.records.size(), 2u);
    EXPECT_EQ(february.records[1].cells, (std::vector<std::string>{"伊藤", "180000"}));
    // A number given as text counts from 1 and includes the hidden sheet, so "3" is index 2, the
    // sheet found by its name above.
    EXPECT_EQ(book->findSheet("3", error), std::optional<std::size_t>(2));
}

TEST(WorkbookReader, ASheetThatIsNotThereIsNamedWithThoseThatAre)
{
    OpenFile in("payroll.xlsx");
    WorkbookError error;
    std::unique_ptr<Workbook> book = Workbook::open(in.file, error);
    ASSERT_TRUE(book);
    // A name that no sheet has, a number past the last of three sheets, and 0, which is refused
    // because the count starts at 1. The message lists the hidden sheet as well, since it can be
    // chosen by name.
    for (const char* choice : {"3月", "4", "0"}) {
        EXPECT_EQ(book->findSheet(choice, error), std::nullopt);
        EXPECT_EQ(error.failure, WorkbookFailure::NoSuchSheet);
        EXPECT_EQ(error.message, "シート「" + std::string(choice) +
                                     "」がありません (このブックのシート: 設定、1月、2月)");
    }
}

TEST(WorkbookReader, DatesCountedFrom1904)
{
    OpenFile in("mac1904.xlsx");
    WorkbookError error;
    std::unique_ptr<Workbook> book = Workbook::open(in.file, error);
    ASSERT_TRUE(book) << error.message;
    const Sheet sheet = readAll(*book, 0);
    ASSERT_EQ(sheet.records.size(), 1u);
    // The book's own setting has to reach the date cells. Counted from 1900 instead, the serial of
    // this day would read as 2020-01-24.
    EXPECT_EQ(sheet.records[0].cells[0], "2024-01-25");
}

TEST(WorkbookReader, HostileAndForeignFilesAreRefusedWithTheReason)
{
    struct Case {
        const char* file;
        WorkbookFailure failure;
        const char* says;
    };
    const Case cases[] = {
        {"bomb.xlsx", WorkbookFailure::TooLarge, "zip 爆弾"},
        {"lying.xlsx", WorkbookFailure::Corrupt, "展開した大きさが目録と違います"},
        {"laughs.xlsx", WorkbookFailure::Unsafe, "DTD"},
        {"truncated.xlsx", WorkbookFailure::Corrupt, "途中で切れた"},
        {"zip-encrypted.xlsx", WorkbookFailure::Encrypted, "暗号化"},
        {"encrypted.xlsx", WorkbookFailure::Encrypted, "パスワードで保護されたブック"},
        {"old.xls", WorkbookFailure::OldFormat,
         "Excel 97-2003 形式 (.xls) のブックは読めません。"
         "表計算ソフトで .xlsx 形式か CSV 形式で保存し直して"},
        {"other.zip", WorkbookFailure::NotAWorkbook, "Excel のブック (.xlsx) ではありません"},
    };
    for (const Case& c : cases) {
        OpenFile in(c.file);
        ASSERT_TRUE(in.file) << c.file;
        WorkbookError error;
        std::unique_ptr<Workbook> book = Workbook::open(in.file, error);
        // A file may be refused on opening or not until its sheet is read. When open still gives a
        // book, the reading goes on and its error replaces the empty one, so the checks after this
        // block serve both ways.
        if (book) {
            const std::optional<std::size_t> index = book->findSheet("", error);
            ASSERT_TRUE(index) << c.file;
            long records = 0;
            WorksheetEvents events;
            // The comma counts the record and then returns true. The count has to stay 0: the
            // refusal comes before a single record is delivered.
            events.record = [&](const WorksheetRecord&) { return ++records, true; };
            error = book->readSheet(*index, events).error;
            EXPECT_EQ(records, 0) << c.file;
        }
        EXPECT_EQ(error.failure, c.failure) << c.file << ": " << error.message;
        EXPECT_NE(error.message.find(c.says), std::string::npos) << c.file << ": " << error.message;
    }
}

TEST(WorkbookReader, ACsvIsNoWorkbook)
{
    std::FILE* csv = test::streamOf("氏名,支給額\n山田,1000\n");
    WorkbookError error;
    // A refused stream is not closed by Workbook::open. It still belongs to the caller, who closes
    // it below.
    EXPECT_EQ(Workbook::open(csv, error), nullptr);
    EXPECT_EQ(error.failure, WorkbookFailure::NotAWorkbook);
    std::fclose(csv);
}

// --- a sheet through the payroll reader's rules -------------------------------------

// What the rules made of a sheet: its rows, its bad lines and what was passed
// over, each as the place the source names and the reason.
struct Table {
    ReadResult result;
    std::vector<std::pair<std::string, Amount>> rows; // the names joined, the amount
    std::vector<std::string> bad;                     // "PLACE: REASON"
    std::vector<std::string> skipped;                 // "PLACE"
    // The total of the last progress call, or 0 if there was none.
    std::uint64_t progressTotal = 0;
};

// Runs one sheet through readTable and notes each event as text that can be compared. An empty
// sheet name takes the first visible sheet. EXPECT stands here with a return of its own, because
// ASSERT cannot be used in a function that returns a value.
Table readTableOf(const char* file, const char* sheet = "", ReadOptions options = {})
{
    Table table;
    OpenFile in(file);
    EXPECT_TRUE(in.file) << file;
    if (!in.file)
        return table;
    WorkbookError error;
    std::unique_ptr<Workbook> book = Workbook::open(in.file, error);
    // Without a book there is no index either, so the one check below reports a failed opening and
    // a missing sheet alike, with the message of whichever happened.
    const std::optional<std::size_t> index = book ? book->findSheet(sheet, error) : std::nullopt;
    EXPECT_TRUE(index) << file << ": " << error.message;
    if (!index)
        return table;
    // The stream, the book and the records are made in this order and so destroyed in the opposite
    // one, the stream last.
    WorkbookRecords records(*book, *index);
    ReadEvents events;
    events.row = [&](const PayrollRow& row) {
        std::string names;
        for (const std::string& name : row.names)
            names += name;
        table.rows.emplace_back(names, row.amount);
    };
    events.badLine = [&](const ReadProblem& problem) {
        table.bad.push_back(problem.place + ": " + problem.reason);
    };
    events.skipped = [&](SkipReason, const ReadProblem& problem) {
        table.skipped.push_back(problem.place);
    };
    events.progress = [&](std::uint64_t, std::uint64_t total) {
        table.progressTotal = total;
        return true;
    };
    table.result = readTable(records, options, events);
    return table;
}

using Rows = std::vector<std::pair<std::string, Amount>>;
using Texts = std::vector<std::string>;

TEST(WorkbookRecords, ASheetReadByTheRulesOfACsvFileItsBadCellsNamed)
{
    const Table table = readTableOf("payroll.xlsx");
    ASSERT_EQ(table.result.status, ReadStatus::Done) << table.result.error;
    const InputShape& shape = table.result.shape;
    EXPECT_EQ(shape.headerLine, 2);
    EXPECT_EQ(shape.amountColumn, 4);
    EXPECT_EQ(shape.idColumn, 1);
    EXPECT_EQ(shape.departmentColumn, 3);
    EXPECT_EQ(shape.fieldCount, 7);
    // An amount stored as a number, as the text "250,000", and as a formula's result.
    EXPECT_EQ(table.rows,
              (Rows{{"山田 太郎", 250000}, {"佐藤 花子", 250000}, {"鈴木 一郎", 251000}}));
    // A fault in the amount cell names that cell, while a skipped line is named by its row number.
    // D8 holds 1234.5: it is a number by its kind, yet it is refused as an amount. Neither fault
    // ends the reading, whose status is Done.
    EXPECT_EQ(table.bad, (Texts{" [1月] D7: 金額のセルが計算結果の保存されていない数式です "
                                "(表計算ソフトで開いて保存し直すと結果が入ります)",
                                " [1月] D8: 金額として読めない行"}));
    // The merged title above the header, and the header.
    EXPECT_EQ(table.skipped, (Texts{" [1月] 1 行目", " [1月] 2 行目"}));
}

TEST(WorkbookRecords, CellsThatAreNoAmountWhateverTheyReadAs)
{
    const Table table = readTableOf("kinds.xlsx");
    ASSERT_EQ(table.result.status, ReadStatus::Done) << table.result.error;
    EXPECT_EQ(table.rows, (Rows{{"山田", 250000}, {"佐藤", 250000}, {"渡辺", 12345}}));
    // The kind of the cell decides here, and each kind has a reason of its own that quotes the
    // value where there is one. These rows are missing from the rows above, and the reading still
    // ends as Done.
    EXPECT_EQ(table.bad,
              (Texts{" [給与] B4: 金額のセルが日付・時刻 (2024-01-25) で、金額ではありません",
                     " [給与] B5: 金額のセルが TRUE で、金額ではありません",
                     " [給与] B6: 金額のセルがエラー値 (#N/A) で、金額ではありません",
                     " [給与] B7: 金額のセルが計算結果の保存されていない数式です "
                     "(表計算ソフトで開いて保存し直すと結果が入ります)"}));
}

TEST(WorkbookRecords, TheSurveyComesFromTheStatedRangeElseFromAllOfTheSheet)
{
    // Seventy rows, the last one a column wider than the rest.
    Rows everyone;
    // The amount grows with the number of the row, so a row that is lost, doubled or swapped shows
    // up in the comparison.
    for (int i = 1; i <= 70; ++i)
        everyone.emplace_back("社員" + std::to_string(i), 1000 * i);
    struct Case {
        const char* file;
        bool onePass; // the survey read only the sheet's start
        Texts bad;
    };
    // The sheets hold a header and seventy people, which makes 71 rows. In the last file the
    // stated range ends at column B although C71 has a cell, so that row is reported as bad and
    // does not appear with its extra cell dropped.
    const Case cases[] = {
        {"long.xlsx", true, {}},
        // No range stated: the survey reads all of the sheet for its width.
        {"undimensioned.xlsx", false, {}},
        // A range its last row contradicts: that row is named, never misread.
        {"narrow-range.xlsx",
         true,
         {" [名簿] 71 行目: シートの使用範囲 (A1:B71) の外にセル (C71) がある行"}},
    };
    for (const Case& c : cases) {
        const Table table = readTableOf(c.file);
        ASSERT_EQ(table.result.status, ReadStatus::Done) << c.file << ": " << table.result.error;
        EXPECT_EQ(table.bad, c.bad) << c.file;
        // The bad row is the last one, so the expected list just loses its end.
        Rows rows = everyone;
        if (!c.bad.empty())
            rows.pop_back();
        EXPECT_EQ(table.rows, rows) << c.file;
        // Progress counts one pass over the sheet's XML, or two.
        OpenFile in(c.file);
        WorkbookError error;
        // readTableOf has closed its own stream, so the file is opened once more to ask for the
        // size of the sheet.
        const std::uint64_t sheetBytes = Workbook::open(in.file, error)->sheetBytes(0);
        EXPECT_EQ(table.progressTotal, c.onePass ? sheetBytes : 2 * sheetBytes) << c.file;
    }
}

// --- writing --------------------------------------------------------------------

// Reads the bytes of a written workbook back through the reader.
std::vector<Sheet> readBack(const std::string& bytes)
{
    std::vector<Sheet> sheets;
    std::FILE* in = test::streamOf(bytes);
    WorkbookError error;
    std::unique_ptr<Workbook> book = Workbook::open(in, error);
    EXPECT_TRUE(book) << error.message;
    // EXPECT lets the function go on after a failed opening, so the loop tests the book first. The
    // caller then gets an empty list and stops at its own check of the size.
    for (std::size_t i = 0; book && i < book->sheets().size(); ++i)
        sheets.push_back(readAll(*book, i));
    std::fclose(in);
    return sheets;
}

TEST(KinshuWorkbook, FiguresAsNumbersNamesAsTheyAre)
{
    KinshuWorkbookInfo info;
    info.period = "支給日 2027年1月25日";
    info.author = "経理 担当";
    // Marks the first column as text; without it 00123 could turn into the number 123. The flags
    // go by position here, whereas PayrollWorkbookColumns lists column numbers.
    info.textColumns = {true};
    KinshuWorkbook book(info);
    book.header({"氏名", "金額", "一万円", "二千円"});
    // Names that look like numbers, formulas or escapes stay the text they are.
    book.row({"00123", "12000", "1", "-"});
    book.row({"=1+1", "9007199254740993", "0", "-"});
    // Two things have to survive in this name. A control character cannot stand in XML as it is,
    // and the typed _x0041_ would come back as the letter A unless its underscore is escaped on
    // writing.
    book.row({"a\x01_x0041_b", "-5", "", "-"});
    book.totals({"合計金額", "21000", "10000", "-"});
    AmountBreakdown pieces;
    // Slot 0 is the 10,000 yen note and slot 3 the 1,000 yen note: 2 x 10000 + 3 x 1000 = 23000,
    // the total expected at the end.
    pieces.counts[0] = 2;
    pieces.counts[3] = 3;
    WideTally tally;
    tally.add(pieces);
    book.summary(tally, BankOrder(tally), false);
    const Result<std::string> bytes = book.finish();
    ASSERT_TRUE(bytes) << bytes.error().reason;

    const std::vector<Sheet> sheets = readBack(*bytes);
    ASSERT_EQ(sheets.size(), 2u);
    const std::vector<WorksheetRecord>& table = sheets[0].records;
    ASSERT_EQ(table.size(), 5u);
    EXPECT_EQ(table[1].cells, (std::vector<std::string>{"00123", "12000", "1", "-"}));
    // The dash of an unused face stays text in a column of figures.
    EXPECT_EQ(table[1].kinds, (std::vector<CellKind>{K::Text, K::Number, K::Number, K::Text}));
    // Past a double's 53 bits a figure is written as its text, never rounded.
    EXPECT_EQ(table[2].cells[0], "=1+1");
    // This is 2 to the 53rd power plus 1, the first whole number that a double cannot hold. As a
    // number cell it would come back ending in 992.
    EXPECT_EQ(table[2].cells[1], "9007199254740993");
    EXPECT_EQ(table[2].kinds[1], K::Text);
    EXPECT_EQ(table[3].cells[0], "a\x01_x0041_b");
    EXPECT_EQ(table[3].cells[1], "-5");
    EXPECT_EQ(table[4].cells, (std::vector<std::string>{"合計金額", "21000", "10000", "-"}));

    const std::vector<WorksheetRecord>& summary = sheets[1].records;
    // Row 0 is the header, slot n stands on row n + 1, and the total is on row 11. More rows may
    // follow it, so the size is checked as a minimum.
    ASSERT_GE(summary.size(), 12u);
    EXPECT_EQ(summary[0].cells[0], "金種");
    EXPECT_EQ(summary[1].cells, (std::vector<std::string>{"一万円札", "2", "20000", "0", "2"}));
    EXPECT_EQ(summary[3].cells[1], "使用しない");
    EXPECT_EQ(summary[4].cells, (std::vector<std::string>{"千円札", "3", "3000", "0", "3"}));
    EXPECT_EQ(summary[11].cells[0], "合計");
    EXPECT_EQ(summary[11].cells[2], "23000");
}

TEST(PayrollWorkbook, EveryColumnKeptAmountsAsNumbersTextAsTyped)
{
    PayrollWorkbookColumns columns;
    columns.titles = {"社員番号", "氏名", "所属", "支給日", "基本給", "差引支給額", "備考"};
    // Column numbers count from 1: 6 is 差引支給額, while 1 and 2 are the columns whose digits must
    // stay as typed. 基本給 is in neither list and still comes back as a number, because its text is
    // a plain figure.
    columns.amountColumns = {6};
    columns.textColumns = {1, 2};
    PayrollWorkbook book(columns);
    book.row({"00123", "山田 太郎", "総務部", "2024-01-25", "250000", "225000", "1234.5"});
    // A 社員番号 of digits and a name that looks like a formula stay text; a
    // cell past the header's columns is kept as a value too.
    book.row({"1001", "=1+1", "", "", "-3", "9007199254740993", "0.000123", "00124"});
    const Result<std::string> bytes = book.finish();
    ASSERT_TRUE(bytes) << bytes.error().reason;

    const std::vector<Sheet> sheets = readBack(*bytes);
    ASSERT_EQ(sheets.size(), 1u);
    const std::vector<WorksheetRecord>& rows = sheets[0].records;
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].cells[5], "差引支給額");
    // The row was written with seven cells and comes back with eight, since the next row made the
    // sheet one column wider.
    EXPECT_EQ(rows[1].cells, (std::vector<std::string>{"00123", "山田 太郎", "総務部", "2024-01-25",
                                                       "250000", "225000", "1234.5", ""}));
    EXPECT_EQ(rows[1].kinds, (std::vector<CellKind>{K::Text, K::Text, K::Text, K::Text, K::Number,
                                                    K::Number, K::Number, K::Empty}));
    EXPECT_EQ(rows[2].cells, (std::vector<std::string>{"1001", "=1+1", "", "", "-3",
                                                       "9007199254740993", "0.000123", "00124"}));
    // 00124 stays text because a number would lose its zeros. The large figure is text even in the
    // amount column, and cells written as empty text come back as Empty.
    EXPECT_EQ(rows[2].kinds, (std::vector<CellKind>{K::Text, K::Text, K::Empty, K::Empty, K::Number,
                                                    K::Text, K::Number, K::Text}));
}

TEST(PayrollWorkbook, TheSheetsListReadsBackAsItWas)
{
    PayrollList list;
    const RuleReading rule = readRuleText("exclude=10000");
    ASSERT_TRUE(rule.ok());
    // One entry with a rule of its own, whose name looks like a formula, and one with an amount of
    // 0. Both have to come back as entries of the list, and neither may be taken for an empty
    // line.
    list.assign({{"山田 太郎", 250000}, {"=SUM(A1)", 1234, rule.rule}, {"00123", 0}});
    const Result<std::string> bytes = payrollListWorkbook(list, "経理");
    ASSERT_TRUE(bytes) << bytes.error().reason;

    std::FILE* in = test::streamOf(*bytes);
    WorkbookError failure;
    std::unique_ptr<Workbook> book = Workbook::open(in, failure);
    ASSERT_TRUE(book) << failure.message;
    WorkbookRecords records(*book, 0);
    ReadOptions options;
    SheetColumnsReader columns;
    // Has to come before readTable: it sets up the options the reading uses, and take relies on
    // them to turn a row into an entry.
    columns.prepare(options);
    std::vector<PayrollEntry> read;
    ReadEvents events;
    events.row = [&](const PayrollRow& row) {
        std::string problem;
        std::optional<PayrollEntry> entry = columns.take(row, problem);
        // Inside a lambda this leaves just the callback. The test itself goes on and is marked as
        // failed.
        ASSERT_TRUE(entry) << problem;
        entry->name = row.names.at(0);
        read.push_back(*entry);
    };
    events.badLine = [](const ReadProblem& problem) { ADD_FAILURE() << problem.reason; };
    const ReadResult result = readTable(records, options, events);
    // Closed before the assertion, which could otherwise leave the test with the stream open.
    std::fclose(in);
    ASSERT_EQ(result.status, ReadStatus::Done) << result.error;
    EXPECT_EQ(read, list.entries(0, list.size()));
}

TEST(PayrollWorkbook, ASplitPayKeepsItsTransferAsAFigure)
{
    PayrollList list;
    PayrollEntry split{"山田 太郎", 50000};
    // The entry's amount stays the cash part, 50000, and the transfer stands beside it. They are
    // written as two figures and not added up to 250000.
    split.transfer = 200000;
    list.assign({split, {"佐藤 花子", 180000}});
    const Result<std::string> bytes = payrollListWorkbook(list, "経理");
    ASSERT_TRUE(bytes) << bytes.error().reason;
    const std::vector<Sheet> sheets = readBack(*bytes);
    ASSERT_EQ(sheets.size(), 1u);
    const std::vector<WorksheetRecord>& rows = sheets[0].records;
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].cells,
              (std::vector<std::string>{"氏名", "現金支給額", "振込額", "支払区分"}));
    EXPECT_EQ(rows[1].cells, (std::vector<std::string>{"山田 太郎", "50000", "200000", "併用"}));
    EXPECT_EQ(rows[1].kinds, (std::vector<CellKind>{K::Text, K::Number, K::Number, K::Text}));
    EXPECT_EQ(rows[2].cells[3], "現金");
}

// A list kept with its file: every column of the file, its grouped amount as
// a number, its 社員番号 as typed, the sheet's edit in its cell.
TEST(PayrollWorkbook, AListKeptWithItsFileKeepsEveryColumn)
{
    // The grouped amount and the note "a,b" are quoted, so their commas do not split the line. The
    // second line ends in an empty 備考.
    auto file = std::make_shared<const std::string>("社員番号,氏名,所属,差引支給額,備考\r\n"
                                                    "0001,山田 太郎,総務部,\"214,907\",\"a,b\"\r\n"
                                                    "0002,佐藤 花子,営業部,191628,\r\n");
    ListReading reading = readPayrollList(file, ReadOptions{}, ListOptions{});
    ASSERT_EQ(reading.result.status, ReadStatus::Done) << reading.result.error;
    PayrollList& list = reading.list;
    // Entries count from 0, so this changes 佐藤 花子 from 191628 to 200000. The new figure has to
    // appear in her amount cell when the file's columns are written.
    list.setAmount(1, 200000);
    const Result<std::string> bytes = payrollListWorkbook(list, "経理");
    ASSERT_TRUE(bytes) << bytes.error().reason;
    const std::vector<Sheet> sheets = readBack(*bytes);
    ASSERT_EQ(sheets.size(), 1u);
    const std::vector<WorksheetRecord>& rows = sheets[0].records;
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].cells,
              (std::vector<std::string>{"社員番号", "氏名", "所属", "差引支給額", "備考"}));
    EXPECT_EQ(rows[1].cells,
              (std::vector<std::string>{"0001", "山田 太郎", "総務部", "214907", "a,b"}));
    EXPECT_EQ(rows[1].kinds,
              (std::vector<CellKind>{K::Text, K::Text, K::Text, K::Number, K::Text}));
    EXPECT_EQ(rows[2].cells[3], "200000");
    EXPECT_EQ(rows[2].kinds[3], K::Number);
}

} // namespace
} // namespace tallivo::batch
