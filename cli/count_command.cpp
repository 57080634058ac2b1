#include "cli/count_command.h"

#include "batch/count_list.h"
#include "batch/count_table.h"
#include "batch/csv.h"
#include "batch/display_width.h"
#include "batch/text_encoding.h"
#include "cli/command_line.h"
#include "cli/option_parser.h"
#include "cli/output_file.h"
#include "core/amount_text.h"
#include "core/text_error.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace tallivo::cli {
namespace {

// ------------------------------------------------------------ the report

using batch::CountTable;
using Column = CountTable::Column;
using Line = CountTable::Line;

CountTable commandTable(const CountSheet& data, CountTable::Style style)
{
    std::vector<Column> columns{Column::Name, Column::Pieces, Column::Value};
    if (data.floatPlan) {
        columns.push_back(Column::Kept);
        columns.push_back(Column::Deposit);
    }
    return CountTable(data, std::move(columns), style);
}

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
std::vector<std::vector<std::string>> summaryLines(const CountTable& table)
{
    std::vector<std::vector<std::string>> lines;
    for (const CountTable::Summary& summary : table.summary()) {
        const bool wanted = summary.line == Line::Expected || summary.line == Line::Balance ||
                            summary.line == Line::Kept || summary.line == Line::Deposit;
        if (!wanted || summary.values.empty())
            continue;
        lines.push_back({summary.caption});
        lines.back().insert(lines.back().end(), summary.values.begin(), summary.values.end());
    }
    return lines;
}

std::string alignedLines(const std::vector<std::vector<std::string>>& rows,
                         const std::vector<std::size_t>& rulesBefore)
{
    std::vector<int> widths;
    for (const auto& cells : rows) {
        widths.resize(std::max(widths.size(), cells.size()), 0);
        for (std::size_t c = 0; c < cells.size(); ++c)
            widths[c] = std::max(widths[c], batch::displayWidth(cells[c]));
    }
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
            const std::string pad(std::size_t(widths[c] - batch::displayWidth(cell)), ' ');
            if (c > 0)
                line += "  ";
            line += c == 0 ? cell + pad : pad + cell;
        }
        while (!line.empty() && line.back() == ' ')
            line.pop_back();
        out += line + "\n";
    }
    return out;
}

std::string textReport(const CountSheet& data)
{
    const CountTable table = commandTable(data, CountTable::Style::Printed);
    const auto rows = tableRows(table);
    std::string out = alignedLines(rows, {1, rows.size() - 1});
    if (const auto summary = summaryLines(table); !summary.empty())
        out += "\n" + alignedLines(summary, {});
    return out;
}

std::string csvReport(const CountSheet& data)
{
    std::string out(batch::kUtf8Bom);
    auto line = [&](const std::vector<std::string>& cells) {
        for (std::size_t c = 0; c < cells.size(); ++c)
            out += (c > 0 ? "," : "") + batch::quoteCsvCell(cells[c]);
        out += "\r\n";
    };
    const CountTable table = commandTable(data, CountTable::Style::Plain);
    for (const auto& cells : tableRows(table))
        line(cells);
    for (const auto& cells : summaryLines(table))
        line(cells);
    return out;
}

// A column of the ten denominations as a JSON array.
std::string jsonArray(const CountTable& table, std::size_t column)
{
    std::string out = "[";
    for (int slot = 0; slot < kSlotCount; ++slot)
        out += (slot > 0 ? "," : "") + table.rows()[std::size_t(slot)].cells[column].text;
    return out + "]";
}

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

std::string jsonReport(const CountSheet& data)
{
    const CountTable table = commandTable(data, CountTable::Style::Plain);
    const CountTable::Row& totals = table.rows().back();
    std::string faces = "[";
    for (int slot = 0; slot < kSlotCount; ++slot)
        faces += (slot > 0 ? "," : "") + CountTable::plain(kDenominations[slot].faceValue);
    std::string out =
        "{\n  \"denominations\": " + faces + "]" + ",\n  \"counts\": " + jsonArray(table, 1) +
        ",\n  \"values\": " + jsonArray(table, 2) + ",\n  \"pieces\": " + totals.cells[1].text +
        ",\n  \"amount\": " + totals.cells[2].text;
    if (const std::optional<Discrepancy> d = data.discrepancy) {
        out += ",\n  \"expected\": " + table.find(Line::Expected)->values[0] +
               ",\n  \"difference\": " + table.find(Line::Balance)->values[0] +
               ",\n  \"balance\": \"" + balanceKey(d->balance) + "\"";
    }
    if (data.floatPlan) {
        out += ",\n  \"float\": {\"kept\": " + jsonArray(table, 3) +
               ", \"deposit\": " + jsonArray(table, 4) +
               ", \"keptAmount\": " + table.find(Line::Kept)->values[0] +
               ", \"depositAmount\": " + table.find(Line::Deposit)->values[0] + "}";
    }
    return out + "\n}\n";
}

