#pragma once

// Reading payroll files: the lists of names and amounts that payroll packages
// and spreadsheets export, as CSV or TSV, in UTF-8, CP932 or UTF-16. The one
// reader of the program: the command and the payroll sheet open files through
// it, so a file reads the same everywhere.
//
// A file is read in two passes. The first looks at all of it: the encoding
// (from a byte order mark, else whichever of UTF-8 and CP932 the whole input
// is valid in), the records (a quoted field may hold line breaks; lines may
// end in CRLF, LF or CR), and the file's shape: how many fields most records
// have, which record is the header, which columns hold the names and the
// amount. The second pass reads the rows by that shape. Nothing is guessed per
// line: a line that does not fit the shape is a bad line, named with its line
// number and the reason, never read some other way.

#include "core/amount_text.h"

#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tallivo::batch {

enum class Encoding { Auto, Utf8, Cp932, Utf16Le, Utf16Be };
enum class Header { Auto, Yes, No };

const char* encodingName(Encoding encoding);

struct ReadOptions {
    Encoding encoding = Encoding::Auto;
    // Auto: the first record of the file's shape is a header when its amount
    // cell is a column title (支給額, 金額, ..., amount).
    Header header = Header::Auto;
    // Columns counted from 1. Empty / 0: taken from the header's titles, else
    // the amount in column 2 and the name in column 1 (one column: no name).
    std::vector<int> nameColumns;
    int amountColumn = 0;
    // Further columns handed out with each row as they are (a rule column).
    std::vector<int> otherColumns;
    // Further columns found by their title in the header (the sheet's own
    // columns, 金種指定 and the like), handed out after otherColumns' cells:
    // an empty cell where the file has no column of that title, or no header.
    std::vector<std::string> otherTitles;
    // Lines above the table (a sheet title, a date) to pass over. Without it,
    // records before the first one of the file's shape are passed over too, and
    // named as such.
    int skipLines = 0;
    // Rows named 合計, 小計 or 総計 are passed over (and named) instead of
    // being refused: spreadsheets add them at the foot of a list.
    bool skipTotalRows = false;
};

// What the first pass found.
struct InputShape {
    Encoding encoding = Encoding::Utf8;
    bool byteOrderMark = false;
    int fieldCount = 0; // the number of fields most records have
    bool tabSeparated = false;
    bool oneAmountPerLine = false; // a single column of amounts, no names
    long headerLine = 0;           // 0: no header
    std::vector<std::string> headerCells;
    int amountColumn = 0;
    std::vector<int> nameColumns;
    // False when the columns were not given and no header names the amount:
    // the default columns were taken. A window asks the user then.
    bool columnsFromHeader = false;
    long recordCount = 0;
    std::uint64_t byteCount = 0;
    // The first records as fields, for a preview of the columns.
    std::vector<std::vector<std::string>> preview;
};

struct PayrollRow {
    long line = 0; // where the record starts
    std::vector<std::string> names;
    std::vector<std::string> others; // the cells of ReadOptions::otherColumns
    Amount amount = 0;
    // As the file has them, decoded; valid during the call only.
    std::string_view amountText; // the cell
    std::string_view record;     // the whole record
};

enum class SkipReason { Title, Header, TotalRow };

struct ReadProblem {
    long line = 0;
    std::string text; // the record as decoded (its line breaks as \n)
    std::string reason;
};

struct ReadEvents {
    std::function<void(const PayrollRow&)> row;
    std::function<void(const ReadProblem&)> badLine;
    std::function<void(SkipReason, const ReadProblem&)> skipped;
    // Bytes done of the whole input, over both passes; false cancels the read.
    std::function<bool(std::uint64_t done, std::uint64_t total)> progress;
};

enum class ReadStatus { Done, Cancelled, Unreadable, Refused };

struct ReadResult {
    ReadStatus status = ReadStatus::Done;
    std::string error; // for Unreadable (the system's reason) and Refused (a wrong option)
    InputShape shape;
};

// Reads a whole input. The stream must be seekable (the command spools
// standard input to a temporary file first); it is read from its start.
ReadResult readPayroll(std::FILE* input, const ReadOptions& options, const ReadEvents& events);

// Only the first pass: the shape, for a window that shows it before reading.
ReadResult inspectPayroll(std::FILE* input, const ReadOptions& options,
                          const ReadEvents& events = {});

// Whether a text is a column title for an amount (支給額, 金額, ..., amount).
bool isAmountTitle(std::string_view cell);

} // namespace tallivo::batch
