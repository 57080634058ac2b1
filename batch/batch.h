#pragma once

// The totals of a list of amounts, each broken down on its own: exact for any
// number of rows, and refused rather than wrapped past what 64 bits hold.

#include "core/denominations.h"

#include <array>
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
// that shows nothing per row. Below 10,000 yen the notes depend only on the
// thousands digit and the coins only on the last three digits (as
// breakDownAmount has it): each amount is counted by its ten-thousands, its
// thousands digit and its last three digits, and the pieces are made once per
// digit and per three digits when the totals go into a batch. No breakdown
// and no ten sums a row, and the counts fit the processor's nearest cache.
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
        const Amount tenThousands = amount / 10000;
        const Amount rest = amount - tenThousands * 10000;
        const Amount thousands = rest / 1000;
        m_tenThousands += tenThousands;
        ++m_byThousands[std::size_t(thousands)];
        ++m_byLastThree[std::size_t(rest - thousands * 1000)];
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
        for (std::size_t digit = 0; digit < m_byThousands.size(); ++digit)
            pieces.add(breakDownAmount(Amount(digit * 1000), includeNisen), m_byThousands[digit]);
        for (std::size_t rest = 0; rest < m_byLastThree.size(); ++rest) {
            if (m_byLastThree[rest] > 0)
                pieces.add(breakDownAmount(Amount(rest), includeNisen), m_byLastThree[rest]);
        }
        return batch.addRows(m_rows, m_total - m_before, pieces);
    }

private:
    std::int64_t m_total;
    std::int64_t m_before;
    std::int64_t m_rows = 0;
    std::int64_t m_tenThousands = 0;
    std::array<std::int64_t, 10> m_byThousands{};
    std::vector<std::int64_t> m_byLastThree = std::vector<std::int64_t>(1000);
};

} // namespace tallivo::batch
