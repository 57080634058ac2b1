/*
 * Builds rows of text cells for a table of amounts broken down by denomination. The rows share one
 * column order: name columns, amount, one cell per slot, piece count. They are all built in
 * m_cells and returned by reference, so a caller must use or copy a row before asking for the
 * next. The number function given at construction sets how figures look; write() reproduces the
 * two built-in ones by hand so that row() can reuse strings.
 */
#include "batch/kinshu_table.h"

#include "core/amount_text.h"

#include <charconv>

namespace tallivo::batch {

std::string KinshuTable::plain(std::int64_t value)
{
    return std::to_string(value);
}

void KinshuTable::appendPlain(std::string& out, std::int64_t value)
{
    // A negative value must miss this shortcut, since '0' + value would give a character below
    // '0'; to_chars writes its sign.
    if (value >= 0 && value < 10) {
        out += char('0' + value);
        return;
    }
    // Room for any 64-bit value (19 digits and a sign), so to_chars cannot fail here. It adds no
    // terminating null; the returned pointer marks the end.
    char digits[24];
    out.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
}

// write() produces this format without calling here, so a change to the pattern has to be matched
// there.
std::string KinshuTable::grouped(std::int64_t value)
{
    const std::string text = formatAmount(value, kDisplayPattern);
    return text.empty() ? std::string("0") : text;
}

KinshuTable::KinshuTable(std::vector<std::string> nameTitles, bool nisenColumn, Number number)
    : m_nameTitles(std::move(nameTitles)), m_nisenColumn(nisenColumn), m_number(number)
{
    // startRow() needs at least one name column: resizing to none would drop the caption it has
    // just pushed.
    if (m_nameTitles.empty())
        m_nameTitles.emplace_back("氏名");
}

void KinshuTable::startRow(const std::string& caption)
{
    // A totals row names itself in the first column and leaves the other
    // name columns empty.
    m_cells.clear();
    m_cells.push_back(caption);
    m_cells.resize(m_nameTitles.size());
}

// Also used for values and bank order figures, so the dash rule holds in those rows too.
void KinshuTable::pushCount(int slot, std::int64_t count)
{
    // Without the 2,000 yen note its column says so rather than 0.
    const bool off = kDenominations[slot].optional && !m_nisenColumn;
    m_cells.push_back(off ? std::string("-") : m_number(count));
}

const KinshuTable::Cells& KinshuTable::header()
{
    m_cells = m_nameTitles;
    m_cells.emplace_back("金額");
    for (const Denomination& d : kDenominations)
        m_cells.emplace_back(d.name);
    m_cells.emplace_back("枚数");
    return m_cells;
}

void KinshuTable::write(std::string& cell, std::int64_t value) const
{
    const bool isPlain = m_number == plain;
    // Negatives go through the function itself, because the code below counts characters as
    // digits: "-100" would be taken for four and become "-,100".
    if ((!isPlain && m_number != grouped) || value < 0) {
        cell = m_number(value);
        return;
    }
    // Written in place, as plain() and grouped() write them: the digits, and
    // for people a comma before every group of three (zero as "0"). Most
    // counts are a digit.
    char digits[24];
    std::size_t length = 1;
    if (value < 10)
        digits[0] = char('0' + value);
    else
        length = std::size_t(std::to_chars(digits, digits + sizeof digits, value).ptr - digits);
    // 999 gives (3 - 1) / 3 = 0 commas, 1000 gives 1 and 1234567 gives 2.
    const std::size_t commas = isPlain ? 0 : (length - 1) / 3;
    // A cell's string mostly holds a figure as long already (the row above's).
    if (cell.size() != length + commas)
        cell.resize(length + commas);
    char* out = cell.data();
    for (std::size_t i = 0; i < length; ++i) {
        // A comma goes in where the digits left are a multiple of three: for 1234567 at i = 1 (6
        // left) and i = 4 (3 left). Without i > 0, 100000 would begin with one.
        if (i > 0 && commas > 0 && (length - i) % 3 == 0)
            *out++ = ',';
        *out++ = digits[i];
    }
}

const KinshuTable::Cells& KinshuTable::row(const std::vector<std::string>& names, Amount amount,
                                           const AmountBreakdown& breakdown)
{
    const std::size_t nameCount = m_nameTitles.size();
    // Not cleared first, so old text remains until overwritten: each cell must be assigned below.
    // The 2 is for the amount and the piece count.
    m_cells.resize(nameCount + 2 + kSlotCount);
    for (std::size_t c = 0; c < nameCount; ++c) {
        if (c < names.size())
            m_cells[c] = names[c];
        else
            m_cells[c].clear();
    }
    write(m_cells[nameCount], amount);
    std::int64_t pieces = 0;
    for (int slot = 0; slot < kSlotCount; ++slot) {
        std::string& cell = m_cells[nameCount + 1 + std::size_t(slot)];
        // Without the 2,000 yen note its column says so rather than 0.
        if (kDenominations[slot].optional && !m_nisenColumn)
            cell = "-";
        else
            write(cell, breakdown.count(slot));
        // Counted even where the cell shows "-".
        pieces += breakdown.count(slot);
    }
    write(m_cells[nameCount + 1 + kSlotCount], pieces);
    return m_cells;
}

const KinshuTable::Cells& KinshuTable::countTotals(const WideTally& tally)
{
    startRow("合計枚数");
    m_cells.emplace_back();
    for (int slot = 0; slot < kSlotCount; ++slot)
        pushCount(slot, tally.count(slot));
    m_cells.push_back(m_number(tally.totalCount()));
    return m_cells;
}

const KinshuTable::Cells& KinshuTable::valueTotals(const WideTally& tally)
{
    startRow("合計金額");
    m_cells.push_back(m_number(tally.totalAmount()));
    for (int slot = 0; slot < kSlotCount; ++slot)
        pushCount(slot, tally.slotValue(slot));
    m_cells.emplace_back();
    return m_cells;
}

const KinshuTable::Cells& KinshuTable::bankPacks(const BankOrder& order)
{
    startRow("帯封・棒金");
    m_cells.emplace_back();
    for (int slot = 0; slot < kSlotCount; ++slot)
        pushCount(slot, order.bundles(slot));
    m_cells.emplace_back();
    return m_cells;
}

const KinshuTable::Cells& KinshuTable::bankLoose(const BankOrder& order)
{
    startRow("バラ");
    m_cells.emplace_back();
    for (int slot = 0; slot < kSlotCount; ++slot)
        pushCount(slot, order.loose(slot));
    // The order's piece total stands in this row only; bankPacks() leaves that cell empty.
    m_cells.push_back(m_number(order.totalPieces()));
    return m_cells;
}

} // namespace tallivo::batch
