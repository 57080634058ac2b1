#include "payroll_list.h"

#include <algorithm>
#include <iterator>

namespace tallivo::batch {
namespace {

// A tally only ever adds counts, so a row that changes is taken out and put
// back in one step: the signed difference of its two breakdowns.
AmountBreakdown difference(const AmountBreakdown& from, const AmountBreakdown& to)
{
    AmountBreakdown change;
    for (int slot = 0; slot < kSlotCount; ++slot)
        change.counts[slot] = to.counts[slot] - from.counts[slot];
    return change;
}

AmountBreakdown negated(const AmountBreakdown& breakdown)
{
    return difference(breakdown, AmountBreakdown{});
}

} // namespace

std::int64_t PayrollListRow::pieces() const
{
    std::int64_t total = 0;
    for (Amount count : breakdown.counts)
        total += count;
    return total;
}

PayrollEntry PayrollList::entry(int index) const
{
    const PayrollListRow& r = row(index);
    return {r.name, r.amount};
}

std::vector<PayrollEntry> PayrollList::entries(int first, int count) const
{
    std::vector<PayrollEntry> out;
    out.reserve(std::size_t(count));
    for (int i = first; i < first + count; ++i)
        out.push_back(entry(i));
    return out;
}

PayrollListRow PayrollList::makeRow(PayrollEntry entry) const
{
    PayrollListRow r;
    r.name = std::move(entry.name);
    r.amount = std::max<Amount>(entry.amount, 0);
    r.breakdown = breakDownAmount(r.amount, m_includeNisen);
    return r;
}

void PayrollList::setName(int index, std::string name)
{
    m_rows[std::size_t(index)].name = std::move(name);
}

void PayrollList::setAmount(int index, Amount amount)
{
    PayrollListRow& r = m_rows[std::size_t(index)];
    r.amount = std::max<Amount>(amount, 0);
    const AmountBreakdown breakdown = breakDownAmount(r.amount, m_includeNisen);
    m_tally.add(difference(r.breakdown, breakdown));
    r.breakdown = breakdown;
}

void PayrollList::set(int index, PayrollEntry entry)
{
    setName(index, std::move(entry.name));
    setAmount(index, entry.amount);
}

void PayrollList::insert(int index, const std::vector<PayrollEntry>& entries)
{
    std::vector<PayrollListRow> made;
    made.reserve(entries.size());
    for (const PayrollEntry& e : entries) {
        made.push_back(makeRow(e));
        m_tally.add(made.back().breakdown);
    }
    m_rows.insert(m_rows.begin() + index, std::make_move_iterator(made.begin()),
                  std::make_move_iterator(made.end()));
}

std::vector<PayrollEntry> PayrollList::remove(int index, int count)
{
    std::vector<PayrollEntry> removed;
    removed.reserve(std::size_t(count));
    const auto first = m_rows.begin() + index;
    for (auto it = first; it != first + count; ++it) {
        m_tally.add(negated(it->breakdown));
        removed.push_back({std::move(it->name), it->amount});
    }
    m_rows.erase(first, first + count);
    return removed;
}

void PayrollList::move(int from, int count, int to)
{
    // The tally does not change: the same rows, in another order.
    const auto begin = m_rows.begin();
    if (to < from)
        std::rotate(begin + to, begin + from, begin + from + count);
    else if (to > from)
        std::rotate(begin + from, begin + from + count, begin + to + count);
}

void PayrollList::assign(const std::vector<PayrollEntry>& entries)
{
    m_rows.clear();
    m_tally.reset();
    insert(0, entries);
}

void PayrollList::setIncludeNisen(bool includeNisen)
{
    if (includeNisen == m_includeNisen)
        return;
    m_includeNisen = includeNisen;
    m_tally.reset();
    for (PayrollListRow& r : m_rows) {
        r.breakdown = breakDownAmount(r.amount, m_includeNisen);
        m_tally.add(r.breakdown);
    }
}

} // namespace tallivo::batch
