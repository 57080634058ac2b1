#pragma once

#include "core/bank_order.h"
#include "core/cash_rule.h"
#include "core/cash_solver.h"
#include "core/cash_stock.h"
#include "core/denominations.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tallivo {

// The rule with every coin it leaves unbounded held to the legal-tender limit
// (kLegalTenderCoinLimit, or the rule's own minimum when that is higher).
CashRule withinLegalTender(const CashRule& rule);

// Payments from a stock (BankOrderPlanner, Payout) keep to the legal-tender
// limit whenever a payment within it exists: the fewest pieces, or the fewest
// fetched, would otherwise fill an envelope with all the coins left in the
// safe. Only a row that nothing within the limit can pay gets a payment
// beyond it, which legalTenderWarnings then names.

// The bank order: the pieces to fetch so that every row its rule can pay is
// paid, given the stock on hand. It is built in list order, as the rows are
// paid:
//  - a row that what remains (of the stock and of the pieces fetched so far)
//    can pay is paid from it, with the fewest pieces (solvePayment);
//  - a row that it cannot pay is paid with the fewest pieces fetched for it,
//    then the fewest pieces in all, then the larger denominations
//    (payWithFetch on what remains); those pieces join the order;
//  - a row its rule cannot pay (isRuleFailure) orders nothing.
// So every rule-sound row is paid from the stock plus the order,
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

// Why a row paid from a stock takes pieces from the bank.
enum class BankReason : std::uint8_t {
    None,         // the stock pays it alone
    ShortOfStock, // what remains of the stock cannot pay it
    // What remains could pay it only with more than kLegalTenderCoinLimit
    // coins of a kind: pieces are fetched to keep within the limit.
    CoinLimit,
};

// "在庫が足りない", "硬貨 20 枚の上限を守るため"; empty for None.
std::string describeBankReason(BankReason reason);

struct PaidRow {
    Payment payment; // the row's pieces; payment.fromBank those fetched for it
    BankReason bank = BankReason::None;
    // With ShortOfStock: what remained failing to pay the row (its fromBank the
    // fewest pieces it lacked, as describeFailure tells them).
    Payment shortfall;

    bool fromBank() const { return bank != BankReason::None; }
};

// How a list's rows are paid, one after another in list order: the one way
// of the command and of the payroll sheet.
//  - Without a stock every row is paid on its own (solvePayment).
//  - With a stock a row is paid from what remains of it, and what that lacks
//    is fetched from the bank (BankOrderPlanner). Every row that takes a piece
//    from the bank is marked with its reason: the stock cannot pay it, or it
//    could only beyond the legal-tender limit.
// A Payout is a plain value: a copy is where the paying stood, to go on from.
class Payout {
public:
    Payout() = default;
    explicit Payout(const CashStock& stock) : m_planner(stock) {}

    PaidRow pay(Amount amount, const CashRule& rule);

    bool hasStock() const { return m_planner.has_value(); }
    // With a stock: the bank order for the rows paid so far, and what the
    // stock has left once it is fetched and those rows are paid.
    const BankOrder& order() const;
    const CashStock& remaining() const;

private:
    std::optional<BankOrderPlanner> m_planner;
};

struct PayoutRow {
    Amount amount = 0;
    CashRule rule;
};

// A whole list paid from a stock, for callers that hold all of it.
struct StockPlan {
    std::vector<PaidRow> rows;
    BankOrder order;
    // What the stock has left once the order is fetched and every row is
    // paid: stock - left + order = the pieces paid.
    CashStock leftAfterOrder;
    std::int64_t rowsFromBank = 0; // rows that take a piece from the bank
};

StockPlan planStock(std::span<const PayoutRow> rows, const CashStock& stock);

} // namespace tallivo
