#include "batch/payroll_file.h"

#include "batch/csv.h"

#include "batch/kinshu_table.h"
#include "batch/kinshu_workbook.h"
#include "batch/text_encoding.h"
#include <algorithm>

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

namespace {

bool blank(std::string_view cell)
{
    return cell.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

} // namespace

EncodedFile payrollFile(const PayrollList& list, FileEncoding encoding)
{
    EncodedFile file;
    std::string& out = file.bytes;
    out.reserve(std::size_t(list.size()) * 24 + 32);
    if (encoding == FileEncoding::Utf8Bom)
        out += kUtf8Bom;

    bool rules = false;
    for (int index = 0; index < list.size() && !rules; ++index)
        rules = list.hasOwnRule(index) && !isBlankRow(list.row(index));
    const bool stock = list.stock().has_value();
    // The default rule goes with the file whenever the file says more than
    // names and amounts, so that it reads back the same on any machine.
    const bool defaultRule = stock || rules || !(list.defaultRule() == CashRule());
    // Blank rows are no people and are not written; the first row written
    // holds the default rule and the stock, an empty one when no row is.
    std::vector<int> rows;
    rows.reserve(std::size_t(list.people()));
    for (int index = 0; index < list.size(); ++index) {
        if (!isBlankRow(list.row(index)))
            rows.push_back(index);
    }
    if (rows.empty() && (defaultRule || stock))
        rows.push_back(-1);
    // A list that says how the pay goes out is written as an export that
    // splits it: the cash as 現金支給額, the transfer and the 支払区分 beside
    // it, so that it reads back the same.
    const bool payments = list.hasPayments();
    auto wayText = [](const PayrollListRow& row) -> std::string {
        if (row.way != PaymentWay::Unsaid)
            return paymentWayWord(row.way);
        return row.transfer > 0 ? (row.amount > 0 ? "併用" : "振込") : "現金";
    };

    std::string line;
    std::vector<std::string> cells;
    for (int at = -1; at < int(rows.size()); ++at) {
        cells.clear();
        const int index = at < 0 ? -1 : rows[std::size_t(at)];
        if (at < 0) {
            cells = {"氏名", payments ? "現金支給額" : "支給額"};
            if (payments) {
                cells.emplace_back(kTransferTitle);
                cells.emplace_back(kPaymentTitle);
            }
            if (rules)
                cells.emplace_back(kRuleTitle);
            if (defaultRule)
                cells.emplace_back(kDefaultRuleTitle);
            if (stock)
                cells.emplace_back(kStockTitle);
        } else {
            const bool row = index >= 0;
            cells.push_back(row ? list.row(index).name : std::string());
            cells.push_back(std::to_string(row ? list.row(index).amount : 0));
            if (payments) {
                cells.push_back(std::to_string(row ? list.row(index).transfer : 0));
                cells.push_back(row ? wayText(list.row(index)) : std::string("現金"));
            }
            if (rules)
                cells.push_back(row ? formatRule(list.ownRule(index)) : std::string());
            if (defaultRule)
                cells.push_back(at == 0 ? formatRule(list.defaultRule()) : std::string());
            if (stock) {
                std::string text = at == 0 ? formatStock(*list.stock()) : std::string();
                while (!text.empty() && text.back() == '\n')
                    text.pop_back();
                // Lines within a cell end as the file's lines do.
                for (std::size_t cut = 0; (cut = text.find('\n', cut)) != std::string::npos;
                     cut += 2)
                    text.insert(cut, 1, '\r');
                cells.push_back(std::move(text));
            }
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

void SheetColumnsReader::prepare(ReadOptions& options)
{
    m_first = options.otherColumns.size() + options.otherTitles.size();
    for (std::string_view title : {kRuleTitle, kDefaultRuleTitle, kStockTitle})
        options.otherTitles.emplace_back(title);
}

std::optional<PayrollEntry> SheetColumnsReader::take(const PayrollRow& row, std::string& problem)
{
    auto cell = [&](std::size_t k) -> std::string_view {
        return m_first + k < row.others.size() ? std::string_view(row.others[m_first + k])
                                               : std::string_view();
    };
    PayrollEntry entry;
    entry.amount = row.amount;
    if (const std::string_view rule = cell(0); !blank(rule)) {
        const RuleReading reading = readRuleText(rule);
        if (!reading.ok()) {
            problem = "金種指定として読めない行 (" + reading.error->message() + ")";
            return std::nullopt;
        }
        entry.rule = reading.rule;
    }
    // The sheet writes its default rule and its stock once, in the first row.
    if (const std::string_view rule = cell(1); !blank(rule)) {
        const RuleReading reading = readRuleText(rule);
        if (m_defaultLine > 0) {
            problem = std::string(kDefaultRuleTitle) + "は一つのセルにだけ書きます (" +
                      std::to_string(m_defaultLine) + " 行目にもあります)";
            return std::nullopt;
        }
        if (!reading.ok()) {
            problem = std::string(kDefaultRuleTitle) + "として読めない行 (" +
                      reading.error->message() + ")";
            return std::nullopt;
        }
        m_defaultRule = reading.rule;
        m_defaultLine = row.line;
    }
    if (const std::string_view stock = cell(2); !blank(stock)) {
        const StockReading reading = readStockText(stock);
        if (m_stockLine > 0) {
            problem = std::string(kStockTitle) + "は一つのセルにだけ書きます (" +
                      std::to_string(m_stockLine) + " 行目にもあります)";
            return std::nullopt;
        }
        if (!reading.ok()) {
            problem = std::string(kStockTitle) + "として読めない行 (セルの " +
                      reading.error->message() + ")";
            return std::nullopt;
        }
        m_stock = reading.stock;
        m_stockLine = row.line;
    }
    return entry;
}

namespace {

bool hasColumn(const InputShape& shape, std::string_view title)
{
    for (const std::string& cell : shape.headerCells) {
        std::string_view text = cell;
        while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
            text.remove_prefix(1);
        while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
            text.remove_suffix(1);
        if (text == title)
            return true;
    }
    return false;
}

} // namespace

std::optional<CashRule> SheetColumnsReader::defaultRule(const InputShape& shape) const
{
    if (!hasColumn(shape, kDefaultRuleTitle))
        return std::nullopt;
    return m_defaultRule.value_or(CashRule());
}

std::optional<CashStock> SheetColumnsReader::stock(const InputShape& shape) const
{
    if (!hasColumn(shape, kStockTitle))
        return std::nullopt;
    // A 在庫 column left empty: a stock of nothing, as an empty --stock file is.
    return m_stock.value_or(CashStock::empty());
}

void forEachKinshuRow(const PayrollList& list,
                      const std::function<void(const std::vector<std::string>&)>& visit)
{
    KinshuTable table({"氏名"}, list.nisenColumn(), KinshuTable::plain);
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
        if (row.status == RowStatus::Unpayable || row.noEnvelope() || isBlankRow(row))
            continue;
        names[0] = row.name;
        numbered(std::to_string(index + 1), table.row(names, row.amount, row.breakdown));
    }
    const WideTally& tally = list.tally();
    numbered("", table.countTotals(tally));
    numbered("", table.valueTotals(tally));
    const BankOrder order = list.bankOrder();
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

Result<std::string> kinshuTableWorkbook(const PayrollList& list, const std::string& author)
{
    KinshuWorkbookInfo info;
    info.author = author;
    info.textColumns = {false, true}; // No, 氏名
    KinshuWorkbook book(info);
    bool first = true;
    forEachKinshuRow(list, [&](const std::vector<std::string>& cells) {
        if (first)
            book.header(cells);
        else if (!cells[0].empty())
            book.row(cells);
        else
            book.totals(cells);
        first = false;
    });
    book.summary(list.tally(), list.bankOrder(), list.nisenColumn());
    return book.finish();
}

} // namespace tallivo::batch
