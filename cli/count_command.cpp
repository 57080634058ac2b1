/*
 * Turns a drawer's count of notes and coins into a report. Arguments are parsed into CountOptions,
 * the count is read from operands, a file or standard input, and workOutCount makes a CountSheet
 * from the collected inputs. That sheet, with the labels and any order of change, goes into a
 * CountReportData, which is laid out as text, CSV or JSON; the three layouts draw on the same
 * CountTable, so their figures agree. Reading and checking come first and the report is written
 * last, so a refused input leaves the output untouched. Failures are told on standard error and
 * become an exit status.
 */
#include "cli/count_command.h"

#include "batch/count_list.h"
#include "batch/count_table.h"
#include "batch/csv.h"
#include "batch/display_width.h"
#include "batch/file_io.h"
#include "batch/text_encoding.h"
#include "cli/command_line.h"
#include "cli/option_parser.h"
#include "core/amount_text.h"
#include "core/bank_order.h"
#include "core/cash_rule.h"
#include "core/fee_profile.h"
#include "core/text_error.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string_view>

namespace tallivo::cli {
namespace {

// ------------------------------------------------------------ the report

using batch::CountTable;
using Column = CountTable::Column;
using Line = CountTable::Line;

// The order of the first three columns is relied on elsewhere: jsonReport takes pieces from cell 1
// and value from cell 2. Kept and Deposit are therefore appended after them, and only when there
// is a float plan.
CountTable commandTable(const CountSheet& data, CountTable::Style style)
{
    std::vector<Column> columns{Column::Name, Column::Pieces, Column::Value};
    if (data.floatPlan) {
        columns.push_back(Column::Kept);
        columns.push_back(Column::Deposit);
    }
    return CountTable(data, std::move(columns), style);
}

// Row 0 is the header and the last row is the table's totals. textReport places its rules by these
// two positions.
std::vector<std::vector<std::string>> tableRows(const CountTable& table)
{
    std::vector<std::vector<std::string>> rows{table.header()};
    for (const CountTable::Row& row : table.rows()) {
        std::vector<std::string> cells;
        for (const CountTable::Cell& cell : row.cells)
            cells.push_back(cell.text);
        rows.push_back(std::move(cells));
    }
    return rows;
}

// The lines under the table: 予定額 and 過不足, the float and the deposit.
std::vector<std::vector<std::string>> summaryLines(const CountTable& table,
                                                   bool floatIsTomorrows = false)
{
    std::vector<std::vector<std::string>> lines;
    for (const CountTable::Summary& summary : table.summary()) {
        // Other kinds of summary line, such as Line::Status, are left out here. When the float is
        // tomorrow's, a Kept line that carries a shortfall is left out too, because what is
        // lacking appears as change to fetch instead.
        const bool wanted =
            summary.line == Line::Expected || summary.line == Line::Balance ||
            (summary.line == Line::Kept && !(floatIsTomorrows && summary.shortfall)) ||
            summary.line == Line::Deposit;
        if (!wanted || summary.values.empty())
            continue;
        lines.push_back({summary.caption});
        lines.back().insert(lines.back().end(), summary.values.begin(), summary.values.end());
    }
    return lines;
}

// Lays out cells in columns, the first aligned left and the rest right. `rulesBefore` holds
// indexes of rows that get a dashed line above them; an index given twice still draws one line.
// Rows may have different numbers of cells.
std::string alignedLines(const std::vector<std::vector<std::string>>& rows,
                         const std::vector<std::size_t>& rulesBefore)
{
    std::vector<int> widths;
    for (const auto& cells : rows) {
        widths.resize(std::max(widths.size(), cells.size()), 0);
        for (std::size_t c = 0; c < cells.size(); ++c)
            widths[c] = std::max(widths[c], batch::displayWidth(cells[c]));
    }
    // Starts at -2 because the loop adds a gap of 2 for each column, while gaps stand only between
    // columns. Widths 6, 3 and 7 give -2 + 8 + 5 + 9 = 20, which is 6 + 2 + 3 + 2 + 7. Without
    // columns it stays negative, hence the max with 0 below.
    int ruleWidth = -2;
    for (int w : widths)
        ruleWidth += w + 2;
    std::string out;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        if (std::find(rulesBefore.begin(), rulesBefore.end(), r) != rulesBefore.end())
            out += std::string(std::size_t(std::max(ruleWidth, 0)), '-') + "\n";
        std::string line;
        for (std::size_t c = 0; c < rows[r].size(); ++c) {
            const std::string& cell = rows[r][c];
            // Padding is counted in display width, not bytes: a kanji takes three bytes in UTF-8,
            // so size() would put the columns out of line. The width of a column is the maximum
            // over its cells, so the difference is not negative.
            const std::string pad(std::size_t(widths[c] - batch::displayWidth(cell)), ' ');
            if (c > 0)
                line += "  ";
            line += c == 0 ? cell + pad : pad + cell;
        }
        // A padded first cell with nothing after it, or an empty last cell, would otherwise leave
        // spaces at the end of the line.
        while (!line.empty() && line.back() == ' ')
            line.pop_back();
        out += line + "\n";
    }
    return out;
}

// The lines of what stays beside the figures: the register and the note.
std::vector<std::vector<std::string>> labelLines(const CountReportData& data)
{
    std::vector<std::vector<std::string>> lines;
    if (!data.registerName.empty())
        lines.push_back({"レジ", data.registerName});
    if (!data.note.empty())
        lines.push_back({"メモ", data.note});
    return lines;
}

// Tomorrow's change, a denomination a row: bundles or rolls, loose, pieces, value.
std::vector<std::vector<std::string>> changeRows(const CountReportData& data,
                                                 std::string (*number)(std::int64_t))
{
    // Empty when there is no change order, which callers take as "no section". With an order there
    // are always at least the heading and the total, even if no denomination has to be fetched, so
    // `size() - 1` is a valid row index for textReport.
    std::vector<std::vector<std::string>> rows;
    if (!data.change)
        return rows;
    const BankOrder& fetch = data.change->fetch;
    rows.push_back({"両替", "帯封・棒金", "バラ", "枚数", "金額"});
    for (int slot = 0; slot < kSlotCount; ++slot) {
        // Denominations with nothing to fetch get no row, unlike the JSON report, where the arrays
        // keep a place for every slot.
        if (fetch.count(slot) == 0)
            continue;
        rows.push_back({std::string(kDenominations[slot].name), number(fetch.bundles(slot)),
                        number(fetch.loose(slot)), number(fetch.count(slot)),
                        number(fetch.count(slot) * kDenominations[slot].faceValue)});
    }
    rows.push_back({"合計", "", "", number(fetch.totalPieces()), number(fetch.totalAmount())});
    return rows;
}

std::string textReport(const CountReportData& report)
{
    const CountTable table = commandTable(report.sheet, CountTable::Style::Printed);
    const auto rows = tableRows(table);
    // One rule goes under the header (before row 1) and one above the totals (before the last
    // row).
    std::string out = alignedLines(rows, {1, rows.size() - 1});
    // The summary and labels are aligned as a block of their own, so a long note does not widen
    // the columns of the count table.
    auto summary = summaryLines(table, report.floatIsTomorrows);
    for (auto& line : labelLines(report))
        summary.push_back(std::move(line));
    if (!summary.empty())
        out += "\n" + alignedLines(summary, {});
    // The fee line sits inside this block because a fee belongs to an order of change. It is
    // missing when no profile was given or the profile has no tier for the order.
    if (const auto change = changeRows(report, CountTable::grouped); !change.empty()) {
        out += "\n" + alignedLines(change, {1, change.size() - 1});
        if (report.changeFee)
            out += "両替手数料  " + CountTable::grouped(*report.changeFee) + " 円 (" +
                   report.feeProfileName + ")\n";
    }
    return out;
}

// Starts with a UTF-8 byte order mark, by which spreadsheet programs recognise the encoding of the
// Japanese text, and ends lines with CRLF. The blocks follow one another without blank lines and
// differ in their number of cells, so a reader cannot expect a rectangular table.
std::string csvReport(const CountReportData& report)
{
    const CountSheet& data = report.sheet;
    std::string out(batch::kUtf8Bom);
    auto line = [&](const std::vector<std::string>& cells) {
        for (std::size_t c = 0; c < cells.size(); ++c) {
            if (c > 0)
                out += ',';
            out += batch::quoteCsvCell(cells[c]);
        }
        out += "\r\n";
    };
    // Plain style keeps thousands separators out of the figures; a grouped 30,000 would contain
    // the comma that separates cells.
    const CountTable table = commandTable(data, CountTable::Style::Plain);
    for (const auto& cells : tableRows(table))
        line(cells);
    for (const auto& cells : summaryLines(table, report.floatIsTomorrows))
        line(cells);
    for (const auto& cells : labelLines(report))
        line(cells);
    for (const auto& cells : changeRows(report, CountTable::plain))
        line(cells);
    if (report.changeFee)
        line({"両替手数料", CountTable::plain(*report.changeFee), report.feeProfileName});
    return out;
}

// A column of the ten denominations as a JSON array.
std::string jsonArray(const CountTable& table, std::size_t column)
{
    // Cell texts are put in as they stand, without quotes, so the table must be in Plain style for
    // them to be JSON numbers. The loop stops at kSlotCount and so leaves out the totals row,
    // which comes after the denominations.
    std::string out = "[";
    for (int slot = 0; slot < kSlotCount; ++slot)
        out += (slot > 0 ? "," : "") + table.rows()[std::size_t(slot)].cells[column].text;
    return out + "]";
}

// These words are part of the JSON format, so renaming one changes what readers of the report must
// match. Even leaves the switch and is answered by the last return, which also gives the function
// a value on every path.
const char* balanceKey(Balance balance)
{
    switch (balance) {
    case Balance::Over:
        return "over";
    case Balance::Short:
        return "short";
    case Balance::Even:
        break;
    }
    return "even";
}

std::string jsonText(std::string_view text)
{
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\')
            out += '\\';
        // The cast matters where char is signed: a UTF-8 byte such as 0xE3 would be negative,
        // compare below 0x20 and be escaped as if it were a control character.
        if (static_cast<unsigned char>(c) < 0x20) {
            // An escape is six characters and the closing zero, so eight bytes are enough.
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
            continue;
        }
        out += c;
    }
    return out + "\"";
}

