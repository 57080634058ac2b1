#include "batch/payroll_list.h"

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

PayrollList::PayrollList(const CashRule& defaultRule)
    : m_defaultRule(defaultRule), m_ruleIds{{std::string(), std::uint32_t(0)}}
{
}

PayrollEntry PayrollList::entry(int index) const
{
    const PayrollListRow& r = row(index);
    PayrollEntry e{r.name, r.amount, m_rules[r.rule]};
    e.transfer = r.transfer;
    e.way = r.way;
    e.fileSplit = r.fileSplit;
    return e;
}

PaymentTally PayrollList::payments() const
{
    PaymentTally tally;
    for (const PayrollListRow& r : m_rows) {
        // An empty row someone inserted is no person.
        if (r.name.empty() && r.amount == 0 && !r.saysPayment())
            continue;
        tally.add(PaySplit{r.amount, r.transfer, r.way});
    }
    return tally;
}

bool PayrollList::hasPayments() const
{
    return std::any_of(m_rows.begin(), m_rows.end(),
                       [](const PayrollListRow& r) { return r.saysPayment(); });
}

std::vector<PayrollEntry> PayrollList::entries(int first, int count) const
{
    std::vector<PayrollEntry> out;
    out.reserve(std::size_t(count));
    for (int i = first; i < first + count; ++i)
        out.push_back(entry(i));
    return out;
}

const CashRule& PayrollList::ruleOf(int index) const
{
    const std::uint32_t rule = row(index).rule;
    return rule == 0 ? m_defaultRule : m_rules[rule];
}

// Rows share their rules: most rows have none, and those that have one mostly
// have one of a few.
std::uint32_t PayrollList::ruleId(const CashRule& rule)
{
    if (rule == CashRule())
        return 0;
    const auto [it, added] = m_ruleIds.try_emplace(formatRule(rule), std::uint32_t(m_rules.size()));
    if (added)
        m_rules.push_back(rule);
    return it->second;
}

void PayrollList::countRule(std::uint32_t rule, int by)
{
    if (rule != 0 && m_rules[rule].allows(kNisenSlot))
        m_ownRulesWithNisen += by;
}

void PayrollList::unsettle(const PayrollListRow& row)
{
    m_tally.add(negated(row.breakdown));
    count(row, -1);
}

void PayrollList::count(const PayrollListRow& row, int by)
{
    m_shortRows += by * (row.status == RowStatus::ShortOfStock);
    m_coinLimitRows += by * (row.status == RowStatus::ShortOfStock &&
                             row.problem->reason == BankReason::CoinLimit);
    m_unpayableRows += by * (row.status == RowStatus::Unpayable);
    m_overLegalTenderRows += by * (row.overLegalTender != 0);
}

void PayrollList::settle(PayrollListRow& row, const PaidRow& paid)
{
    const AmountBreakdown before = row.breakdown;
    const Payment& payment = paid.payment;
    count(row, -1);
    row.breakdown = payment.pieces;
    row.overLegalTender = payment.paid() ? legalTenderMask(payment.pieces) : 0;
    if (!payment.paid()) {
        row.status = RowStatus::Unpayable;
        row.problem = std::make_shared<RowProblem>(RowProblem{payment, {}, BankReason::None});
    } else if (paid.fromBank()) {
        row.status = RowStatus::ShortOfStock;
        row.problem =
            std::make_shared<RowProblem>(RowProblem{paid.shortfall, payment.fromBank, paid.bank});
    } else {
        row.status = RowStatus::Paid;
        row.problem.reset();
    }
    count(row, 1);
    if (!(before == row.breakdown))
        m_tally.add(difference(before, row.breakdown));
}

void PayrollList::pay(PayrollListRow& row, Serving* serving)
{
    const CashRule& rule = row.rule == 0 ? m_defaultRule : m_rules[row.rule];
    bool includeNisen = true;
    if (!serving && rule.isGreedy(includeNisen) && row.status == RowStatus::Paid) {
        // The greedy breakdown: paid, and within legal tender (at most four of
        // a coin), with no Payment to build. Most rows of most lists.
        const AmountBreakdown pieces = breakDownAmount(row.amount, includeNisen);
        m_overLegalTenderRows -= row.overLegalTender != 0;
        row.overLegalTender = 0;
        m_tally.add(difference(row.breakdown, pieces));
        row.breakdown = pieces;
        return;
    }
    settle(row, serving ? serving->pay(row.amount, rule) : Payout().pay(row.amount, rule));
}