// ------------------------------------------------------------ the command line

struct CountOptions {
    Format format = Format::Text;
    std::string outputPath;
    std::optional<std::int64_t> expected;
    ExpectedCash parts;
    bool fromParts = false;
    std::string floatValue; // an amount, or a file of targets
    bool help = false;
    std::vector<std::string> items; // "10000=3"
    std::vector<std::string> inputs;
};

using Result = std::optional<std::string>;

// Whole yen, grouped by thousands or not, at most kMaxCountYen.
std::optional<std::int64_t> readYen(std::string_view value)
{
    return readWholeNumber(value, kMaxCountYen, true);
}

Result setYen(std::int64_t& field, std::string_view value, const char* option)
{
    const std::optional<std::int64_t> yen = readYen(value);
    if (!yen)
        return std::string("not an amount of yen for --") + option + ": '" + std::string(value) +
               "'";
    field = *yen;
    return {};
}

constexpr Option<CountOptions> kOptions[] = {
    {"format", 'f', "FORMAT", "text (the default), csv or json", "text (既定)、csv または json",
     [](CountOptions& o, std::string_view v) -> Result {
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
     [](CountOptions& o, std::string_view v) -> Result {
         if (v.empty())
             return "not a file name: ''";
         o.outputPath = std::string(v);
         return {};
     }},
    {"expected", 0, "YEN", "what should be there (予定額): the difference\n(過不足) is shown",
     "あるはずの金額 (予定額)。過不足を表示します",
     [](CountOptions& o, std::string_view v) {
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
     [](CountOptions& o, std::string_view v) -> Result {
         if (v.empty())
             return "--float takes an amount or a file";
         o.floatValue = std::string(v);
         return {};
     }},
    {"help", 'h', nullptr, "show this help and exit", "この説明を表示して終了します",
     [](CountOptions& o, std::string_view) -> Result {
         o.help = true;
         return {};
     },
     true},
};

constexpr const char* kUsageHead = R"(Usage: tallivo-cli count [OPTION]... [FILE | FACE=COUNT...]
Adds up a drawer's count: the pieces and value of each denomination, the
total, and with --expected the difference (過不足), with --float the deposit
(入金) that leaves the change fund.

The count is read from FILE (or standard input, or - ), one denomination a
line: "face,count" such as 10000,3 (a tab or = may stand for the comma; a
header line such as 金種,枚数 is passed over). Or it is given as arguments:
10000=3 1000=12 100=63. The face is written as digits (10000 5000 2000 1000
500 100 50 10 5 1) or by name (一万円); the count is pieces. A denomination
not given counts zero; one given twice is an error.

A float given as an amount is kept in the shape of a till's float: one 5,000
yen note, ten 1,000 yen notes, twenty 500 yen coins and a roll (50) of each
smaller coin, scaled down to a smaller amount, the rest of a larger one in
the largest notes that fit. A float given per denomination keeps that many
pieces of each.

)";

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

constexpr const char* kUsageHeadJa = R"(使い方: tallivo-cli count [OPTION]... [FILE | FACE=COUNT...]
レジや金庫の現金を数えます: 金種ごとの枚数と金額、合計、--expected があれば
過不足、--float があれば釣銭準備金を残す入金です。

数えた枚数は FILE (または標準入力、- ) から、一行に一つの金種を "金種,枚数"
の形 (10000,3 など。カンマの代わりにタブや = も使え、金種,枚数 のような
見出し行は読み飛ばします) で読みます。引数で 10000=3 1000=12 100=63 の
ようにも書けます。金種は数字 (10000 5000 2000 1000 500 100 50 10 5 1) か
名前 (一万円) で、枚数は枚で書きます。書かない金種は 0 枚で、同じ金種を
二度書くと誤りです。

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
    const std::size_t equals = argument.find('=');
    return equals != std::string_view::npos && equals > 0 &&
           argument.substr(0, equals).find('/') == std::string_view::npos;
}

