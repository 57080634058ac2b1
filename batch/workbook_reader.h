#pragma once

// Reading workbooks (.xlsx, as Excel, LibreOffice and scripts write them): the
// list of sheets, and one worksheet as records of cells, a record per row, the
// way a CSV export of that sheet has them, so that the payroll reader's rules
// take a workbook as they take a file of comma-separated values.
//
// Nothing is extracted or written anywhere: the container is read in place,
// each part decompressed and parsed a chunk at a time, and the sheet's rows
// handed out as they are parsed (memory stays flat however long the sheet;
// only the workbook's shared strings are held, as every reader must). A
// workbook is a file from anyone: the sizes its parts unpack to are bounded,
// as is how far they may have been compressed (a zip bomb is refused before
// anything is unpacked), XML with a document type (and so with entities to
// expand) is refused, and what is not a workbook (an old .xls, a workbook
// encrypted with a password, a broken or cut-off file) is refused with the
// reason, never read some other way.

#include "batch/workbook_cells.h"

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tallivo::batch {

enum class WorkbookFailure {
    None,
    NotAWorkbook, // neither a zip nor an OLE file, or a zip without a workbook
    OldFormat,    // Excel 97-2003 (.xls), binary (.xlsb) or OpenDocument
    Encrypted,    // protected with a password to open
    Corrupt,      // a broken or cut-off container, or parts that contradict it
    TooLarge,     // a part past the limits: a zip bomb, or a sheet beyond reason
    Unsafe,       // XML with a document type declaration
    Unreadable,   // the system could not read the file
    NoSuchSheet,  // the sheet asked for is not in the workbook
};

struct WorkbookError {
    WorkbookFailure failure = WorkbookFailure::None;
    std::string message; // for the user, in Japanese, naming the part or cell

    explicit operator bool() const { return failure != WorkbookFailure::None; }
};

// How far a workbook may unpack. A part larger than `ratioFreeBytes` may be
// at most `ratio` times its compressed size: spreadsheets' XML compresses
// 10 to 30 times, a zip bomb a thousand.
struct WorkbookLimits {
    std::uint64_t sheetBytes = std::uint64_t(1) << 30;        // a worksheet's XML
    std::uint64_t sharedStringBytes = std::uint64_t(1) << 28; // held in memory
    std::uint64_t otherPartBytes = std::uint64_t(1) << 26;    // workbook, styles, relationships
    std::uint64_t ratio = 250;
    std::uint64_t ratioFreeBytes = std::uint64_t(1) << 22;
    std::uint64_t entries = 10000;
};

struct WorkbookSheet {
    std::string name;
    bool hidden = false;
    bool worksheet = true; // false: a chart sheet, which has no cells
};

// What a cell held, beside its text.
enum class CellKind : std::uint8_t {
    Empty,
    Text,    // a shared or inline string, rich text runs joined (ふりがな left out)
    Number,  // the digits, as numberText() writes them
    Date,    // by its number format: "2024-01-25", "09:30:00"; never an amount
    Boolean, // "TRUE" or "FALSE"
    Error,   // "#DIV/0!", "#N/A", ...
    Formula, // a formula the file holds no result for: no text, a bad cell
};

// Why a cell of this kind is not an amount, for a message; nullptr for the
// kinds an amount may be (a number, a text such as "250,000").
const char* cellKindProblem(CellKind kind);

// "給与.xlsx [1月] D14": a cell as messages name it.
std::string cellLocation(std::string_view fileName, std::string_view sheetName, int column,
                         long row);

// A row of the sheet: its cells from column A on, as wide as the sheet's used
// range (from the file's own dimension, when it gives a sane one) or the row's
// last cell, whichever is wider. Rows with no cell are left out: `row` says
// where each one stands.
struct WorksheetRecord {
    long row = 0;
    std::vector<std::string> cells;
    std::vector<CellKind> kinds;
};

struct CellRange {
    CellPosition first;
    CellPosition last;
};

struct WorksheetReading {
    WorkbookError error;
    bool cancelled = false;
    long records = 0;
    int width = 0; // the widest record
    // The used range as the file states it (<dimension>), when it gives one;
    // told before the first record. A writer's claim, not checked against
    // the cells.
    std::optional<CellRange> dimension;
    // Merged cells, as the file lists them after the cells. A merged title's
    // text is in its first cell only, as a CSV export has it.
    std::vector<CellRange> merged;
};

struct WorksheetEvents {
    // Valid during the call only. False cancels the reading.
    std::function<bool(const WorksheetRecord&)> record;
    // Bytes of the sheet's XML done of its whole; false cancels.
    std::function<bool(std::uint64_t done, std::uint64_t total)> progress;
};

// What a file's first bytes say it is, before anything else is read.
enum class FileSignature { Other, Zip, Ole };
FileSignature fileSignature(std::string_view firstBytes);

class Workbook {
public:
    ~Workbook();
    Workbook(const Workbook&) = delete;
    Workbook& operator=(const Workbook&) = delete;

    // Reads the container's directory and the workbook's list of sheets. The
    // file must stay open, and be seekable, while the workbook is used; it is
    // read from its start and never closed here. Null with `error` set when
    // it is no workbook that can be read.
    static std::unique_ptr<Workbook> open(std::FILE* file, WorkbookError& error,
                                          const WorkbookLimits& limits = {});

    const std::vector<WorkbookSheet>& sheets() const;

    // The sheet a choice names: empty for the first visible worksheet, a
    // sheet's name, or its number counted from 1 in the workbook's order (a
    // sheet named "2" is taken by its name first). Nothing with `error` set
    // when there is none, or it is a chart.
    std::optional<std::size_t> findSheet(std::string_view choice, WorkbookError& error) const;

    // Hands out the sheet's records in order. Can be called again, for a
    // second pass; the shared strings are read once, on the first call.
    WorksheetReading readSheet(std::size_t index, const WorksheetEvents& events);

    // What a sheet's XML unpacks to, as the container's directory says: the
    // total that readSheet's progress counts towards. 0 when unknown.
    std::uint64_t sheetBytes(std::size_t index) const;

private:
    struct Parts;
    explicit Workbook(std::unique_ptr<Parts> parts);
    std::unique_ptr<Parts> m_parts;
};

} // namespace tallivo::batch