PayrollListRow PayrollList::makeRow(PayrollEntry entry)
{
    PayrollListRow r;
    r.name = std::move(entry.name);
    r.amount = std::max<Amount>(entry.amount, 0);
    r.rule = ruleId(entry.rule);
    r.transfer = std::max<Amount>(entry.transfer, 0);
    r.way = entry.way;
    r.fileSplit = entry.fileSplit;
    countRule(r.rule, 1);
    m_blankRows += isBlankRow(r);
    return r;
}

void PayrollList::setName(int index, std::string name)
{
    PayrollListRow& r = m_rows[std::size_t(index)];
    m_blankRows -= isBlankRow(r);
    r.name = std::move(name);
    m_blankRows += isBlankRow(r);
}

void PayrollList::setAmount(int index, Amount amount)
{
    PayrollListRow& r = m_rows[std::size_t(index)];
    amount = std::max<Amount>(amount, 0);
    if (amount == r.amount)
        return;
    m_blankRows -= isBlankRow(r);
    r.amount = amount;
    m_blankRows += isBlankRow(r);
    if (m_stock)
        invalidateFrom(index);
    else
        pay(r, nullptr);
}

void PayrollList::setRule(int index, const CashRule& rule)
{
    PayrollListRow& r = m_rows[std::size_t(index)];
    const std::uint32_t id = ruleId(rule);
    if (id == r.rule)
        return;
    countRule(r.rule, -1);
    r.rule = id;
    countRule(r.rule, 1);
    if (m_stock)
        invalidateFrom(index);
    else
        pay(r, nullptr);
}

void PayrollList::set(int index, PayrollEntry entry)
{
    PayrollListRow& r = m_rows[std::size_t(index)];
    m_blankRows -= isBlankRow(r);
    r.transfer = std::max<Amount>(entry.transfer, 0);
    r.way = entry.way;
    r.fileSplit = entry.fileSplit;
    m_blankRows += isBlankRow(r);
    setName(index, std::move(entry.name));
    setRule(index, entry.rule);
    setAmount(index, entry.amount);
}

void PayrollList::insert(int index, const std::vector<PayrollEntry>& entries)
{
    if (index == size()) {
        // Appended (a file opened, rows pasted below): made in place.
        const std::size_t needed = m_rows.size() + entries.size();
        if (needed > m_rows.capacity())
            m_rows.reserve(std::max(needed, 2 * m_rows.capacity()));
        for (const PayrollEntry& e : entries) {
            m_rows.push_back(makeRow(e));
            if (!m_stock)
                pay(m_rows.back(), nullptr);
        }
        return;
    }
    std::vector<PayrollListRow> made;
    made.reserve(entries.size());
    for (const PayrollEntry& e : entries) {
        made.push_back(makeRow(e));
        if (!m_stock)
            pay(made.back(), nullptr);
    }
    m_rows.insert(m_rows.begin() + index, std::make_move_iterator(made.begin()),
                  std::make_move_iterator(made.end()));
    if (m_stock) {
        // Pending rows until paid: they hold no pieces yet.
        if (index < m_pendingFrom)
            invalidateFrom(index);
    }
}

std::vector<PayrollEntry> PayrollList::remove(int index, int count)
{
    std::vector<PayrollEntry> removed;
    removed.reserve(std::size_t(count));
    const auto first = m_rows.begin() + index;
    for (auto it = first; it != first + count; ++it) {
        unsettle(*it);
        countRule(it->rule, -1);
        m_blankRows -= isBlankRow(*it);
        removed.push_back({std::move(it->name), it->amount, m_rules[it->rule]});
    }
    m_rows.erase(first, first + count);
    if (m_stock) {
        if (index < m_pendingFrom)
            invalidateFrom(index);
        m_pendingFrom = std::min(m_pendingFrom, size());
        if (upToDate())
            work(0);
    }
    return removed;
}

void PayrollList::move(int from, int count, int to)
{
    // The tally does not change: the same rows, in another order. With a
    // stock, the order is the order they are paid in.
    const auto begin = m_rows.begin();
    if (to < from)
        std::rotate(begin + to, begin + from, begin + from + count);
    else if (to > from)
        std::rotate(begin + from, begin + from + count, begin + to + count);
    if (m_stock && from != to)
        invalidateFrom(std::min(from, to));
}

