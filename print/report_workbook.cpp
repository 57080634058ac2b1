/*
 * Turns a report into the bytes of a workbook. KinshuTable makes the cells of names, amount and
 * counts, the code here puts the report's own columns in front of them, and KinshuWorkbook takes
 * the finished lines. These go in as header, rows in print order, four totals lines and the
 * summary, before finish() gives the result.
 */
#include "print/report_workbook.h"

#include "batch/kinshu_table.h"
#include "batch/kinshu_workbook.h"

namespace tallivo::print {

Result<std::string> reportWorkbook(const Report& report, const std::string& author)
{
    const std::vector<ReportRow>& rows = report.rows();
    // Starts at 1, so a report without rows still gets a 氏名 column. If the longest row has three
    // names, the titles are 氏名, 氏名2 and 氏名3, and shorter rows are padded to match.
    std::size_t nameColumns = 1;
    for (const ReportRow& row : rows)
        nameColumns = std::max(nameColumns, row.names.size());
    std::vector<std::string> nameTitles{"氏名"};
    for (std::size_t i = 1; i < nameColumns; ++i)
        nameTitles.push_back("氏名" + std::to_string(i + 1));
    batch::KinshuTable table(nameTitles, report.nisenColumn, batch::KinshuTable::plain);

    // No, then the 社員番号 and the 所属 when the rows have them, before the table's cells.
    std::vector<std::string> front{"No"};
    if (report.hasIds())
        front.emplace_back("社員番号");
    if (report.hasGroups())
        front.emplace_back("所属");
    batch::KinshuWorkbookInfo info;
    const std::string headline = report.headline();
    info.title = headline.empty() ? "金種表" : "金種表 " + headline;
    info.period = "支給日 " + japaneseDate(report.payDate);
    info.author = author;
    info.textColumns.assign(front.size() + nameColumns, true);
    info.textColumns[0] = false; // No is a figure
    batch::KinshuWorkbook book(info);

    std::vector<std::string> cells;
    auto joined = [&](const std::vector<std::string>& lead, const batch::KinshuTable::Cells& rest) {
        cells = lead;
        cells.insert(cells.end(), rest.begin(), rest.end());
        return cells;
    };
    book.header(joined(front, table.header()));
    std::vector<std::string> lead;
    std::vector<std::string> names;
    for (std::size_t index : report.printOrder()) {
        const ReportRow& row = rows[index];
        lead = {std::to_string(row.number)};
        if (report.hasIds())
            lead.push_back(row.id);
        if (report.hasGroups())
            lead.push_back(row.group);
        names = row.names;
        names.resize(nameColumns);
        book.row(joined(lead, table.row(names, row.amount, row.breakdown)));
    }
    const std::vector<std::string> blank(front.size());
    const WideTally& tally = report.totals();
    // Without a bank order of the report's own, one is made from the totals.
    const BankOrder order = report.bankOrder ? *report.bankOrder : BankOrder(tally);
    // A totals row's caption goes first, where the No stands.
    auto totals = [&](const batch::KinshuTable::Cells& row) {
        cells = blank;
        cells[0] = row.front();
        cells.insert(cells.end(), row.begin() + 1, row.end());
        // The caption has moved to the No column, so an empty cell takes its place in the first
        // name column. With three front cells and a totals row of 8, this gives 3 + 7 + 1 = 11,
        // the width joined() gives the other lines.
        cells.insert(cells.begin() + std::ptrdiff_t(front.size()), std::string());
        book.totals(cells);
    };
    totals(table.countTotals(tally));
    totals(table.valueTotals(tally));
    totals(table.bankPacks(order));
    totals(table.bankLoose(order));
    book.summary(tally, order, report.nisenColumn);
    return book.finish();
}

} // namespace tallivo::print
