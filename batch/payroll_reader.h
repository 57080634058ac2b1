#pragma once

// Reading payroll files: the lists of names and amounts that payroll packages
// and spreadsheets export. The one reader of the program: the command, the
// payroll sheet and its pastes read through it, so a list reads the same
// everywhere.
//
// The reader is two parts:
//  - a record source, which turns an input into records of cells and says
//    where each one is. TextRecords (text_records.h) reads CSV and TSV bytes
//    in UTF-8, CP932 or UTF-16 from a ByteSource (a file, the command's spool
//    of its standard input, a paste in memory); a workbook's sheet is another.
//  - the table rules (readTable), the same for every source, which find the
//    table in the records: its header and the lines above it, its width, the
//    column of the money that goes into the envelope, the names, the 社員番号
//    and 所属; and then judge every record: a row, a line passed over (a
//    title, the header, a total on request) or a bad line with its reason.
//
// An input is read in two passes. The first looks at all of it (the source
// decides its encoding and its separator and counts the cells of its
// records) and the rules lay out the table from the first records. The
// second pass reads the rows by that layout. Nothing is guessed per line: a
// line that does not fit the layout is a bad line, named where it is and
// why, never read some other way. A source that holds its bytes whole (a
// mapped file, a paste) makes the first pass one cheap scan and the second
// no read at all (text_records.h).
//
// A new source (a workbook's cells) plugs in by implementing RecordSource:
//  - survey(): one pass over everything, filling SourceSurvey: the number of
//    cells most records have, how many records there are, and the first
//    kLeadingRecords records whole (their cells decoded, as kept copies). A
//    source that knows the counts without reading all of it says so in
//    surveySize(), which progress counts the survey by;
//  - describe(): what it knows for InputShape (its encoding, its size);
//  - records(): a second pass handing every record that is not blank to the
//    sink in order, each with its number (`line`: a text file's line, a
//    sheet's row), its cells (views valid during the call), a text to show
//    in messages, a problem when the source could not read it, and the
//    cells that cannot be amounts whatever they read as, with why;
//  - placeOf(line, column): where a record, or one of its cells, is, as it
//    follows the input's name in a message (":12" for a text file's line 12;
//    " [1月] D14" for a workbook's cell). The rules name the cell a problem is
//    in (the amount's, the cell with a total word), or 0 for the record.
// Cells are text as the user sees it (a number as its digits, 250000 or
// "250,000"); a source whose cells are whole leaves cellsMaySplitAmounts
// false. Records may have fewer or more cells than most: the rules judge that.

#include "core/amount_text.h"

#include <cstdint>
#include <cstdio>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tallivo::batch {

class ByteSource;

enum class Encoding { Auto, Utf8, Cp932, Utf16Le, Utf16Be };
enum class Header { Auto, Yes, No };

const char* encodingName(Encoding encoding);

struct ReadOptions {
    Encoding encoding = Encoding::Auto; // for text sources
    // Auto: the first record of the table's shape is a header when a cell of
    // it is an amount's column title (支給額, 差引支給額, 金額, ..., amount).
    Header header = Header::Auto;
    // Columns counted from 1. Empty / 0: taken from the header's titles, else
    // from what the cells read as (see InputShape::amountBasis), else the
    // amount in column 2 and the name in column 1 (one column: no name).
    std::vector<int> nameColumns;
    int amountColumn = 0;
    // Further columns handed out with each row as they are (a rule column).
    std::vector<int> otherColumns;
    // Further columns found by their title in the header (the sheet's own
    // columns, 金種指定 and the like), handed out after otherColumns' cells:
    // an empty cell where the file has no column of that title, or no header.
    std::vector<std::string> otherTitles;
    // Lines above the table (a sheet title, a date) to pass over. Without it,
    // records before the first one of the table's shape are passed over too,
    // and named as such.
    int skipLines = 0;
    // Total lines (a total word in any cell, 合計 小計 部門計 Total ..., or
    // no name and the sum of the rows above) are passed over, and named,
    // instead of being refused: packages and spreadsheets add them.
    bool skipTotalRows = false;
    // The program's own list (the sheet's autosave): every row of the table
    // is a person's, whatever its words; only what cannot be read is refused.
    bool ownList = false;
    // Whether each row is handed its names (PayrollRow::names; empty strings
    // otherwise): a caller that shows none, the command's totals, spares
    // copying them from every row.
    bool rowNames = true;
    // Whether the first pass surveys all of the input, so that the shape
    // says before any row how many records there are. False: the table may
    // be laid out from its first records when a header among them says how
    // wide it is (RecordSource::surveyHead), the count coming with the
    // result only. The rows, the bad lines and their messages are the same.
    bool surveyFirst = true;
};

