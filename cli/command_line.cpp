#include "cli/command_line.h"

#include "cli/option_parser.h"
#include "core/cash_rule.h"
#include "core/version.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <string_view>

namespace tallivo::cli {
namespace {

using batch::Encoding;
using batch::Header;

using Result = std::optional<std::string>;

// The command line as it is read: the run's options, and what the options
// leave for the end (the rule's items, --no-nisen, --help's text).
struct Parsing {
    CommandLine commandLine;
    HelpLanguage language = HelpLanguage::English;
    std::string ruleText; // --exclude, --min and --max in the rule's text form
    bool noNisen = false;
    std::optional<std::string> finalOutput; // --help, --version
};

template <typename T> struct Named {
    std::string_view name;
    T value;
};

constexpr std::array<Named<Format>, 4> kFormats{{
    {"text", Format::Text},
    {"csv", Format::Csv},
    {"json", Format::Json},
    {"xlsx", Format::Xlsx},
}};

constexpr std::array<Named<Encoding>, 9> kEncodings{{
    {"auto", Encoding::Auto},
    {"utf-8", Encoding::Utf8},
    {"utf8", Encoding::Utf8},
    {"UTF-8", Encoding::Utf8},
    {"cp932", Encoding::Cp932},
    {"CP932", Encoding::Cp932},
    {"shift_jis", Encoding::Cp932},
    {"Shift_JIS", Encoding::Cp932},
    {"sjis", Encoding::Cp932},
}};

constexpr std::array<Named<Header>, 3> kHeaderChoices{{
    {"auto", Header::Auto},
    {"yes", Header::Yes},
    {"no", Header::No},
}};

template <typename T, std::size_t N>
std::optional<T> lookUp(const std::array<Named<T>, N>& table, std::string_view name)
{
    for (const Named<T>& entry : table) {
        if (entry.name == name)
            return entry.value;
    }
    return std::nullopt;
}

constexpr int kMaxColumn = 1000;

std::optional<int> columnNumber(std::string_view text)
{
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < 1 || value > kMaxColumn)
        return std::nullopt;
    return value;
}

Result wrongValue(const char* what, std::string_view value)
{
    return std::string(what) + " '" + std::string(value) + "'";
}

template <typename T, std::size_t N>
Result choose(const std::array<Named<T>, N>& table, T& field, std::string_view value,
              const char* what)
{
    const std::optional<T> chosen = lookUp(table, value);
    if (!chosen)
        return wrongValue(what, value);
    field = *chosen;
    return {};
}

Result setColumn(int& field, std::string_view value)
{
    const std::optional<int> column = columnNumber(value);
    if (!column)
        return wrongValue("not a column number:", value);
    field = *column;
    return {};
}

// "1,2": several columns, each once.
Result setColumns(std::vector<int>& field, std::string_view value)
{
    std::vector<int> columns;
    for (std::size_t begin = 0; begin <= value.size();) {
        const std::size_t end = std::min(value.find(',', begin), value.size());
        const std::optional<int> column = columnNumber(value.substr(begin, end - begin));
        if (!column || std::find(columns.begin(), columns.end(), *column) != columns.end())
            return wrongValue("not a list of different column numbers:", value);
        columns.push_back(*column);
        begin = end + 1;
    }
    field = std::move(columns);
    return {};
}

// A whole number of yen or rows, grouped by thousands or not.
Result setCount(std::optional<std::int64_t>& field, std::string_view value, const char* what)
{
    std::string digits;
    bool fits = !value.empty();
    for (std::size_t i = 0; fits && i < value.size(); ++i) {
        const char c = value[i];
        if (c >= '0' && c <= '9')
            digits.push_back(c);
        else // commas only between groups of three
            fits = c == ',' && !digits.empty() && (value.size() - i - 1) % 4 == 3;
    }
    std::int64_t number = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    if (!fits || digits.empty() || error != std::errc() || end != digits.data() + digits.size())
        return wrongValue(what, value);
    field = number;
    return {};
}

// One item of the rule's text form ("exclude=10000,2000"), added to the rule.
Result addRuleItem(Parsing& p, const char* key, std::string_view value)
{
    if (value.empty())
        return wrongValue("no denominations given:", value);
    if (!p.ruleText.empty())
        p.ruleText += ' ';
    p.ruleText += std::string(key) + "=" + std::string(value);
    return {};
}

Result setPath(std::string& field, std::string_view value)
{
    if (value.empty())
        return wrongValue("not a file name:", value);
    field = std::string(value);
    return {};
}

Result setSkipLines(int& field, std::string_view value)
{
    int lines = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), lines);
    if (error != std::errc() || end != value.data() + value.size() || lines < 0)
        return wrongValue("not a number of lines:", value);
    field = lines;
    return {};
}

