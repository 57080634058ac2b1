#pragma once

// The payroll list as a workbook (.xlsx), as 名前を付けて保存 writes it: one
// sheet of the list's columns, the header bold and kept in view, every column
// the list has (all of those of the file it was opened from, not only the
// names and the amounts): the amounts as numbers shown #,##0, the users' own
// text as typed whatever it reads as (a 社員番号 00123 stays 00123), any other
// cell as a value, the way a spreadsheet takes a CSV cell (1001 a number, a
// date's text a text). A4 with the title in the page header, the header row
// on every page. Rows go to disk as they come; the file's bytes come back for
// the caller to write as it writes any file.

#include "batch/workbook_writer.h"
#include "core/result.h"

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tallivo::batch {

struct PayrollWorkbookColumns {
    std::string sheetName = "給与一覧";
    std::string title = "給与一覧"; // the document's and the page header's
    std::string author;
    std::vector<std::string> titles; // the header row
    // Columns counted from 1: the amounts, and those kept as text.
    std::vector<int> amountColumns;
    std::vector<int> textColumns;
};

class PayrollWorkbook {
public:
    explicit PayrollWorkbook(const PayrollWorkbookColumns& columns);

    // A row's cells from the first column, in the header's order.
    void row(std::span<const std::string_view> cells);
    void row(const std::vector<std::string>& cells);

    // The file, or why it could not be made.
    Result<std::string> finish();

private:
    std::vector<WorkbookWriter::Style> m_styles; // by column; Value past them
    WorkbookWriter m_writer;
    std::vector<WorkbookWriter::Cell> m_cells;
    std::vector<std::string_view> m_views;
};

} // namespace tallivo::batch
