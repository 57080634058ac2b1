#pragma once

// An exhaustive search for the tests: a bounded-knapsack dynamic program over
// every amount up to a limit, written without the solver's ideas. A piece
// costs 1, or 1 + kFetchCost when the stock has run out of it, so the least
// cost is the fewest fetched pieces first and the fewest pieces second.

#include "core/cash_rule.h"
#include "core/cash_stock.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

namespace tallivo::test {

class ExhaustiveSearch {
public:
    static constexpr std::int64_t kFetchCost = 1'000'000'000;
    static constexpr std::int64_t kNone = std::numeric_limits<std::int64_t>::max() / 2;

    struct Answer {
        AmountBreakdown pieces;
        AmountBreakdown fetched; // beyond the stock
        bool fetches() const { return fetched != AmountBreakdown{}; }
    };

    ExhaustiveSearch(int limit, const CashRule& rule, const CashStock& stock)
        : m_limit(limit), m_rule(rule), m_stock(stock)
    {
        // m_best[slot][a]: the least cost of `a` in the pieces of slot and
        // smaller; m_best[kSlotCount] is the empty set.
        m_best.assign(kSlotCount + 1, std::vector<std::int64_t>(limit + 1, kNone));
        m_best[kSlotCount][0] = 0;
        for (int slot = kSlotCount - 1; slot >= 0; --slot)
            addSlot(slot);
    }

    // Nothing when no pieces within the rule make the amount.
    std::optional<Answer> answer(int amount) const
    {
        if (m_best[0][amount] >= kNone)
            return std::nullopt;
        Answer answer;
        int rest = amount;
        for (int slot = 0; slot < kSlotCount; ++slot) {
            const int face = kDenominations[slot].faceValue;
            // The most pieces of this face that still allow the least cost.
            for (std::int64_t c = std::min<std::int64_t>(maxCount(slot), rest / face);; --c) {
                const std::int64_t below = m_best[slot + 1][rest - c * face];
                if (below < kNone && cost(slot, c) + below == m_best[slot][rest]) {
                    answer.pieces.counts[slot] = static_cast<Amount>(c);
                    answer.fetched.counts[slot] =
                        static_cast<Amount>(std::max<std::int64_t>(0, c - m_stock.count(slot)));
                    rest -= static_cast<int>(c * face);
                    break;
                }
            }
        }
        return answer;
    }

private:
    std::int64_t maxCount(int slot) const
    {
        const std::int64_t usable = m_limit / kDenominations[slot].faceValue;
        return m_rule.hasMaximum(slot) ? std::min<std::int64_t>(m_rule.maxCount(slot), usable)
                                       : usable;
    }

    std::int64_t cost(int slot, std::int64_t count) const
    {
        const std::int64_t beyondStock = std::max<std::int64_t>(0, count - m_stock.count(slot));
        return count + kFetchCost * beyondStock;
    }

    void addSlot(int slot)
    {
        const int face = kDenominations[slot].faceValue;
        const std::vector<std::int64_t>& below = m_best[slot + 1];
        std::vector<std::int64_t>& best = m_best[slot];
        const std::int64_t minimum = m_rule.minCount(slot);
        const std::int64_t maximum = maxCount(slot);
        if (minimum > maximum)
            return;

        // The minimum first, then the pieces beyond it as 0/1 items in bundles
        // of 1, 2, 4, ... pieces: stock pieces at cost 1, bank pieces dearer.
        const std::int64_t base = minimum * face;
        for (std::int64_t a = base; a <= m_limit; ++a) {
            if (below[a - base] < kNone)
                best[a] = below[a - base] + cost(slot, minimum);
        }
        const std::int64_t fromStock =
            std::clamp<std::int64_t>(m_stock.count(slot) - minimum, 0, maximum - minimum);
        const std::int64_t fromBank = maximum - minimum - fromStock;
        for (const auto& [pieces, unitCost] :
             {std::pair{fromStock, std::int64_t{1}}, std::pair{fromBank, 1 + kFetchCost}}) {
            std::int64_t left = pieces;
            for (std::int64_t bundle = 1; left > 0; bundle *= 2) {
                const std::int64_t n = std::min(bundle, left);
                left -= n;
                const std::int64_t weight = n * face;
                for (std::int64_t a = m_limit; a >= weight; --a) {
                    if (best[a - weight] < kNone)
                        best[a] = std::min(best[a], best[a - weight] + n * unitCost);
                }
            }
        }
    }

    int m_limit = 0;
    CashRule m_rule;
    CashStock m_stock;
    std::vector<std::vector<std::int64_t>> m_best;
};

} // namespace tallivo::test
