#pragma once

// What goes on paper: the rows of a payroll (or of the main window's entries)
// with their breakdowns and totals, the pay date, and how the pages are set
// up. Plain C++, so the command fills it without loading a toolkit.

#include "core/bank_order.h"
#include "core/calculation.h"
#include "core/denominations.h"

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tallivo::print {

struct ReportRow {
    long number = 0;                // "No": the row's number in its list
    std::vector<std::string> names; // one or more name cells (UTF-8)
    Amount amount = 0;
    AmountBreakdown breakdown;
};

// The rows and their totals. The totals are summed as each row is added, so
// they always agree with the rows.
class Report {
public:
    std::string title;                     // what is paid, e.g. "1月分 給与"; may be empty
    std::chrono::year_month_day payDate{}; // 支給日
    // What to fetch from the bank, when that is not all the pieces (a stock
    // pays part of them); else the pieces of the totals.
    std::optional<BankOrder> bankOrder;
    // Whether the pages show the 2,000 yen note's figures (else "-", and the
    // note marked as not used): some row may be paid with it.
    bool nisenColumn = true;

    // A row and the pieces it is paid with (its breakdown, or what its rule
    // or a stock gave). False, and nothing added, when the pieces do not make
    // up the amount.
    bool addRow(long number, std::vector<std::string> names, Amount amount,
                const AmountBreakdown& pieces);
    void reserve(std::size_t rows) { m_rows.reserve(rows); }

    const std::vector<ReportRow>& rows() const { return m_rows; }
    const WideTally& totals() const { return m_totals; }

private:
    std::vector<ReportRow> m_rows;
    WideTally m_totals;
};

// The main window's entries as a report: one row per readable entry, numbered
// by its entry, broken down with the 2,000 yen note or without as the window's
// switch says (and its column shown or not with it), the totals the same as
// Execute shows.
Report reportFromEntries(const EntryTexts& entries, bool includeNisen,
                         std::chrono::year_month_day payDate);

enum class Layout {
    Table,   // 金種表
    Receipt, // 受領印一覧
    Slips,   // 封筒用明細
};
enum class Paper { A4, B5, A3 };
enum class Orientation { Portrait, Landscape };

struct PageSetup {
    Paper paper = Paper::A4;
    Orientation orientation = Orientation::Portrait;
};

// The names the command line and the preview use for the choices.
struct LayoutName {
    Layout layout;
    std::string_view option; // --layout=
    std::string_view title;  // heading and menu text
};
inline constexpr LayoutName kLayoutNames[] = {
    {Layout::Table, "table", "金種表"},
    {Layout::Receipt, "receipt", "受領印一覧"},
    {Layout::Slips, "slips", "封筒用明細"},
};
struct PaperName {
    Paper paper;
    std::string_view name;
};
inline constexpr PaperName kPaperNames[] = {
    {Paper::A4, "A4"},
    {Paper::B5, "B5"},
    {Paper::A3, "A3"},
};

std::string_view layoutTitle(Layout layout);
std::optional<Layout> layoutFromOption(std::string_view option);
std::string_view paperName(Paper paper);
std::optional<Paper> paperFromName(std::string_view name); // A4, a4, ...

// "2026年1月25日"
std::string japaneseDate(std::chrono::year_month_day date);
// YYYY-MM-DD, a valid calendar date; nothing otherwise.
std::optional<std::chrono::year_month_day> parseIsoDate(std::string_view text);
std::chrono::year_month_day today();

// A number as the pages write it: grouped by thousands, zero as "0".
std::string groupedNumber(std::int64_t value);

} // namespace tallivo::print
