/*
 * Keeps a list of pay rows together with running totals: the sum of every row's notes and coins,
 * and counts of rows by outcome. Without a stock, an edit pays the row again at once and adds the
 * signed change to the tally. With a stock, rows are paid in list order from one shared serving,
 * so an edit only moves the pending mark back, and work() must be called until the list is up to
 * date. Names, ids and departments are read from the source file's record unless a row holds its
 * own. Changes to a row take it out of the counters first and put it back after.
 */
#include "batch/payroll_list.h"

#include <algorithm>
#include <iterator>

namespace tallivo::batch {
namespace {

// A tally only ever adds counts, so a row that changes is taken out and put
// back in one step: the signed difference of its two breakdowns.
AmountBreakdown difference(const AmountBreakdown& from, const AmountBreakdown& to)
{
    // Slots may come out negative: going from three notes to one in a slot gives -2, which the
    // tally adds like any other count.
    AmountBreakdown change;
    for (int slot = 0; slot < kSlotCount; ++slot)
        change.counts[slot] = to.counts[slot] - from.counts[slot];
    return change;
}

// Used to take a whole row out of the tally: an empty breakdown minus this one.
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

// Rule id 0 stands for the list's default rule, and the empty rule text is mapped to it from the
// start.
PayrollList::PayrollList(const CashRule& defaultRule)
    : m_defaultRule(defaultRule), m_ruleIds{{std::string(), std::uint32_t(0)}}
{
}

// Greedy rows store no pieces; they are worked out again from the amount on each call. The answer
// is therefore right only while the row's amount is the one it was paid with. A row not yet paid
// has none.
AmountBreakdown PayrollList::breakdownOf(const Stored& row) const
{
    switch (row.pieces) {
    case Pieces::None:
        break;
    case Pieces::Greedy:
        return breakDownAmount(row.amount, false);
    case Pieces::GreedyNisen:
        return breakDownAmount(row.amount, true);
    case Pieces::Kept:
        return row.paid->breakdown;
    }
    return {};
}

// Must run before the amount of a greedy row changes. A row paid 12,000 as 10,000 + 2,000 and then
// set to 15,000 would otherwise report 10,000 + 5,000, though the tally still holds the old
// pieces.
void PayrollList::keepPieces(Stored& row)
{
    if (row.pieces != Pieces::Greedy && row.pieces != Pieces::GreedyNisen)
        return;
    row.paid = std::make_unique<Paid>(Paid{breakdownOf(row), nullptr});
    row.pieces = Pieces::Kept;
}

PayrollListRow PayrollList::row(int index) const
{
    const Stored& r = m_rows[std::size_t(index)];
    PayrollListRow out;
    out.amount = r.amount;
    out.rule = r.rule;
    out.record = r.record;
    out.breakdown = breakdownOf(r);
    out.status = r.status;
    out.overLegalTender = r.overLegalTender;
    out.way = r.way;
    out.fileSplit = r.fileSplit;
    out.transfer = r.transfer;
    if (r.paid)
        out.problem = r.paid->problem;
    return out;
}

std::string PayrollList::name(int index) const
{
    return nameOf(m_rows[std::size_t(index)]);
}

// The flag decides, not the text: a name the user has cleared is the row's own empty name and must
// not fall back to the file's.
std::string PayrollList::nameOf(const Stored& r) const
{
    if (r.cells && (r.cells->own & kOwnName))
        return r.cells->name;
    return r.record && m_source ? m_source->name(r.record) : std::string();
}

std::string PayrollList::id(int index) const
{
    const Stored& r = m_rows[std::size_t(index)];
    if (r.cells && (r.cells->own & kOwnId))
        return r.cells->id;
    return r.record && m_source ? m_source->id(r.record) : std::string();
}

std::string PayrollList::department(int index) const
{
    const Stored& r = m_rows[std::size_t(index)];
    if (r.cells && (r.cells->own & kOwnDepartment))
        return r.cells->department;
    return r.record && m_source ? m_source->department(r.record) : std::string();
}

std::uint8_t PayrollList::ownCells(int index) const
{
    const Stored& r = m_rows[std::size_t(index)];
    return r.cells ? r.cells->own : std::uint8_t(0);
}

// The rule comes from m_rules, not ruleOf(), so a row that follows the default hands out slot 0
// rather than a copy of the default rule. Put back later, it still follows whatever the default is
// then.
PayrollEntry PayrollList::entry(int index) const
{
    const Stored& r = m_rows[std::size_t(index)];
    PayrollEntry e{name(index), r.amount, m_rules[r.rule]};
    e.record = r.record;
    e.id = id(index);
    e.department = department(index);
    e.transfer = r.transfer;
    e.way = r.way;
    e.fileSplit = r.fileSplit;
    return e;
}

// Works from the stored amounts and transfers on each call, so it does not depend on rows being
// paid; rows that are no person are left out.
PaymentTally PayrollList::payments() const
{
    PaymentTally tally;
    for (int index = 0; index < size(); ++index) {
        const Stored& r = m_rows[std::size_t(index)];
        if (isPerson(index))
            tally.add(PaySplit{r.amount, r.transfer, r.way});
    }
    return tally;
}

bool PayrollList::hasPayments() const
{
    return std::any_of(m_rows.begin(), m_rows.end(), [](const Stored& r) {
        return r.way != PaymentWay::Unsaid || r.transfer > 0;
    });
}

std::vector<PayrollEntry> PayrollList::entries(int first, int count) const
{
    std::vector<PayrollEntry> out;
    out.reserve(std::size_t(count));
    for (int i = first; i < first + count; ++i)
        out.push_back(entry(i));
    return out;
}

// The rule the row is really paid by, with id 0 resolved to the current default.
const CashRule& PayrollList::ruleOf(int index) const
{
    const std::uint32_t rule = m_rows[std::size_t(index)].rule;
    return rule == 0 ? m_defaultRule : m_rules[rule];
}

// Rules are shared by their text form, so rows with equal rules get one id. A rule equal to a
// plain CashRule() becomes id 0 and so follows the list's default.
std::uint32_t PayrollList::ruleId(const CashRule& rule)
{
    if (rule == CashRule())
        return 0;
    // The size is read before the rule is pushed, so a new id is the index the rule is about to
    // take.
    const auto [it, added] = m_ruleIds.try_emplace(formatRule(rule), std::uint32_t(m_rules.size()));
    if (added)
        m_rules.push_back(rule);
    return it->second;
}

// Call with -1 before a row's rule id changes or the row goes, and with 1 after it is set. Rows on
// the default rule are not counted here.
void PayrollList::countRule(std::uint32_t rule, int by)
{
    if (rule != 0 && m_rules[rule].allows(kNisenSlot))
        m_ownRulesWithNisen += by;
}

// Leaves the row itself as it was, so it must be erased right after; settling it again would take
// it out of the counters twice.
void PayrollList::unsettle(const Stored& row)
{
    m_tally.add(negated(breakdownOf(row)));
    count(row, -1);
}

// Adds or removes one row in the outcome counters, each test counting as 0 or 1. It reads the
// row's present state, so the -1 call must come before status, paid or overLegalTender are
// touched.
void PayrollList::count(const Stored& row, int by)
{
    m_shortRows += by * (row.status == RowStatus::ShortOfStock);
    // The problem is looked at only for a short row, for which settle() has always stored one.
    m_coinLimitRows += by * (row.status == RowStatus::ShortOfStock &&
                             row.paid->problem->reason == BankReason::CoinLimit);
    m_unpayableRows += by * (row.status == RowStatus::Unpayable);
    m_overLegalTenderRows += by * (row.overLegalTender != 0);
}

// Records a payment's outcome in the row and corrects the counters and tally. `before` is the
// breakdown the tally still holds for this row; it is passed in because the row's amount may
// already be the new one, from which the old greedy pieces can't be worked out.
void PayrollList::settle(Stored& row, const AmountBreakdown& before, const PaidRow& paid)
{
    const Payment& payment = paid.payment;
    count(row, -1);
    row.overLegalTender = payment.paid() ? legalTenderMask(payment.pieces) : 0;
    std::shared_ptr<const RowProblem> problem;
    if (!payment.paid()) {
        row.status = RowStatus::Unpayable;
        problem = std::make_shared<RowProblem>(RowProblem{payment, {}, BankReason::None});
    } else if (paid.fromBank()) {
        row.status = RowStatus::ShortOfStock;
        problem =
            std::make_shared<RowProblem>(RowProblem{paid.shortfall, payment.fromBank, paid.bank});
    } else {
        row.status = RowStatus::Paid;
    }
    // Paid as the greedy breakdown (from a stock that has the pieces, mostly):
    // nothing to keep.
    if (!problem && payment.pieces == breakDownAmount(row.amount, true)) {
        // Amounts whose two greedy breakdowns agree, such as 5,000, land here too; either tag
        // gives the same pieces back.
        row.pieces = Pieces::GreedyNisen;
        row.paid.reset();
    } else if (!problem && payment.pieces == breakDownAmount(row.amount, false)) {
        row.pieces = Pieces::Greedy;
        row.paid.reset();
    } else {
        row.pieces = Pieces::Kept;
        row.paid = std::make_unique<Paid>(Paid{payment.pieces, std::move(problem)});
    }
    count(row, 1);
    if (!(before == payment.pieces))
        m_tally.add(difference(before, payment.pieces));
}

// Pays one row by its rule and moves the totals from `before` to the new pieces. The shortcut is
// taken only without a serving: with a stock, each payment has to go through the serving so that
// later rows see what is left.
void PayrollList::pay(Stored& row, Serving* serving, const AmountBreakdown& before)
{
    const CashRule& rule = row.rule == 0 ? m_defaultRule : m_rules[row.rule];
    bool includeNisen = true;
    if (!serving && rule.isGreedy(includeNisen)) {
        // The greedy breakdown: paid, and within legal tender (at most four of
        // a coin), with no Payment to build and nothing to keep. Most rows of
        // most lists.
        count(row, -1);
        row.status = RowStatus::Paid;
        row.overLegalTender = 0;
        row.paid.reset();
        row.pieces = includeNisen ? Pieces::GreedyNisen : Pieces::Greedy;
        count(row, 1);
        const AmountBreakdown pieces = breakDownAmount(row.amount, includeNisen);
        if (!(before == pieces))
            m_tally.add(difference(before, pieces));
        return;
    }
    settle(row, before, serving ? serving->pay(row.amount, rule) : Payout().pay(row.amount, rule));
}

// Keeps only the texts that the source can't supply, so an unchanged row needs no Cells at all.
// The row's record must be set first, since the comparison is made against it.
void PayrollList::setCells(Stored& row, const PayrollEntry& entry)
{
    std::uint8_t own = 0;
    if (row.record != 0 && m_source) {
        // Only what differs from the record is the row's own.
        own |= entry.name != m_source->name(row.record) ? kOwnName : 0;
        own |= entry.id != m_source->id(row.record) ? kOwnId : 0;
        own |= entry.department != m_source->department(row.record) ? kOwnDepartment : 0;
    } else {
        own |= entry.name.empty() ? 0 : kOwnName;
        own |= entry.id.empty() ? 0 : kOwnId;
        own |= entry.department.empty() ? 0 : kOwnDepartment;
    }
    if (own == 0) {
        row.cells.reset();
        return;
    }
    auto cells = std::make_unique<Cells>();
    cells->own = own;
    if (own & kOwnName)
        cells->name = entry.name;
    if (own & kOwnId)
        cells->id = entry.id;
    if (own & kOwnDepartment)
        cells->department = entry.department;
    row.cells = std::move(cells);
}

// Builds a row and enters it in the rule and blank counters, but does not pay it: the caller does,
// or leaves it pending with a stock. The amount is clamped to 0..kMaxEntryAmount, and a record
// number beyond the source's becomes 0, no record.
PayrollList::Stored PayrollList::makeRow(const PayrollEntry& entry)
{
    Stored r;
    r.amount = std::int32_t(std::clamp<Amount>(entry.amount, 0, kMaxEntryAmount));
    r.record = m_source && entry.record <= m_source->recordCount() ? entry.record : 0;
    r.rule = ruleId(entry.rule);
    r.transfer = std::max<Amount>(entry.transfer, 0);
    r.way = entry.way;
    r.fileSplit = entry.fileSplit;
    countRule(r.rule, 1);
    setCells(r, entry);
    m_blankRows += isBlank(r);
    return r;
}

// Goes through a full entry so that setCells() weighs all three texts again; a name set back to
// the record's own drops the stored copy. The pay is not affected.
void PayrollList::setName(int index, std::string name)
{
    PayrollEntry e = entry(index);
    e.name = std::move(name);
    Stored& r = m_rows[std::size_t(index)];
    m_blankRows -= isBlank(r);
    setCells(r, e);
    m_blankRows += isBlank(r);
}

void PayrollList::setAmount(int index, Amount amount)
{
    Stored& r = m_rows[std::size_t(index)];
    amount = std::clamp<Amount>(amount, 0, kMaxEntryAmount);
    if (amount == r.amount)
        return;
    m_blankRows -= isBlank(r);
    if (m_stock) {
        // Its pieces stay what they were until it is paid again.
        keepPieces(r);
        r.amount = std::int32_t(amount);
        m_blankRows += isBlank(r);
        invalidateFrom(index);
        return;
    }
    // Taken before the amount changes, as a greedy row's pieces are derived from it.
    const AmountBreakdown before = breakdownOf(r);
    r.amount = std::int32_t(amount);
    m_blankRows += isBlank(r);
    pay(r, nullptr, before);
}

// With a stock, the row and those after it go back to pending, since what this row takes changes
// what is left for them.
void PayrollList::setRule(int index, const CashRule& rule)
{
    Stored& r = m_rows[std::size_t(index)];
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

// The record is set before the cells, which are compared with it. Rule and amount go last through
// their setters, which pay again only for a real change.
void PayrollList::set(int index, PayrollEntry entry)
{
    Stored& r = m_rows[std::size_t(index)];
    m_blankRows -= isBlank(r);
    if (m_source && entry.record <= m_source->recordCount())
        r.record = entry.record;
    else
        r.record = 0;
    setCells(r, entry);
    r.transfer = std::int32_t(std::clamp<Amount>(entry.transfer, 0, kMaxEntryAmount));
    r.way = entry.way;
    r.fileSplit = entry.fileSplit;
    m_blankRows += isBlank(r);
    setRule(index, entry.rule);
    setAmount(index, entry.amount);
}

// Inserts before `index`, or appends when it equals the size. With a stock, appended rows need no
// invalidation: they lie beyond the rows already paid, whose serving goes on to them.
void PayrollList::insert(int index, const std::vector<PayrollEntry>& entries)
{
    if (index == size()) {
        // Appended (a file opened, rows pasted below): made in place.
        const std::size_t needed = m_rows.size() + entries.size();
        // Reserving just what is needed would move the whole list on each small append. With room
        // for 1,000 rows full, one more row asks for 2,000.
        if (needed > m_rows.capacity())
            m_rows.reserve(std::max(needed, 2 * m_rows.capacity()));
        for (const PayrollEntry& e : entries) {
            m_rows.push_back(makeRow(e));
            if (!m_stock)
                pay(m_rows.back(), nullptr);
        }
        return;
    }
    std::vector<Stored> made;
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

// The entries are copied out before anything is undone, and returned in list order so that they
// can be inserted again. The range must lie within the list.
std::vector<PayrollEntry> PayrollList::remove(int index, int count)
{
    std::vector<PayrollEntry> removed;
    removed.reserve(std::size_t(count));
    const auto first = m_rows.begin() + index;
    for (int i = index; i < index + count; ++i)
        removed.push_back(entry(i));
    for (auto it = first; it != first + count; ++it) {
        unsettle(*it);
        countRule(it->rule, -1);
        m_blankRows -= isBlank(*it);
    }
    m_rows.erase(first, first + count);
    if (m_stock) {
        if (index < m_pendingFrom)
            invalidateFrom(index);
        m_pendingFrom = std::min(m_pendingFrom, size());
        // Nothing may be left to pay, as when all the pending rows were the ones removed; work(0)
        // then pays no row but brings the bank order and remaining stock up to date.
        if (upToDate())
            work(0);
    }
    return removed;
}

// `to` is where the first moved row ends up, counted after the move. With A B C D E, moving two
// rows from 1 to 3 gives A D E B C, so `to` + `count` must not pass the end.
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

// order[i] is the old index of the row that goes to i: {2, 0, 1} turns A B C into C A B. It must
// name every row exactly once, or a cycle would not come back to its start.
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
        // Lifting out the first row leaves a gap; each step fills the gap with the row that
        // belongs there, and the held row closes the cycle.
        Stored held = std::move(m_rows[start]);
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

// Replaces all rows but keeps the default rule, the stock and the source. Rule ids are handed out
// anew from 1, which is possible only because no row is left to use the old ones.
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

void PayrollList::setSource(std::shared_ptr<const SourceFile> source)
{
    // The old rows go first: their record numbers mean nothing in another source.
    assign({});
    m_source = std::move(source);
}

// Adds a row as the source has it. No cells are compared or stored, so the texts come from the
// record when asked for; `record` must be one of the source the list holds. Without a split, the
// payment fields keep their defaults.
void PayrollList::appendRecord(std::uint32_t record, Amount amount, const CashRule& rule,
                               const PaySplit* split, bool fileSplit)
{
    Stored r;
    r.amount = std::int32_t(std::clamp<Amount>(amount, 0, kMaxEntryAmount));
    r.record = record;
    if (split) {
        r.transfer = std::int32_t(std::clamp<Amount>(split->transfer, 0, kMaxEntryAmount));
        r.way = split->way;
        r.fileSplit = fileSplit;
    }
    r.rule = ruleId(rule);
    countRule(r.rule, 1);
    m_blankRows += isBlank(r);
    m_rows.push_back(std::move(r));
    if (!m_stock)
        pay(m_rows.back(), nullptr, {});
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
    // Rows with a rule of their own are not affected by the default.
    for (Stored& r : m_rows) {
        if (r.rule == 0)
            pay(r, nullptr);
    }
}

// Setting a stock makes every row pending, though rows keep their earlier pieces, and the tally
// its sum, until work() reaches them. Removing it pays all rows again at once.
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
        for (Stored& r : m_rows)
            pay(r, nullptr);
    }
}

// Starts paying from the full stock. The first checkpoint is the state before row 0, so while
// there is a stock the checkpoints are never empty.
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

// Takes the paying back to the checkpoint at or before `index`. Were checkpoints 1,000 rows apart,
// a change at row 2,345 would keep those for rows 0, 1,000 and 2,000 and resume at 2,000. A row
// already pending needs nothing, and for a paid row the checkpoint is sure to exist.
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

// Pays up to `rows` pending rows in list order and returns the range paid, its end not included,
// so a long list can be paid in portions.
std::pair<int, int> PayrollList::work(int rows)
{
    const int first = std::min(m_pendingFrom, size());
    if (!m_stock)
        return {first, first};
    const int end = std::min(size(), first + std::max(rows, 0));
    for (int index = first; index < end; ++index) {
        // The state is saved before the row is paid. After an invalidation the checkpoint for this
        // row is still there, and the size test keeps it from being added twice.
        if (index % kCheckpointRows == 0 &&
            m_checkpoints.size() == std::size_t(index / kCheckpointRows))
            m_checkpoints.push_back(*m_serving);
        pay(m_rows[std::size_t(index)], &*m_serving);
    }
    m_pendingFrom = end;
    // Order and remaining stock are taken over only when the last row is paid; until then they
    // show the last finished state, or what restartServing() set.
    if (upToDate()) {
        m_order = m_serving->order();
        m_remaining = m_serving->remaining();
    }
    return {first, end};
}

// With a stock this is the order as of the last time all rows were paid; without one it is made
// from the current tally.
BankOrder PayrollList::bankOrder() const
{
    return m_stock ? m_order : BankOrder(m_tally);
}

} // namespace tallivo::batch
