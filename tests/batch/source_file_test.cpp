#include "batch/payroll_file.h"
#include "batch/source_file.h"
#include "batch/text_encoding.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace tallivo::batch {
namespace {

std::string fixture(const std::string& name)
{
    std::ifstream in(std::string(TALLIVO_FIXTURES) + "/" + name, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::string cp932(std::string_view utf8)
{
    std::string out;
    EXPECT_FALSE(encodeCp932(utf8, out).has_value());
    return out;
}

ListReading read(const std::string& bytes, bool skipTotals = false)
{
    ReadOptions options;
    options.skipTotalRows = skipTotals;
    ListReading reading =
        readPayrollList(std::make_shared<const std::string>(bytes), options, ListOptions{});
    EXPECT_EQ(reading.result.status, ReadStatus::Done) << reading.result.error;
    return reading;
}

std::string saved(const PayrollList& list, SaveEncoding encoding = SaveEncoding::AsSource)
{
    const EncodedFile file = sourcePayrollFile(list, encoding);
    EXPECT_TRUE(file.ok()) << file.refusal << file.unencodableCharacter;
    return file.bytes;
}

// A package's export as the reader sees them: title lines, the header, other
// columns beside the name and the amount, a footer.
const std::string kExport =
    "株式会社タリボ 2027年1月分\r\n"
    "社員番号,氏名,所属,基本給,差引支給額,備考\r\n"
    "0001,山田 太郎,総務部,\"250,000\",\"214,907\",\r\n"
    "0002,佐藤 花子,営業部,\"230,000\",\"191,628\",\"産休明け\r\n4月から\"\r\n"
    "0003,鈴木 一郎,営業部,\"198,000\",\"166,628\",\"\"\r\n";

TEST(SourceFile, OpenedAndSavedUnchangedIsTheSameBytes)
{
    struct Case {
        const char* what;
        std::string bytes;
        bool skipTotals;
    };
    std::string lf = kExport;
    for (std::size_t at = 0; (at = lf.find("\r\n", at)) != std::string::npos;)
        lf.erase(at, 1);
    std::string tabs = "氏名\t支給額\t所属\n山田\t1000\t総務\n佐藤\t2000\t営業";
    const Case cases[] = {
        {"UTF-8 with a BOM, CRLF", std::string(kUtf8Bom) + kExport, false},
        {"UTF-8 without a BOM, LF", lf, false},
        {"CP932 with titles and a footer", fixture("exports/gross-net.csv"), true},
        {"CP932 made here", cp932(kExport), false},
        {"tabs, no line break at the end", tabs, false},
        {"CR line ends", fixture("reading/cr-line-ends.csv"), false},
        {"subtotal lines between the rows", fixture("exports/wordless-subtotals.csv"), true},
        {"the sheet's own columns",
         "氏名,支給額,金種指定,既定の金種指定\r\n山田,6000,,exclude=2000\r\n"
         "佐藤,8000,\"exclude=1000,500\",\r\n",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ListReading reading = read(c.bytes, c.skipTotals);
        ASSERT_GT(reading.list.size(), 0);
        EXPECT_EQ(saved(reading.list), c.bytes);
    }
}

TEST(SourceFile, RowsShowTheirRecordsCells)
{
    const ListReading reading = read(cp932(kExport));
    const PayrollList& list = reading.list;
    ASSERT_EQ(list.size(), 3);
    EXPECT_EQ(list.name(1), "佐藤 花子");
    EXPECT_EQ(list.id(1), "0002");
    EXPECT_EQ(list.department(1), "営業部");
    EXPECT_EQ(list.amount(1), 191628);
    EXPECT_EQ(list.source()->cell(list.record(1), 6), "産休明け\n4月から");
    EXPECT_EQ(list.ownCells(1), 0);
}

// Only the cells that changed differ: an amount in its column (grouped and
// quoted as its column writes them), a name, a 所属; a deleted row is gone
// with its line break, a new row has its other cells empty, and the footer
// stays after the row it followed.
TEST(SourceFile, AnEditedListWritesOnlyItsChanges)
{
    const std::string file = std::string(kExport) + "合計,,,\"678,000\",\"573,163\",\r\n";
    ListReading reading = read(cp932(file), true);
    PayrollList& list = reading.list;
    ASSERT_EQ(list.size(), 3);
    list.setAmount(0, 220000);
    PayrollEntry renamed = list.entry(2);
    renamed.name = "鈴木 一朗";
    renamed.department = "総務部";
    list.set(2, renamed);
    list.remove(1, 1);
    PayrollEntry hired("高橋 健", 180000);
    hired.id = "0004";
    list.insert(2, {hired});

    const std::string expected = "株式会社タリボ 2027年1月分\r\n"
                                 "社員番号,氏名,所属,基本給,差引支給額,備考\r\n"
                                 "0001,山田 太郎,総務部,\"250,000\",\"220,000\",\r\n"
                                 "0003,鈴木 一朗,総務部,\"198,000\",\"166,628\",\"\"\r\n"
                                 "0004,高橋 健,,,180000,\r\n"
                                 "合計,,,\"678,000\",\"573,163\",\r\n";
    EXPECT_EQ(saved(list), cp932(expected));
    // As another encoding, every cell kept.
    EXPECT_EQ(saved(list, SaveEncoding::Utf8Bom), std::string(kUtf8Bom) + expected);
}

// A sort: each row takes its record along, so the file's lines come in the
// new order, each as it was, and the lines that are no rows (the footer)
// after the rows as before; put back, the file is its first bytes again.
TEST(SourceFile, RowsInANewOrderAreWrittenInIt)
{
    const std::string file = std::string(kExport) + "合計,,,\"678,000\",\"573,163\",\r\n";
    ListReading reading = read(cp932(file), true);
    PayrollList& list = reading.list;
    ASSERT_EQ(list.size(), 3);
    list.permute({2, 0, 1});
    EXPECT_EQ(list.id(0), "0003");
    const std::string expected = "株式会社タリボ 2027年1月分\r\n"
                                 "社員番号,氏名,所属,基本給,差引支給額,備考\r\n"
                                 "0003,鈴木 一郎,営業部,\"198,000\",\"166,628\",\"\"\r\n"
                                 "0001,山田 太郎,総務部,\"250,000\",\"214,907\",\r\n"
                                 "0002,佐藤 花子,営業部,\"230,000\",\"191,628\",\"産休明け\r\n"
                                 "4月から\"\r\n"
                                 "合計,,,\"678,000\",\"573,163\",\r\n";
    EXPECT_EQ(saved(list), cp932(expected));
    list.permute({1, 2, 0});
    EXPECT_EQ(saved(list), cp932(file));
}

// A row of a file is a person by its record's name even with no amount; the
// count follows its name typed away and back, and the rows that go.
TEST(SourceFile, ARowIsAPersonByItsRecordsName)
{
    ListReading reading = read("氏名,支給額\r\n山田,0\r\n佐藤,5000\r\n鈴木,0\r\n");
    PayrollList& list = reading.list;
    ASSERT_EQ(list.size(), 3);
    EXPECT_EQ(list.people(), 3);
    list.setName(0, "");
    EXPECT_FALSE(list.isPerson(0));
    EXPECT_EQ(list.people(), 2);
    list.setName(0, "山田");
    EXPECT_EQ(list.ownCells(0), 0); // the record's own name again
    EXPECT_EQ(list.people(), 3);
    list.setAmount(1, 0);
    EXPECT_EQ(list.people(), 3);
    list.setName(2, "");
    list.permute({2, 1, 0});
    EXPECT_FALSE(list.isPerson(0));
    EXPECT_EQ(list.people(), 2);
    list.remove(0, 2);
    EXPECT_EQ(list.people(), 1);
    // Saved as a list of its own, the empty row is left out.
    list.insert(1, {PayrollEntry()});
    EXPECT_EQ(list.people(), 1);
    EXPECT_EQ(payrollFile(list, FileEncoding::Utf8Bom).bytes,
              std::string(kUtf8Bom) + "氏名,支給額\r\n山田,0\r\n");
}

TEST(SourceFile, TheSheetsColumnsGoAfterTheFilesOnlyWhenUsed)
{
    const std::string file = "氏名,支給額\r\n山田,1000\r\n佐藤,2000\r\n";
    ListReading reading = read(file);
    PayrollList& list = reading.list;
    list.setRule(1, readRuleText("exclude=1000").rule);
    PayrollEntry row = list.entry(0);
    row.department = "営業部";
    list.set(0, row);
    const std::string written = saved(list);
    EXPECT_EQ(written,
              "氏名,支給額,所属,金種指定\r\n山田,1000,営業部\r\n佐藤,2000,,exclude=1000\r\n");

    // Read back, the rule and the 所属 are there.
    ListReading again = read(written);
    ASSERT_EQ(again.list.size(), 2);
    EXPECT_EQ(formatRule(again.list.ownRule(1)), "exclude=1000");
    EXPECT_EQ(again.list.department(0), "営業部");
    EXPECT_EQ(saved(again.list), written);
}

TEST(SourceFile, WhatCannotBeWrittenFaithfullyIsRefusedWithNothingWritten)
{
    ListReading reading = read(cp932(kExport));
    PayrollEntry row = reading.list.entry(1);
    row.name = "𠮷田 花子";
    reading.list.set(1, row);
    const EncodedFile file = sourcePayrollFile(reading.list, SaveEncoding::AsSource);
    EXPECT_FALSE(file.ok());
    EXPECT_EQ(file.unencodableRow, 1);
    EXPECT_EQ(file.unencodableCharacter, "𠮷");
    EXPECT_TRUE(file.bytes.empty());
    // In UTF-8 it can be.
    EXPECT_TRUE(sourcePayrollFile(reading.list, SaveEncoding::Utf8Bom).ok());

    // A column added to a file without a header would have no title.
    ListReading headless = read("山田,1000\r\n佐藤,2000\r\n");
    headless.list.setRule(0, readRuleText("exclude=1000").rule);
    const EncodedFile refused = sourcePayrollFile(headless.list, SaveEncoding::AsSource);
    EXPECT_FALSE(refused.ok());
    EXPECT_FALSE(refused.refusal.empty());
}

TEST(SourceFile, AKeptCopyWritesTheSameFile)
{
    ListReading reading = read(fixture("exports/gross-net.csv"), true);
    reading.list.setAmount(1, 190000);
    const std::string before = saved(reading.list);
    std::string error;
    const std::shared_ptr<SourceFile> copy =
        SourceFile::deserialize(reading.list.source()->serialize(), error);
    ASSERT_TRUE(copy) << error;
    PayrollList list;
    list.setSource(copy);
    list.insert(0, reading.list.entries(0, reading.list.size()));
    EXPECT_EQ(list.ownCells(0), 0);
    EXPECT_EQ(saved(list), before);

    std::string broken = reading.list.source()->serialize();
    broken.resize(broken.size() - 10);
    EXPECT_FALSE(SourceFile::deserialize(broken, error));
}

// A file that says how the pay goes out gets each row's cash and transfer
// back in its own columns: the cash column and the transfer column where it
// has them, else the whole pay in the net pay's column (which the transfer
// column splits). A split the sheet's rule made goes after the file's columns
// as 現金支給額 and 振込額, so the file reads back with it under no rule. A
// new row says how it is paid; the copy an autosave keeps writes the same.
TEST(SourceFile, APaySplitGoesBackIntoTheFilesOwnColumns)
{
    struct Case {
        const char* what;
        std::string file;
        CashPartRule rule;
        std::string unchanged; // saved with no edit; empty: the file itself
        std::string expected;  // row 1's cash +1000, row 2's transfer -1000, a row added
    };
    const CashPartRule below1000{CashPartRule::Kind::Below, 1000, 0};
    const Case cases[] = {
        {"cash and transfer columns",
         "氏名,支払区分,現金支給額,振込額\r\n山田,併用,907,214000\r\n佐藤,振込,0,191000\r\n",
         {},
         "",
         "氏名,支払区分,現金支給額,振込額\r\n山田,併用,1907,214000\r\n佐藤,振込,0,190000\r\n"
         "新人,現金,5000,\r\n"},
        {"cash, transfer and net pay columns",
         "氏名,現金支給額,振込額,差引支給額\r\n山田,907,214000,214907\r\n佐藤,0,191000,191000\r\n",
         {},
         "",
         "氏名,現金支給額,振込額,差引支給額\r\n山田,1907,214000,215907\r\n佐藤,0,190000,190000\r\n"
         "新人,5000,,5000\r\n"},
        {"the net pay and a transfer column",
         "氏名,支払区分,差引支給額,振込額\r\n山田,併用,\"214,907\",\"214,000\"\r\n"
         "佐藤,振込,191000,191000\r\n",
         {},
         "",
         "氏名,支払区分,差引支給額,振込額\r\n山田,併用,\"215,907\",\"214,000\"\r\n"
         "佐藤,振込,190000,190000\r\n新人,現金,5000,\r\n"},
        {"the net pay split by the sheet's rule",
         "氏名,支払区分,差引支給額\r\n山田,振込,214907\r\n佐藤,振込,191500\r\n", below1000,
         "氏名,支払区分,差引支給額,現金支給額,振込額\r\n山田,振込,214907,907,214000\r\n"
         "佐藤,振込,191500,500,191000\r\n",
         "氏名,支払区分,差引支給額,現金支給額,振込額\r\n山田,振込,215907,1907,214000\r\n"
         "佐藤,振込,190500,500,190000\r\n新人,現金,5000,5000,0\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ListReading reading = readPayrollList(std::make_shared<const std::string>(c.file),
                                              ReadOptions{}, ListOptions{{}, c.rule, {}});
        ASSERT_EQ(reading.result.status, ReadStatus::Done) << reading.result.error;
        PayrollList& list = reading.list;
        ASSERT_EQ(list.size(), 2);
        EXPECT_EQ(saved(list), c.unchanged.empty() ? c.file : c.unchanged);
        list.setAmount(0, list.amount(0) + 1000);
        PayrollEntry second = list.entry(1);
        second.transfer -= 1000;
        list.set(1, second);
        list.insert(2, {PayrollEntry("新人", 5000)});
        const std::string bytes = saved(list);
        EXPECT_EQ(bytes, c.expected);

        const ListReading back = readPayrollList(std::make_shared<const std::string>(bytes),
                                                 ReadOptions{}, ListOptions{});
        ASSERT_EQ(back.list.size(), 3) << back.result.error;
        for (int index = 0; index < 3; ++index) {
            EXPECT_EQ(back.list.amount(index), list.amount(index)) << index;
            EXPECT_EQ(back.list.row(index).transfer, list.row(index).transfer) << index;
        }

        std::string error;
        PayrollList restored;
        restored.setSource(SourceFile::deserialize(list.source()->serialize(), error));
        ASSERT_TRUE(restored.source()) << error;
        restored.insert(0, list.entries(0, list.size()));
        EXPECT_EQ(saved(restored), c.expected);
    }
}

// A workbook's sheet as the rules see it: cells, no bytes.
class CellRecords final : public RecordSource {
public:
    std::vector<std::vector<std::string>> rows;

    std::uint64_t passSize() override { return rows.size(); }
    ReadStatus survey(SourceSurvey& out, const PassProgress&, std::string&) override
    {
        out.fieldCount = int(rows.front().size());
        out.records = long(rows.size());
        for (std::size_t r = 0; r < rows.size(); ++r)
            out.leading.push_back({long(r) + 1, rows[r], {}});
        return ReadStatus::Done;
    }
    void describe(InputShape&) const override {}
    ReadStatus records(RecordSink& sink, const PassProgress&, std::string&) override
    {
        for (std::size_t r = 0; r < rows.size(); ++r) {
            std::vector<std::string_view> cells(rows[r].begin(), rows[r].end());
            Record record;
            record.line = long(r) + 1;
            record.cells = cells;
            sink.take(record);
        }
        return ReadStatus::Done;
    }
    std::string placeOf(long line, int) const override { return " 行 " + std::to_string(line); }
};

// Without the file's bytes (a workbook, a UTF-16 text) the cells are kept all
// the same, saved under another name with every column, never over the file.
TEST(SourceFile, ASourceWithoutItsBytesKeepsItsCellsButIsNotWrittenOver)
{
    CellRecords sheet;
    sheet.rows = {{"社員番号", "氏名", "所属", "差引支給額", "備考"},
                  {"0001", "山田 太郎", "総務部", "214907", "a,b"},
                  {"0002", "佐藤 花子", "営業部", "191628", ""}};
    ListReading reading = readPayrollList(sheet, ReadOptions{}, ListOptions{});
    ASSERT_EQ(reading.result.status, ReadStatus::Done) << reading.result.error;
    const PayrollList& list = reading.list;
    ASSERT_EQ(list.size(), 2);
    EXPECT_FALSE(list.source()->faithful());
    EXPECT_EQ(list.source()->origin(), SourceFile::Origin::Workbook);
    EXPECT_EQ(list.id(0), "0001");
    EXPECT_EQ(list.department(1), "営業部");
    EXPECT_EQ(list.source()->cell(list.record(0), 5), "a,b");
    EXPECT_EQ(saved(list, SaveEncoding::Utf8Bom), std::string(kUtf8Bom) +
                                                      "社員番号,氏名,所属,差引支給額,備考\r\n"
                                                      "0001,山田 太郎,総務部,214907,\"a,b\"\r\n"
                                                      "0002,佐藤 花子,営業部,191628,\r\n");
    const Result<std::string> book = payrollListWorkbook(list, "経理");
    ASSERT_TRUE(book) << book.error().reason;
    EXPECT_TRUE(book->starts_with("PK"));

    const ListReading utf16 = read(fixture("reading/unicode-text-utf16le.txt"));
    ASSERT_GT(utf16.list.size(), 0);
    EXPECT_EQ(utf16.list.source()->origin(), SourceFile::Origin::Utf16File);
    EXPECT_FALSE(utf16.list.source()->faithful());
}

} // namespace
} // namespace tallivo::batch