constexpr std::array<Named<Encoding>, 4> kOutputEncodings{{
    {"utf-8", Encoding::Utf8},
    {"UTF-8", Encoding::Utf8},
    {"cp932", Encoding::Cp932},
    {"shift_jis", Encoding::Cp932},
}};

// A plain array: its size is the number of options written, never a number to keep up.
constexpr Option<Parsing> kOptions[] = {
    {"format", 'f', "FORMAT",
     "text (an aligned table, the default), csv (UTF-8\n"
     "with BOM and CRLF, for spreadsheets), json, xlsx\n"
     "(a workbook: the table and the 金種別集計) or pdf\n"
     "(pages to print); xlsx and pdf are written with -o FILE",
     "text (桁をそろえた表、既定)、csv (表計算ソフト\n"
     "向けの BOM 付き UTF-8、CRLF)、json、xlsx (ブック:\n"
     "表と金種別集計) または pdf (印刷するページ)。\n"
     "xlsx と pdf は -o FILE で書きます",
     [](Parsing& p, std::string_view v) -> Result {
         CommandLine& c = p.commandLine;
         c.pdf.wanted = v == "pdf";
         return c.pdf.wanted ? Result{} : choose(kFormats, c.report.format, v, "unknown format");
     }},
    {"layout", 0, "LAYOUT",
     "with -f pdf: table (the 金種表, the default),\n"
     "receipt (a stamp box per row) or slips (one per\n"
     "pay envelope, several to a page)",
     "-f pdf のとき: table (金種表、既定)、receipt (行\n"
     "ごとの受領印欄) または slips (給与袋ごとの明細、\n"
     "一ページに複数)",
     [](Parsing& p, std::string_view v) -> Result {
         p.commandLine.pdf.pageOptionsGiven = true;
         const std::optional<print::Layout> layout = print::layoutFromOption(v);
         if (!layout)
             return wrongValue("unknown layout", v);
         p.commandLine.pdf.layout = *layout;
         return {};
     }},
    {"date", 0, "YYYY-MM-DD", "with -f pdf or xlsx: the pay date printed (default today)",
     "-f pdf か xlsx のとき: 印刷する支給日 (既定は今日)",
     [](Parsing& p, std::string_view v) -> Result {
         PdfOptions& pdf = p.commandLine.pdf;
         pdf.dateGiven = true;
         pdf.payDate = print::parseIsoDate(v);
         return pdf.payDate ? Result{} : wrongValue("not a date (YYYY-MM-DD):", v);
     }},
    {"paper", 0, "SIZE", "with -f pdf: A4 (the default), B5 or A3",
     "-f pdf のとき: A4 (既定)、B5 または A3",
     [](Parsing& p, std::string_view v) -> Result {
         p.commandLine.pdf.pageOptionsGiven = true;
         const std::optional<print::Paper> paper = print::paperFromName(v);
         if (!paper)
             return wrongValue("unknown paper size", v);
         p.commandLine.pdf.pageSetup.paper = *paper;
         return {};
     }},
    {"output", 'o', "FILE",
     "write to FILE instead of standard output; FILE is\n"
     "replaced only when the whole run succeeds",
     "標準出力の代わりに FILE に書きます。FILE は\n"
     "すべてうまくいったときだけ置き換えます",
     [](Parsing& p, std::string_view v) { return setPath(p.commandLine.outputPath, v); }},
    {"worksheet", 0, "SHEET",
     "of a workbook (.xlsx), the sheet to read: its name\n"
     "or its number from 1 (default: the first)",
     "ブック (.xlsx) の読むシート: 名前か 1 からの番号\n"
     "(既定: 最初のシート)",
     [](Parsing& p, std::string_view v) -> Result {
         if (v.empty())
             return wrongValue("not a sheet:", v);
         p.commandLine.worksheet = std::string(v);
         return {};
     }},
    {"encoding", 'e', "ENC",
     "auto (the default: a byte order mark, else UTF-8\n"
     "when all of the input is UTF-8, else CP932), utf-8\n"
     "or cp932 (Shift_JIS); UTF-16 is read by its mark",
     "auto (既定: BOM があればそれに、全体が UTF-8 なら\n"
     "UTF-8、そうでなければ CP932)、utf-8 または cp932\n"
     "(Shift_JIS)。UTF-16 は BOM で読みます",
     [](Parsing& p, std::string_view v) {
         return choose(kEncodings, p.commandLine.reading.encoding, v, "unknown encoding");
     }},
    {"output-encoding", 0, "ENC",
     "utf-8 (the default) or cp932, for older systems\n"
     "(text and csv; a name CP932 cannot hold fails)",
     "utf-8 (既定) または古いシステム向けの cp932\n"
     "(text と csv。CP932 で書けない名前は失敗します)",
     [](Parsing& p, std::string_view v) {
         return choose(kOutputEncodings, p.commandLine.report.encoding, v,
                       "unknown output encoding");
     }},
    {"no-nisen", 0, nullptr, "make the amounts up without the 2,000 yen note",
     "二千円札を使わずに金種を分けます",
     [](Parsing& p, std::string_view) -> Result {
         p.noNisen = true;
         return {};
     }},
    {"totals-only", 't', nullptr, "write only the totals", "合計だけを書きます",
     [](Parsing& p, std::string_view) -> Result {
         p.commandLine.report.totalsOnly = true;
         return {};
     }},
    {"bank", 'b', nullptr,
     "add the bank order: notes in bundles of 100 (帯封),\n"
     "coins in rolls of 50 (棒金), and loose pieces",
     "銀行への注文を加えます: 札は 100 枚の帯封、硬貨は\n"
     "50 枚の棒金、残りはバラで",
     [](Parsing& p, std::string_view) -> Result {
         p.commandLine.report.bankOrder = true;
         return {};
     }},
    {"skip-bad", 'k', nullptr,
     "leave out lines that are not amounts (listed on\n"
     "standard error, counted in the report) instead\n"
     "of failing",
     "金額でない行を、失敗する代わりに除きます (標準\n"
     "エラーに挙げ、報告にその行数を書きます)",
     [](Parsing& p, std::string_view) -> Result {
         p.commandLine.skipBad = true;
         return {};
     }},
    {"header", 0, "WHEN",
     "auto (the default: a first line whose amount cell\n"
     "is a column title such as 支給額 or 金額; named\n"
     "on standard error), yes or no",
     "auto (既定: 金額の欄が 支給額 や 金額 のような列名\n"
     "の最初の行。標準エラーに書きます)、yes または no",
     [](Parsing& p, std::string_view v) {
         return choose(kHeaderChoices, p.commandLine.reading.header, v,
                       "--header takes auto, yes or no, not");
     }},
    {"skip-lines", 0, "N",
     "pass over the first N lines (a title, a date);\n"
     "without it, lines above the table are passed over\n"
     "and named on standard error",
     "最初の N 行 (表題、日付) を読み飛ばします。\n"
     "指定しなければ、表の上の行を読み飛ばして標準\n"
     "エラーに書きます",
     [](Parsing& p, std::string_view v) {
         return setSkipLines(p.commandLine.reading.skipLines, v);
     }},
    {"skip-total-rows", 0, nullptr,
     "pass over rows named 合計, 小計 or 総計 instead of\n"
     "refusing them",
     "合計・小計・総計 という名前の行を、拒む代わりに\n"
     "読み飛ばします",
     [](Parsing& p, std::string_view) -> Result {
         p.commandLine.reading.skipTotalRows = true;
         return {};
     }},
    {"name-column", 0, "N[,N]...",
     "the columns of the names, each a column of the\n"
     "report (default: from the header, else 1)",
     "名前の列。それぞれ報告の列になります (既定:\n"
     "見出しから、なければ 1)",
     [](Parsing& p, std::string_view v) {
         return setColumns(p.commandLine.reading.nameColumns, v);
     }},
    {"amount-column", 0, "N",
     "the column of the amounts (default: from the\n"
     "header, else 2)",
     "金額の列 (既定: 見出しから、なければ 2)",
     [](Parsing& p, std::string_view v) {
         return setColumn(p.commandLine.reading.amountColumn, v);
     }},
    {"exclude", 0, "F[,F]...",
     "do not use these denominations (金種指定), e.g.\n"
     "--exclude=10000,2000",
     "これらの金種を使いません (金種指定)。例:\n"
     "--exclude=10000,2000",
     [](Parsing& p, std::string_view v) { return addRuleItem(p, "exclude", v); }},
    {"min", 0, "F:N[,F:N]...",
     "at least N pieces of F in every amount, e.g.\n"
     "--min=1000:5",
     "どの金額にも F を N 枚以上使います。例:\n"
     "--min=1000:5",
     [](Parsing& p, std::string_view v) { return addRuleItem(p, "min", v); }},
    {"max", 0, "F:N[,F:N]...", "at most N pieces of F in every amount",
     "どの金額にも F は N 枚までにします",
     [](Parsing& p, std::string_view v) { return addRuleItem(p, "max", v); }},
    {"rule-column", 0, "N",
     "a column holding each row's own rule, in the form\n"
     "\"exclude=10000 min=1000:5\"; an empty cell takes\n"
     "the rule of the options above",
     "行ごとの金種指定の列。\"exclude=10000 min=1000:5\"\n"
     "の形で書き、空の欄は上のオプションの指定に\n"
     "従います",
     [](Parsing& p, std::string_view v) { return setColumn(p.commandLine.ruleColumn, v); }},
    {"stock", 0, "FILE",
     "pay the rows in list order from the notes and\n"
     "coins in FILE (lines \"face,count\"); with --bank,\n"
     "the order is what the stock lacks",
     "FILE にある札と硬貨 (\"金種,枚数\" の行) から、\n"
     "上の行から順に払います。--bank の注文は在庫に\n"
     "足りない分です",
     [](Parsing& p, std::string_view v) { return setPath(p.commandLine.stockPath, v); }},
    {"fee-profile", 0, "FILE",
     "the bank's fee tiers (\"11-500 = 550\"), for the\n"
     "fee of the bank order",
     "銀行の手数料の段階 (\"11-500 = 550\")。銀行への\n"
     "注文の手数料に使います",
     [](Parsing& p, std::string_view v) { return setPath(p.commandLine.feeProfilePath, v); }},
    {"expect-total", 0, "YEN", "fail unless the amounts add up to YEN",
     "金額の合計が YEN でなければ失敗します",
     [](Parsing& p, std::string_view v) {
         return setCount(p.commandLine.expectTotal, v, "not an amount of yen:");
     }},
    {"expect-count", 0, "N", "fail unless there are N rows", "行数が N でなければ失敗します",
     [](Parsing& p, std::string_view v) {
         return setCount(p.commandLine.expectCount, v, "not a number of rows:");
     }},
    {"help", 'h', nullptr, "show this help and exit", "この説明を表示して終了します",
     [](Parsing& p, std::string_view) -> Result {
         p.finalOutput = usageText(p.language);
         return {};
     },
     true},
    {"version", 'V', nullptr, "show the version and exit", "版を表示して終了します",
     [](Parsing& p, std::string_view) -> Result {
         p.finalOutput = std::string("tallivo-cli " TALLIVO_VERSION "\n");
         return {};
     },
     true},
};