// Builds an array from `value(slot)` for every slot, in the order of kDenominations. It serves
// numbers that come from the plan, the count or the order rather than from a cell of the table,
// for which jsonArray is used.
template <typename Value> std::string jsonList(Value value)
{
    std::string out = "[";
    for (int slot = 0; slot < kSlotCount; ++slot)
        out += (slot > 0 ? "," : "") + CountTable::plain(value(slot));
    return out + "]";
}

// Keys for a discrepancy, a float, the expected parts and a change order appear only when the
// report has them, while register and note are always there, empty or not. Arrays have one entry
// per slot in the order of "denominations", so entry i of each array speaks of the same face.
std::string jsonReport(const CountReportData& report)
{
    const CountSheet& data = report.sheet;
    const CountTable table = commandTable(data, CountTable::Style::Plain);
    const CountTable::Row& totals = table.rows().back();
    std::string faces = "[";
    for (int slot = 0; slot < kSlotCount; ++slot)
        faces += (slot > 0 ? "," : "") + CountTable::plain(kDenominations[slot].faceValue);
    // The moment first: it is the one line that differs between two runs.
    std::string out =
        "{\n  \"countedAt\": " + jsonText(report.countedAt) + ",\n  \"denominations\": " + faces +
        "]" + ",\n  \"counts\": " + jsonArray(table, 1) +
        ",\n  \"values\": " + jsonArray(table, 2) + ",\n  \"pieces\": " + totals.cells[1].text +
        ",\n  \"amount\": " + totals.cells[2].text;
    // The Expected and Balance lines are dereferenced without a check: this relies on the table
    // having both whenever the sheet has a discrepancy.
    if (const std::optional<Discrepancy> d = data.discrepancy) {
        out += ",\n  \"expected\": " + table.find(Line::Expected)->values[0] +
               ",\n  \"difference\": " + table.find(Line::Balance)->values[0] +
               ",\n  \"balance\": \"" + balanceKey(d->balance) + "\"";
    }
    if (const std::optional<FloatPlan>& plan = data.floatPlan) {
        // JSON is data: the plan's own numbers, and what the float lacks when
        // it cannot be kept.
        out +=
            ",\n  \"float\": {\"kept\": " + jsonList([&](int slot) { return plan->kept[slot]; }) +
            ", \"deposit\": " + jsonList([&](int slot) { return plan->deposit[slot]; });
        // The two amounts are taken from the summary only for a plan that can be kept. Otherwise
        // the missing pieces per denomination take their place, so a reader can tell the cases
        // apart by which keys are present.
        if (plan->feasible())
            out += ", \"keptAmount\": " + table.find(Line::Kept)->values[0] +
                   ", \"depositAmount\": " + table.find(Line::Deposit)->values[0];
        else
            out += ", \"shortfall\": " + jsonList([&](int slot) { return plan->shortfall[slot]; });
        out += "}";
    }
    // The fields the window's history keeps of a count.
    const CashCount& count = data.count();
    out += ",\n  \"loose\": " + jsonList([&](int slot) { return count.loose(slot); }) +
           ",\n  \"packs\": " + jsonList([&](int slot) { return count.packs(slot); });
    if (const std::optional<ExpectedCash>& parts = data.inputs.expectedParts) {
        out += ",\n  \"opening\": " + CountTable::plain(parts->openingFund) +
               ",\n  \"sales\": " + CountTable::plain(parts->cashSales) +
               ",\n  \"payouts\": " + CountTable::plain(parts->payouts);
    }
    out += ",\n  \"register\": " + jsonText(report.registerName) +
           ",\n  \"note\": " + jsonText(report.note);
    // The fee is null both when no fee profile was given and when the profile has no tier for this
    // order; the key itself stays, so the object has the same shape each time.
    if (const std::optional<ChangeOrder>& change = report.change) {
        const BankOrder& fetch = change->fetch;
        out += ",\n  \"change\": {\"packs\": " +
               jsonList([&](int slot) { return fetch.bundles(slot); }) +
               ", \"loose\": " + jsonList([&](int slot) { return fetch.loose(slot); }) +
               ", \"pieces\": " + CountTable::plain(fetch.totalPieces()) +
               ", \"amount\": " + CountTable::plain(fetch.totalAmount()) + ", \"fee\": " +
               (report.changeFee ? CountTable::plain(*report.changeFee) : std::string("null")) +
               "}";
    }
    return out + "\n}\n";
}

