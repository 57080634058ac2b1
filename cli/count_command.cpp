#include "cli/count_command.h"

#include "batch/count_list.h"
#include "batch/csv.h"
#include "batch/display_width.h"
#include "batch/file_io.h"
#include "batch/kinshu_table.h"
#include "batch/text_encoding.h"
#include "cli/command_line.h"
#include "cli/option_help.h"
#include "core/amount_text.h"
#include "core/text_error.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace tallivo::cli {
namespace {

using batch::KinshuTable;

// ------------------------------------------------------------ the report

struct Table {
    std::vector<std::vector<std::string>> rows;
    std::size_t ruleAfter = 0; // a rule under the header and over the totals
};

std::vector<std::string> headerCells(const CountSheet& data)
{
    std::vector<std::string> cells{"金種", "枚数", "金額"};
    if (data.floatPlan) {
        cells.emplace_back("準備金枚数");
        cells.emplace_back("入金枚数");
    }
    return cells;
}

template <typename Number>
std::vector<std::vector<std::string>> tableRows(const CountSheet& data, Number number)
{
    std::vector<std::vector<std::string>> rows;
    rows.push_back(headerCells(data));
    for (int slot = 0; slot < kSlotCount; ++slot) {
        std::vector<std::string> cells{std::string(kDenominations[slot].name),
                                       number(data.count().pieces(slot)),
                                       number(data.count().value(slot))};
        if (data.floatPlan) {
            cells.push_back(number(data.floatPlan->kept[slot]));
            cells.push_back(number(data.floatPlan->deposit[slot]));
        }
        rows.push_back(std::move(cells));
    }
    std::vector<std::string> totals{"合計", number(data.count().totalPieces()),
                                    number(data.count().totalAmount())};
    if (data.floatPlan) {
        totals.push_back(number(totalPieces(data.floatPlan->kept)));
        totals.push_back(number(totalPieces(data.floatPlan->deposit)));
    }
    rows.push_back(std::move(totals));
    return rows;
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
    const auto rows = tableRows(data, KinshuTable::grouped);
    std::string out = alignedLines(rows, {1, rows.size() - 1});
    std::vector<std::vector<std::string>> summary;
    if (const std::optional<Discrepancy> d = data.discrepancy) {
        summary.push_back({"予定額", KinshuTable::grouped(*data.expected) + " 円"});
        summary.push_back({"過不足", describeDiscrepancy(*d)});
    }
    if (data.floatPlan) {
        summary.push_back({"準備金", KinshuTable::grouped(data.floatPlan->keptAmount()) + " 円"});
        summary.push_back(
            {"入金額", KinshuTable::grouped(data.floatPlan->depositAmount()) + " 円"});
    }
    if (!summary.empty())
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
    for (const auto& cells : tableRows(data, KinshuTable::plain))
        line(cells);
    if (const std::optional<Discrepancy> d = data.discrepancy) {
        line({"予定額", KinshuTable::plain(*data.expected)});
        line({"過不足", KinshuTable::plain(d->difference), std::string(balanceName(d->balance))});
    }
    if (data.floatPlan) {
        line({"準備金", KinshuTable::plain(data.floatPlan->keptAmount())});
        line({"入金額", KinshuTable::plain(data.floatPlan->depositAmount())});
    }
    return out;
}

template <typename Value> std::string jsonArray(Value value)
{
    std::string out = "[";
    for (int slot = 0; slot < kSlotCount; ++slot)
        out += (slot > 0 ? "," : "") + KinshuTable::plain(value(slot));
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
    const CashCount& count = data.count();
    std::string out =
        "{\n  \"denominations\": " +
        jsonArray([](int slot) { return std::int64_t{kDenominations[slot].faceValue}; }) +
        ",\n  \"counts\": " + jsonArray([&](int slot) { return count.pieces(slot); }) +
        ",\n  \"values\": " + jsonArray([&](int slot) { return count.value(slot); }) +
        ",\n  \"pieces\": " + KinshuTable::plain(count.totalPieces()) +
        ",\n  \"amount\": " + KinshuTable::plain(count.totalAmount());
    if (const std::optional<Discrepancy> d = data.discrepancy) {
        out += ",\n  \"expected\": " + KinshuTable::plain(*data.expected) +
               ",\n  \"difference\": " + KinshuTable::plain(d->difference) +
               ",\n  \"balance\": \"" + balanceKey(d->balance) + "\"";
    }
    if (const std::optional<FloatPlan>& plan = data.floatPlan) {
        out +=
            ",\n  \"float\": {\"kept\": " + jsonArray([&](int slot) { return plan->kept[slot]; }) +
            ", \"deposit\": " + jsonArray([&](int slot) { return plan->deposit[slot]; }) +
            ", \"keptAmount\": " + KinshuTable::plain(plan->keptAmount()) +
            ", \"depositAmount\": " + KinshuTable::plain(plan->depositAmount()) + "}";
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

using Apply = std::string (*)(CountOptions&, std::string_view value);

struct OptionSpec {
    const char* longName;
    char shortName;
    const char* valueName;
    const char* help;
    Apply apply;
};

// Whole yen, grouped by thousands or not, at most kMaxCountYen.
std::optional<std::int64_t> readYen(std::string_view value)
{
    return readWholeNumber(value, kMaxCountYen, true);
}

std::string setYen(std::int64_t& field, std::string_view value, const char* option)
{
    const std::optional<std::int64_t> yen = readYen(value);
    if (!yen)
        return std::string("not an amount of yen for --") + option + ": '" + std::string(value) +
               "'";
    field = *yen;
    return {};
}

constexpr OptionSpec kOptions[] = {
    {"format", 'f', "FORMAT", "text (the default), csv or json",
     [](CountOptions& o, std::string_view v) -> std::string {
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
     [](CountOptions& o, std::string_view v) -> std::string {
         if (v.empty())
             return "not a file name: ''";
         o.outputPath = std::string(v);
         return {};
     }},
    {"expected", 0, "YEN", "what should be there (予定額): the difference\n(過不足) is shown",
     [](CountOptions& o, std::string_view v) {
         o.expected.emplace();
         return setYen(*o.expected, v, "expected");
     }},
    {"opening", 0, "YEN", "or 予定額 from its parts: the change fund the\nday began with,",
     [](CountOptions& o, std::string_view v) {
         o.fromParts = true;
         return setYen(o.parts.openingFund, v, "opening");
     }},
    {"sales", 0, "YEN", "plus the cash sales,",
     [](CountOptions& o, std::string_view v) {
         o.fromParts = true;
         return setYen(o.parts.cashSales, v, "sales");
     }},
    {"payouts", 0, "YEN", "minus the cash paid out",
     [](CountOptions& o, std::string_view v) {
         o.fromParts = true;
         return setYen(o.parts.payouts, v, "payouts");
     }},
    {"float", 0, "AMOUNT|FILE",
     "the change fund to keep (釣銭準備金): an amount,\n"
     "kept in small change, or a file of pieces to keep\n"
     "per denomination (face,count lines); the deposit\n"
     "(入金) is shown",
     [](CountOptions& o, std::string_view v) -> std::string {
         if (v.empty())
             return "--float takes an amount or a file";
         o.floatValue = std::string(v);
         return {};
     }},
    {"help", 'h', nullptr, "show this help and exit",
     [](CountOptions& o, std::string_view) -> std::string {
         o.help = true;
         return {};
     }},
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

A float given as an amount is kept in small change: the deposit takes the
fewest pieces, largest first, and coins stay. A float given per denomination
keeps that many pieces of each.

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

const OptionSpec* findLong(std::string_view name)
{
    const OptionSpec* found = nullptr;
    int matches = 0;
    for (const OptionSpec& option : kOptions) {
        const std::string_view full = option.longName;
        if (full == name)
            return &option;
        if (full.substr(0, name.size()) == name) {
            found = &option;
            ++matches;
        }
    }
    return matches == 1 ? found : nullptr;
}

const OptionSpec* findShort(char name)
{
    for (const OptionSpec& option : kOptions) {
        if (option.shortName == name)
            return &option;
    }
    return nullptr;
}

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
    bool optionsEnded = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (optionsEnded || argument == "-" || argument.empty() || argument[0] != '-') {
            (isItem(argument) && !optionsEnded ? o.items : o.inputs).push_back(argument);
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        const OptionSpec* option = nullptr;
        std::string_view value;
        bool hasValue = false;
        if (argument.compare(0, 2, "--") == 0) {
            const std::size_t equals = argument.find('=');
            option = findLong(std::string_view(argument).substr(2, equals - 2));
            if (!option)
                return "unknown or ambiguous option '" + argument.substr(0, equals) + "'";
            if (equals != std::string::npos) {
                value = std::string_view(argument).substr(equals + 1);
                hasValue = true;
            }
        } else {
            option = argument.size() == 2 ? findShort(argument[1]) : nullptr;
            if (!option && argument.size() > 2 && findShort(argument[1])) {
                option = findShort(argument[1]);
                value = std::string_view(argument).substr(2);
                hasValue = true;
            }
            if (!option)
                return "unknown option '" + argument + "'";
        }
        if (option->valueName && !hasValue) {
            if (i + 1 >= arguments.size())
                return "missing value for '" + argument + "'";
            value = arguments[++i];
        } else if (!option->valueName && hasValue) {
            return std::string("option '--") + option->longName + "' takes no value";
        }
        if (std::string error = option->apply(o, value); !error.empty())
            return error;
    }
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

std::string shortfallText(const FloatPlan& plan)
{
    std::string text;
    for (int slot = 0; slot < kSlotCount; ++slot) {
        if (plan.shortfall[slot] == 0)
            continue;
        text += (text.empty() ? "" : "、") + std::string(kDenominations[slot].name) + "が " +
                KinshuTable::grouped(plan.shortfall[slot]) + " 枚";
    }
    return text + "足りません";
}

int writeOut(const std::string& report, const std::string& path)
{
    if (path.empty()) {
        const bool written = std::fwrite(report.data(), 1, report.size(), stdout) == report.size();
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

std::string formatCountReport(const CountSheet& data, Format format)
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

std::string countUsageText()
{
    return kUsageHead + optionHelpText(kOptions) + kUsageTail;
}

int runCountCommand(const std::vector<std::string>& arguments)
{
    CountOptions options;
    if (const std::optional<std::string> error = parse(arguments, options))
        return usageError(*error);
    if (options.help) {
        const std::string text = countUsageText();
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
        const std::optional<std::string> bytes = readInput(name);
        if (!bytes)
            return kUnreadableInput;
        if (!readList(*bytes, name == "-" ? "(stdin)" : name, false, pieces))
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
                return usageError("the float is at most " + KinshuTable::grouped(kMaxFloatAmount) +
                                  " yen");
            inputs.floatAmount = amount;
        } else {
            const std::optional<std::string> bytes = readInput(options.floatValue);
            if (!bytes) {
                std::fputs("tallivo-cli: --float takes an amount of yen or a file of pieces "
                           "per denomination\n",
                           stderr);
                return kUnreadableInput;
            }
            PieceCounts targets{};
            if (!readList(*bytes, options.floatValue, false, targets))
                return kBadLines;
            inputs.floatCounts = targets;
        }
    }

    const CountSheet data = workOutCount(inputs);
    if (!data.expectedError.empty())
        return usageError("予定額: " + data.expectedError);
    if (data.floatPlan && !data.floatPlan->feasible()) {
        std::fprintf(stderr, "tallivo-cli: 準備金を残せません: %s。何も書きません。\n",
                     shortfallText(*data.floatPlan).c_str());
        return kNotExpected;
    }
    return writeOut(formatCountReport(data, options.format), options.outputPath);
}

} // namespace tallivo::cli
