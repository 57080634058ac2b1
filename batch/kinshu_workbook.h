#pragma once

// The 金種表 as a workbook, the same wherever it is written (the command's
// -f xlsx, the payroll sheet's export): a sheet of the table's rows as the CSV
// has them, names as text and figures as numbers shown #,##0, its header row
// bold and kept in view; and a sheet 金種別集計 of each denomination's count
// and value with the bank order (bundles of notes and rolls of coins, and the
// loose pieces), as the printed 金種表 ends. Both print on A4 with the title
// and the period in the page header and the page numbers in the footer.

#include "batch/workbook_writer.h"
#include "core/bank_order.h"

#include <optional>
#include <string>
#include <vector>

namespace tallivo::batch {

struct KinshuWorkbookInfo {
    std::string title = "金種表";
    std::string period; // "支給日 2027年1月25日"; in the page header beside the title
    std::string author;
    // Which columns of the table's rows are the users' text (names, 社員番号);
    // every other cell is a figure.
    std::vector<bool> textColumns;
};

// The account's name, as office programs name a document's author.
std::string accountName();

class KinshuWorkbook {
public:
    explicit KinshuWorkbook(const KinshuWorkbookInfo& info);

    // The table's rows, in order: the header, a row per amount, the totals.
    void header(const std::vector<std::string>& cells);
    void row(const std::vector<std::string>& cells);
    void totals(const std::vector<std::string>& cells);

    // After the table: the 金種別集計 sheet.
    void summary(const WideTally& tally, const BankOrder& order, bool nisenInUse);

    // The file, or why not.
    Result<std::string> finish();

private:
    void write(const std::vector<std::string>& cells, WorkbookWriter::Style text,
               WorkbookWriter::Style figure);

    KinshuWorkbookInfo m_info;
    WorkbookWriter m_writer;
    WorkbookWriter::PageSetup m_page;
    std::vector<WorkbookWriter::Cell> m_cells;
};

} // namespace tallivo::batch
