#include "batch/payroll_file.h"

#include "batch/byte_source.h"
#include "batch/csv.h"

#include "batch/kinshu_table.h"
#include "batch/kinshu_workbook.h"
#include "batch/payroll_workbook.h"
#include "batch/text_encoding.h"
#include "batch/text_records.h"
#include "batch/workbook_writer.h"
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

// Lines within a cell end as the file's lines do.
std::string stockCell(const CashStock& stock, std::string_view lineEnd)
{
    std::string text = formatStock(stock);
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    std::string out;
    for (char c : text) {
        if (c == '\n')
            out += lineEnd;
        else
            out += c;
    }
    return out;
}

bool anyOwnRule(const PayrollList& list)
{
    for (int index = 0; index < list.size(); ++index) {
        if (list.hasOwnRule(index))
            return true;
    }
    return false;
}

void setUnencodable(EncodedFile& file, int row, std::string_view text, std::size_t at)
{
    file.bytes.clear();
    file.unencodableRow = row;
    const DecodedCharacter c = decodeUtf8(text.substr(at));
    file.unencodableCharacter = std::string(text.substr(at, c.length > 0 ? c.length : 1));
}

// A row's 支払区分 in words: as the file gave it, else as its split says.
std::string wayText(const PayrollListRow& row)
{
    if (row.way != PaymentWay::Unsaid)
        return paymentWayWord(row.way);
    return row.transfer > 0 ? (row.amount > 0 ? "併用" : "振込") : "現金";
}

// Which of the sheet's own columns a file of the list needs, and its rows:
// rows that are no person are not written, unless `emptyRows` keeps the sheet
// as it is; the first row written holds the default rule and the stock, an
// empty one (-1) when no row is.
struct FileColumns {
    bool payments = false;
    bool ids = false;
    bool departments = false;
    bool rules = false;
    bool defaultRule = false;
    bool stock = false;
    bool records = false;
    std::vector<int> rows;
};

FileColumns fileColumnsOf(const PayrollList& list, bool records, bool emptyRows)
{
    FileColumns columns;
    columns.rows.reserve(std::size_t(emptyRows ? list.size() : list.people()));
    for (int index = 0; index < list.size(); ++index) {
        if (emptyRows || list.isPerson(index))
            columns.rows.push_back(index);
    }
    for (const int index : columns.rows) {
        columns.rules = columns.rules || list.hasOwnRule(index);
        columns.ids = columns.ids || !list.id(index).empty();
        columns.departments = columns.departments || !list.department(index).empty();
    }
    columns.stock = list.stock().has_value();
    // The default rule goes with the file whenever the file says more than
    // names and amounts, so that it reads back the same on any machine.
    columns.defaultRule = columns.stock || columns.rules || !(list.defaultRule() == CashRule());
    if (columns.rows.empty() && columns.defaultRule)
        columns.rows.push_back(-1);
    // A list that says how the pay goes out is written as an export that
    // splits it: the cash as 現金支給額, the transfer and the 支払区分 beside
    // it, so that it reads back the same.
    columns.payments = list.hasPayments();
    columns.records = records;
    return columns;
}

void fileTitlesOf(const FileColumns& columns, std::vector<std::string>& cells)
{
    cells = {"氏名", columns.payments ? std::string(kCashTitle) : "支給額"};
    if (columns.payments) {
        cells.emplace_back(kTransferTitle);
        cells.emplace_back(kPaymentTitle);
    }
    if (columns.ids)
        cells.emplace_back(kIdTitle);
    if (columns.departments)
        cells.emplace_back(kDepartmentTitle);
    if (columns.rules)
        cells.emplace_back(kRuleTitle);
    if (columns.defaultRule)
        cells.emplace_back(kDefaultRuleTitle);
    if (columns.stock)
        cells.emplace_back(kStockTitle);
    if (columns.records)
        cells.emplace_back(kRecordTitle);
}

