#pragma once

// The file a payroll list was opened from, kept whole: its bytes in one
// buffer and, for every row of the list, where its record is in them. The
// sheet shows a record's cells (the 社員番号, the 所属, the other columns)
// from these bytes when it draws them, and a save writes the file back as it
// was: the records nobody changed and the lines that are no rows (titles, the
// header, totals, footers) from their own bytes, a changed record with only
// its changed cells written anew (payroll_file.h, sourcePayrollFile).
//
// A source without bytes of its own (a workbook's cells, a UTF-16 file) is
// kept as a CSV of its cells made here: its cells show and save the same
// way, but it is not the file's own bytes, so it cannot be written back over
// the file (faithful() is false).

#include "batch/payroll_reader.h"
#include "core/cash_rule.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tallivo::batch {

// The name cells of a row as one name: those that are not empty, joined by a
// space (姓 and 名 in two columns read as "山田 太郎").
std::string joinedName(const std::vector<std::string>& names);

// The fields of a record as they stand in its bytes, quotes and all: what a
// writer keeps of the cells it does not change. Separators, quotes and line
// breaks are ASCII and never part of a UTF-8 or CP932 character.
void rawFields(std::string_view record, char separator, std::vector<std::string_view>& fields);

class SourceFile {
public:
    // A text file's bytes as read, of which the first `start` are its byte
    // order mark; `shape` is what the reader found.
    SourceFile(std::shared_ptr<const std::string> file, std::size_t start, const InputShape& shape);
    // What a source without the file's bytes was.
    enum class Origin { TextFile, Utf16File, Workbook };
    // Records made of cells (addCells), under a header of the shape's titles.
    explicit SourceFile(const InputShape& shape, Origin origin = Origin::Workbook);

    // The file's own bytes: a save may write the file back from them.
    bool faithful() const { return m_origin == Origin::TextFile; }
    Origin origin() const { return m_origin; }
    const InputShape& shape() const { return m_shape; }
    Encoding encoding() const { return m_shape.encoding; }
    bool byteOrderMark() const { return m_shape.byteOrderMark; }
    char separator() const { return m_shape.tabSeparated ? '\t' : ','; }
    // What a new line ends in: as the header's line (or the first row's) does.
    std::string_view lineEnd() const;
    // Whether the file's last line ends in a line break.
    bool endsWithLineBreak() const;

    // The header's record, when there is one (the reader's skipped event).
    void setHeader(ByteRange bytes) { m_header = bytes; }
    ByteRange header() const { return m_header; }
    // The most bytes a kept file may have.
    static constexpr std::uint64_t kMaxBytes = 0xFFFF'FFFFu;
    // A row's record; its number, from 1, names it from then on.
    std::uint32_t add(ByteRange bytes);
    // The same for a record of cells (a source without bytes).
    std::uint32_t addCells(std::span<const std::string_view> cells);
    std::uint32_t recordCount() const { return std::uint32_t(m_records.size()); }
    void reserve(std::size_t records) { m_records.reserve(records); }

    // The bytes the reader read (past the byte order mark), and a record's.
    std::string_view bytes() const;
    ByteRange place(std::uint32_t record) const;
    std::string_view raw(std::uint32_t record) const;

    // A record's cells as the reader gave them (UTF-8, quotes taken off, line
    // breaks within a cell as \n); a cell is empty where the record has none.
    std::vector<std::string> cells(std::uint32_t record) const;
    std::string cell(std::uint32_t record, int column) const;
    std::string name(std::uint32_t record) const;
    std::string id(std::uint32_t record) const { return cell(record, m_shape.idColumn); }
    std::string department(std::uint32_t record) const
    {
        return cell(record, m_shape.departmentColumn);
    }
    // The header's title of a column (from 1), or "" without one.
    std::string title(int column) const;
    // The column titled exactly so (spaces around it aside); 0: none.
    int columnTitled(std::string_view title) const;

    // The default rule and whether there was a stock when the list was read:
    // a save adds a column for them only when they changed since.
    CashRule openedDefaultRule;
    bool openedWithStock = false;
    // The lines that were not read as rows (titles, totals, bad lines left
    // out; not the header), and the rows' sum as read: a save tells when its
    // totals no longer match the file's.
    long passedLines = 0;
    std::int64_t openedTotal = 0;
    // Where the file says how the pay goes out (cash_part.h), so that a save
    // writes a row's cash and transfer back into the file's own columns.
    struct PayColumns {
        // The file splits the pay itself (a cash or a transfer column): no
        // rule of the sheet's splits its rows again.
        bool split = false;
        bool amountIsCash = false; // the amount column is the cash part, else the whole pay
        int transfer = 0;          // the transfer's column, from 1; 0: none
        int net = 0;               // the net pay's, beside a cash column
        int payment = 0;           // the 支払区分's
    };
    PayColumns pay;

    // The whole of it as one text, for the sheet's autosave, and back.
    std::string serialize() const;
    static std::shared_ptr<SourceFile> deserialize(std::string_view text, std::string& error);

private:
    // Eight bytes a record: a file the sheet keeps is below 4 GiB.
    struct Span {
        std::uint32_t begin = 0;
        std::uint32_t length = 0;
    };

    SourceFile() = default;

    std::shared_ptr<const std::string> m_shared; // a text file's bytes
    std::string m_file;                          // else the CSV made of cells
    std::size_t m_start = 0;
    Origin m_origin = Origin::TextFile;
    InputShape m_shape;
    ByteRange m_header;
    std::vector<Span> m_records;
};

} // namespace tallivo::batch