// How the amount column was chosen.
enum class AmountBasis {
    Asked,       // ReadOptions::amountColumn
    Cash,        // the header's one cash column (現金支給額, 現金支給, ...)
    NetPay,      // no cash column: the header's one net pay (差引支給額, 手取額, ...)
    OnlyTitle,   // the header's one column titled as an amount (支給額, 金額, ...)
    OnlyAmounts, // no header: the one column whose cells read as amounts
    Usual,       // no header and nothing better: column 2 (1 for one column)
    // Several columns could be it and none is plainly the cash or the net
    // pay: the read is refused, amountCandidates lists them and amountColumn
    // is the one to propose (a window asks; the command wants --amount-column).
    Unclear,
};

// What the first pass found.
struct InputShape {
    // Of a text source.
    Encoding encoding = Encoding::Utf8;
    bool byteOrderMark = false;
    bool tabSeparated = false;
    std::uint64_t byteCount = 0;

    int fieldCount = 0;            // the number of fields the table has
    bool oneAmountPerLine = false; // a single column of amounts, no names
    long headerLine = 0;           // 0: no header
    std::vector<std::string> headerCells;
    int amountColumn = 0;
    AmountBasis amountBasis = AmountBasis::Usual;
    // The columns that could hold the amount: those titled as one, or
    // without a header those whose cells read as amounts in every one of the
    // first records (an ID-like column, zero-padded or counting up, never).
    std::vector<int> amountCandidates;
    std::vector<int> nameColumns;
    // 社員番号 (従業員番号, 社員コード, ...) and 所属 (部署, 部門, ...), by their
    // titles; without a header, the ID-like column when there is one. 0: none.
    int idColumn = 0;
    int departmentColumn = 0;
    // False when the columns were not given and no header names the amount:
    // they were judged from the cells. A window asks the user then.
    bool columnsFromHeader = false;
    // Before the rows, 0 when the read did not survey all of the input
    // first (ReadOptions::surveyFirst); the result's is the count.
    long recordCount = 0;
    // The first records as fields, for a preview of the columns.
    std::vector<std::vector<std::string>> preview;
};

// Which column the amounts are read from and why, for a note to the user:
// "4 列目「差引支給額」(現金支給の列がなく、差引支給額の列)".
std::string describeAmountColumn(const InputShape& shape);

// Where a record is among a text source's bytes, without its line break:
// [begin, end) from the first byte after a byte order mark (for UTF-16, in
// its UTF-8 decoding). Empty where the source has no bytes (a workbook's
// cells), so that a caller can keep a record by its place in the bytes.
struct ByteRange {
    std::uint64_t begin = 0;
    std::uint64_t end = 0;

    bool empty() const { return end <= begin; }
};

struct PayrollRow {
    long line = 0; // where the record starts
    ByteRange bytes;
    std::vector<std::string> names;
    std::vector<std::string> others; // the cells of ReadOptions::otherColumns
    Amount amount = 0;
    // Valid during the call only: a row that is kept keeps what it needs
    // (the record's text and where its cells are is enough to keep them all).
    std::string_view amountText;             // the amount's cell
    std::string_view record;                 // the whole record as decoded
    std::span<const std::string_view> cells; // every cell of the record, from column 1

    // A cell by its column (from 1); empty where the record has none.
    std::string_view cell(int column) const
    {
        return column >= 1 && std::size_t(column) <= cells.size() ? cells[std::size_t(column - 1)]
                                                                  : std::string_view();
    }
};

enum class SkipReason { Title, Header, TotalRow };

struct ReadProblem {
    long line = 0;
    std::string text; // the record as decoded (its line breaks as \n)
    std::string reason;
    // Where it is, as the source says it after the input's name (":12").
    std::string place = {};
    ByteRange bytes = {};
    // A total line (ReadOptions::skipTotalRows passes over such lines): the
    // caller says how its user leaves them out.
    bool totalLine = false;
};

struct ReadEvents {
    // Once the first pass has laid out the table, before any row.
    std::function<void(const InputShape&)> shaped;
    std::function<void(const PayrollRow&)> row;
    std::function<void(const ReadProblem&)> badLine;
    std::function<void(SkipReason, const ReadProblem&)> skipped;
    // Done of the whole input, over both passes, in the source's units
    // (bytes); false cancels the read.
    std::function<bool(std::uint64_t done, std::uint64_t total)> progress;
};

enum class ReadStatus { Done, Cancelled, Unreadable, Refused };

struct ReadResult {
    ReadStatus status = ReadStatus::Done;
    // For Unreadable (the system's reason) and Refused (a wrong option, or
    // the amount column cannot be told: shape.amountBasis is Unclear).
    std::string error;
    InputShape shape;
};

