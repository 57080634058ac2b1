#pragma once

// What goes on paper: the rows of a payroll (or of the main window's entries)
// with their breakdowns and totals, the pay date, and how the pages are set
// up. Plain C++, so the command fills it without loading a toolkit.

#include "batch/cash_part.h"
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
    std::string id;                 // 社員番号; may be empty
    std::string group;              // 所属; may be empty
    Amount amount = 0;              // what the envelope holds: the cash part of a split
    AmountBreakdown breakdown;
    Amount transfer = 0; // the part paid by transfer, shown on the slip
};

// The rows of one 所属, in list order, and their sums.
struct Department {
    std::string name; // empty for the rows without one
    std::vector<std::size_t> rows;
    std::int64_t amount = 0;
    WideTally tally;
};

// The boxes for seals under a form: at least one, at most four.
inline constexpr std::size_t kMaxStamps = 4;
inline constexpr std::string_view kDefaultStamps[] = {"作成", "確認", "承認"};
std::vector<std::string> defaultStamps();

// The labels of the stamp boxes from "作成,確認,承認" (a full-width comma or
// 、 also separates); nothing when there are none, more than four, or an
// empty one.
std::optional<std::vector<std::string>> parseStamps(std::string_view text);
std::string joinStamps(const std::vector<std::string>& stamps);

// The rows and their totals. The totals are summed as each row is added, so
// they always agree with the rows.
class Report {
public:
    // What every page says of itself: whose pages, what is paid for which
    // period, and the boxes the people who make, check and approve it stamp.
    std::string company;                   // 会社名; may be empty
    std::string title;                     // what is paid, e.g. "給与", "賞与"; may be empty
    std::string period;                    // e.g. "2027年1月分"; empty: the month of 支給日
    std::chrono::year_month_day payDate{}; // 支給日
    std::vector<std::string> stamps = defaultStamps();

    // How the rows are arranged: by 所属, with a subtotal for each and their
    // summary on the last page (and, if asked, each from a new page); and the
    // running total carried from page to page on the 金種表.
    bool byDepartment = false;
    bool pagePerDepartment = false;
    bool carriedTotals = false;
    // What to fetch from the bank, when that is not all the pieces (a stock
    // pays part of them); else the pieces of the totals.
    std::optional<BankOrder> bankOrder;
    // Whether the pages show the 2,000 yen note's figures (else "-", and the
    // note marked as not used): some row may be paid with it.
    bool nisenColumn = true;
    // Who was paid how, when the list says (a 支払区分, a split): the rows
    // are then those with a cash part, and the pages say how many others
    // are paid only by transfer.
    std::optional<batch::PaymentTally> payments;

    // A row and the pieces it is paid with (its breakdown, or what its rule
    // or a stock gave). False, and nothing added, when the pieces do not make
    // up the amount.
    bool addRow(long number, std::vector<std::string> names, Amount amount,
                const AmountBreakdown& pieces);
    // The same with its 社員番号 and 所属: `row.breakdown` holds its pieces.
    bool addRow(ReportRow row);
    void reserve(std::size_t rows) { m_rows.reserve(rows); }

    const std::vector<ReportRow>& rows() const { return m_rows; }
    const WideTally& totals() const { return m_totals; }
    // Whether any row has a 社員番号 or a 所属: the pages give them a column.
    bool hasIds() const { return m_hasIds; }
    bool hasGroups() const { return m_hasGroups; }
    // Grouped by 所属 (when byDepartment and the rows have one).
    bool grouped() const { return byDepartment && m_hasGroups; }

    // The 所属 in the order they first appear, those without one last.
    std::vector<Department> departments() const;
    // The rows in the order they are printed: by department when grouped,
    // else as listed.
    std::vector<std::size_t> printOrder() const;

    // "2027年1月分" as given, else from 支給日; and with the title,
    // "2027年1月分 給与".
    std::string periodText() const;
    std::string headline() const;

private:
    bool m_hasIds = false;
    bool m_hasGroups = false;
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
    Table,    // 金種表
    Receipt,  // 受領印一覧
    Slips,    // 封筒用明細
    Envelope, // 封筒: one slip a page, printed on the envelope
};
enum class Paper { A4, B5, A3, Kaku8, Naga3, Naga4 };
// The envelopes the envelope layout prints on, and only it.
bool isEnvelope(Paper paper);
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
    {Layout::Envelope, "envelope", "封筒"},
};
struct PaperName {
    Paper paper;
    std::string_view name;  // --paper=, any case
    std::string_view title; // the menu's text
    double widthMm;         // portrait
    double heightMm;
};
inline constexpr PaperName kPaperNames[] = {
    {Paper::A4, "A4", "A4", 210, 297},
    {Paper::B5, "B5", "B5", 182, 257},
    {Paper::A3, "A3", "A3", 297, 420},
    {Paper::Kaku8, "kaku8", "角形8号", 119, 197},
    {Paper::Naga3, "naga3", "長形3号", 120, 235},
    {Paper::Naga4, "naga4", "長形4号", 90, 205},
};
inline constexpr Paper kDefaultEnvelope = Paper::Naga3;

std::string_view layoutTitle(Layout layout);
std::optional<Layout> layoutFromOption(std::string_view option);
std::string_view paperName(Paper paper);
std::optional<Paper> paperFromName(std::string_view name); // A4, a4, kaku8, ...
const PaperName& paperInfo(Paper paper);

// "2026年1月25日"
std::string japaneseDate(std::chrono::year_month_day date);
// YYYY-MM-DD, a valid calendar date; nothing otherwise.
std::optional<std::chrono::year_month_day> parseIsoDate(std::string_view text);
std::chrono::year_month_day today();
// "2027年1月分": the month of a date, as a pay period.
std::string monthPeriod(std::chrono::year_month_day date);
// A pay period as given: YYYY-MM as "2027年1月分", other text as it is.
std::string periodFromOption(std::string_view text);

// A number as the pages write it: grouped by thousands, zero as "0".
std::string groupedNumber(std::int64_t value);

} // namespace tallivo::print