// The cells of the `at`-th row written; the stock's lines end in `lineEnd`.
void fileCellsOf(const PayrollList& list, const FileColumns& columns, std::size_t at,
                 std::string_view lineEnd, std::vector<std::string>& cells)
{
    cells.clear();
    const int index = columns.rows[at];
    const bool row = index >= 0;
    cells.push_back(row ? list.name(index) : std::string());
    cells.push_back(std::to_string(row ? list.amount(index) : 0));
    if (columns.payments) {
        const PayrollListRow paid = row ? list.row(index) : PayrollListRow{};
        cells.push_back(std::to_string(paid.transfer));
        cells.push_back(row ? wayText(paid) : std::string("現金"));
    }
    if (columns.ids)
        cells.push_back(row ? list.id(index) : std::string());
    if (columns.departments)
        cells.push_back(row ? list.department(index) : std::string());
    if (columns.rules)
        cells.push_back(row ? formatRule(list.ownRule(index)) : std::string());
    if (columns.defaultRule)
        cells.push_back(at == 0 ? formatRule(list.defaultRule()) : std::string());
    if (columns.stock)
        cells.push_back(at == 0 ? stockCell(*list.stock(), lineEnd) : std::string());
    if (columns.records)
        cells.push_back(row && list.record(index) != 0 ? std::to_string(list.record(index))
                                                       : std::string());
}

} // namespace

EncodedFile payrollFile(const PayrollList& list, FileEncoding encoding, bool records,
                        bool emptyRows)
{
    EncodedFile file;
    std::string& out = file.bytes;
    out.reserve(std::size_t(list.size()) * 24 + 32);
    if (encoding == FileEncoding::Utf8Bom)
        out += kUtf8Bom;

    const FileColumns columns = fileColumnsOf(list, records, emptyRows);
    std::string line;
    std::vector<std::string> cells;
    for (int at = -1; at < int(columns.rows.size()); ++at) {
        const int index = at < 0 ? -1 : columns.rows[std::size_t(at)];
        // Lines within a cell end as the file's lines do.
        if (at < 0)
            fileTitlesOf(columns, cells);
        else
            fileCellsOf(list, columns, std::size_t(at), "\r\n", cells);
        line.clear();
        appendCsvLine(line, cells);
        if (encoding == FileEncoding::Utf8Bom) {
            out += line;
            continue;
        }
        if (const auto bad = encodeCp932(line, out)) {
            setUnencodable(file, index, line, *bad);
            return file;
        }
    }
    return file;
}

