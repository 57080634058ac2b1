#include "core/stock_plan.h"

#include <algorithm>

namespace tallivo {

CashRule withinLegalTender(const CashRule& rule)
{
    CashRule capped = rule;
    for (int slot = 0; slot < kSlotCount; ++slot) {
        if (kDenominations[slot].kind == DenominationKind::Coin && rule.allows(slot) &&
            !rule.hasMaximum(slot))
            capped.setMaxCount(slot, std::max(kLegalTenderCoinLimit, rule.minCount(slot)));
    }
    return capped;
}

namespace {

// A payment from a stock keeps to the legal-tender limit whenever the rule
// and the stock allow it: otherwise the fewest pieces, or the fewest fetched,
// would fill an envelope with every coin left in the safe. Only when no
// payment within the limit exists is one beyond it taken (and warned of).
template <typename Pay> Payment withinTheLimitFirst(const CashRule& rule, Pay pay)
{
    const CashRule capped = withinLegalTender(rule);
    if (capped == rule)
        return pay(rule);
    Payment payment = pay(capped);
    if (payment.paid())
        return payment;
    Payment beyond = pay(rule);
    return beyond.paid() ? beyond : payment.failure == beyond.failure ? beyond : payment;
}

} // namespace

Payment StockLedger::serve(Amount amount, const CashRule& rule)
{
    Payment payment = withinTheLimitFirst(
        rule, [&](const CashRule& r) { return solvePayment(amount, r, m_remaining); });
    if (payment.paid()) {
        m_remaining.take(payment.pieces);
        m_paid.add(payment.pieces);
    } else {
        ++m_unpaidRows;
    }
    return payment;
}

Payment BankOrderPlanner::serve(Amount amount, const CashRule& rule)
{
    Payment payment = withinTheLimitFirst(
        rule, [&](const CashRule& r) { return payWithFetch(amount, r, m_remaining); });
    if (payment.paid()) {
        // The fetched pieces are those beyond what remains, so the row uses
        // them all along with the rest of its denominations.
        m_order.add(payment.fromBank);
        m_remaining.add(payment.fromBank);
        m_remaining.take(payment.pieces);
    }
    return payment;
}

StockPlan planStock(std::span<const PayoutRow> rows, const CashStock& stock)
{
    StockPlan plan;
    plan.fromStock.reserve(rows.size());
    plan.withOrder.reserve(rows.size());
    StockLedger ledger(stock);
    BankOrderPlanner planner(stock);
    for (const PayoutRow& row : rows) {
        plan.fromStock.push_back(ledger.serve(row.amount, row.rule));
        plan.withOrder.push_back(planner.serve(row.amount, row.rule));
    }
    plan.remaining = ledger.remaining();
    plan.unpaidRows = ledger.unpaidRows();
    plan.order = planner.order();
    plan.leftAfterOrder = planner.remaining();
    return plan;
}

} // namespace tallivo
