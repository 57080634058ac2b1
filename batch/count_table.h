#pragma once

// A drawer's count as rows of cells and summary lines, the same wherever it
// is shown: the count window, the printed page and `tallivo-cli count`. Each
// of them chooses its columns and lines and lays them out; none works a
// figure out or words a line again.

#include "core/cash_count.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tallivo::batch {

class CountTable {
public:
    enum class Column : std::uint8_t {
        Name,         // 一万円 ... 一円, 合計
        Loose,        // pieces counted one by one (empty when none)
        Packs,        // bundles or rolls, "3 帯" / "2 本" (empty when none)
        Pieces,       // all the pieces
        Value,        // their value
        Kept,         // pieces kept as the float
        Deposit,      // pieces deposited, or "不足 N" where the float lacks N
        KeptValue,    // the value kept
        DepositValue, // the value deposited
    };

    enum class Style : std::uint8_t {
        Plain,   // for spreadsheets and programs: digits only, 過不足 signed
        Printed, // for people on paper or a terminal: grouped, zero as 0, 円
        Screen,  // as Printed, but a row's zero left empty so figures stand out
    };

    enum class Line : std::uint8_t {
        Opening,   // 釣銭準備金 (with 予定額 from its parts)
        Sales,     // 現金売上
        Payouts,   // 支払
        Expected,  // 予定額: the figure, why there is none, or no value
        Counted,   // 数えた金額
        Balance,   // 過不足 (no value without 予定額)
        FloatMode, // how the float is given
        Kept,      // the float kept, or that it cannot be
        Deposit,   // 入金額 (only when the float can be kept)
        Lacking,   // one per denomination the float lacks, with `slot`
        Status,    // the float and the deposit in one sentence
    };

    struct Cell {
        std::string text;
        bool shortfall = false; // a figure to show as lacking (in red)
    };

    struct Row {
        std::vector<Cell> cells; // one per column asked for
        bool emphasis = false;   // the totals
    };

    struct Summary {
        Line line;
        std::string caption;
        // The value as the style writes it: one cell, or for 過不足 in the
        // plain style the signed difference and its name. Empty: not given.
        std::vector<std::string> values;
        bool emphasis = false;  // 過不足 and 入金額, the figures a count is for
        bool shortfall = false; // a value that says something is wrong
        int slot = -1;          // the denomination of a Lacking line
    };

    CountTable(const CountSheet& sheet, std::vector<Column> columns, Style style);

    // The columns' captions, as the command writes them.
    const std::vector<std::string>& header() const { return m_header; }
    // The ten denominations, largest first, then the totals.
    const std::vector<Row>& rows() const { return m_rows; }
    const std::vector<Summary>& summary() const { return m_summary; }
    // The line of that kind (the first, for Lacking), or nullptr.
    const Summary* find(Line line) const;

    static std::string plain(std::int64_t value);
    // Grouped by thousands; zero is "0".
    static std::string grouped(std::int64_t value);

private:
    std::string number(std::int64_t value, bool blankZero) const;
    std::string yen(std::int64_t value) const;
    void addRows(const CountSheet& sheet);
    void addSummary(const CountSheet& sheet);

    std::vector<Column> m_columns;
    Style m_style;
    std::vector<std::string> m_header;
    std::vector<Row> m_rows;
    std::vector<Summary> m_summary;
};

} // namespace tallivo::batch
