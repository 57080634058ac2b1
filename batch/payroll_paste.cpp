/*
 * Turns pasted text into a plan of rows to enter, or into one refusal. planPaste splits the text
 * into lines and tab-separated cells, and the widest line decides the shape for all of them. Text
 * of more than two columns is only marked as a sheet; otherwise each line becomes a name, an
 * amount or both. The first unreadable or too large amount, unless it is a title on the first
 * line, drops the whole plan.
 */
#include "batch/payroll_paste.h"

#include "batch/payroll_reader.h"

#include <algorithm>

namespace tallivo::batch {
namespace {

// The views point into `text`, which must outlive them. A blank line between others stays as an
// empty line, but a final line break adds none: "a\r\nb\r\n" gives two lines.
std::vector<std::string_view> linesOf(std::string_view text)
{
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos)
            end = text.size();
        lines.push_back(text.substr(start, end - start));
        if (end < text.size() && text[end] == '\r' && end + 1 < text.size() &&
            text[end + 1] == '\n')
            ++end;
        start = end + 1;
    }
    return lines;
}

// A spreadsheet quotes a cell that holds quotes, doubling them.
std::string unquoted(std::string_view cell)
{
    if (cell.size() < 2 || cell.front() != '"' || cell.back() != '"')
        return std::string(cell);
    std::string out;
    for (std::size_t i = 1; i + 1 < cell.size(); ++i) {
        out += cell[i];
        // Skips the second quote of a pair, so "a""b" becomes a"b. The bound keeps the closing
        // quote from counting as that second one.
        if (cell[i] == '"' && i + 2 < cell.size() && cell[i + 1] == '"')
            ++i;
    }
    return out;
}

std::vector<std::string> cellsOf(std::string_view line)
{
    std::vector<std::string> cells;
    std::size_t start = 0;
    for (;;) {
        const std::size_t tab = line.find('\t', start);
        // Without a further tab, the huge length is cut by substr to the rest of the line.
        cells.push_back(unquoted(line.substr(start, tab - start)));
        if (tab == std::string_view::npos)
            return cells;
        start = tab + 1;
    }
}

} // namespace

std::optional<std::string> amountRefusal(const AmountReading& reading)
{
    switch (reading.status) {
    case AmountReading::Status::Empty:
    case AmountReading::Status::Amount:
        return std::nullopt;
    case AmountReading::Status::TooLarge:
        return "99,999,999 円を超えています";
    case AmountReading::Status::Unreadable:
        break;
    }
    return "金額として読めません";
}

PastePlan planPaste(std::string_view text, PasteInto into)
{
    PastePlan plan;
    const std::vector<std::string_view> lines = linesOf(text);
    if (lines.empty())
        return plan;
    std::vector<std::vector<std::string>> cells;
    cells.reserve(lines.size());
    std::size_t width = 0;
    for (std::string_view line : lines) {
        cells.push_back(cellsOf(line));
        width = std::max(width, cells.back().size());
    }
    if (width > 2) {
        plan.shape = PasteShape::Sheet;
        return plan;
    }
    plan.shape = width == 1 ? PasteShape::Column : PasteShape::NameAndAmount;
    const bool amounts = width == 2 || into == PasteInto::Amounts;
    const std::size_t amountCell = width == 2 ? 1 : 0;

    for (std::size_t i = 0; i < cells.size(); ++i) {
        std::vector<std::string>& row = cells[i];
        // Shorter lines get empty cells, so row[amountCell] exists even on a line without a tab.
        row.resize(width);
        PastedLine line;
        if (width == 2 || into == PasteInto::Names)
            line.name = row[0];
        if (amounts) {
            const AmountReading reading = readAmountText(row[amountCell], Commas::Grouping);
            if (const std::optional<std::string> refusal = amountRefusal(reading)) {
                // A title over the column is left out, not refused.
                if (i == 0 && isAmountTitle(row[amountCell])) {
                    plan.headerLine = 1;
                    continue;
                }
                plan.lines.clear();
                plan.refusal = PasteRefusal{long(i + 1), std::string(lines[i]), *refusal};
                return plan;
            }
            line.amount = reading.status == AmountReading::Status::Amount ? reading.amount : 0;
        }
        plan.lines.push_back(std::move(line));
    }
    return plan;
}

} // namespace tallivo::batch