// ------------------------------------------------------------ the command line

struct CountOptions {
    // Filled by the setters in kOptions and by the operand callback in parse. An empty string
    // stands for "not given" in the path fields and in floatValue, which is why their setters
    // refuse an empty value.
    Format format = Format::Text;
    std::string outputPath;
    std::optional<std::int64_t> expected;
    ExpectedCash parts;
    // Set by --opening, --sales or --payouts. A flag is needed because 0 is a legitimate amount:
    // --sales 0 must still lead to an expected sum, and must still conflict with --expected.
    bool fromParts = false;
    // Kept as typed. Whether it is an amount or a path is decided in runCountCommand, after the
    // whole command line is known.
    std::string floatValue;     // an amount, or a file of targets
    std::string patternPath;    // the shop's float per denomination
    std::string feeProfilePath; // the bank's fees for the change
    std::string registerName;
    std::string note;
    PieceCounts packs{}; // --rolls and --bundles
    bool help = false;
    std::vector<std::string> items; // "10000=3"
    std::vector<std::string> inputs;
};

// Whole yen, grouped by thousands or not, at most kMaxCountYen.
std::optional<std::int64_t> readYen(std::string_view value)
{
    return readWholeNumber(value, kMaxCountYen, true);
}

// Writes `field` only when the value reads as yen; otherwise returns the message to show. `option`
// is the name without its dashes. An empty refusal means the value was accepted, as for the other
// setters.
OptionRefusal setYen(std::int64_t& field, std::string_view value, const char* option)
{
    const std::optional<std::int64_t> yen = readYen(value);
    if (!yen)
        return std::string("not an amount of yen for --") + option + ": '" + std::string(value) +
               "'";
    field = *yen;
    return {};
}

