#include "stock_plan.h"

namespace tallivo {

Payment StockLedger::serve(Amount amount, const CashRule& rule)
{
    Payment payment = solvePayment(amount, rule, m_remaining);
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
    Payment payment = payWithFetch(amount, rule, m_remaining);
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
    return plan;
}

} // namespace tallivo