void PayrollList::permute(const std::vector<int>& order)
{
    // The rows keep their pieces, and the tally its sum; with a stock the
    // rows are paid again from the first that moved, in their new order.
    // Moved in place, a cycle of the order at a time: a second list of a
    // million rows would take a hundred megabytes.
    std::vector<bool> placed(order.size(), false);
    int firstMoved = size();
    for (std::size_t start = 0; start < order.size(); ++start) {
        if (placed[start] || order[start] == int(start)) {
            placed[start] = true;
            continue;
        }
        firstMoved = std::min(firstMoved, int(start));
        PayrollListRow held = std::move(m_rows[start]);
        std::size_t at = start;
        while (std::size_t(order[at]) != start) {
            const auto from = std::size_t(order[at]);
            m_rows[at] = std::move(m_rows[from]);
            placed[at] = true;
            at = from;
        }
        m_rows[at] = std::move(held);
        placed[at] = true;
    }
    if (m_stock && firstMoved < size())
        invalidateFrom(firstMoved);
}

void PayrollList::assign(const std::vector<PayrollEntry>& entries)
{
    m_rows.clear();
    m_tally.reset();
    m_shortRows = 0;
    m_coinLimitRows = 0;
    m_unpayableRows = 0;
    m_overLegalTenderRows = 0;
    m_ownRulesWithNisen = 0;
    m_blankRows = 0;
    m_rules.resize(1);
    m_ruleIds = {{std::string(), std::uint32_t(0)}};
    restartServing();
    insert(0, entries);
    if (m_stock && upToDate())
        work(0);
}

void PayrollList::setDefaultRule(const CashRule& rule)
{
    if (rule == m_defaultRule)
        return;
    m_defaultRule = rule;
    if (m_stock) {
        invalidateFrom(0);
        return;
    }
    for (PayrollListRow& r : m_rows) {
        if (r.rule == 0)
            pay(r, nullptr);
    }
}

void PayrollList::setStock(std::optional<CashStock> stock)
{
    if (stock == m_stock)
        return;
    const bool had = m_stock.has_value();
    m_stock = std::move(stock);
    restartServing();
    if (m_stock) {
        if (empty())
            work(0);
        return;
    }
    if (had) {
        for (PayrollListRow& r : m_rows)
            pay(r, nullptr);
    }
}

void PayrollList::restartServing()
{
    m_checkpoints.clear();
    m_serving.reset();
    m_order = BankOrder();
    m_remaining = m_stock.value_or(CashStock());
    m_pendingFrom = m_stock ? 0 : size();
    if (m_stock) {
        m_serving.emplace(*m_stock);
        m_checkpoints.push_back(*m_serving);
    }
}

void PayrollList::invalidateFrom(int index)
{
    if (!m_stock || index >= m_pendingFrom)
        return;
    // Paying goes on from the state saved at or above the row: the rows
    // between are paid again to the same pieces.
    const std::size_t checkpoint = std::size_t(index / kCheckpointRows);
    m_checkpoints.erase(m_checkpoints.begin() + std::ptrdiff_t(checkpoint) + 1,
                        m_checkpoints.end());
    m_serving = m_checkpoints.back();
    m_pendingFrom = int(checkpoint) * kCheckpointRows;
}

std::pair<int, int> PayrollList::work(int rows)
{
    const int first = std::min(m_pendingFrom, size());
    if (!m_stock)
        return {first, first};
    const int end = std::min(size(), first + std::max(rows, 0));
    for (int index = first; index < end; ++index) {
        if (index % kCheckpointRows == 0 &&
            m_checkpoints.size() == std::size_t(index / kCheckpointRows))
            m_checkpoints.push_back(*m_serving);
        pay(m_rows[std::size_t(index)], &*m_serving);
    }
    m_pendingFrom = end;
    if (upToDate()) {
        m_order = m_serving->order();
        m_remaining = m_serving->remaining();
    }
    return {first, end};
}

BankOrder PayrollList::bankOrder() const
{
    return m_stock ? m_order : BankOrder(m_tally);
}

} // namespace tallivo::batch