// "500=1,100=2": packs of each face, each face once.
OptionRefusal addPacks(CountOptions& o, std::string_view value, bool bundles)
{
    const char* option = bundles ? "--bundles" : "--rolls";
    // The bound is <= so that an empty last item is looked at too. "500=1,100=2" gives items at 0
    // and 6, then begin becomes 12, past the size of 11, and the loop ends. "500=1," has size 6,
    // so begin 6 yields an empty item, which has no = and is refused.
    for (std::size_t begin = 0; begin <= value.size();) {
        const std::size_t end = std::min(value.find(',', begin), value.size());
        const std::string_view item = value.substr(begin, end - begin);
        const std::size_t equals = item.find('=');
        const std::optional<std::int64_t> face =
            readWholeNumber(item.substr(0, std::min(equals, item.size())), 10000);
        // Slot -1 stands for a face that is not a number or not a denomination. It is tested
        // before the slot is used as an index below.
        const int slot = face ? slotOfFace(*face).value_or(-1) : -1;
        const std::optional<std::int64_t> count =
            equals == std::string_view::npos
                ? std::nullopt
                : readWholeNumber(item.substr(equals + 1), kMaxPackCount, true);
        if (slot < 0 || !count)
            return std::string("not FACE=N for ") + option + ": '" + std::string(item) + "'";
        // Notes belong to --bundles and coins to --rolls, so a face under the wrong option is
        // refused rather than counted with the other pack size: 100 for notes, 50 for coins.
        const bool note = kDenominations[slot].kind == DenominationKind::Note;
        if (note != bundles)
            return std::string(note ? "notes come in bundles (--bundles), not rolls: '"
                                    : "coins come in rolls (--rolls), not bundles: '") +
                   std::string(item) + "'";
        // Both options fill the same array, and it keeps its counts between calls, so a face that
        // already has packs from an earlier item or an earlier use of the option is refused
        // instead of overwritten.
        if (o.packs[slot] != 0)
            return std::string("the ") + option + " of " + std::to_string(*face) +
                   " are given twice";
        o.packs[slot] = *count;
        begin = end + 1;
    }
    return {};
}