constexpr const char* kUsageHead =
    R"(Usage: tallivo-cli [OPTION]... [FILE]...
  or:  tallivo-cli count [OPTION]... [FILE | FACE=COUNT]...
Breaks each amount down into yen notes and coins, largest first, and writes
the 金種表: one row per amount and the totals over all of them. The second
form counts a drawer instead (see tallivo-cli count --help).

With no FILE, or when FILE is -, reads standard input. An input holds one
amount per line, or a CSV/TSV table with name columns and an amount column
and an optional header row, as payroll packages and spreadsheets export it.
Amounts may be written with grouping commas (only between groups of three),
full-width digits, a leading ¥ or ￥ and a trailing 円. A line that does not
fit the table is named on standard error and nothing is written.
On Windows, * and ? in a FILE stand for the files they match (給与*.csv).

In CSV output, a name that begins with = + - @ gets a leading apostrophe, so
that a spreadsheet shows it as text rather than running it as a formula; in
text output, control characters in names are shown as escapes (\x1B).

)";

constexpr const char* kUsageTail = R"(
Exit status:
  0  the table was written
  1  some lines are not amounts (or their rules cannot pay them);
     nothing was written to standard output
  2  the command line is wrong, or a --stock or --fee-profile file
     holds a bad line
  3  an input could not be read
  4  the output could not be written (a full disk, a closed pipe)
  5  the total or the number of rows is not what --expect-total or
     --expect-count says; nothing was written
)";

