#pragma once

// Cash as a bank hands it out: notes in bundles of a hundred (帯封), coins in
// rolls of fifty (棒金), and loose pieces.

#include "core/denominations.h"

#include <cstdint>

namespace tallivo {

inline constexpr int kNotesPerBundle = 100;
inline constexpr int kCoinsPerRoll = 50;

constexpr int piecesPerBundle(int slot)
{
    return kDenominations[slot].kind == DenominationKind::Note ? kNotesPerBundle : kCoinsPerRoll;
}

// Pieces per denomination, as bundles or rolls and loose pieces.
class BankOrder {
public:
    BankOrder() = default;
    // The order for all the pieces of a tally.
    explicit BankOrder(const WideTally& pieces) : m_pieces(pieces) {}

    void add(const AmountBreakdown& pieces) { m_pieces.add(pieces); }

    std::int64_t count(int slot) const { return m_pieces.count(slot); }
    // Whole bundles (notes) or rolls (coins), and the loose pieces beside them.
    std::int64_t bundles(int slot) const { return count(slot) / piecesPerBundle(slot); }
    std::int64_t loose(int slot) const { return count(slot) % piecesPerBundle(slot); }
    std::int64_t totalPieces() const { return m_pieces.totalCount(); }
    std::int64_t totalAmount() const { return m_pieces.totalAmount(); }
    bool empty() const { return totalPieces() == 0; }

    friend bool operator==(const BankOrder& a, const BankOrder& b)
    {
        for (int slot = 0; slot < kSlotCount; ++slot) {
            if (a.count(slot) != b.count(slot))
                return false;
        }
        return true;
    }

private:
    WideTally m_pieces;
};

} // namespace tallivo
