#pragma once

// Counting a drawer or a safe (レジ締め, 現金実査): the pieces counted per
// denomination, what should be there (予定額) and the difference (過不足), and
// what to take out (入金) so that tomorrow's change fund (釣銭準備金) stays.

#include "core/bank_order.h"
#include "core/cash_stock.h"
#include "core/denominations.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tallivo {

// Pieces per denomination, slot by slot, in 64 bits.
using PieceCounts = std::array<std::int64_t, kSlotCount>;

std::int64_t totalPieces(const PieceCounts& pieces);
std::int64_t totalValue(const PieceCounts& pieces);

// The pieces counted. Each denomination is counted as loose pieces and whole
// packs as the bank wraps them (bundles of 100 notes, rolls of 50 coins; see
// bank_order.h).
//
// A denomination holds at most kMaxPieces, the limit of a stock the solver
// pays from, so every figure derived from a count is exact in 64 bits: a
// denomination is worth at most 10^16 yen and the whole count at most 10^17.
class CashCount {
public:
    static constexpr std::int64_t kMaxPieces = CashStock::kMaxCount;

    // False, and the denomination left as it was, when a figure is negative
    // or the pieces come to more than kMaxPieces.
    bool set(int slot, std::int64_t loose, std::int64_t packs = 0);
    void clear() { *this = CashCount(); }

    std::int64_t loose(int slot) const { return m_loose[slot]; }
    std::int64_t packs(int slot) const { return m_packs[slot]; }
    std::int64_t pieces(int slot) const { return m_pieces[slot]; }
    std::int64_t value(int slot) const { return m_pieces[slot] * kDenominations[slot].faceValue; }
    const PieceCounts& pieces() const { return m_pieces; }

    std::int64_t totalPieces() const { return tallivo::totalPieces(m_pieces); }
    std::int64_t totalAmount() const { return totalValue(m_pieces); }

    // The count as a stock for the solver.
    CashStock stock() const;

    friend bool operator==(const CashCount&, const CashCount&) = default;

private:
    PieceCounts m_loose{};
    PieceCounts m_packs{};
    PieceCounts m_pieces{};
};

// What one drawer or safe holds, as the count window takes it: at most
// 99,999 loose pieces and 9,999 bundles or rolls of each denomination (so
// 1,099,899 notes or 599,949 coins of a kind, 20,197,748,034 yen in all),
// and figures of yen (予定額 and its parts) up to 99,999,999,999. Each entry
// says its limit; every figure cell is wide enough for the largest value
// these allow.
inline constexpr std::int64_t kMaxLooseCount = 99'999;
inline constexpr std::int64_t kMaxPackCount = 9'999;
inline constexpr std::int64_t kMaxCashFigure = 99'999'999'999;

constexpr std::int64_t maxCountedPieces(int slot)
{
    return kMaxLooseCount + kMaxPackCount * piecesPerBundle(slot);
}

// The largest figure of yen a count works with: more than any count can hold,
// and small enough that sums and differences of two stay exact.
inline constexpr std::int64_t kMaxCountYen = 100'000'000'000'000'000; // 10^17

// 予定額 from its parts: the change fund the day began with, plus the cash
// sales, minus the cash paid out.
struct ExpectedCash {
    std::int64_t openingFund = 0; // 釣銭準備金
    std::int64_t cashSales = 0;   // 現金売上
    std::int64_t payouts = 0;     // 支払 (出金)

    friend bool operator==(const ExpectedCash&, const ExpectedCash&) = default;
};

struct ExpectedReading {
    std::optional<std::int64_t> amount;
    std::string error; // Japanese, for the window and the command; empty with an amount
};

// Nothing, with the reason, when a part is below zero or above kMaxCountYen,
// or the payouts come to more than the fund and the sales: a drawer cannot
// hold less than nothing.
ExpectedReading expectedAmount(const ExpectedCash& parts);

// 過不足: the count against what should be there.
enum class Balance {
    Even,  // ぴったり
    Over,  // 過剰: more counted than expected
    Short, // 不足: less counted than expected
};

struct Discrepancy {
    std::int64_t difference = 0; // counted − expected: above zero over, below zero short
    Balance balance = Balance::Even;

    std::int64_t magnitude() const { return difference < 0 ? -difference : difference; }
    friend bool operator==(const Discrepancy&, const Discrepancy&) = default;
};

// Both figures within 0..kMaxCountYen.
Discrepancy compareWithExpected(std::int64_t counted, std::int64_t expected);

// "過剰", "不足", "ぴったり".
std::string_view balanceName(Balance balance);
// "過剰 1,234 円", "不足 500 円", "ぴったり".
std::string describeDiscrepancy(const Discrepancy& discrepancy);

// The float to keep and the deposit that leaves it.
enum class FloatStatus {
    Kept,       // the float stays; `deposit` is what to take out
    Short,      // the drawer cannot leave the float; `shortfall` says what it lacks
    OutOfRange, // a target beyond what a float may be (see below)
};

struct FloatPlan {
    FloatStatus status = FloatStatus::Kept;
    PieceCounts kept{};      // what stays in the drawer
    PieceCounts deposit{};   // 入金: what is taken out; kept + deposit is the count
    PieceCounts shortfall{}; // per denomination, the pieces missing for the float