constexpr const char* kUsageHeadJa =
    R"(使い方: tallivo-cli [OPTION]... [FILE]...
  または: tallivo-cli count [OPTION]... [FILE | FACE=COUNT]...
金額を一つずつ、大きい金種から順に円の札と硬貨に分け、金種表を書きます:
金額ごとに一行と、すべての合計です。二つめの形はレジの現金を数えます
(tallivo-cli count --help をご覧ください)。

FILE がないか - のときは標準入力を読みます。入力は一行に一つの金額か、
給与ソフトや表計算ソフトが書き出す、名前の列と金額の列と見出し行 (なくても
よい) のある CSV/TSV の表です。金額には桁区切りのカンマ (三桁ごとだけ)、
全角数字、先頭の ¥ や ￥、末尾の 円 を書けます。表に合わない行は標準エラー
に書き、何も出力しません。
Windows では FILE の * と ? は合うファイルを表します (給与*.csv)。

CSV の出力では、= + - @ で始まる名前の前にアポストロフィを付け、表計算ソフト
が数式として実行せず文字として表示するようにします。text の出力では、名前の
制御文字をエスケープ (\x1B) で表示します。

)";

constexpr const char* kUsageTailJa = R"(
終了ステータス:
  0  表を書きました
  1  金額でない行があります (またはその金種指定では払えません)。
     標準出力には何も書いていません
  2  コマンドラインが正しくないか、--stock か --fee-profile の
     ファイルに読めない行があります
  3  入力を読めませんでした
  4  出力を書けませんでした (ディスクがいっぱい、パイプが閉じた)
  5  合計か行数が --expect-total か --expect-count と違います。
     何も書いていません
)";

