#pragma once

#include "amount_text.h"

#include <array>
#include <cstdint>
#include <string_view>
#include <type_traits>
#include <utility>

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

// Greedy, largest face first; the 2,000 yen note only when includeNisen.
// Amounts below zero break down to nothing. The slots are unrolled so that every
// division is by a constant.
constexpr AmountBreakdown breakDownAmount(Amount amount, bool includeNisen)
{
    AmountBreakdown breakdown;
    Amount remainder = amount > 0 ? amount : 0;
    auto take = [&]<int Slot>(std::integral_constant<int, Slot>) {
        constexpr Denomination d = kDenominations[Slot];
        if (d.optional && !includeNisen)
            return;
        breakdown.counts[Slot] = remainder / d.faceValue;
        remainder %= d.faceValue;
    };
    [&]<int... Slot>(std::integer_sequence<int, Slot...>)
    {
        (take(std::integral_constant<int, Slot>{}), ...);
    }
    (std::make_integer_sequence<int, kSlotCount>{});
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
