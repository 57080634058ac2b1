#pragma once

// Cash as a bank hands it out: notes in bundles of a hundred (帯封), coins in
// rolls of fifty (棒金), and loose pieces.

#include "denominations.h"

#include <array>
#include <cstdint>

namespace tallivo {

inline constexpr int kNotesPerBundle = 100;
inline constexpr int kCoinsPerRoll = 50;

constexpr int packSize(int slot)
{
    return kDenominations[slot].kind == DenominationKind::Note ? kNotesPerBundle : kCoinsPerRoll;
}

struct BankOrder {
    std::array<std::int64_t, kSlotCount> packs{}; // bundles of notes, rolls of coins
    std::array<std::int64_t, kSlotCount> loose{};
    std::int64_t pieces = 0;
    std::int64_t amount = 0;
};

template <typename Count> BankOrder bankOrderFor(const BasicTally<Count>& tally)
{
    BankOrder order;
    for (int slot = 0; slot < kSlotCount; ++slot) {
        const std::int64_t count = tally.count(slot);
        order.packs[slot] = count / packSize(slot);
        order.loose[slot] = count % packSize(slot);
        order.pieces += count;
        order.amount += count * kDenominations[slot].faceValue;
    }
    return order;
}

} // namespace tallivo
