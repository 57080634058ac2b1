#pragma once

// The payroll sheet written out: the list as a payroll file the reader reads
// back as it was, and the 金種表 with every column and the totals.
//
// The payroll file is a CSV a spreadsheet opens: 氏名,支給額 (現金支給額,振込額,
// 支払区分 where rows are paid by transfer too) and, only when the sheet uses
// them, columns of its own, each a plain text cell:
//   金種指定        a row's own rule in the rule's text form
//                   ("exclude=10000,2000 min=1000:5"); empty: the default rule
//   既定の金種指定  the sheet's default rule, in the first row's cell (the
//                   other rows' are empty); empty: everything allowed
//   在庫            the sheet's stock in the first row's cell, a line per
//                   denomination as --stock files have them ("10000,25",
//                   "1,*" for unlimited); the cell is quoted and spans lines
// A list without rows that has a default rule or a stock gets one empty row to
// hold them. Read back through the shared reader, these columns are found by
// their titles wherever they stand (ReadOptions::otherTitles), so a file a
// spreadsheet has rearranged still reads; tallivo-cli --rule-column=3 pays
// the rows by the same rules.

#include "batch/cash_part.h"
#include "batch/payroll_list.h"
#include "batch/payroll_reader.h"
#include "core/result.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tallivo::batch {

enum class FileEncoding {
    Utf8Bom, // what Japanese spreadsheets open without asking
    Cp932,   // Shift_JIS as Windows writes it, for older systems
};

struct EncodedFile {
    std::string bytes;
    // A character the encoding cannot hold, and the row (from 0) it is in;
    // -1 for a line of the source file that is no row.
    int unencodableRow = -1;
    std::string unencodableCharacter;
    // Why the file cannot be written as asked, when it is not a character.
    std::string refusal;

    bool ok() const { return unencodableCharacter.empty() && refusal.empty(); }
};

// The header 氏名,支給額 (and the 社員番号, 所属 and sheet's columns it needs)
// and one line per row, amounts as plain digits, lines ending in CRLF. When a
// name cannot be written, no bytes are given. `records` adds the column
// 原本の行: each row's record in the list's source file (the autosave's).
// A row that is no person (PayrollList::isPerson) is not written, unless it
// has a rule of its own or `emptyRows` keeps the sheet as it is (the
// autosave's).
EncodedFile payrollFile(const PayrollList& list, FileEncoding encoding, bool records = false,
                        bool emptyRows = false);

inline constexpr std::string_view kIdTitle = "社員番号";
inline constexpr std::string_view kDepartmentTitle = "所属";
inline constexpr std::string_view kRecordTitle = "原本の行";

enum class SaveEncoding {
    AsSource, // the file's own: CP932 stays CP932, a BOM only where it had one
    Utf8Bom,
    Cp932,
};

// The list written as the file it was read from (PayrollList::source()): the
// same columns in the same order, separator, line ends and lines above and
// below the table. A row nobody changed is its record's bytes and a line
// that is no row (a title, a total, a footer) stays where it was: after the
// row it followed in the file. A changed row has only its changed cells
// written anew (an amount as its column writes them, grouped or not); a new
// row has its other cells empty; a deleted row is gone. The sheet's own
// columns (金種指定, 既定の金種指定, 在庫), and 社員番号 and 所属 where the file
// has none, are added after the file's when they are used. Written in the
// file's encoding (AsSource) or another, with every cell kept.
EncodedFile sourcePayrollFile(const PayrollList& list, SaveEncoding encoding);

inline constexpr std::string_view kRuleTitle = "金種指定";
inline constexpr std::string_view kDefaultRuleTitle = "既定の金種指定";
inline constexpr std::string_view kStockTitle = "在庫";
// A list that says how the pay goes out: the cash part is its 現金支給額, and
// the transfer and the 支払区分 follow it.
inline constexpr std::string_view kCashTitle = "現金支給額";
inline constexpr std::string_view kTransferTitle = "振込額";
inline constexpr std::string_view kPaymentTitle = "支払区分";