namespace {

std::string groupedDigits(Amount amount)
{
    std::string digits = std::to_string(amount);
    for (int at = int(digits.size()) - 3; at > 0; at -= 3)
        digits.insert(std::size_t(at), 1, ',');
    return digits;
}

bool blankCell(std::string_view cell)
{
    return cell.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

std::size_t lineBreakAt(std::string_view bytes, std::size_t at)
{
    if (at < bytes.size() && bytes[at] == '\r')
        return at + 1 < bytes.size() && bytes[at + 1] == '\n' ? 2 : 1;
    return at < bytes.size() && bytes[at] == '\n' ? 1 : 0;
}

// A column the save writes that is not plainly one of the file's: the
// sheet's own, and the 社員番号 and 所属 where the file has none.
struct Written {
    int column = 0;     // from 1
    bool added = false; // after the file's columns, under `title`
    std::string_view title;
};

class SourceWriter {
public:
    SourceWriter(const PayrollList& list, SaveEncoding encoding)
        : m_list(list), m_source(*list.source()),
          m_sourceCp932(m_source.encoding() == Encoding::Cp932),
          m_outCp932(encoding == SaveEncoding::Cp932 ||
                     (encoding == SaveEncoding::AsSource && m_sourceCp932)),
          m_encoding(encoding)
    {
    }

    EncodedFile write();

private:
    void plan();
    // Bytes of the source file, in the output's encoding.
    void raw(std::string_view bytes);
    // Text (UTF-8), in the output's encoding.
    void text(std::string_view utf8);
    void cell(std::string_view utf8, bool wasQuoted);
    // The cells a row needs written anew, by column (from 1).
    void changesOf(int index, std::vector<std::pair<int, std::string>>& changes) const;
    void nameCells(const std::string& name,
                   std::vector<std::pair<int, std::string>>& changes) const;
    void writeRow(int index);
    void between(std::uint32_t record);
    void atLineStart();

    const PayrollList& m_list;
    const SourceFile& m_source;
    bool m_sourceCp932;
    bool m_outCp932;
    SaveEncoding m_encoding;
    EncodedFile m_file;
    int m_row = -1; // the row being written, for a character that cannot be
    bool m_failed = false;
    bool m_lineStart = true;
    std::string_view m_lineEnd;
    int m_width = 0; // the file's columns
    Written m_id, m_department, m_cash, m_transfer, m_rule, m_defaultRule, m_stock;
    std::vector<const Written*> m_added;
    std::uint32_t m_betweenDone = 0; // the lines after records up to this one are written
    std::string m_scratch;
};

void SourceWriter::raw(std::string_view bytes)
{
    if (m_failed || bytes.empty())
        return;
    if (m_sourceCp932 == m_outCp932) {
        m_file.bytes += bytes;
    } else if (m_sourceCp932) {
        Cp932Decoder decoder;
        decoder.decode(bytes, m_scratch);
        m_file.bytes += m_scratch;
        decoder.finish(m_scratch);
        m_file.bytes += m_scratch;
    } else {
        text(bytes);
    }
}

void SourceWriter::text(std::string_view utf8)
{
    if (m_failed)
        return;
    if (!m_outCp932) {
        m_file.bytes += utf8;
        return;
    }
    if (const auto bad = encodeCp932(utf8, m_file.bytes)) {
        setUnencodable(m_file, m_row, utf8, *bad);
        m_failed = true;
    }
}

void SourceWriter::cell(std::string_view utf8, bool wasQuoted)
{
    const char separator = m_source.separator();
    std::string quoted = quoteCell(utf8, separator);
    // A cell the file quoted stays quoted.
    if (wasQuoted && (quoted.empty() || quoted.front() != '"'))
        quoted = '"' + quoted + '"';
    text(quoted);
}

void SourceWriter::plan()
{
    const InputShape& shape = m_source.shape();
    m_width = std::max(shape.fieldCount, int(shape.headerCells.size()));
    m_lineEnd = m_source.lineEnd();
    bool ids = false;
    bool departments = false;
    for (int index = 0; index < m_list.size(); ++index) {
        const std::uint8_t own = m_list.ownCells(index);
        ids = ids || ((own & kOwnId) && !m_list.id(index).empty());
        departments = departments || ((own & kOwnDepartment) && !m_list.department(index).empty());
    }
    auto place = [&](Written& w, std::string_view title, int column, bool needed) {
        w.title = title;
        if (column > 0) {
            w.column = column;
        } else if (needed) {
            w.added = true;
            w.column = m_width + int(m_added.size()) + 1;
            m_added.push_back(&w);
        }
    };
    place(m_id, kIdTitle, shape.idColumn, ids);
    place(m_department, kDepartmentTitle, shape.departmentColumn, departments);
    // A split the sheet made (its cash part rule, a transfer typed in) where
    // the file has no column for it: the cash and the transfer after the
    // file's columns, so that the file reads back with the same split
    // whatever rule the sheet has then. The file's own amount stays the
    // whole pay.
    const SourceFile::PayColumns& pay = m_source.pay;
    bool transfers = false;
    for (int index = 0; index < m_list.size() && !transfers; ++index)
        transfers = m_list.row(index).transfer > 0;
    const bool split = transfers && pay.transfer == 0 && !pay.amountIsCash;
    place(m_cash, kCashTitle, 0, split);
    place(m_transfer, kTransferTitle, 0, split);
    place(m_rule, kRuleTitle, m_source.columnTitled(kRuleTitle), anyOwnRule(m_list));
    place(m_defaultRule, kDefaultRuleTitle, m_source.columnTitled(kDefaultRuleTitle),
          !(m_list.defaultRule() == m_source.openedDefaultRule));
    place(m_stock, kStockTitle, m_source.columnTitled(kStockTitle), m_list.stock().has_value());
    if (!m_added.empty() && shape.headerLine == 0) {
        std::string titles;
        for (const Written* w : m_added)
            titles += (titles.empty() ? "" : "、") + std::string(w->title);
        m_file.refusal = "見出し行のないファイルには列（" + titles +
                         "）を足せません。名前を付けて保存すると、見出しを付けて保存します";
    }
    if (shape.nameColumns.empty()) {
        for (int index = 0; index < m_list.size() && m_file.refusal.empty(); ++index) {
            if ((m_list.ownCells(index) & kOwnName) && !m_list.name(index).empty())
                m_file.refusal = "氏名の列のないファイルには氏名を書けません。名前を付けて保存"
                                 "すると、氏名の列を付けて保存します";
        }
    }
}

void SourceWriter::nameCells(const std::string& name,
                             std::vector<std::pair<int, std::string>>& changes) const
{
    const std::vector<int>& columns = m_source.shape().nameColumns;
    if (columns.size() == 1) {
        changes.emplace_back(columns.front(), name);
        return;
    }
    // 姓 and 名 in two columns: a name of as many parts goes in them part by
    // part, any other whole into the first.
    std::vector<std::string> parts;
    for (std::size_t from = 0; from <= name.size();) {
        const std::size_t space = std::min(name.find(' ', from), name.size());
        parts.push_back(name.substr(from, space - from));
        from = space + 1;
    }
    if (parts.size() != columns.size())
        parts = {name};
    parts.resize(columns.size());
    for (std::size_t k = 0; k < parts.size(); ++k)
        changes.emplace_back(columns[k], parts[k]);
}

void SourceWriter::changesOf(int index, std::vector<std::pair<int, std::string>>& changes) const
{
    changes.clear();
    const InputShape& shape = m_source.shape();
    const std::uint32_t record = m_list.record(index);
    const PayrollListRow paid = m_list.row(index);
    const SourceFile::PayColumns& pay = m_source.pay;
    const Amount whole = paid.amount + paid.transfer;
    // A figure in its column where it differs from the record's, grouped as
    // the record's cell was; an empty cell beside the amount's own is 0.
    auto figure = [&](int column, Amount wanted, bool amount) {
        if (column <= 0)
            return;
        if (record == 0) {
            if (amount || wanted != 0)
                changes.emplace_back(column, std::to_string(wanted));
            return;
        }
        const std::string old = amount && shape.oneAmountPerLine ? std::string(m_source.raw(record))
                                                                 : m_source.cell(record, column);
        const AmountReading reading = readAmountText(old, Commas::Grouping);
        const bool same =
            reading.status == AmountReading::Status::Amount
                ? reading.amount == wanted
                : !amount && reading.status == AmountReading::Status::Empty && wanted == 0;
        if (!same)
            changes.emplace_back(column, old.find(',') != std::string::npos
                                             ? groupedDigits(wanted)
                                             : std::to_string(wanted));
    };
    // The amount column holds the envelope's part where it is the file's cash
    // column, else the whole pay (which a transfer column or a rule splits).
    figure(shape.amountColumn, pay.amountIsCash ? paid.amount : whole, true);
    figure(pay.transfer, paid.transfer, false);
    figure(pay.net, whole, false);
    if (record == 0 || (m_list.ownCells(index) & kOwnName))
        nameCells(m_list.name(index), changes);
    if (record == 0 && pay.payment > 0)
        changes.emplace_back(pay.payment, wayText(paid));
    if (m_cash.added) {
        changes.emplace_back(m_cash.column, std::to_string(paid.amount));
        changes.emplace_back(m_transfer.column, std::to_string(paid.transfer));
    }
    const std::uint8_t own =
        record == 0 ? std::uint8_t(kOwnId | kOwnDepartment) : m_list.ownCells(index);
    if (m_id.column > 0 && (own & kOwnId))
        changes.emplace_back(m_id.column, m_list.id(index));
    if (m_department.column > 0 && (own & kOwnDepartment))
        changes.emplace_back(m_department.column, m_list.department(index));

    // The sheet's own cells: written where they differ from the record's.
    auto sheetCell = [&](const Written& w, const std::string& wanted, auto same) {
        if (w.column == 0)
            return;
        if (record == 0 || w.added) {
            if (!wanted.empty())
                changes.emplace_back(w.column, wanted);
            return;
        }
        const std::string old = m_source.cell(record, w.column);
        if (blankCell(old) ? !blankCell(wanted) : (blankCell(wanted) || !same(old)))
            changes.emplace_back(w.column, wanted);
    };
    const CashRule& rule = m_list.ownRule(index);
    sheetCell(m_rule, formatRule(rule), [&](const std::string& old) {
        const RuleReading reading = readRuleText(old);
        return reading.ok() && reading.rule == rule;
    });
    const bool first = index == 0;
    sheetCell(m_defaultRule, first ? formatRule(m_list.defaultRule()) : std::string(),
              [&](const std::string& old) {
                  const RuleReading reading = readRuleText(old);
                  return reading.ok() && reading.rule == m_list.defaultRule();
              });
    sheetCell(m_stock,
              first && m_list.stock() ? stockCell(*m_list.stock(), m_lineEnd) : std::string(),
              [&](const std::string& old) {
                  const StockReading reading = readStockText(old);
                  return reading.ok() && m_list.stock() && reading.stock == *m_list.stock();
              });
}

void SourceWriter::atLineStart()
{
    if (!m_lineStart)
        text(m_lineEnd);
    m_lineStart = true;
}

void SourceWriter::between(std::uint32_t record)
{
    // The lines after a record, up to the next one: passed over (a total, a
    // bad line the user left out) or blank.
    const std::string_view all = m_source.bytes();
    const ByteRange place = m_source.place(record);
    const std::size_t from = std::size_t(place.end) + lineBreakAt(all, std::size_t(place.end));
    const std::size_t to = record < m_source.recordCount()
                               ? std::size_t(m_source.place(record + 1).begin)
                               : all.size();
    if (to <= from)
        return;
    atLineStart();
    raw(all.substr(from, to - from));
    m_lineStart = all[to - 1] == '\n' || all[to - 1] == '\r';
}

void SourceWriter::writeRow(int index)
{
    m_row = index;
    const std::uint32_t record = m_list.record(index);
    // A row added and left empty is no person: nothing to write (unless it
    // holds the sheet's default rule or stock, which go in the first row).
    const bool holdsSettings = index == 0 && (m_defaultRule.column > 0 || m_stock.column > 0);
    if (record == 0 && !holdsSettings && !m_list.isPerson(index))
        return;
    if (record != 0) {
        // The lines that stood after the records before this one.
        for (; m_betweenDone + 1 < record; ++m_betweenDone)
            between(m_betweenDone + 1);
    }
    std::vector<std::pair<int, std::string>> changes;
    changesOf(index, changes);
    atLineStart();
    const std::string_view all = m_source.bytes();
    if (record != 0 && changes.empty()) {
        const ByteRange place = m_source.place(record);
        const std::size_t end = std::size_t(place.end);
        raw(all.substr(std::size_t(place.begin), end + lineBreakAt(all, end) - place.begin));
        m_lineStart = lineBreakAt(all, end) > 0;
        return;
    }
    std::vector<std::string_view> fields;
    if (record != 0) {
        if (m_source.shape().oneAmountPerLine)
            fields = {m_source.raw(record)};
        else
            rawFields(m_source.raw(record), m_source.separator(), fields);
    }
    int last = record != 0 ? int(fields.size()) : m_width;
    for (const auto& [column, value] : changes)
        last = std::max(last, column);
    const char separator[1] = {m_source.separator()};
    for (int column = 1; column <= last; ++column) {
        if (column > 1)
            raw(std::string_view(separator, 1));
        const std::string_view old =
            std::size_t(column) <= fields.size() ? fields[std::size_t(column - 1)] : "";
        const std::string* changed = nullptr;
        for (const auto& [c, value] : changes) {
            if (c == column)
                changed = &value;
        }
        if (changed)
            cell(*changed, !old.empty() && old.front() == '"');
        else
            raw(old);
    }
    if (record != 0) {
        const std::size_t end = std::size_t(m_source.place(record).end);
        const std::size_t breakLength = lineBreakAt(all, end);
        raw(all.substr(end, breakLength));
        m_lineStart = breakLength > 0;
    } else {
        text(m_lineEnd);
        m_lineStart = true;
    }
}

EncodedFile SourceWriter::write()
{
    plan();
    if (!m_file.refusal.empty())
        return std::move(m_file);
    if ((m_encoding == SaveEncoding::AsSource && m_source.byteOrderMark()) ||
        m_encoding == SaveEncoding::Utf8Bom)
        m_file.bytes += kUtf8Bom;
    const std::string_view all = m_source.bytes();
    const std::size_t head =
        m_source.recordCount() > 0 ? std::size_t(m_source.place(1).begin) : all.size();
    const ByteRange header = m_source.header();
    if (!m_added.empty() && !header.empty() && header.end <= head) {
        raw(all.substr(0, std::size_t(header.end)));
        for (const Written* w : m_added) {
            const char separator[1] = {m_source.separator()};
            raw(std::string_view(separator, 1));
            text(w->title);
        }
        raw(all.substr(std::size_t(header.end), head - std::size_t(header.end)));
    } else {
        raw(all.substr(0, head));
    }
    m_lineStart = head == 0 || all[head - 1] == '\n' || all[head - 1] == '\r';
    for (int index = 0; index < m_list.size() && !m_failed; ++index)
        writeRow(index);
    m_row = -1;
    for (; m_betweenDone < m_source.recordCount() && !m_failed; ++m_betweenDone)
        between(m_betweenDone + 1);
    if (m_failed)
        return std::move(m_file);
    // A file that did not end in a line break still does not.
    if (!m_source.endsWithLineBreak() && !m_file.bytes.empty()) {
        std::string& out = m_file.bytes;
        if (out.ends_with("\r\n"))
            out.resize(out.size() - 2);
        else if (out.back() == '\n' || out.back() == '\r')
            out.pop_back();
    }
    return std::move(m_file);
}

} // namespace

EncodedFile sourcePayrollFile(const PayrollList& list, SaveEncoding encoding)
{
    if (!list.source()) {
        return payrollFile(list, encoding == SaveEncoding::Cp932 ? FileEncoding::Cp932
                                                                 : FileEncoding::Utf8Bom);
    }
    return SourceWriter(list, encoding).write();
}

namespace {

// A plain figure ("250000", "250,000") as its digits, for a number cell;
// nothing for any other text (a 社員番号 "0001" keeps its zeros).
std::optional<std::string> plainFigure(std::string_view cell)
{
    if (cell.empty() || (cell.size() > 1 && cell.front() == '0') ||
        cell.find_first_not_of("0123456789,") != std::string_view::npos)
        return std::nullopt;
    const AmountReading reading = readAmountText(cell, Commas::Grouping);
    if (reading.status != AmountReading::Status::Amount)
        return std::nullopt;
    return std::to_string(reading.amount);
}

// A list kept with its source: the cells of the file as a save under another
// name writes them (sourcePayrollFile), every column of the source and the
// lines above and below the table; its first line is the workbook's header.
Result<std::string> sourceListWorkbook(const PayrollList& list, const std::string& author)
{
    const EncodedFile file = sourcePayrollFile(list, SaveEncoding::Utf8Bom);
    if (!file.ok())
        return TextError{0,
                         0,
                         {},
                         file.refusal.empty() ? "「" + file.unencodableCharacter + "」を書けません"
                                              : file.refusal};
    std::string_view text = std::string_view(file.bytes).substr(kUtf8Bom.size());
    std::vector<std::vector<std::string>> lines;
    while (!text.empty()) {
        // A record ends at a line break outside quotes.
        bool quoted = false;
        std::size_t end = 0;
        while (end < text.size() && (quoted || (text[end] != '\r' && text[end] != '\n'))) {
            quoted ^= text[end] == '"';
            ++end;
        }
        splitFieldsInto(text.substr(0, end), ',', lines.emplace_back());
        text.remove_prefix(end);
        if (text.starts_with("\r\n"))
            text.remove_prefix(2);
        else if (!text.empty())
            text.remove_prefix(1);
    }
    const InputShape& shape = list.source()->shape();
    const SourceFile::PayColumns& pay = list.source()->pay;
    PayrollWorkbookColumns sheet;
    sheet.author = author;
    if (!lines.empty())
        sheet.titles = lines.front();
    // The amounts as numbers: the file's amount, its transfer and net pay, and
    // a split the sheet added; the names, 社員番号, 所属 and the sheet's own
    // columns as typed; any other cell as a value.
    std::vector<int> amounts = {shape.amountColumn, pay.transfer, pay.net};
    std::vector<int> texts = shape.nameColumns;
    texts.insert(texts.end(), {shape.idColumn, shape.departmentColumn});
    for (std::size_t c = 0; c < sheet.titles.size(); ++c) {
        const std::string_view title = sheet.titles[c];
        const int column = int(c) + 1;
        if (int(c) >= shape.fieldCount && (title == kCashTitle || title == kTransferTitle))
            amounts.push_back(column);
        for (std::string_view own : {kIdTitle, kDepartmentTitle, kRuleTitle, kDefaultRuleTitle,
                                     kStockTitle, kPaymentTitle}) {
            if (title == own)
                texts.push_back(column);
        }
    }
    for (const int column : amounts) {
        if (column > 0)
            sheet.amountColumns.push_back(column);
    }
    for (const int column : texts) {
        if (column > 0 && std::find(amounts.begin(), amounts.end(), column) == amounts.end())
            sheet.textColumns.push_back(column);
    }
    PayrollWorkbook book(sheet);
    for (std::size_t at = 1; at < lines.size(); ++at) {
        std::vector<std::string>& cells = lines[at];
        for (const int column : sheet.amountColumns) {
            if (std::size_t(column) <= cells.size()) {
                std::string& cell = cells[std::size_t(column - 1)];
                // Anything else stays the text it was, right-aligned.
                if (std::optional<std::string> digits = plainFigure(cell))
                    cell = std::move(*digits);
            }
        }
        book.row(cells);
    }
    return book.finish();
}

} // namespace

Result<std::string> payrollListWorkbook(const PayrollList& list, const std::string& author)
{
    if (list.source())
        return sourceListWorkbook(list, author);
    const FileColumns columns = fileColumnsOf(list, false, false);
    std::vector<std::string> cells;
    PayrollWorkbookColumns sheet;
    sheet.author = author;
    fileTitlesOf(columns, sheet.titles);
    // The cash, and the transfer beside it; the names, the 支払区分, the rules
    // and the stock in their text forms.
    sheet.amountColumns = {2};
    if (columns.payments)
        sheet.amountColumns.push_back(3);
    for (int column = 1; column <= int(sheet.titles.size()); ++column) {
        if (std::find(sheet.amountColumns.begin(), sheet.amountColumns.end(), column) ==
            sheet.amountColumns.end())
            sheet.textColumns.push_back(column);
    }
    PayrollWorkbook book(sheet);
    for (std::size_t at = 0; at < columns.rows.size(); ++at) {
        fileCellsOf(list, columns, at, "\n", cells);
        book.row(cells);
    }
    return book.finish();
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

namespace {

// `file`: a text file's bytes, kept as the source; null for a source of
// cells (a workbook's), kept as a CSV of them (`origin`).
ListReading readList(RecordSource& records, std::shared_ptr<const std::string> file,
                     SourceFile::Origin origin, ReadOptions options, const ListOptions& list)
{
    const CashRule& defaultRule = list.defaultRule;
    ListReading out;
    out.list.setDefaultRule(defaultRule);
    const bool cells = !file;
    const std::size_t start = file && file->starts_with(kUtf8Bom) ? kUtf8Bom.size() : 0;
    SheetColumnsReader columns;
    columns.prepare(options);
    std::shared_ptr<SourceFile> source;
    ReadEvents events;
    events.progress = list.progress;
    // Who is paid in cash and how much, as the file says; the rule for the
    // cash part of a transfer unless the file splits the pay itself.
    PaymentSplitter splitter(PaymentOptions{0, {}, {}, list.cashPart});
    bool fileSplits = false;
    events.shaped = [&](const InputShape& shape) {
        std::string refusal;
        if (!splitter.shape(shape, refusal)) {
            splitter = PaymentSplitter();
            splitter.shape(shape, refusal);
        }
        fileSplits = splitter.cashColumn() || splitter.transferColumn() > 0;
        out.paymentNote = splitter.describe();
        source = cells ? std::make_shared<SourceFile>(shape, origin)
                       : std::make_shared<SourceFile>(file, start, shape);
        out.list.setSource(source);
        // Room for the rows at once, as many as the survey found records (else
        // judged by the input's size, a row taking a couple of dozen bytes):
        // growing as it is read would move every row several times over.
        // Room never used is never touched.
        const std::size_t rows =
            std::min<std::size_t>(shape.recordCount > 0 ? std::size_t(shape.recordCount) + 1
                                                        : std::size_t(records.passSize() / 16) + 16,
                                  16'000'000);
        source->reserve(rows);
        out.list.reserve(rows);
    };
    events.row = [&](const PayrollRow& row) {
        std::string problem;
        std::optional<PayrollEntry> entry = columns.take(row, problem);
        std::optional<PaySplit> split;
        int column = 0;
        if (entry && splitter.active() && !(split = splitter.split(row, problem, column)))
            entry.reset();
        if (!entry) {
            out.badLines.push_back(
                {row.line, std::string(row.record), problem, records.placeOf(row.line, column)});
            return;
        }
        const std::uint32_t record = cells ? source->addCells(row.cells) : source->add(row.bytes);
        out.list.appendRecord(record, split ? split->cash : entry->amount, entry->rule,
                              split ? &*split : nullptr, fileSplits);
    };
    events.badLine = [&](const ReadProblem& problem) { out.badLines.push_back(problem); };
    events.skipped = [&](SkipReason reason, const ReadProblem& line) {
        if (reason == SkipReason::Header) {
            if (!cells)
                source->setHeader(line.bytes);
        } else {
            ++out.skipped;
        }
    };
    out.result = readTable(records, options, events);
    if (out.result.status != ReadStatus::Done) {
        out.list.setSource(nullptr);
        return out;
    }
    out.defaultRule = columns.defaultRule(out.result.shape);
    out.stock = columns.stock(out.result.shape);
    if (source) {
        source->openedDefaultRule = out.defaultRule.value_or(defaultRule);
        source->openedWithStock = out.stock.has_value();
        source->pay = {fileSplits, splitter.cashColumn(), splitter.transferColumn(),
                       splitter.netColumn(), splitter.paymentColumn()};
        source->passedLines = out.skipped + long(out.badLines.size());
        for (int index = 0; index < out.list.size(); ++index)
            source->openedTotal += out.list.amount(index);
    }
    out.list.setDefaultRule(out.defaultRule.value_or(defaultRule));
    out.list.setStock(out.stock);
    return out;
}

} // namespace

ListReading readPayrollList(std::shared_ptr<const std::string> file, ReadOptions options,
                            const ListOptions& list)
{
    // UTF-16 is decoded as it is read: no bytes of the file to keep.
    const bool utf16 = file->starts_with("\xFF\xFE") || file->starts_with("\xFE\xFF");
    if (!utf16 && file->size() > SourceFile::kMaxBytes) {
        ListReading out;
        out.result.status = ReadStatus::Unreadable;
        out.result.error = "4 GiB を超えるファイルは一覧に開けません";
        return out;
    }
    MemoryBytes bytes(*file);
    TextRecords records(bytes, options.encoding);
    return readList(records, utf16 ? nullptr : file, SourceFile::Origin::Utf16File,
                    std::move(options), list);
}

ListReading readPayrollList(RecordSource& records, ReadOptions options, const ListOptions& list)
{
    return readList(records, nullptr, SourceFile::Origin::Workbook, std::move(options), list);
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
        const PayrollListRow row = list.row(index);
        if (row.status == RowStatus::Unpayable || row.noEnvelope() || !list.isPerson(index))
            continue;
        names[0] = list.name(index);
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
