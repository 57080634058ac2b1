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

std::string describeBankReason(BankReason reason)
{
    switch (reason) {
    case BankReason::None:
        break;
    case BankReason::ShortOfStock:
        return "在庫が足りない";
    case BankReason::CoinLimit:
        return "硬貨 " + std::to_string(kLegalTenderCoinLimit) + " 枚の上限を守るため";
    }
    return {};
}

PaidRow Payout::pay(Amount amount, const CashRule& rule)
{
    PaidRow row;
    if (!m_planner) {
        row.payment = solvePayment(amount, rule);
        return row;
    }
    row.payment = m_planner->serve(amount, rule);
    if (!row.payment.paid() || row.payment.fromBank == AmountBreakdown{})
        return row;
    // What remained at the row's turn: the planner took the row's pieces and
    // put in what it fetched.
    CashStock before = m_planner->remaining();
    before.add(row.payment.pieces);
    before.take(row.payment.fromBank);
    Payment fromStock = solvePayment(amount, rule, before);
    if (fromStock.paid()) {
        row.bank = BankReason::CoinLimit;
    } else {
        row.bank = BankReason::ShortOfStock;
        row.shortfall = std::move(fromStock);
    }
    return row;
}

const BankOrder& Payout::order() const
{
    static const BankOrder none;
    return m_planner ? m_planner->order() : none;
}

const CashStock& Payout::remaining() const
{
    static const CashStock unlimited;
    return m_planner ? m_planner->remaining() : unlimited;
}

StockPlan planStock(std::span<const PayoutRow> rows, const CashStock& stock)
{
    StockPlan plan;
    plan.rows.reserve(rows.size());
    Payout payout(stock);
    for (const PayoutRow& row : rows) {
        plan.rows.push_back(payout.pay(row.amount, row.rule));
        plan.rowsFromBank += plan.rows.back().fromBank();
    }
    plan.order = payout.order();
    plan.leftAfterOrder = payout.remaining();
    return plan;
}

} // namespace tallivo