// Reads the sheet's columns back, a row at a time, from a reading made with
// options(): the rows' rules, and the default rule and the stock.
class SheetColumnsReader {
public:
    // Adds the sheet's columns to the options, by their titles.
    void prepare(ReadOptions& options);

    // The row's entry; nothing, with `problem` set, when a cell of the
    // sheet's columns is not what the sheet writes (a bad line).
    std::optional<PayrollEntry> take(const PayrollRow& row, std::string& problem);

    // After the reading: what its header had. Without the column, nothing.
    std::optional<CashRule> defaultRule(const InputShape& shape) const;
    std::optional<CashStock> stock(const InputShape& shape) const;

private:
    std::size_t m_first = 0; // where the sheet's cells start among a row's others
    std::optional<CashRule> m_defaultRule;
    std::optional<CashStock> m_stock;
    long m_defaultLine = 0;
    long m_stockLine = 0;
};

// A payroll file read into the sheet's list, kept whole as its source.
struct ListReading {
    ReadResult result;
    PayrollList list;
    std::vector<ReadProblem> badLines;
    long skipped = 0; // titles and totals passed over (not the header)
    // The sheet's own columns, when the file has them.
    std::optional<CashRule> defaultRule;
    std::optional<CashStock> stock;
    // Who was taken as paid in cash and why (PaymentSplitter::describe).
    std::string paymentNote;
};

struct ListOptions {
    // Pays the rows unless the file has a rule of its own.
    CashRule defaultRule;
    // The cash part of a payment by transfer, for a file that gives only the
    // net pay.
    CashPartRule cashPart;
    // As ReadEvents::progress.
    std::function<bool(std::uint64_t, std::uint64_t)> progress;
};

// Reads the whole of a file's bytes (`file`) by the shared reader into a list
// whose source keeps them (a UTF-16 file, decoded, as a CSV of its cells).
ListReading readPayrollList(std::shared_ptr<const std::string> file, ReadOptions options,
                            const ListOptions& list);
// The same from another record source (a workbook's sheet), whose cells are
// kept as a CSV made of them: shown and saved under another name with every
// column, never written over the workbook (SourceFile::faithful()).
ListReading readPayrollList(RecordSource& records, ReadOptions options, const ListOptions& list);

// The 金種表 as cells (the shared table of the command's reports, with the
// sheet's row numbers in front), handed to `visit` a row at a time, so a long
// list needs no more memory than a row: the header, a row per list row, the
// total counts and values, and the bank order (with a stock, what it lacks).
// Rows their rule cannot pay are left out; the 2,000 yen note's cells are "-"
// while no rule uses it. The list must be up to date.
void forEachKinshuRow(const PayrollList& list,
                      const std::function<void(const std::vector<std::string>&)>& visit);

// The same as CSV: UTF-8 with a BOM, CRLF; a name a spreadsheet would take
// for a formula (=, +, -, @) is written as text.
std::string kinshuTableCsv(const PayrollList& list);

// The same as a workbook (kinshu_workbook.h): the 金種表 sheet and the
// 金種別集計, or why it cannot be made.
Result<std::string> kinshuTableWorkbook(const PayrollList& list, const std::string& author);

// The list as a workbook (payroll_workbook.h), or why it cannot be made: a
// list kept with its source with every column and line a save under another
// name writes (sourcePayrollFile), its first line the header; any other with
// the columns of payrollFile(). Amounts as numbers, names, 社員番号, 所属 and
// the sheet's columns as text, any other cell as a value.
Result<std::string> payrollListWorkbook(const PayrollList& list, const std::string& author);

// Cells as CSV lines, each quoted as needed and ended with CRLF.
void appendCsvLine(std::string& out, const std::vector<std::string>& cells);

} // namespace tallivo::batch
