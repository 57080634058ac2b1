/*
 * Passes finished rows of cells to a WorkbookWriter, choosing each cell's style by its column,
 * then adds a second sheet with one row per denomination. The constructor opens the first sheet,
 * and header(), row() and totals() append to it in call order. summary() moves on to the second
 * sheet, so it has to follow the last table row, and finish() comes after everything. m_page
 * outlives the constructor because summary() derives its page setup from it.
 */
#include "batch/kinshu_workbook.h"

#include "core/denominations.h"

#include <cstdlib>

namespace tallivo::batch {
namespace {

using Style = WorkbookWriter::Style;

WorkbookWriter::Properties propertiesOf(const KinshuWorkbookInfo& info)
{
    WorkbookWriter::Properties properties;
    // The joining space is added only with a period, so a title alone has no trailing blank.
    properties.title = info.period.empty() ? info.title : info.title + " " + info.period;
    properties.subject = "金種計算";
    properties.author = info.author;
    return properties;
}

} // namespace

std::string accountName()
{
    // Windows sets USERNAME, Unix-like systems USER or LOGNAME. A variable that is set but empty
    // is passed over like a missing one.
    for (const char* variable : {"USERNAME", "USER", "LOGNAME"}) {
        if (const char* name = std::getenv(variable); name && *name)
            return name;
    }
    return "Tallivo";
}

KinshuWorkbook::KinshuWorkbook(const KinshuWorkbookInfo& info)
    : m_info(info), m_writer(propertiesOf(info))
{
    m_page.landscape = true; // thirteen columns and more
    // &L, &C and &R choose the left, centre and right part of the line; &P and &N print the page
    // number and page count. Only the title and period go through headerText(), so these codes
    // stay codes.
    m_page.header = "&L" + WorkbookWriter::headerText(info.title);
    if (!info.period.empty())
        m_page.header += "&R" + WorkbookWriter::headerText(info.period);
    m_page.footer = "&C&P / &N";
    // Repeats the top row on each printed page, so header() has to be the first call that adds a
    // row.
    m_page.repeatedRows = 1;
    m_writer.addSheet("金種表", m_page, 1);
}

void KinshuWorkbook::write(const std::vector<std::string>& cells, Style text, Style figure)
{
    m_cells.resize(cells.size());
    for (std::size_t c = 0; c < cells.size(); ++c) {
        // Columns past the end of textColumns are figures, so the list need only reach the last
        // text column: {false, true} makes the second column text and the third onward figures.
        const bool isText = c < m_info.textColumns.size() && m_info.textColumns[c];
        m_cells[c] = {cells[c], isText ? text : figure};
    }
    m_writer.addRow(m_cells);
}

void KinshuWorkbook::header(const std::vector<std::string>& cells)
{
    write(cells, Style::Header, Style::HeaderFigure);
}

void KinshuWorkbook::row(const std::vector<std::string>& cells)
{
    write(cells, Style::Text, Style::Figure);
}

void KinshuWorkbook::totals(const std::vector<std::string>& cells)
{
    // A totals row's caption stands in its first column, a text column or not.
    m_cells.clear();
    for (std::size_t c = 0; c < cells.size(); ++c) {
        const bool isText = c == 0 || (c < m_info.textColumns.size() && m_info.textColumns[c]);
        m_cells.push_back({cells[c], isText ? Style::TotalText : Style::TotalFigure});
    }
    m_writer.addRow(m_cells);
}

void KinshuWorkbook::summary(const WideTally& tally, const BankOrder& order, bool nisenInUse)
{
    // Has to come before addSheet(), while the table is still the current sheet; the call at the
    // end does the same for the second sheet.
    m_writer.fitColumns();
    // A copy, so the header, footer and repeated row carry over and only the orientation changes.
    WorkbookWriter::PageSetup page = m_page;
    page.landscape = false;
    m_writer.addSheet("金種別集計", page, 1);
    m_writer.addRow({{"金種", Style::Header},
                     {"枚数", Style::HeaderFigure},
                     {"金額", Style::HeaderFigure},
                     {"帯封・棒金", Style::HeaderFigure},
                     {"バラ", Style::HeaderFigure}});
    for (int slot = 0; slot < kSlotCount; ++slot) {
        const Denomination& d = kDenominations[slot];
        const std::string name =
            std::string(d.name) + (d.kind == DenominationKind::Note ? "札" : "玉");
        // This row ends after two cells. The totals below come from the tally and the order
        // themselves, not from the rows written here.
        if (d.optional && !nisenInUse) {
            m_writer.addRow({{name, Style::Text}, {"使用しない", Style::Figure}});
            continue;
        }
        // Digits without commas, since the grouping comes from the figure style's number format.
        const std::string count = std::to_string(tally.count(slot));
        const std::string value = std::to_string(tally.slotValue(slot));
        const std::string bundles = std::to_string(order.bundles(slot));
        const std::string loose = std::to_string(order.loose(slot));
        m_writer.addRow({{name, Style::Text},
                         {count, Style::Figure},
                         {value, Style::Figure},
                         {bundles, Style::Figure},
                         {loose, Style::Figure}});
    }
    const std::string count = std::to_string(tally.totalCount());
    const std::string amount = std::to_string(tally.totalAmount());
    const std::string pieces = std::to_string(order.totalPieces());
    // The two empty cells carry the total style across the bank columns.
    m_writer.addRow({{"合計", Style::TotalText},
                     {count, Style::TotalFigure},
                     {amount, Style::TotalFigure},
                     {"", Style::TotalFigure},
                     {"", Style::TotalFigure}});
    const std::string orderAmount = std::to_string(order.totalAmount());
    // The order's own pieces and amount, set under the 枚数 and 金額 columns.
    m_writer.addRow(
        {{"銀行での払い出し", Style::Text}, {pieces, Style::Figure}, {orderAmount, Style::Figure}});
    m_writer.fitColumns();
}

Result<std::string> KinshuWorkbook::finish()
{
    return m_writer.finish();
}

} // namespace tallivo::batch