// The one table behind both parsing and help: parse hands it to parseOptions and countUsageText to
// optionHelpText, so an entry added here is accepted and listed together. An entry gives the long
// name, the short letter or 0, the argument's name or nullptr for none, the help in English and
// Japanese, and the setter. The setters capture nothing and work on the CountOptions passed in.
constexpr Option<CountOptions> kOptions[] = {
    {"format", 'f', "FORMAT", "text (the default), csv or json", "text (既定)、csv または json",
     [](CountOptions& o, std::string_view v) -> OptionRefusal {
         if (v == "text")
             o.format = Format::Text;
         else if (v == "csv")
             o.format = Format::Csv;
         else if (v == "json")
             o.format = Format::Json;
         else
             return "unknown format '" + std::string(v) + "'";
         return {};
     }},
    {"output", 'o', "FILE", "write to FILE, replaced only when all went well",
     "FILE に書きます。すべてうまくいったときだけ置き換えます",
     [](CountOptions& o, std::string_view v) -> OptionRefusal {
         // An empty path would mean standard output to writeOut, so --output '' is refused rather
         // than silently sent there.
         if (v.empty())
             return "not a file name: ''";
         o.outputPath = std::string(v);
         return {};
     }},
    {"expected", 0, "YEN", "what should be there (予定額): the difference\n(過不足) is shown",
     "あるはずの金額 (予定額)。過不足を表示します",
     [](CountOptions& o, std::string_view v) {
         // setYen needs a number to write into, so the optional is filled first.
         o.expected.emplace();
         return setYen(*o.expected, v, "expected");
     }},
    {"opening", 0, "YEN", "or 予定額 from its parts: the change fund the\nday began with,",
     "または予定額を内訳から: 一日の初めの釣銭準備金",
     [](CountOptions& o, std::string_view v) {
         o.fromParts = true;
         return setYen(o.parts.openingFund, v, "opening");
     }},
    {"sales", 0, "YEN", "plus the cash sales,", "に現金売上を足し、",
     [](CountOptions& o, std::string_view v) {
         o.fromParts = true;
         return setYen(o.parts.cashSales, v, "sales");
     }},
    {"payouts", 0, "YEN", "minus the cash paid out", "現金の支払を引きます",
     [](CountOptions& o, std::string_view v) {
         o.fromParts = true;
         return setYen(o.parts.payouts, v, "payouts");
     }},
    {"float", 0, "AMOUNT|FILE",
     "the change fund to keep (釣銭準備金): an amount,\n"
     "kept in a till's shape, or a file of pieces to keep\n"
     "per denomination (face,count lines); the deposit\n"
     "(入金) is shown",
     "残す釣銭準備金: 金額 (レジの準備金の形で) か、金種\n"
     "ごとに残す枚数のファイル (金種,枚数 の行)。\n"
     "入金を表示します",
     [](CountOptions& o, std::string_view v) -> OptionRefusal {
         // runCountCommand takes an empty floatValue for "no --float", so an empty argument has to
         // be stopped here or it would be ignored.
         if (v.empty())
             return "--float takes an amount or a file";
         o.floatValue = std::string(v);
         return {};
     }},
    {"pattern", 0, "FILE",
     "the shop's float per denomination (face,count\n"
     "lines): the shape an amount given to --float is\n"
     "kept in, and tomorrow's float, from which the\n"
     "change to fetch (両替) is shown",
     "店の準備金の金種ごとの枚数 (金種,枚数 の行)。\n"
     "--float の金額はこの形で残し、明日の準備金に\n"
     "足りない両替の注文を表示します",
     [](CountOptions& o, std::string_view v) -> OptionRefusal {
         if (v.empty())
             return "not a file name: ''";
         o.patternPath = std::string(v);
         return {};
     }},
    {"fee-profile", 0, "FILE",
     "the bank's fee tiers (\"11-500 = 550\"), for the\n"
     "fee of the change",
     "銀行の手数料の段階 (\"11-500 = 550\")。両替の\n"
     "手数料に使います",
     [](CountOptions& o, std::string_view v) -> OptionRefusal {
         if (v.empty())
             return "not a file name: ''";
         o.feeProfilePath = std::string(v);
         return {};
     }},
    {"rolls", 0, "FACE=N[,...]",
     "rolls of 50 coins counted besides the loose\n"
     "pieces, e.g. --rolls 500=1,100=2",
     "バラのほかに数えた棒金 (50 枚) の本数。例:\n"
     "--rolls 500=1,100=2",
     [](CountOptions& o, std::string_view v) { return addPacks(o, v, false); }},
    {"bundles", 0, "FACE=N[,...]", "bundles of 100 notes, e.g. --bundles 10000=2",
     "帯封 (札 100 枚) の数。例: --bundles 10000=2",
     [](CountOptions& o, std::string_view v) { return addPacks(o, v, true); }},
    {"register", 0, "NAME", "the register or safe counted (レジ), for the report",
     "数えたレジや金庫の名前",
     [](CountOptions& o, std::string_view v) -> OptionRefusal {
         o.registerName = std::string(v);
         // The name becomes one cell of one line in the text report; a line break or tab inside it
         // would break that layout.
         if (o.registerName.find_first_of("\r\n\t") != std::string::npos)
             return "--register takes a name on one line";
         return {};
     }},
    {"note", 0, "TEXT", "a note for the report (メモ)", "報告に付けるメモ",
     [](CountOptions& o, std::string_view v) -> OptionRefusal {
         o.note = std::string(v);
         if (o.note.find_first_of("\r\n") != std::string::npos)
             return "--note takes a note on one line";
         return {};
     }},
    {"help", 'h', nullptr, "show this help and exit", "この説明を表示して終了します",
     [](CountOptions& o, std::string_view) -> OptionRefusal {
         o.help = true;
         return {};
     },
     true},
};

// The help is this head, the option list made from kOptions, and the tail. The Japanese head and
// tail further down say the same and have to be changed along with the English.
constexpr const char* kUsageHead = R"(Usage: tallivo-cli count [OPTION]... [FILE | FACE=COUNT...]
Adds up a drawer's count: the pieces and value of each denomination, the
total, and with --expected the difference (過不足), with --float the deposit
(入金) that leaves the change fund.

The count is read from FILE (or standard input, or - ), one denomination a
line: "face,count" such as 10000,3 (a tab or = may stand for the comma; a
header line such as 金種,枚数 is passed over). Or it is given as arguments:
10000=3 1000=12 100=63. The face is written as digits (10000 5000 2000 1000
500 100 50 10 5 1) or by name (一万円); the count is pieces, or bundles of
100 notes and rolls of 50 coins with the loose pieces after a +: 10000=2帯+35,
500=1本+14, 100=3本. A denomination not given counts zero; one given twice is
an error.

A float given as an amount is kept in the shape of a till's float: one 5,000
yen note, ten 1,000 yen notes, twenty 500 yen coins and a roll (50) of each
smaller coin, scaled down to a smaller amount, the rest of a larger one in
the largest notes that fit. A float given per denomination keeps that many
pieces of each.

)";

// The numbers repeat ExitStatus in command_line.h and must follow it. Status 5 is used here for a
// float that the drawer cannot leave.
constexpr const char* kUsageTail = R"(
Exit status:
  0  the report was written
  1  some lines are not counts (each is named); nothing was written
  2  the command line is wrong
  3  an input could not be read
  4  the output could not be written
  5  the drawer cannot leave the float: the denominations that fall short
     are named on standard error; nothing was written
)";

// This is a raw string, so its line breaks are printed as they stand and the lines are wrapped by
// hand.
constexpr const char* kUsageHeadJa = R"(使い方: tallivo-cli count [OPTION]... [FILE | FACE=COUNT...]
レジや金庫の現金を数えます: 金種ごとの枚数と金額、合計、--expected があれば
過不足、--float があれば釣銭準備金を残す入金です。

