#pragma once

#include "core/bank_order.h"
#include "core/cash_rule.h"
#include "core/cash_solver.h"
#include "core/cash_stock.h"
#include "core/denominations.h"

#include <cstdint>
#include <span>
#include <vector>

namespace tallivo {

// The rule with every coin it leaves unbounded held to the legal-tender limit
// (kLegalTenderCoinLimit, or the rule's own minimum when that is higher).
CashRule withinLegalTender(const CashRule& rule);

// Payments from a stock (StockLedger, BankOrderPlanner) keep to the
// legal-tender limit whenever a payment within it exists: the fewest pieces,
// or the fewest fetched, would otherwise fill an envelope with all the coins
// left in the safe. Only a row that nothing within the limit can pay gets a
// payment beyond it, which legalTenderWarnings then names.

// Pays rows in list order from what remains in the stock. A row the rest
// cannot pay takes nothing: it is marked with its reason (ShortOfStock with
// what it lacks from what remained when its turn came) and the rows after it
// go on with the same stock. Feed it rows one at a time, e.g. in chunks from
// a worker thread.
class StockLedger {
public:
    explicit StockLedger(const CashStock& stock) : m_remaining(stock) {}

    Payment serve(Amount amount, const CashRule& rule);

    const CashStock& remaining() const { return m_remaining; }
    const WideTally& paidPieces() const { return m_paid; }
    std::int64_t unpaidRows() const { return m_unpaidRows; }

private:
    CashStock m_remaining;
    WideTally m_paid;
    std::int64_t m_unpaidRows = 0;
};

// The bank order: the pieces to fetch so that every row its rule can pay is
// paid, given the stock on hand. It is built in list order, as the rows are
// paid:
//  - a row that what remains (of the stock and of the pieces fetched so far)
//    can pay is paid from it, exactly as StockLedger pays it;
//  - a row that it cannot pay is paid with the fewest pieces fetched for it,
//    then the fewest pieces in all, then the larger denominations
//    (payWithFetch on what remains); those pieces join the order;
//  - a row its rule cannot pay (isRuleFailure) orders nothing.
// So the rows before the first shortfall get the same pieces as from the
// stock alone, and every rule-sound row is paid from the stock plus the order,
// each with the pieces this planner gives it. Each row's fetch is the least
// for that row given the rows before it; the order is not searched over all
// rows at once, so reordering the list can change it.
class BankOrderPlanner {
public:
    explicit BankOrderPlanner(const CashStock& stock) : m_remaining(stock) {}

    // The row's pieces; `fromBank` says which of them are fetched.
    Payment serve(Amount amount, const CashRule& rule);

    const BankOrder& order() const { return m_order; }
    // What the stock has left after the rows served so far, each paid with
    // the pieces serve gave it (the fetched ones among them).
    const CashStock& remaining() const { return m_remaining; }

private:
    CashStock m_remaining;
    BankOrder m_order;
};

struct PayoutRow {
    Amount amount = 0;
    CashRule rule;
};

// Both passes over a list at once, for callers that hold the whole list.
struct StockPlan {
    std::vector<Payment> fromStock; // per row, by StockLedger
    CashStock remaining;            // what the stock alone has left after them
    std::int64_t unpaidRows = 0;    // rows fromStock could not pay
    std::vector<Payment> withOrder; // per row, by BankOrderPlanner
    BankOrder order;
    // What the stock has left once the order is fetched and every row is
    // paid as withOrder pays it: stock - left + order = the pieces paid.
    CashStock leftAfterOrder;
};

StockPlan planStock(std::span<const PayoutRow> rows, const CashStock& stock);

} // namespace tallivo
