#pragma once

// The totals of a list of amounts, each broken down on its own: exact for any
// number of rows, and refused rather than wrapped past what 64 bits hold.

#include "core/denominations.h"

#include <cstddef>
#include <cstdint>
#include <vector>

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

    // Adds `rows` rows of `amount` yen in all, paid with `pieces` in all;
    // false, with nothing added, when a total would pass what 64 bits hold.
    bool addRows(std::int64_t rows, std::int64_t amount, const WideTally& pieces)
    {
        std::int64_t total = 0;
        std::int64_t count = 0;
        if (amount < 0 || rows < 0 || __builtin_add_overflow(m_totalAmount, amount, &total) ||
            __builtin_add_overflow(m_rowCount, rows, &count))
            return false;
        m_tally.add(pieces);
        m_totalAmount = total;
        m_rowCount = count;
        return true;
    }

    const WideTally& tally() const { return m_tally; }
    std::int64_t totalAmount() const { return m_totalAmount; }
    std::int64_t rowCount() const { return m_rowCount; }

private:
    WideTally m_tally;
    std::int64_t m_totalAmount = 0;
    std::int64_t m_rowCount = 0;
};

// The totals of amounts broken down greedily (breakDownAmount), for a run
// that shows nothing per row. An amount's pieces are its ten-thousands and
// those of what is left below 10,000 yen, the same for every amount with that
// rest: each amount is counted by its rest, and the pieces are made once per
// rest when the totals go into a batch (no breakdown and no ten sums a row).
class GreedyTotals {
public:
    // `before`: the total of the batch the amounts will go into.
    explicit GreedyTotals(std::int64_t before = 0) : m_total(before), m_before(before) {}

    // False, with nothing added, when the total would pass what 64 bits hold.
    bool add(Amount amount)
    {
        std::int64_t total = 0;
        if (amount < 0 || __builtin_add_overflow(m_total, std::int64_t{amount}, &total))
            return false;
        m_total = total;
        ++m_rows;
        m_tenThousands += amount / 10000;
        ++m_byRest[std::size_t(amount % 10000)];
        return true;
    }

    // Into the batch, as many rows as were added; false as Batch::addRows.
    bool addTo(Batch& batch, bool includeNisen) const
    {
        if (m_rows == 0)
            return true;
        WideTally pieces;
        AmountBreakdown tenThousand;
        tenThousand.counts[0] = 1;
        pieces.add(tenThousand, m_tenThousands);
        for (std::size_t rest = 0; rest < m_byRest.size(); ++rest) {
            if (m_byRest[rest] > 0)
                pieces.add(breakDownAmount(Amount(rest), includeNisen), m_byRest[rest]);
        }
        return batch.addRows(m_rows, m_total - m_before, pieces);
    }

private:
    std::int64_t m_total;
    std::int64_t m_before;
    std::int64_t m_rows = 0;
    std::int64_t m_tenThousands = 0;
    std::vector<std::int64_t> m_byRest = std::vector<std::int64_t>(10000);
};

} // namespace tallivo::batch
