#pragma once

// The 金種表 the command writes: text for people, CSV for spreadsheets, JSON
// for programs, a workbook (.xlsx) with the table and the 金種別集計.

#include "batch/batch.h"
#include "batch/cash_part.h"
#include "batch/payroll_reader.h"
#include "core/bank_order.h"
#include "core/stock_plan.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tallivo::cli {

enum class Format { Text, Csv, Json, Xlsx };

struct ReportOptions {
    Format format = Format::Text;
    bool totalsOnly = false;
    bool bankOrder = false; // bundles of notes, rolls of coins, loose pieces
    batch::Encoding encoding = batch::Encoding::Utf8;
    std::string period{}; // -f xlsx: "支給日 2027年1月25日", in the page header
};

// How a name shows on a terminal (terminalText): the columns it takes, and
// whether it is shown as it is, with nothing escaped.
struct ShownName {
    int width = 0;
    bool asIs = true;
};

struct ReportRow {
    std::size_t input = 0; // which input it came from
    long line = 0;
    std::vector<std::string> names;
    Amount amount = 0;
    AmountBreakdown pieces;             // as the row is paid
    AmountBreakdown fromBank;           // the part of them fetched for it (with a stock)
    std::string id;                     // 社員番号, for the pages; may be empty
    std::string group;                  // 所属, for the pages; may be empty
    BankReason bank = BankReason::None; // why it takes from the bank (with a stock)
    // With a 支払区分 or a split: `amount` is the cash part, this the part
    // paid by transfer. A row without a cash part has no envelope: it is
    // kept for the list of those paid only by transfer, never in the table.
    Amount transfer = 0;
    bool envelope = true;
    // How each name shows on a terminal, when the source noted it (else empty).
    std::vector<ShownName> shownNames{};
};

// The widest cells of a report's rows, noted as they are spooled, so that
// the text table is laid out without a pass to measure them: the names'
// widths on a terminal, and the largest figures (a figure written wider is a
// larger one).
struct ColumnMaxima {
    long rows = 0;
    std::vector<int> nameWidths;
    Amount amount = 0;
    AmountBreakdown counts; // each denomination's largest count
    std::int64_t pieces = 0;
    std::array<bool, 3> bankReasons{}; // seen, by BankReason

    void see(const ReportRow& row);
    // The same, with the row's names already measured (in `names`).
    void see(const ReportRow& row, const std::vector<ShownName>& names);
};

// The rows of a report, read from the start once per pass.
class RowSource {
public:
    virtual ~RowSource() = default;
    virtual bool rewind() = 0;
    virtual bool next(ReportRow& row) = 0;
};

struct ReportData {
    RowSource* rows = nullptr; // nothing for the totals only
    // The widest cells of the rows, when the source noted them; else the
    // text table measures the rows in a pass of their own first.
    const ColumnMaxima* maxima = nullptr;
    const batch::Batch* totals = nullptr;
    // Whether the 2,000 yen column is in use (else it shows "-").
    bool nisenColumn = true;
    // The bank order for --bank: what a stock lacks, or all the pieces.
    const BankOrder* bankOrder = nullptr;
    // The fee of the bank order, and the profile it comes from.
    std::optional<std::int64_t> fee;
    std::string feeProfileName;
    // Told when a stock was given: the rows that take pieces from the bank,
    // and those among them the stock could pay only beyond 20 coins of a kind.
    std::int64_t rowsShortOfStock = 0;
    std::int64_t rowsKeptToTheCoinLimit = 0;
    bool withStock = false;
    std::vector<std::string> nameTitles;
    // How many lines were left out on request (--skip-bad); nothing when none
    // could be.
    std::optional<std::int64_t> skippedLines;
    // Who was paid how, when an input says (a 支払区分, a split): the
    // footer's lines of those paid by transfer and those without an envelope.
    const batch::PaymentTally* payments = nullptr;
};

// The footer's lines of a payment tally, caption and figure, in the order
// every format writes them.
std::vector<std::pair<std::string, std::int64_t>> paymentLines(const batch::PaymentTally& tally);

// Where the report goes. `row` names the row a text belongs to, so a failure
// can say which.
class OutputSink {
public:
    virtual ~OutputSink() = default;
    virtual bool write(std::string_view text, const ReportRow* row) = 0;
};

// Writes the whole report; false at the first write that fails.
bool writeReport(OutputSink& out, const ReportData& data, const ReportOptions& options);

// A name for a terminal: control characters (and the marks that reorder
// text) shown as escapes, so a name cannot move the cursor or hide itself.
// Tabs are kept when `keepTabs` (a line of a TSV file in a message).
std::string terminalText(std::string_view text, bool keepTabs = false);
// The columns terminalText(text) takes on a terminal.
int terminalWidth(std::string_view text);
ShownName shownName(std::string_view text);

} // namespace tallivo::cli