ParsedCommandLine usageError(const std::string& message)
{
    ParsedCommandLine parsed;
    parsed.exitStatus = kUsage;
    parsed.error = "tallivo-cli: " + message + "\nTry 'tallivo-cli --help'.\n";
    return parsed;
}

} // namespace

std::string usageText(HelpLanguage language)
{
    const bool japanese = language == HelpLanguage::Japanese;
    return (japanese ? kUsageHeadJa : kUsageHead) +
           optionHelpText(std::span<const Option<Parsing>>(kOptions), language) +
           (japanese ? kUsageTailJa : kUsageTail);
}

ParsedCommandLine parseCommandLine(const std::vector<std::string>& arguments)
{
    return parseCommandLine(arguments, userHelpLanguage());
}

ParsedCommandLine parseCommandLine(const std::vector<std::string>& arguments, HelpLanguage language)
{
    Parsing parsing;
    parsing.language = language;
    CommandLine& commandLine = parsing.commandLine;
    if (const std::optional<std::string> error = parseOptions(
            std::span<const Option<Parsing>>(kOptions), arguments, parsing,
            [&](const std::string& operand, bool) { commandLine.inputs.push_back(operand); }))
        return usageError(*error);
    if (parsing.finalOutput) {
        ParsedCommandLine done;
        done.output = std::move(*parsing.finalOutput);
        return done;
    }

    const RuleReading rule = readRuleText(parsing.ruleText);
    if (!rule.ok())
        return usageError("the denominations asked for: " + rule.error->message());
    commandLine.rule = rule.rule;
    if (parsing.noNisen) {
        if (commandLine.rule.minCount(kNisenSlot) > 0 ||
            (commandLine.rule.hasMaximum(kNisenSlot) && commandLine.rule.maxCount(kNisenSlot) > 0))
            return usageError("--no-nisen leaves out the 2,000 yen note: it does not go with "
                              "a --min or --max for it");
        commandLine.rule.exclude(kNisenSlot);
    }
    if (commandLine.ruleColumn > 0)
        commandLine.reading.otherColumns = {commandLine.ruleColumn};
    const std::vector<int>& names = commandLine.reading.nameColumns;
    if (std::find(names.begin(), names.end(), commandLine.reading.amountColumn) != names.end())
        return usageError("the amount column " + std::to_string(commandLine.reading.amountColumn) +
                          " cannot also be a name column");
    if (commandLine.report.encoding == Encoding::Cp932 && commandLine.report.format == Format::Json)
        return usageError("JSON is always written in UTF-8: --output-encoding=cp932 goes with "
                          "text or csv");
    const bool workbook = !commandLine.pdf.wanted && commandLine.report.format == Format::Xlsx;
    if (workbook) {
        if (commandLine.outputPath.empty())
            return usageError("-f xlsx writes a file: name it with -o FILE");
        if (commandLine.report.encoding == Encoding::Cp932)
            return usageError("a workbook holds its text in Unicode: --output-encoding=cp932 goes "
                              "with text or csv");
        const auto date = commandLine.pdf.payDate.value_or(print::today());
        commandLine.report.period = "支給日 " + print::japaneseDate(date);
    }
    if (commandLine.pdf.wanted) {
        if (commandLine.outputPath.empty())
            return usageError("-f pdf writes a file: name it with -o FILE");
        if (commandLine.report.totalsOnly)
            return usageError("-f pdf prints every row: it does not go with --totals-only");
    } else if (commandLine.pdf.pageOptionsGiven) {
        return usageError("--layout and --paper go with -f pdf");
    } else if (commandLine.pdf.dateGiven && !workbook) {
        return usageError("--date goes with -f pdf or -f xlsx");
    }
    if (commandLine.inputs.empty())
        commandLine.inputs.emplace_back("-");
    ParsedCommandLine parsed;
    parsed.commandLine = std::move(commandLine);
    return parsed;
}

} // namespace tallivo::cli
