#pragma once

// The payroll sheet's list: named rows with an amount each, each row's
// breakdown kept beside it, and the tally over all rows kept up to date by the
// difference each change makes. An edit costs the same for ten rows as for a
// hundred thousand; only the 2,000 yen switch breaks every row down again.
// Plain C++: the sheet window adapts it to its table, a printer reads it.

#include "amount_text.h"
#include "denominations.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tallivo::batch {

// What a row holds of its own: the rest follows from it.
struct PayrollEntry {
    std::string name;
    Amount amount = 0; // 0 to kMaxEntryAmount

    friend bool operator==(const PayrollEntry&, const PayrollEntry&) = default;
};

struct PayrollListRow {
    std::string name;
    Amount amount = 0;
    AmountBreakdown breakdown; // by the list's 2,000 yen switch

    // The pieces of this row's breakdown.
    std::int64_t pieces() const;
};

class PayrollList {
public:
    explicit PayrollList(bool includeNisen = true) : m_includeNisen(includeNisen) {}

    int size() const { return int(m_rows.size()); }
    bool empty() const { return m_rows.empty(); }
    const PayrollListRow& row(int index) const { return m_rows[std::size_t(index)]; }
    const std::vector<PayrollListRow>& rows() const { return m_rows; }
    PayrollEntry entry(int index) const;
    std::vector<PayrollEntry> entries(int first, int count) const;

    // The counts summed over all rows: exact for any number of rows.
    const WideTally& tally() const { return m_tally; }
    bool includeNisen() const { return m_includeNisen; }

    void setName(int index, std::string name);
    // Amounts below zero count as zero, as the breakdown treats them.
    void setAmount(int index, Amount amount);
    void set(int index, PayrollEntry entry);

    // Inserts the entries before `index` (size() appends).
    void insert(int index, const std::vector<PayrollEntry>& entries);
    // Removes `count` rows from `index` and gives them back, for an undo.
    std::vector<PayrollEntry> remove(int index, int count);
    // Moves `count` rows starting at `from` so that the first of them ends up
    // at `to` (an index into the list as it is after the move).
    void move(int from, int count, int to);
    void assign(const std::vector<PayrollEntry>& entries);
    void clear() { assign({}); }

    // Breaks every row down again: the only change that touches all rows.
    void setIncludeNisen(bool includeNisen);

private:
    PayrollListRow makeRow(PayrollEntry entry) const;

    std::vector<PayrollListRow> m_rows;
    WideTally m_tally;
    bool m_includeNisen = true;
};

} // namespace tallivo::batch
