/*
 * Builds a one-sheet workbook row by row on a WorkbookWriter. The constructor settles a style for
 * each column from its titles, opens the sheet and writes the header; each row() then adds a line
 * in those styles, and finish() must come last, as it closes the writer.
 */
#include "batch/payroll_workbook.h"

#include <algorithm>

namespace tallivo::batch {
namespace {

using Style = WorkbookWriter::Style;

WorkbookWriter::Properties propertiesOf(const PayrollWorkbookColumns& columns)
{
    WorkbookWriter::Properties properties;
    properties.title = columns.title;
    properties.subject = "給与一覧";
    properties.author = columns.author;
    return properties;
}

bool listed(const std::vector<int>& columns, int column)
{
    return std::find(columns.begin(), columns.end(), column) != columns.end();
}

} // namespace

PayrollWorkbook::PayrollWorkbook(const PayrollWorkbookColumns& columns)
    : m_writer(propertiesOf(columns))
{
    for (std::size_t c = 0; c < columns.titles.size(); ++c) {
        const int column = int(c) + 1;
        // A column listed as both amount and text is taken as an amount, since that list is asked
        // first.
        m_styles.push_back(listed(columns.amountColumns, column) ? Style::Figure
                           : listed(columns.textColumns, column) ? Style::Text
                                                                 : Style::Value);
    }
    // Eight columns still print upright; the ninth turns the page.
    WorkbookWriter::PageSetup page;
    // A wide export (a payroll package's thirty columns) prints across.
    page.landscape = columns.titles.size() > 8;
    // In spreadsheet header codes &L starts the left part, &C the centre, &P is the page number
    // and &N the page count.
    page.header = "&L" + WorkbookWriter::headerText(columns.title);
    page.footer = "&C&P / &N";
    page.repeatedRows = 1;
    m_writer.addSheet(columns.sheetName, page, 1);
    m_cells.clear();
    for (std::size_t c = 0; c < columns.titles.size(); ++c)
        m_cells.push_back({columns.titles[c],
                           m_styles[c] == Style::Figure ? Style::HeaderFigure : Style::Header});
    m_writer.addRow(m_cells);
}

void PayrollWorkbook::row(std::span<const std::string_view> cells)
{
    // Cells beyond the header's columns go out as Value; a shorter row just has fewer cells.
    m_cells.resize(cells.size());
    for (std::size_t c = 0; c < cells.size(); ++c)
        m_cells[c] = {cells[c], c < m_styles.size() ? m_styles[c] : Style::Value};
    m_writer.addRow(m_cells);
}

void PayrollWorkbook::row(const std::vector<std::string>& cells)
{
    // The views point into the caller's strings, which must stay unchanged until the row is added.
    m_views.assign(cells.begin(), cells.end());
    row(std::span<const std::string_view>(m_views));
}

Result<std::string> PayrollWorkbook::finish()
{
    m_writer.fitColumns();
    return m_writer.finish();
}

} // namespace tallivo::batch