// One record as a source hands it to the rules; valid during the call.
struct Record {
    long line = 0; // where it starts, from 1
    ByteRange bytes;
    std::span<const std::string_view> cells;
    // The record for messages, and for a table of one amount per line: a text
    // file's line(s) as decoded (line breaks as \n).
    std::string_view text;
    // Not empty: the source could not read this record as it reads the rest
    // (a line in another encoding); why, for the bad line it is.
    std::string_view problem;
    // Empty, or a reason per cell where a cell cannot be an amount whatever
    // its text (a workbook's date, or a formula whose result the file does
    // not hold); an empty reason where it may be one. Its row is a bad line
    // when that cell is the amount.
    std::span<const std::string_view> cellProblems;
};

// A record kept past its call: the first ones, which the rules lay the table
// out from before any row.
struct KeptRecord {
    long line = 0;
    std::vector<std::string> cells;
    std::string text;
};

inline constexpr std::size_t kLeadingRecords = 64;

struct SourceSurvey {
    int fieldCount = 1;              // the number of cells most records have
    long records = 0;                // that are not blank
    std::vector<KeptRecord> leading; // the first kLeadingRecords that are not blank
    // Whether one amount may stand in two cells: text's unquoted "1,000".
    // Then a table of one amount per line also reads a record's whole text,
    // and a table without a header refuses a row that reads both ways.
    bool cellsMaySplitAmounts = false;
    // Only the first records were looked at (RecordSource::surveyHead):
    // fieldCount and records are theirs.
    bool fromHead = false;
};

class RecordSink {
public:
    virtual ~RecordSink() = default;
    virtual void take(const Record& record) = 0;
};

// Work done in the current pass, in the source's units; false cancels.
using PassProgress = std::function<bool(std::uint64_t done)>;

class RecordSource {
public:
    virtual ~RecordSource() = default;

    // How much work one pass is, in the unit progress counts.
    virtual std::uint64_t passSize() = 0;
    // How much of it the survey is: all of it for a source that looks at all
    // of its input first; less for one that can tell the survey from its
    // first records (a workbook states its used range).
    virtual std::uint64_t surveySize() { return passSize(); }
    // The first pass, over all of the input. Not Done: `error` says why
    // (Unreadable), or the progress cancelled.
    virtual ReadStatus survey(SourceSurvey& out, const PassProgress& progress,
                              std::string& error) = 0;
    // A first pass that may look at only the first records, for a caller
    // that can lay the table out from them (its header says how wide it is)
    // and needs no count before the rows; it says so in SourceSurvey::fromHead.
    // Whatever holds for every record (the encoding, the separator) must
    // still be known to hold throughout. A source that cannot tell that
    // without all of it surveys all of it.
    virtual ReadStatus surveyHead(SourceSurvey& out, const PassProgress& progress,
                                  std::string& error)
    {
        return survey(out, progress, error);
    }
    // What the source found for the shape (its encoding, separator, size).
    virtual void describe(InputShape& shape) const = 0;
    // The second pass: every record that is not blank, in order.
    virtual ReadStatus records(RecordSink& sink, const PassProgress& progress,
                               std::string& error) = 0;
    // Where a record (column 0) or one of its cells (column from 1) is, as it
    // follows the input's name in a message.
    virtual std::string placeOf(long line, int column) const = 0;
};

// Reads the whole of a source by the table rules.
ReadResult readTable(RecordSource& source, const ReadOptions& options, const ReadEvents& events);
// Only the first pass: the shape, for a window that shows it before reading.
ReadResult inspectTable(RecordSource& source, const ReadOptions& options,
                        const ReadEvents& events = {});

// The same over CSV or TSV bytes (TextRecords).
ReadResult readPayroll(ByteSource& input, const ReadOptions& options, const ReadEvents& events);
ReadResult inspectPayroll(ByteSource& input, const ReadOptions& options,
                          const ReadEvents& events = {});
// The same over a seekable stream, read from its start (the command spools
// standard input to a temporary file first).
ReadResult readPayroll(std::FILE* input, const ReadOptions& options, const ReadEvents& events);
ReadResult inspectPayroll(std::FILE* input, const ReadOptions& options,
                          const ReadEvents& events = {});

// Whether a text is a column title for an amount (支給額, 差引支給額, 金額, ...,
// amount).
bool isAmountTitle(std::string_view cell);

// Whether a text reads as one amount (one too large included).
bool readsAsWholeAmount(std::string_view utf8);

// A cell as column titles are compared: spaces of either width dropped,
// full-width ASCII folded to ASCII, ASCII letters in lower case.
std::string columnTitleKey(std::string_view cell);

// A column as messages name it: "5 列目「支払区分」".
std::string columnName(int column, const InputShape& shape);

} // namespace tallivo::batch