数えた枚数は FILE (または標準入力、- ) から、一行に一つの金種を "金種,枚数"
の形 (10000,3 など。カンマの代わりにタブや = も使え、金種,枚数 のような
見出し行は読み飛ばします) で読みます。引数で 10000=3 1000=12 100=63 の
ようにも書けます。金種は数字 (10000 5000 2000 1000 500 100 50 10 5 1) か
名前 (一万円) で、枚数は枚か、帯封 (札 100 枚) や棒金 (硬貨 50 枚) の数と
+ の後のバラで書きます: 10000=2帯+35、500=1本+14、100=3本。書かない金種は
0 枚で、同じ金種を二度書くと誤りです。

金額で渡した準備金はレジの準備金の形で残します: 五千円札 1 枚、千円札 10 枚、
五百円玉 20 枚、ほかの硬貨は棒金一本 (50 枚) ずつ。少ない金額ではその割合で
減らし、多い金額では残りを大きい札で足します。金種ごとに渡した準備金は、
その枚数ずつ残します。

)";

constexpr const char* kUsageTailJa = R"(
終了ステータス:
  0  報告を書きました
  1  枚数として読めない行があります (行ごとに書きます)。何も書いていません
  2  コマンドラインが正しくありません
  3  入力を読めませんでした
  4  出力を書けませんでした
  5  準備金を残せません: 足りない金種を標準エラーに書きます。何も書いて
     いません
)";

// A count given as an argument: FACE=COUNT, not a path.
bool isItem(std::string_view argument)
{
    // "10000=3" is an item. "dir/a=b.txt" is a path because a slash comes before the =, and so is
    // "=3", which has nothing before it. A file named "a=b.txt" is taken for an item unless it is
    // written "./a=b.txt" or stands after "--".
    const std::size_t equals = argument.find('=');
    return equals != std::string_view::npos && equals > 0 &&
           argument.substr(0, equals).find('/') == std::string_view::npos;
}

// Nothing, or the usage error.
std::optional<std::string> parse(const std::vector<std::string>& arguments, CountOptions& o)
{
    // After "--" every operand goes to the inputs, even one that looks like FACE=COUNT.
    if (std::optional<std::string> error = parseOptions(
            std::span<const Option<CountOptions>>(kOptions), arguments, o,
            [&](const std::string& operand, bool optionsEnded) {
                (isItem(operand) && !optionsEnded ? o.items : o.inputs).push_back(operand);
            }))
        return error;
    // Checked before the conflicts below, so --help is answered even when the other arguments do
    // not go together.
    if (o.help)
        return std::nullopt;
    if (!o.items.empty() && !o.inputs.empty())
        return "give the count as FACE=COUNT arguments or as a file, not both";
    if (o.inputs.size() > 1)
        return "one count at a time: several files were given";
    if (o.expected && o.fromParts)
        return "--expected, or --opening, --sales and --payouts: not both";
    return std::nullopt;
}

// ------------------------------------------------------------ running it

int usageError(const std::string& message)
{
    std::fprintf(stderr, "tallivo-cli: count: %s\nTry 'tallivo-cli count --help'.\n",
                 message.c_str());
    return kUsage;
}

// Prepares input text for quoting in a message: more than 120 bytes are cut and marked with "…",
// so one overlong line cannot flood the terminal, and the result goes through terminalText.
std::string shown(const std::string& text)
{
    return terminalText(text.size() > 120 ? text.substr(0, 120) + "…" : text, true);
}

// The bytes of an input (a count is a few lines); nothing with the message told.
std::optional<std::string> readInput(const std::string& name)
{
    const Result<std::string> bytes =
        name == "-" ? batch::readAll(stdin, "(stdin)", batch::kOptionFileLimit)
                    : batch::readSmallFile(name, batch::kOptionFileLimit);
    if (!bytes) {
        std::fprintf(stderr, "tallivo-cli: %s: %s\n", bytes.error().token.c_str(),
                     bytes.error().reason.c_str());
        return std::nullopt;
    }
    return *bytes;
}

// Reads a list; tells each bad line (as `where`:N) and returns whether all read.
bool readList(const std::string& bytes, const std::string& where, bool arguments,
              batch::CountListReading& reading)
{
    // `reading` is filled whatever the outcome, but callers use its counts only after a true
    // result.
    reading = batch::readCountList(bytes);
    // For arguments, the line number is the position among the FACE=COUNT operands, since
    // runCountCommand joins them one to a line; options in between are not counted.
    auto tell = [&](const batch::ReadProblem& problem, const std::string& reason) {
        if (arguments)
            std::fprintf(stderr, "tallivo-cli: count: argument %ld: %s: %s\n", problem.line,
                         reason.c_str(), shown(problem.text).c_str());
        else
            std::fprintf(stderr, "tallivo-cli: %s:%ld: %s: %s\n", where.c_str(), problem.line,
                         reason.c_str(), shown(problem.text).c_str());
    };
    bool ok = reading.ok();
    if (reading.header) {
        // Arguments have no header: what looks like one is no count.
        tell(*reading.header,
             arguments ? std::string("金種ではありません") : reading.header->reason);
        // In a file a header line is mentioned and passed over without failing the read. Among
        // arguments the same line makes the whole count fail, and it is added to the number of bad
        // ones in the closing message.
        ok = ok && !arguments;
    }
    for (const batch::ReadProblem& problem : reading.problems)
        tell(problem, problem.reason);
    if (!ok)
        std::fprintf(stderr, "tallivo-cli: %zu %sが枚数として読めません。何も書きません。\n",
                     reading.problems.size() + (arguments && reading.header ? 1 : 0),
                     arguments ? "個の引数" : "行");
    return ok;
}

