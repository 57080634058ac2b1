#pragma once

// The 金種表 as rows of cells, the same wherever it is written: the command's
// text and CSV reports, the payroll sheet's export. A header, a row per
// amount (names, amount, the ten counts, pieces), the totals of counts and of
// values, and the bank order (bundles of notes and rolls of coins, and loose
// pieces).

#include "core/bank_order.h"
#include "core/denominations.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tallivo::batch {

class KinshuTable {
public:
    using Cells = std::vector<std::string>;
    using Number = std::string (*)(std::int64_t);

    // Figures as digits only (for spreadsheets) or grouped by thousands, zero
    // written "0" (for people).
    static std::string plain(std::int64_t value);
    static std::string grouped(std::int64_t value);
    // plain(), appended to `out`.
    static void appendPlain(std::string& out, std::int64_t value);

    // `nameTitles`: one title per name column ("氏名" when there is one);
    // `nisenColumn`: whether the 2,000 yen note's cells show figures or "-".
    KinshuTable(std::vector<std::string> nameTitles, bool nisenColumn, Number number);

    int nameColumnCount() const { return int(m_nameTitles.size()); }

    // Each call replaces the cells the previous one gave (a row reuses their
    // strings: a long table allocates nothing per row).
    const Cells& header();
    const Cells& row(const std::vector<std::string>& names, Amount amount,
                     const AmountBreakdown& breakdown);
    const Cells& countTotals(const WideTally& tally);
    const Cells& valueTotals(const WideTally& tally);
    const Cells& bankPacks(const BankOrder& order);
    const Cells& bankLoose(const BankOrder& order);

private:
    void startRow(const std::string& caption);
    void pushCount(int slot, std::int64_t count);
    // A figure by the table's way of writing them, into a cell's string.
    void write(std::string& cell, std::int64_t value) const;

    std::vector<std::string> m_nameTitles;
    bool m_nisenColumn = true;
    Number m_number = plain;
    Cells m_cells;
};

} // namespace tallivo::batch