// Nothing, or the usage error.
std::optional<std::string> parse(const std::vector<std::string>& arguments, CountOptions& o)
{
    if (std::optional<std::string> error = parseOptions(
            std::span<const Option<CountOptions>>(kOptions), arguments, o,
            [&](const std::string& operand, bool optionsEnded) {
                (isItem(operand) && !optionsEnded ? o.items : o.inputs).push_back(operand);
            }))
        return error;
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

std::string shown(const std::string& text)
{
    return terminalText(text.size() > 120 ? text.substr(0, 120) + "…" : text, true);
}

// The bytes of an input; false with the message told.
bool readInput(const std::string& name, std::string& bytes)
{
    std::string error;
    std::FILE* file = name == "-" ? stdin : openForReading(name, error);
    if (!file) {
        std::fprintf(stderr, "tallivo-cli: %s: %s\n", name.c_str(), error.c_str());
        return false;
    }
    char buffer[1 << 16];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
        bytes.append(buffer, got);
    const bool failed = std::ferror(file) != 0;
    const int savedErrno = errno;
    if (file != stdin)
        std::fclose(file);
    if (failed)
        std::fprintf(stderr, "tallivo-cli: %s: %s\n", name == "-" ? "(stdin)" : name.c_str(),
                     std::strerror(savedErrno));
    return !failed;
}

// Reads a list; tells each bad line (as `where`:N) and returns whether all read.
bool readList(const std::string& bytes, const std::string& where, bool arguments,
              PieceCounts& pieces)
{
    const batch::CountListReading reading = batch::readCountList(bytes);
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
        ok = ok && !arguments;
    }
    for (const batch::ReadProblem& problem : reading.problems)
        tell(problem, problem.reason);
    if (!ok)
        std::fprintf(stderr, "tallivo-cli: %zu %sが枚数として読めません。何も書きません。\n",
                     reading.problems.size() + (arguments && reading.header ? 1 : 0),
                     arguments ? "個の引数" : "行");
    pieces = reading.pieces;
    return ok;
}

int writeOut(const std::string& report, const std::string& path)
{
    std::string error;
    OutputFile file;
    std::FILE* out = path.empty() ? stdout : file.open(path, error);
    if (!out) {
        std::fprintf(stderr, "tallivo-cli: %s: %s\n", path.c_str(), error.c_str());
        return kOutputFailed;
    }
    const bool written = std::fwrite(report.data(), 1, report.size(), out) == report.size();
    if (path.empty()) {
        if (!written || std::fflush(stdout) != 0) {
            std::fprintf(stderr, "tallivo-cli: standard output: %s\n", std::strerror(errno));
            return kOutputFailed;
        }
        return kOk;
    }
    if (!written || !file.commit(error)) {
        std::fprintf(stderr, "tallivo-cli: %s: %s\n", path.c_str(),
                     error.empty() ? std::strerror(errno) : error.c_str());
        return kOutputFailed;
    }
    return kOk;
}

} // namespace

std::string formatCountReport(const CountSheet& data, Format format)
{
    switch (format) {
    case Format::Text:
        return textReport(data);
    case Format::Csv:
        return csvReport(data);
    case Format::Json:
        return jsonReport(data);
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

int runCountCommand(const std::vector<std::string>& arguments)
{
    CountOptions options;
    if (const std::optional<std::string> error = parse(arguments, options))
        return usageError(*error);
    if (options.help) {
        const std::string text = countUsageText(userHelpLanguage());
        std::fputs(text.c_str(), stdout);
        return std::fflush(stdout) == 0 ? kOk : kOutputFailed;
    }

    CountInputs inputs;
    PieceCounts pieces{};
    if (!options.items.empty()) {
        std::string joined;
        for (const std::string& item : options.items)
            joined += item + "\n";
        if (!readList(joined, {}, true, pieces))
            return kBadLines;
    } else {
        const std::string name = options.inputs.empty() ? "-" : options.inputs.front();
        std::string bytes;
        if (!readInput(name, bytes))
            return kUnreadableInput;
        if (!readList(bytes, name == "-" ? "(stdin)" : name, false, pieces))
            return kBadLines;
    }
    for (int slot = 0; slot < kSlotCount; ++slot)
        inputs.count.set(slot, pieces[slot]); // a list's counts are far inside the limit

    if (options.expected)
        inputs.expected = options.expected;
    else if (options.fromParts)
        inputs.expectedParts = options.parts;

    if (!options.floatValue.empty()) {
        if (const std::optional<std::int64_t> amount = readYen(options.floatValue)) {
            if (*amount > kMaxFloatAmount)
                return usageError("the float is at most " + CountTable::grouped(kMaxFloatAmount) +
                                  " yen");
            inputs.floatAmount = amount;
        } else {
            std::string bytes;
            if (!readInput(options.floatValue, bytes)) {
                std::fputs("tallivo-cli: --float takes an amount of yen or a file of pieces "
                           "per denomination\n",
                           stderr);
                return kUnreadableInput;
            }
            PieceCounts targets{};
            if (!readList(bytes, options.floatValue, false, targets))
                return kBadLines;
            inputs.floatCounts = targets;
        }
    }

    const CountSheet data = workOutCount(inputs);
    if (!data.expectedError.empty())
        return usageError("予定額: " + data.expectedError);
    if (data.floatPlan && !data.floatPlan->feasible()) {
        const CountTable table(data, {}, CountTable::Style::Printed);
        std::fprintf(stderr, "tallivo-cli: %s。何も書きません。\n",
                     table.find(Line::Status)->values[0].c_str());
        return kNotExpected;
    }
    return writeOut(formatCountReport(data, options.format), options.outputPath);
}

} // namespace tallivo::cli