// A small file of counts per denomination given to an option: kOk, or the
// exit status with what is wrong told.
int readPieces(const std::string& path, const char* whatItTakes, PieceCounts& pieces)
{
    // `pieces` is changed only on success. The status tells an input that could not be read from
    // one whose lines are not counts.
    const std::optional<std::string> bytes = readInput(path);
    if (!bytes) {
        // A mistyped amount given to --float ends up here as a file name that cannot be opened, so
        // the message adds what the option accepts.
        std::fprintf(stderr, "tallivo-cli: %s\n", whatItTakes);
        return kUnreadableInput;
    }
    batch::CountListReading reading;
    if (!readList(*bytes, path, false, reading))
        return kBadLines;
    pieces = reading.pieces;
    return kOk;
}

// Now, in local time with its offset, as the window's log writes it. The
// offset is worked out rather than taken from strftime's %z, which Windows'
// runtime writes as a zone's name.
std::string localNow()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    std::tm utc{};
#ifdef _WIN32
    localtime_s(&local, &now);
    gmtime_s(&utc, &now);
#else
    localtime_r(&now, &local);
    gmtime_r(&now, &utc);
#endif
    utc.tm_isdst = 0; // read back as standard local time: now less the standard offset
    // mktime reads the UTC fields as if they were local standard time, so the result lies before
    // `now` by the standard offset. In Japan at 12:00 the UTC fields say 03:00, and the difference
    // is 32400 seconds, or +09:00. Summer time adds an hour, because tm_isdst was set to 0 for
    // this reading.
    long offset = long(std::difftime(now, std::mktime(&utc))) + (local.tm_isdst > 0 ? 3600 : 0);
    char text[40];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
    const char sign = offset < 0 ? '-' : '+';
    // The sign is taken first and the offset made positive, so that division and remainder give
    // plain hours and minutes: -12600 becomes '-', 3 and 1800 / 60 = 30, written -03:30.
    offset = offset < 0 ? -offset : offset;
    char zone[24];
    std::snprintf(zone, sizeof zone, "%c%02ld:%02ld", sign, offset / 3600, offset % 3600 / 60);
    return std::string(text) + zone;
}

// An empty path means standard output. Any failure is told here, so the caller only passes the
// status on.
int writeOut(const std::string& report, const std::string& path)
{
    if (path.empty()) {
        const bool written = std::fwrite(report.data(), 1, report.size(), stdout) == report.size();
        // fwrite may leave the data in the stream's buffer, and an error such as a full disk can
        // then show up only in the flush, so both results are tested.
        if (!written || std::fflush(stdout) != 0) {
            std::fprintf(stderr, "tallivo-cli: standard output: %s\n", std::strerror(errno));
            return kOutputFailed;
        }
        return kOk;
    }
    if (const Result<void> written = batch::writeFileWhole(path, report); !written) {
        std::fprintf(stderr, "tallivo-cli: %s: %s\n", path.c_str(), written.error().reason.c_str());
        return kOutputFailed;
    }
    return kOk;
}

} // namespace

// Gives the whole report as one string without writing it. Xlsx yields an empty string; the
// --format option of this command does not offer it.
std::string formatCountReport(const CountReportData& data, Format format)
{
    switch (format) {
    case Format::Text:
        return textReport(data);
    case Format::Csv:
        return csvReport(data);
    case Format::Json:
        return jsonReport(data);
    case Format::Xlsx: // not among the count's formats
        break;
    }
    return {};
}

std::string countUsageText(HelpLanguage language)
{
    const bool japanese = language == HelpLanguage::Japanese;
    return (japanese ? kUsageHeadJa : kUsageHead) +
           optionHelpText(std::span<const Option<CountOptions>>(kOptions), language) +
           (japanese ? kUsageTailJa : kUsageTail);
}

