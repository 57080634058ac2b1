#pragma once

// The totals of a list of amounts, each broken down on its own: exact for any
// number of rows, and refused rather than wrapped past what 64 bits hold.

#include "core/denominations.h"

#include <cstdint>

namespace tallivo::batch {

class Batch {
public:
    // Adds the amount paid with `pieces` (which must make it), `times` over;
    // false, with nothing added, when a total would pass what 64 bits hold.
    // Every piece is worth a yen at least, so no count, value or total can
    // pass the total amount: checking that one is enough.
    bool add(Amount amount, const AmountBreakdown& pieces, std::int64_t times = 1)
    {
        std::int64_t added = 0;
        std::int64_t total = 0;
        std::int64_t rows = 0;
        if (amount < 0 || times < 0 ||
            __builtin_mul_overflow(std::int64_t{amount}, times, &added) ||
            __builtin_add_overflow(m_totalAmount, added, &total) ||
            __builtin_add_overflow(m_rowCount, times, &rows))
            return false;
        m_tally.add(pieces, times);
        m_totalAmount = total;
        m_rowCount = rows;
        return true;
    }

    const WideTally& tally() const { return m_tally; }
    std::int64_t rowCount() const { return m_rowCount; }

private:
    WideTally m_tally;
    std::int64_t m_totalAmount = 0;
    std::int64_t m_rowCount = 0;
};

} // namespace tallivo::batch
