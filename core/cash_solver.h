#pragma once

#include "core/cash_rule.h"
#include "core/cash_stock.h"
#include "core/denominations.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tallivo {

// Why an amount cannot be paid. The rule's own faults come first: a row that
// fails by its rule fails whatever the stock holds, and nothing fetched helps.
enum class PaymentFailure {
    None,
    AmountOutOfRange,     // below zero or above kMaxEntryAmount
    RuleConflict,         // `slot`'s minimum is above its maximum
    NothingAllowed,       // the rule excludes every denomination
    MinimumsExceedAmount, // the minimums alone come to `yen` more than the amount
    NotMultiple,          // every allowed denomination is a multiple of `yen`; the amount is not
    ExceedsRuleMaximum,   // even every piece the maximums allow leaves `yen` unpaid
    NoCombination,        // the allowed denominations and counts never make it exactly
    ShortOfStock,         // the rule can pay it, the stock cannot: see `fromBank`
};

// Whether a failure is the rule's own: no stock and no bank order can pay it.
constexpr bool isRuleFailure(PaymentFailure failure)
{
    return failure != PaymentFailure::None && failure != PaymentFailure::ShortOfStock;
}

// More than this many coins of one kind in one payment are not legal tender
// beyond that count (通貨法 第7条). Notes have no such limit.
inline constexpr Amount kLegalTenderCoinLimit = 20;

struct Payment {
    Payment() = default;
    // Paid with these pieces. (Member by member: cheaper than clearing the
    // whole and then writing the pieces, which matters on the greedy path.)
    explicit Payment(const AmountBreakdown& paidPieces) : pieces(paidPieces) {}

    PaymentFailure failure = PaymentFailure::None;
    // The pieces that pay the amount; all zero when it cannot be paid.
    AmountBreakdown pieces;
    // The pieces that have to come from the bank: for ShortOfStock what the
    // stock lacks (the fewest pieces that would let it pay, see payWithFetch);
    // for a payment made by payWithFetch the fetched part of `pieces`.
    AmountBreakdown fromBank;
    std::int64_t yen = 0; // the figure of MinimumsExceedAmount, NotMultiple, ExceedsRuleMaximum
    int slot = -1;        // the denomination of RuleConflict
    // Coin slots holding more than kLegalTenderCoinLimit pieces, one bit per slot.
    std::uint16_t overLegalTender = 0;

    bool paid() const { return failure == PaymentFailure::None; }

    friend bool operator==(const Payment&, const Payment&) = default;
};

// The exact payment of one amount under a rule, from a stock:
//  - the fewest pieces that make the amount exactly, every count within the
//    rule's minimum and maximum and within the stock;
//  - among equally few pieces, the most of the largest denomination, then the
//    most of the next, and so on down (the lexicographically largest counts,
//    slot 0 first): larger denominations are preferred, and the result never
//    depends on anything but the amount, the rule and the stock;
//  - or the reason it cannot be paid; for ShortOfStock, `fromBank` says what
//    the stock lacks.
// With the default rule (or only the 2,000 yen note excluded) and an unlimited
// stock the answer is breakDownAmount's, by the same table look-ups, inline.
inline Payment solvePayment(Amount amount, const CashRule& rule, const CashStock& stock);
// The same from an unlimited stock.
inline Payment solvePayment(Amount amount, const CashRule& rule);

// The payment of one amount when pieces may be fetched from the bank to add
// to the stock: the fewest fetched pieces, then the fewest pieces in all, then
// the same preference for larger denominations. The bank has any number of
// each denomination, so only the rule's own failures remain. `fromBank` holds
// the fetched pieces (zero when the stock pays it alone, and then `pieces` is
// solvePayment's answer).
Payment payWithFetch(Amount amount, const CashRule& rule, const CashStock& stock);

struct LegalTenderWarning {
    int slot = 0;     // a coin's slot
    Amount count = 0; // how many of that coin the payment holds
};

// The coins of a payment beyond the legal-tender limit, largest coin first.
std::vector<LegalTenderWarning> legalTenderWarnings(const AmountBreakdown& pieces);
std::uint16_t legalTenderMask(const AmountBreakdown& pieces);

// Japanese texts for the interfaces (a tooltip, a line on standard error).
std::string describeFailure(const Payment& payment); // empty when paid
std::string describeLegalTender(const LegalTenderWarning& warning);
// The pieces there are, largest first: "一万円 3 枚、十円 1 枚".
std::string describePieces(const AmountBreakdown& pieces);

namespace detail {

// solvePayment beyond the greedy case.
Payment solveConstrainedPayment(Amount amount, const CashRule& rule, const CashStock& stock);
const CashStock& unlimitedStock();

inline bool isGreedyCase(Amount amount, const CashRule& rule, bool& includeNisen)
{
    return rule.isGreedy(includeNisen) && amount >= 0 && amount <= kMaxEntryAmount;
}

inline Payment greedyPayment(Amount amount, bool includeNisen)
{
    // Greedy never takes more than four of a coin: no legal-tender warning.
    return Payment(breakDownAmount(amount, includeNisen));
}

// The general solver behind payWithFetch, run without the bank: the same
// answer as solvePayment for every amount, by another method (convex cost
// functions over the decimal structure instead of candidate counts of the
// 2,000 yen note). Tests and the fuzz target compare the two.
Payment solvePaymentByCostFunctions(Amount amount, const CashRule& rule, const CashStock& stock);

} // namespace detail

inline Payment solvePayment(Amount amount, const CashRule& rule, const CashStock& stock)
{
    bool includeNisen = true;
    if (stock.isUnlimited() && detail::isGreedyCase(amount, rule, includeNisen))
        return detail::greedyPayment(amount, includeNisen);
    return detail::solveConstrainedPayment(amount, rule, stock);
}

inline Payment solvePayment(Amount amount, const CashRule& rule)
{
    bool includeNisen = true;
    if (detail::isGreedyCase(amount, rule, includeNisen))
        return detail::greedyPayment(amount, includeNisen);
    return detail::solveConstrainedPayment(amount, rule, detail::unlimitedStock());
}

} // namespace tallivo