// Runs the command from its arguments to its exit status. The count is read first, then the
// pattern, the float and the fee profile, and the first failure ends the run with its own status.
int runCountCommand(const std::vector<std::string>& arguments)
{
    CountOptions options;
    if (const std::optional<std::string> error = parse(arguments, options))
        return usageError(*error);
    if (options.help) {
        const std::string text = countUsageText(userHelpLanguage());
        std::fputs(text.c_str(), stdout);
        // The help counts as output too: if it cannot be flushed, the status says so.
        return std::fflush(stdout) == 0 ? kOk : kOutputFailed;
    }

    CountInputs inputs;
    batch::CountListReading counted;
    if (!options.items.empty()) {
        // The operands are joined into the text of a list, such as "10000=3\n1000=12\n", so that
        // arguments and files go through the same reader and obey the same rules.
        std::string joined;
        for (const std::string& item : options.items)
            joined += item + "\n";
        if (!readList(joined, {}, true, counted))
            return kBadLines;
    } else {
        // Without any operand the count comes from standard input, just as with "-".
        const std::string name = options.inputs.empty() ? "-" : options.inputs.front();
        const std::optional<std::string> bytes = readInput(name);
        if (!bytes)
            return kUnreadableInput;
        if (!readList(*bytes, name == "-" ? "(stdin)" : name, false, counted))
            return kBadLines;
    }
    for (int slot = 0; slot < kSlotCount; ++slot) {
        // Packs for one face may come from the list or from an option, not from both, since the
        // same roll could be counted twice. Loose pieces do combine: 500=14 with --rolls 500=1 is
        // 14 loose coins and one roll. After this check at most one term of the sum below is not
        // zero.
        if (options.packs[slot] > 0 && counted.packs[slot] > 0)
            return usageError(std::string(kDenominations[slot].name) +
                              " has its bundles or rolls in the count and in an option");
        // A list's counts and the options' packs are far inside the limit.
        inputs.count.set(slot, counted.loose[slot], counted.packs[slot] + options.packs[slot]);
    }

    // parse has already refused the two together, so the order of these branches does not hide one
    // of them.
    if (options.expected)
        inputs.expected = options.expected;
    else if (options.fromParts)
        inputs.expectedParts = options.parts;

    std::optional<PieceCounts> pattern;
    if (!options.patternPath.empty()) {
        pattern.emplace();
        if (const int status = readPieces(
                options.patternPath, "--pattern takes a file of pieces per denomination", *pattern);
            status != kOk)
            return status;
    }
    // Tomorrow's float alone: what stays of it is kept, and what it lacks is
    // the change to fetch, not a fault.
    const bool patternIsTheFloat = pattern && options.floatValue.empty();
    // With --pattern alone the pattern itself is the float to keep. The flag also lets a plan that
    // falls short through further down, where otherwise the run would end with kNotExpected.
    if (patternIsTheFloat)
        inputs.floatCounts = pattern;
    if (!options.floatValue.empty()) {
        // An amount in any form the window reads (¥30,000, ３００００円), or a file.
        std::optional<std::int64_t> amount = readYen(options.floatValue);
        if (!amount) {
            if (const std::optional<Amount> typed = parseAmount(options.floatValue))
                amount = *typed;
        }
        if (amount) {
            if (*amount > kMaxFloatAmount)
                return usageError("the float is at most " + CountTable::grouped(kMaxFloatAmount) +
                                  " yen");
            inputs.floatAmount = amount;
            // May be empty; the amount is then kept in the usual shape of a till that the help
            // describes.
            inputs.floatPattern = pattern;
        } else {
            // Targets per denomination are used as given, so a pattern given as well does not
            // shape what is kept. It still decides the change to fetch, as tomorrow's float below.
            PieceCounts targets{};
            if (const int status = readPieces(
                    options.floatValue,
                    "--float takes an amount of yen or a file of pieces per denomination", targets);
                status != kOk)
                return status;
            inputs.floatCounts = targets;
        }
    }

    const CountSheet data = workOutCount(inputs);
    // The expected amount can fail even though each of its parts was accepted by itself, so it is
    // checked after the sheet is worked out and reported as an error of the command line.
    if (!data.expectedError.empty())
        return usageError("予定額: " + data.expectedError);
    if (data.floatPlan && !data.floatPlan->feasible() && !patternIsTheFloat) {
        // Made without columns because just its summary is needed, for the Status line that names
        // what falls short.
        const CountTable table(data, {}, CountTable::Style::Printed);
        std::fprintf(stderr, "tallivo-cli: %s。何も書きません。\n",
                     table.find(Line::Status)->values[0].c_str());
        return kNotExpected;
    }
    CountReportData report;
    report.sheet = data;
    report.registerName = options.registerName;
    report.note = options.note;
    // The moment is taken after the input has been read. Of the three layouts, JSON is the one
    // that shows it.
    report.countedAt = localNow();
    report.floatIsTomorrows = patternIsTheFloat;
    // Tomorrow's float: the shop's pattern, or the float given per denomination.
    const std::optional<PieceCounts> tomorrow = pattern ? pattern : inputs.floatCounts;
    if (tomorrow && data.floatPlan)
        report.change = changeOrderFor(data.floatPlan->kept, *tomorrow);
    // The profile is read only when there is an order to price; without one, --fee-profile has no
    // effect and its file is not opened.
    if (!options.feeProfilePath.empty() && report.change) {
        const std::optional<std::string> bytes = readInput(options.feeProfilePath);
        if (!bytes)
            return kUnreadableInput;
        const FeeProfileReading profile = readFeeProfile(*bytes);
        if (!profile.ok()) {
            std::fprintf(stderr, "tallivo-cli: %s: %s\n", options.feeProfilePath.c_str(),
                         profile.error->message().c_str());
            // A profile that can be read but not understood counts as a wrong command line, unlike
            // one that cannot be read at all, which gives kUnreadableInput above.
            return kUsage;
        }
        // No tier for this number of pieces leaves the fee empty. That is told on standard error
        // but is not a failure: the report is still written, without a fee line or with null in
        // JSON.
        report.changeFee = profile.profile.feeFor(report.change->fetch);
        // A profile without a name of its own is shown under its path, so the fee line always says
        // where the fee came from.
        report.feeProfileName =
            profile.profile.name().empty() ? options.feeProfilePath : profile.profile.name();
        if (!report.changeFee)
            std::fprintf(stderr, "tallivo-cli: %s: %s 枚の手数料の段階がありません\n",
                         options.feeProfilePath.c_str(),
                         CountTable::grouped(report.change->fetch.totalPieces()).c_str());
    }
    return writeOut(formatCountReport(report, options.format), options.outputPath);
}

} // namespace tallivo::cli
