#include "payroll_file.h"

#include "csv.h"
#include "text_encoding.h"

namespace tallivo::batch {
namespace {

bool nisenOff(const PayrollList& list, int slot)
{
    return kDenominations[slot].optional && !list.includeNisen();
}

} // namespace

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
    std::vector<std::string> cells{"No", "氏名", "支給額"};
    for (const Denomination& d : kDenominations)
        cells.emplace_back(d.name);
    cells.emplace_back("枚数");
    visit(cells);

    for (int index = 0; index < list.size(); ++index) {
        const PayrollListRow& row = list.row(index);
        cells = {std::to_string(index + 1), row.name, std::to_string(row.amount)};
        for (int slot = 0; slot < kSlotCount; ++slot)
            cells.push_back(nisenOff(list, slot) ? "-" : std::to_string(row.breakdown.count(slot)));
        cells.push_back(std::to_string(row.pieces()));
        visit(cells);
    }

    const WideTally& tally = list.tally();
    cells = {"", "合計枚数", ""};
    for (int slot = 0; slot < kSlotCount; ++slot)
        cells.push_back(nisenOff(list, slot) ? "-" : std::to_string(tally.count(slot)));
    cells.push_back(std::to_string(tally.totalCount()));
    visit(cells);

    cells = {"", "合計金額", std::to_string(tally.totalAmount())};
    for (int slot = 0; slot < kSlotCount; ++slot)
        cells.push_back(nisenOff(list, slot) ? "-" : std::to_string(tally.slotValue(slot)));
    cells.emplace_back();
    visit(cells);
}

std::string kinshuTableCsv(const PayrollList& list)
{
    std::string out(kUtf8Bom);
    forEachKinshuRow(list,
                     [&](const std::vector<std::string>& cells) { appendCsvLine(out, cells); });
    return out;
}

} // namespace tallivo::batch
