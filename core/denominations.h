#pragma once

#include "core/amount_text.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace tallivo {

enum class DenominationKind { Note, Coin };

struct Denomination {
    Amount faceValue;
    DenominationKind kind;
    bool optional;         // takes part only when the 2,000 yen note is switched on
    std::string_view name; // as the result display and the tables caption it
};

inline constexpr int kSlotCount = 10;
inline constexpr int kNisenSlot = 2;
inline constexpr int kNoteSlotCount = 4; // slots 0-3 are notes, 4-9 coins

// Walked in this order; a row's index is its slot everywhere in the program.
inline constexpr std::array<Denomination, kSlotCount> kDenominations{{
    {10000, DenominationKind::Note, false, "一万円"},
    {5000, DenominationKind::Note, false, "五千円"},
    {2000, DenominationKind::Note, true, "二千円"},
    {1000, DenominationKind::Note, false, "千円"},
    {500, DenominationKind::Coin, false, "五百円"},
    {100, DenominationKind::Coin, false, "百円"},
    {50, DenominationKind::Coin, false, "五十円"},
    {10, DenominationKind::Coin, false, "十円"},
    {5, DenominationKind::Coin, false, "五円"},
    {1, DenominationKind::Coin, false, "一円"},
}};

// The pieces that make up one amount.
struct AmountBreakdown {
    std::array<Amount, kSlotCount> counts{};

    Amount count(int slot) const { return counts[slot]; }
    friend bool operator==(const AmountBreakdown&, const AmountBreakdown&) = default;
};

namespace detail {

// The greedy rule itself: largest face first, the 2,000 yen note only when
// includeNisen. breakDownAmount gives the same counts from tables built with it.
constexpr AmountBreakdown greedyBreakdown(Amount amount, bool includeNisen)
{
    AmountBreakdown breakdown;
    Amount remainder = amount > 0 ? amount : 0;
    for (int slot = 0; slot < kSlotCount; ++slot) {
        const Denomination& d = kDenominations[slot];
        if (d.optional && !includeNisen)
            continue;
        breakdown.counts[slot] = remainder / d.faceValue;
        remainder %= d.faceValue;
    }
    return breakdown;
}

// Below 10,000 yen the notes depend only on the thousands digit and the coins
// only on the last three digits: the smaller notes are whole thousands and the
// 1,000 yen note always takes part, so the notes leave exactly those digits.
static_assert(kDenominations[0].faceValue == 10000 && kDenominations[3].faceValue == 1000 &&
              !kDenominations[3].optional && kDenominations[1].faceValue % 1000 == 0 &&
              kDenominations[2].faceValue % 1000 == 0 && kDenominations[4].faceValue < 1000);

using NoteCounts = std::array<std::uint8_t, 3>; // slots 1-3
using CoinCounts = std::array<std::uint8_t, 6>; // slots 4-9

inline constexpr auto kNotesByThousands = [] {
    std::array<std::array<NoteCounts, 10>, 2> table{};
    for (int nisen = 0; nisen < 2; ++nisen) {
        for (int t = 0; t < 10; ++t) {
            const AmountBreakdown b = greedyBreakdown(t * 1000, nisen == 1);
            for (int k = 0; k < 3; ++k)
                table[nisen][t][k] = static_cast<std::uint8_t>(b.counts[1 + k]);
        }
    }
    return table;
}();

inline constexpr auto kCoinsByRest = [] {
    std::array<CoinCounts, 1000> table{};
    for (int u = 0; u < 1000; ++u) {
        const AmountBreakdown b = greedyBreakdown(u, true);
        for (int k = 0; k < 6; ++k)
            table[u][k] = static_cast<std::uint8_t>(b.counts[kNoteSlotCount + k]);
    }
    return table;
}();

} // namespace detail

// Greedy, largest face first; the 2,000 yen note only when includeNisen.
// Amounts below zero break down to nothing. Two divisions and two table
// look-ups instead of a chain of ten dependent divisions.
constexpr AmountBreakdown breakDownAmount(Amount amount, bool includeNisen)
{
    AmountBreakdown breakdown;
    if (amount <= 0)
        return breakdown;
    breakdown.counts[0] = amount / 10000;
    const int rest = amount % 10000;
    const detail::NoteCounts& notes = detail::kNotesByThousands[includeNisen ? 1 : 0][rest / 1000];
    const detail::CoinCounts& coins = detail::kCoinsByRest[rest % 1000];
    for (int k = 0; k < 3; ++k)
        breakdown.counts[1 + k] = notes[k];
    for (int k = 0; k < 6; ++k)
        breakdown.counts[kNoteSlotCount + k] = coins[k];
    return breakdown;
}

// Counts summed over the amounts of one calculation. The window sums at most
// twenty entries of at most 99,999,999 yen, which fits Amount; the batch
// command sums any number of rows and uses the 64-bit form.
template <typename Count> class BasicTally {
public:
    void reset() { m_counts.fill(0); }

    void add(const AmountBreakdown& breakdown)
    {
        for (int slot = 0; slot < kSlotCount; ++slot)
            m_counts[slot] += breakdown.counts[slot];
    }

    // The same, `times` over.
    void add(const AmountBreakdown& breakdown, Count times)
    {
        for (int slot = 0; slot < kSlotCount; ++slot)
            m_counts[slot] += breakdown.counts[slot] * times;
    }

    void add(const BasicTally& other)
    {
        for (int slot = 0; slot < kSlotCount; ++slot)
            m_counts[slot] += other.m_counts[slot];
    }

    Count count(int slot) const { return m_counts[slot]; }
    Count slotValue(int slot) const { return m_counts[slot] * kDenominations[slot].faceValue; }

    Count totalCount() const
    {
        Count total = 0;
        for (Count c : m_counts)
            total += c;
        return total;
    }

    Count totalAmount() const
    {
        Count total = 0;
        for (int slot = 0; slot < kSlotCount; ++slot)
            total += slotValue(slot);
        return total;
    }

private:
    std::array<Count, kSlotCount> m_counts{};
};

using Tally = BasicTally<Amount>;
using WideTally = BasicTally<std::int64_t>;

} // namespace tallivo