    bool feasible() const { return status == FloatStatus::Kept; }
    std::int64_t keptAmount() const { return totalValue(kept); }
    std::int64_t depositAmount() const { return totalValue(deposit); }
    std::int64_t shortPieces() const { return totalPieces(shortfall); }

    friend bool operator==(const FloatPlan&, const FloatPlan&) = default;
};

// A float given per denomination: keep `target[slot]` pieces of each. Each
// denomination stands on its own: it keeps what it can of its target and
// deposits the rest. When any denomination holds fewer pieces than its
// target the status is Short, `shortfall` says by how many, and the
// denominations that have enough still deposit their surplus. A target above
// CashCount::kMaxPieces, or below zero, is OutOfRange.
FloatPlan keepFloatCounts(const CashCount& count, const PieceCounts& target);

// The largest float amount keepFloatAmount takes: ten million yen, far above
// any change fund, and low enough that the deposit below stays within what
// the solver pays (kMaxEntryAmount) whatever the count holds.
inline constexpr std::int64_t kMaxFloatAmount = 10'000'000;

// The shape a float given as an amount takes when the shop has given none
// of its own: small notes and coins, as a till opens with them: one 5,000
// yen note, ten 1,000 yen notes, twenty 500 yen coins and a roll (50) of
// each smaller coin, 33,300 yen in all.
inline constexpr PieceCounts kDefaultFloatPattern{0, 1, 0, 10, 20, 50, 50, 50, 50, 50};

// A float given as an amount, kept in the shape of the shop's float: the
// pattern (the float per denomination the shop keeps, or
// kDefaultFloatPattern), taken as it is when the amount is at least its
// value and scaled down to the amount when it is more; the pieces above it
// (the rest of the amount) come in the largest pieces that fit, and the
// deposit (入金) is all the rest of the count.
//
// Precisely, the float is chosen a denomination at a time, from the 1 yen
// coin up to the 10,000 yen note:
//  1. The wanted count of each denomination is the pattern's count (no
//     more than the amount could hold of it: amount / face), times
//     amount / the pattern's value when the pattern is worth more than the
//     amount, rounded down.
//  2. Each denomination in turn keeps the count nearest its wanted count
//     (the smaller of two equally near) for which the amount still to be
//     kept can be made exactly from the counted pieces of the larger
//     denominations: at least 0, at most what was counted.
//  3. So every counted coin and small note the pattern asks for stays
//     (fewer only where the last yen of the amount cannot otherwise be
//     made), and the larger denominations take up the rest of the amount.
// The answer depends only on the count, the amount and the pattern.
//
// When the counted pieces cannot make the amount exactly the status is
// Short, nothing is deposited and `kept` is the whole count; `shortfall` is
// what to add to the drawer so that it can keep the float:
//  - when the drawer holds less than the amount in all, the missing amount
//    in the fewest pieces (breakDownAmount): added, the drawer is the float;
//  - when it holds enough but not the pieces to make the amount exactly
//    (too few small coins for its last yen), the fewest pieces that let it
//    (payWithFetch's answer).
// An amount below zero or above kMaxFloatAmount, or a pattern count below
// zero, is OutOfRange.
FloatPlan keepFloatAmount(const CashCount& count, std::int64_t target,
                          const PieceCounts& pattern = kDefaultFloatPattern);

// Tomorrow's float made up (両替): what stays in the drawer set against
// tomorrow's float per denomination. `fetch` is what the float lacks of each
// denomination, as the bank hands it out (bank_order.h: notes in bundles of
// 100, coins in rolls of 50, and loose pieces), and so what to order and pay
// the fee on; `spare` is what stays beyond tomorrow's float, to take to the
// bank with the deposit or keep. Counts below zero count as none.
struct ChangeOrder {
    BankOrder fetch;
    PieceCounts spare{};

    bool empty() const { return fetch.empty(); }
};

ChangeOrder changeOrderFor(const PieceCounts& stays, const PieceCounts& tomorrow);

// A count and what is asked of it, as the window, the command and the
// printed report hold it.
struct CountInputs {
    CashCount count;
    // 予定額: from its parts, or as one figure; neither, and there is no 過不足.
    std::optional<ExpectedCash> expectedParts;
    std::optional<std::int64_t> expected;
    // The float: per denomination, or as an amount; neither, and no deposit.
    std::optional<PieceCounts> floatCounts;
    std::optional<std::int64_t> floatAmount;
    // The shape of a float given as an amount; none: kDefaultFloatPattern.
    std::optional<PieceCounts> floatPattern;
};

struct CountSheet {
    CountInputs inputs;
    std::optional<std::int64_t> expected; // the 予定額 in effect
    std::string expectedError;            // why the parts give none, or empty
    std::optional<Discrepancy> discrepancy;
    std::optional<FloatPlan> floatPlan;

    const CashCount& count() const { return inputs.count; }
};

// Works the sheet out: the parts (when given) win over the figure, and the
// float per denomination over the amount.
CountSheet workOutCount(const CountInputs& inputs);

} // namespace tallivo
