#include "payroll_file.h"

#include "csv.h"
#include "kinshu_table.h"
#include "text_encoding.h"

namespace tallivo::batch {

void appendCsvLine(std::string& out, const std::vector<std::string>& cells)
{
    for (std::size_t c = 0; c < cells.size(); ++c) {
        if (c > 0)
            out += ',';
        out += quoteCsvCell(cells[c]);
    }
    out += "\r\n";
}

EncodedFile payrollFile(const PayrollList& list, FileEncoding encoding)
{
    EncodedFile file;
    std::string& out = file.bytes;
    out.reserve(std::size_t(list.size()) * 24 + 32);
    if (encoding == FileEncoding::Utf8Bom)
        out += kUtf8Bom;

    std::string line;
    std::vector<std::string> cells(2);
    for (int index = -1; index < list.size(); ++index) {
        if (index < 0) {
            cells = {"氏名", "支給額"};
        } else {
            const PayrollListRow& row = list.row(index);
            cells[0] = row.name;
            cells[1] = std::to_string(row.amount);
        }
        line.clear();
        appendCsvLine(line, cells);
        if (encoding == FileEncoding::Utf8Bom) {
            out += line;
            continue;
        }
        if (const auto bad = encodeCp932(line, out)) {
            file.bytes.clear();
            file.unencodableRow = index;
            const DecodedCharacter c = decodeUtf8(std::string_view(line).substr(*bad));
            file.unencodableCharacter = line.substr(*bad, c.length > 0 ? c.length : 1);
            return file;
        }
    }
    return file;
}

void forEachKinshuRow(const PayrollList& list,
                      const std::function<void(const std::vector<std::string>&)>& visit)
{
    KinshuTable table({"氏名"}, list.includeNisen(), KinshuTable::plain);
    std::vector<std::string> cells;
    auto numbered = [&](const std::string& number, const KinshuTable::Cells& row) {
        cells.clear();
        cells.push_back(number);
        cells.insert(cells.end(), row.begin(), row.end());
        visit(cells);
    };
    numbered("No", table.header());
    std::vector<std::string> names(1);
    for (int index = 0; index < list.size(); ++index) {
        const PayrollListRow& row = list.row(index);
        names[0] = row.name;
        numbered(std::to_string(index + 1), table.row(names, row.amount, row.breakdown));
    }
    const WideTally& tally = list.tally();
    numbered("", table.countTotals(tally));
    numbered("", table.valueTotals(tally));
    const BankOrder order(tally);
    numbered("", table.bankPacks(order));
    numbered("", table.bankLoose(order));
}

std::string kinshuTableCsv(const PayrollList& list)
{
    std::string out(kUtf8Bom);
    forEachKinshuRow(list, [&](const std::vector<std::string>& cells) {
        // Only the rows of people are numbered; their names are the users' text.
        const bool person = !cells[0].empty() && cells[0] != "No";
        for (std::size_t c = 0; c < cells.size(); ++c) {
            if (c > 0)
                out += ',';
            out += person && c == 1 ? csvTextCell(cells[c]) : quoteCsvCell(cells[c]);
        }
        out += "\r\n";
    });
    return out;
}

} // namespace tallivo::batch
