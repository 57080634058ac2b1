#pragma once

// Counting a drawer or a safe (レジ締め, 現金実査): the pieces counted per
// denomination, what should be there (予定額) and the difference (過不足), and
// what to take out (入金) so that tomorrow's change fund (釣銭準備金) stays.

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

// The largest figure of yen a count works with: more than any count can hold,
// and small enough that sums and differences of two stay exact.
inline constexpr std::int64_t kMaxCountYen = 100'000'000'000'000'000; // 10^17

// 予定額 from its parts: the change fund the day began with, plus the cash
// sales, minus the cash paid out.
struct ExpectedCash {
    std::int64_t openingFund = 0; // 釣銭準備金
    std::int64_t cashSales = 0;   // 現金売上
    std::int64_t payouts = 0;     // 支払 (出金)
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

// A float given as an amount, made from the counted pieces and kept in small
// change: the big pieces go to the bank, the change stays for tomorrow.
//
// Precisely: the deposit is the counted total minus the target, taken out of
// the counted pieces with the fewest pieces, and among deposits of equally
// few pieces the one with the most of the largest denomination, then the
// next, and so on down: solvePayment's answer for that amount with the count
// as its stock. The float is what remains. So the float holds the largest
// number of pieces that make the target exactly, and among those the fewest
// of the largest denomination, then the next: coins and small notes stay,
// bundles of large notes leave, and coins (which banks charge to take in)
// are deposited only where the notes cannot make up the deposit. The answer
// depends only on the counts and the target.
//
// (The deposit is worked out on the part of the count the float could use at
// all: a float of T yen holds at most T / face pieces of a denomination, so
// every piece beyond that is deposited outright, and what is left for the
// solver is at most 9 T yen.)
//
// When the counted pieces cannot make the target exactly the status is
// Short, nothing is deposited and `kept` is the whole count; `shortfall` is
// what to add to the drawer so that it can keep the float:
//  - when the drawer holds less than the target in all, the missing amount
//    in the fewest pieces (breakDownAmount): added, the drawer is the float;
//  - when it holds enough but not the pieces to make the target exactly
//    (too few small coins for its last yen), the fewest pieces that let it
//    (payWithFetch's answer).
// A target below zero or above kMaxFloatAmount is OutOfRange.
FloatPlan keepFloatAmount(const CashCount& count, std::int64_t target);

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
