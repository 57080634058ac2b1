/*
 * Turns the argument list into a CommandLine to run, a finished text to print, or a usage error.
 * The kOptions table joins each option to its help in two languages and to a small handler;
 * parseOptions applies the handlers to one shared Parsing, and usageText builds the help from the
 * same table. Handlers mostly judge their own value, and an empty OptionRefusal means it was
 * taken. What depends on several options, in whatever order they came, waits for parseCommandLine,
 * which builds the denomination rule, lists the further columns and refuses combinations that do
 * not go together.
 */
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

// The command line as it is read: the run's options, and what the options
// leave for the end (the rule's items, --no-nisen, --help's text).
struct Parsing {
    CommandLine commandLine;
    // Has to be set before the options are read, because the --help handler builds its text in
    // this language on the spot.
    HelpLanguage language = HelpLanguage::English;
    std::string ruleText; // --exclude, --min and --max in the rule's text form
    // Kept out of ruleText so that it can be checked against a --min or --max for the same note
    // once all options are known.
    bool noNisen = false;
    // When set, it takes the place of a run: parseCommandLine returns it and skips the checks that
    // follow.
    std::optional<std::string> finalOutput; // --help, --version
};

// One row of a lookup table: an accepted spelling and the value it stands for. Several rows may
// share a value.
template <typename T> struct Named {
    std::string_view name;
    T value;
};

// There is no row for pdf because the --format handler deals with that word before it looks here.
constexpr std::array<Named<Format>, 4> kFormats{{
    {"text", Format::Text},
    {"csv", Format::Csv},
    {"json", Format::Json},
    {"xlsx", Format::Xlsx},
}};

// lookUp compares exactly, so every accepted spelling needs its own row; "Utf-8" is refused. The
// array size must match the rows: a spare one would have an empty name and match an empty value.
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

// Compares case by case in table order and returns the first match, or nothing, leaving the
// wording of the refusal to the caller.
template <typename T, std::size_t N>
std::optional<T> lookUp(const std::array<Named<T>, N>& table, std::string_view name)
{
    for (const Named<T>& entry : table) {
        if (entry.name == name)
            return entry.value;
    }
    return std::nullopt;
}

// The highest column accepted; 1000 itself still passes.
constexpr int kMaxColumn = 1000;

// from_chars accepts no leading space or plus sign and stops at the first character that is not a
// digit, so the end must be compared too. "3" gives 3, "3x" stops early and is refused, as are "",
// "0" and "1001".
std::optional<int> columnNumber(std::string_view text)
{
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < 1 || value > kMaxColumn)
        return std::nullopt;
    return value;
}

// Quotes the value as typed after the reason: "unknown format" and doc become unknown format
// 'doc'.
OptionRefusal wrongValue(const char* what, std::string_view value)
{
    return std::string(what) + " '" + std::string(value) + "'";
}

// The field is written only after a match, so a refused value leaves it as it was.
template <typename T, std::size_t N>
OptionRefusal choose(const std::array<Named<T>, N>& table, T& field, std::string_view value,
                     const char* what)
{
    const std::optional<T> chosen = lookUp(table, value);
    if (!chosen)
        return wrongValue(what, value);
    field = *chosen;
    return {};
}

// Stores only 1 to kMaxColumn. parseCommandLine relies on this, because it reads 0 as a column
// that was not given.
OptionRefusal setColumn(int& field, std::string_view value)
{
    const std::optional<int> column = columnNumber(value);
    if (!column)
        return wrongValue("not a column number:", value);
    field = *column;
    return {};
}

// "1,2": several columns, each once.
OptionRefusal setColumns(std::vector<int>& field, std::string_view value)
{
    std::vector<int> columns;
    // The <= gives a trailing comma one more round, in which the empty piece is refused. For "1,2"
    // the pieces start at 0 and 2, and the next start, 4, is past the size of 3 and ends the loop.
    // For "1," the second start equals the size, 2, and yields "".
    for (std::size_t begin = 0; begin <= value.size();) {
        const std::size_t end = std::min(value.find(',', begin), value.size());
        const std::optional<int> column = columnNumber(value.substr(begin, end - begin));
        // Duplicates are looked for among the columns already read from this value, so "1,2,1"
        // fails on its third piece.
        if (!column || std::find(columns.begin(), columns.end(), *column) != columns.end())
            return wrongValue("not a list of different column numbers:", value);
        columns.push_back(*column);
        begin = end + 1;
    }
    // The list is replaced as a whole and only when all of it was good. A second use of the option
    // therefore overrides the first and does not add to it.
    field = std::move(columns);
    return {};
}

// A whole number of yen or rows, grouped by thousands or not.
OptionRefusal setCount(std::optional<std::int64_t>& field, std::string_view value, const char* what)
{
    // Collects the digits without the commas, since from_chars would stop at the first comma.
    // 1,234,567 has 7 and 3 characters after its commas, both 3 modulo 4, and leaves 1234567.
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
    // A number too large for 64 bits comes back as an error from from_chars and is refused, not
    // cut down. Signs and spaces have already cleared fits.
    if (!fits || digits.empty() || error != std::errc() || end != digits.data() + digits.size())
        return wrongValue(what, value);
    field = number;
    return {};
}

// One item of the rule's text form ("exclude=10000,2000"), added to the rule.
OptionRefusal addRuleItem(Parsing& p, const char* key, std::string_view value)
{
    if (value.empty())
        return wrongValue("no denominations given:", value);
    // Items are joined by one space so that readRuleText can read them as a single text later:
    // --exclude=2000 and --min=1000:5 become "exclude=2000 min=1000:5".
    if (!p.ruleText.empty())
        p.ruleText += ' ';
    p.ruleText += std::string(key) + "=" + std::string(value);
    return {};
}

OptionRefusal setPath(std::string& field, std::string_view value)
{
    // An empty path has to be refused here, because parseCommandLine takes an empty outputPath to
    // mean that no -o was given.
    if (value.empty())
        return wrongValue("not a file name:", value);
    field = std::string(value);
    return {};
}

OptionRefusal setSkipLines(int& field, std::string_view value)
{
    int lines = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), lines);
    // Zero is a valid answer here, unlike for a column. The sign needs its own test, since
    // from_chars reads a minus for a signed type.
    if (error != std::errc() || end != value.data() + value.size() || lines < 0)
        return wrongValue("not a number of lines:", value);
    field = lines;
    return {};
}

// Has no auto row, unlike the input encodings: there is nothing to detect when writing.
constexpr std::array<Named<Encoding>, 4> kOutputEncodings{{
    {"utf-8", Encoding::Utf8},
    {"UTF-8", Encoding::Utf8},
    {"cp932", Encoding::Cp932},
    {"shift_jis", Encoding::Cp932},
}};

constexpr std::array<Named<print::Orientation>, 2> kOrientations{{
    {"portrait", print::Orientation::Portrait},
    {"landscape", print::Orientation::Landscape},
}};

// "現金,現金支給": the words a 支払区分 column writes (a full-width comma or 、
// also separates).
OptionRefusal setValues(std::vector<std::string>& field, std::string_view value, const char* option)
{
    std::vector<std::string> values;
    std::string word;
    // Closes the current word: spaces around it are cut, and a word that is empty or only spaces
    // is dropped. "現金, 手渡し," therefore gives two words, not three.
    auto finish = [&] {
        const std::size_t first = word.find_first_not_of(' ');
        const std::size_t last = word.find_last_not_of(' ');
        if (first != std::string::npos)
            values.push_back(word.substr(first, last - first + 1));
        word.clear();
    };
    for (std::size_t at = 0; at < value.size();) {
        bool separated = false;
        // The separators differ in length, one byte for the ASCII comma and three for each of the
        // others in UTF-8, so the position moves on by the size of the one found. Copying other
        // text byte by byte is fine, because a separator's lead byte cannot occur in the middle of
        // another character.
        for (std::string_view separator : {",", "，", "、"}) {
            if (value.substr(at, separator.size()) == separator) {
                finish();
                at += separator.size();
                separated = true;
                break;
            }
        }
        if (!separated)
            word.push_back(value[at++]);
    }
    finish();
    // Reached with nothing when the value holds only separators and spaces. The field then keeps
    // its former words.
    if (values.empty())
        return std::string(option) + " takes the words of the column, e.g. 現金,現金支給";
    field = std::move(values);
    return {};
}

// A text printed on the pages, as given (UTF-8).
OptionRefusal setPageText(Parsing& p, std::string& field, std::string_view value)
{
    // Records that a page option was used, so that parseCommandLine can refuse it when the format
    // turns out not to be pdf. Any new option that matters only to the pages has to set this too.
    p.commandLine.pdf.pageOptionsGiven = true;
    field = std::string(value);
    return {};
}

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
     [](Parsing& p, std::string_view v) -> OptionRefusal {
         CommandLine& c = p.commandLine;
         // Set or cleared on each --format, so the last one wins: -f pdf -f csv writes csv. For
         // pdf the report's format stays as it was, which is why later code must test wanted
         // before trusting it.
         c.pdf.wanted = v == "pdf";
         return c.pdf.wanted ? OptionRefusal{}
                             : choose(kFormats, c.report.format, v, "unknown format");
     }},
    {"layout", 0, "LAYOUT",
     "with -f pdf: table (the 金種表, the default),\n"
     "receipt (a stamp box per row), slips (one per\n"
     "pay envelope, several to a page) or envelope\n"
     "(printed on the envelope, one a page)",
     "-f pdf のとき: table (金種表、既定)、receipt (行\n"
     "ごとの受領印欄)、slips (給与袋ごとの明細、\n"
     "一ページに複数) または envelope (封筒に直接印刷、\n"
     "一ページに一通)",
     [](Parsing& p, std::string_view v) -> OptionRefusal {
         p.commandLine.pdf.pageOptionsGiven = true;
         const std::optional<print::Layout> layout = print::layoutFromOption(v);
         if (!layout)
             return wrongValue("unknown layout", v);
         // Only stored here. Whether the paper suits the layout is settled in checkPaper, since
         // --paper may still follow.
         p.commandLine.pdf.layout = *layout;
         return {};
     }},
    {"date", 0, "YYYY-MM-DD", "with -f pdf or xlsx: the pay date printed (default today)",
     "-f pdf か xlsx のとき: 印刷する支給日 (既定は今日)",
     [](Parsing& p, std::string_view v) -> OptionRefusal {
         PdfOptions& pdf = p.commandLine.pdf;
         // Has a flag of its own and leaves pageOptionsGiven alone, because --date also goes with
         // a workbook, where the page options are refused.
         pdf.dateGiven = true;
         pdf.payDate = print::parseIsoDate(v);
         return pdf.payDate ? OptionRefusal{} : wrongValue("not a date (YYYY-MM-DD):", v);
     }},
    {"paper", 0, "SIZE",
     "with -f pdf: A4 (the default), B5 or A3; for\n"
     "--layout=envelope kaku8 (角形8号), naga3 (長形3号,\n"
     "the default) or naga4 (長形4号)",
     "-f pdf のとき: A4 (既定)、B5 または A3。\n"
     "--layout=envelope では kaku8 (角形8号)、naga3\n"
     "(長形3号、既定) または naga4 (長形4号)",
     [](Parsing& p, std::string_view v) -> OptionRefusal {
         PdfOptions& pdf = p.commandLine.pdf;
         // paperGiven tells a paper that was asked for from the default one. checkPaper may
         // replace only the default.
         pdf.pageOptionsGiven = pdf.paperGiven = true;
         const std::optional<print::Paper> paper = print::paperFromName(v);
         if (!paper)
             return wrongValue("unknown paper size", v);
         pdf.pageSetup.paper = *paper;
         return {};
     }},
    {"orientation", 0, "WAY", "with -f pdf: portrait (the default) or landscape",
     "-f pdf のとき: portrait (縦、既定) または landscape (横)",
     [](Parsing& p, std::string_view v) {
         PdfOptions& pdf = p.commandLine.pdf;
         pdf.pageOptionsGiven = true;
         return choose(kOrientations, pdf.pageSetup.orientation, v, "unknown orientation");
     }},
    {"company", 0, "NAME", "with -f pdf: the company (会社名) on every page",
     "-f pdf のとき: 各ページに印刷する会社名",
     [](Parsing& p, std::string_view v) { return setPageText(p, p.commandLine.pdf.company, v); }},
    {"title", 0, "TEXT", "with -f pdf: what is paid, e.g. 給与 or 賞与",
     "-f pdf のとき: 支払うものの名前 (給与、賞与 など)",
     [](Parsing& p, std::string_view v) { return setPageText(p, p.commandLine.pdf.title, v); }},
    {"period", 0, "TEXT",
     "with -f pdf: the pay period, as written or\n"
     "YYYY-MM (default: the month of --date, 2027年1月分)",
     "-f pdf のとき: 対象期間。書いたとおりか YYYY-MM\n"
     "(既定: --date の月、2027年1月分)",
     [](Parsing& p, std::string_view v) {
         // The value goes through periodFromOption before it is stored, while --company and
         // --title are kept as typed.
         return setPageText(p, p.commandLine.pdf.period, print::periodFromOption(v));
     }},
    {"stamps", 0, "LABEL[,LABEL]...",
     "with -f pdf: one to four boxes for seals and their\n"
     "labels (default 作成,確認,承認)",
     "-f pdf のとき: 押印欄 (一つから四つ) とその見出し\n"
     "(既定 作成,確認,承認)",
     [](Parsing& p, std::string_view v) -> OptionRefusal {
         PdfOptions& pdf = p.commandLine.pdf;
         pdf.pageOptionsGiven = true;
         // parseStamps does the checking and returns nothing for a list it refuses; a good list
         // replaces the former labels as a whole.
         std::optional<std::vector<std::string>> stamps = print::parseStamps(v);
         if (!stamps)
             return wrongValue("not one to four labels for the stamp boxes:", v);
         pdf.stamps = std::move(*stamps);
         return {};
     }},
    {"id-column", 0, "N",
     "with -f pdf: the column of the 社員番号 (default: the\n"
     "one the header titles so: 社員番号, 従業員番号, ...)",
     "-f pdf のとき: 社員番号の列 (既定: 見出しが\n"
     "社員番号, 従業員番号 などの列)",
     [](Parsing& p, std::string_view v) {
         // Sets the page flag, unlike the name and amount columns: the column is used for the
         // pages only, so giving it without -f pdf is an error.
         p.commandLine.pdf.pageOptionsGiven = true;
         return setColumn(p.commandLine.pdf.idColumn, v);
     }},
    {"group-column", 0, "N",
     "with -f pdf: the column of the 所属 (department; default:\n"
     "the one the header titles so: 所属, 部署, 部門, ...)",
     "-f pdf のとき: 所属 (部署) の列 (既定: 見出しが\n"
     "所属, 部署, 部門 などの列)",
     [](Parsing& p, std::string_view v) {
         p.commandLine.pdf.pageOptionsGiven = true;
         return setColumn(p.commandLine.pdf.groupColumn, v);
     }},
    {"group-by", 0, "COLUMN",
     "with -f pdf: the rows by department, a subtotal for\n"
     "each and their summary at the end; COLUMN is 所属\n"
     "(the --group-column, else the header's 所属) or its number",
     "-f pdf のとき: 所属ごとにまとめ、それぞれの小計と\n"
     "最後に所属別集計を付けます。COLUMN は 所属\n"
     "(--group-column の列、なければ見出しの所属) か\n"
     "所属の列の番号",
     [](Parsing& p, std::string_view v) -> OptionRefusal {
         PdfOptions& pdf = p.commandLine.pdf;
         // Grouping has a flag separate from the column, because with 所属 the column number may
         // stay 0 and is then left to the header.
         pdf.pageOptionsGiven = pdf.byGroup = true;
         if (v == "所属")
             return {};
         // Parsed into a local first, so that a bad number leaves groupColumn alone and is
         // reported in the words of --group-by.
         int column = 0;
         if (setColumn(column, v))
             return wrongValue("--group-by takes 所属 or a column number, not", v);
         // A groupColumn of 0 means none is set yet. After --group-column=5, --group-by=5 passes
         // and --group-by=3 is refused.
         if (pdf.groupColumn != 0 && pdf.groupColumn != column)
             return wrongValue("--group-by names another column than --group-column:", v);
         pdf.groupColumn = column;
         return {};
     }},
    {"page-per-group", 0, nullptr, "with --group-by: each department from a new page",
     "--group-by のとき: 所属ごとに改ページします",
     [](Parsing& p, std::string_view) -> OptionRefusal {
         PdfOptions& pdf = p.commandLine.pdf;
         // That --group-by is also present is not checked here, since it may come later;
         // parseCommandLine does that.
         pdf.pageOptionsGiven = pdf.pagePerGroup = true;
         return {};
     }},
    {"carried-totals", 0, nullptr,
     "with -f pdf: the running total carried from page\n"
     "to page on the 金種表 (前頁より繰越, 次頁へ繰越)",
     "-f pdf のとき: 金種表の合計をページからページへ\n"
     "繰り越します (前頁より繰越、次頁へ繰越)",
     [](Parsing& p, std::string_view) -> OptionRefusal {
         PdfOptions& pdf = p.commandLine.pdf;
         pdf.pageOptionsGiven = pdf.carriedTotals = true;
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
     [](Parsing& p, std::string_view v) -> OptionRefusal {
         // Refused here so that an empty name never replaces the default choice of sheet.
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
     [](Parsing& p, std::string_view) -> OptionRefusal {
         // Only noted: the rule it changes does not exist until parseCommandLine has read
         // ruleText.
         p.noNisen = true;
         return {};
     }},
    {"totals-only", 't', nullptr, "write only the totals", "合計だけを書きます",
     [](Parsing& p, std::string_view) -> OptionRefusal {
         p.commandLine.report.totalsOnly = true;
         return {};
     }},
    {"bank", 'b', nullptr,
     "add the bank order: notes in bundles of 100 (帯封),\n"
     "coins in rolls of 50 (棒金), and loose pieces",
     "銀行への注文を加えます: 札は 100 枚の帯封、硬貨は\n"
     "50 枚の棒金、残りはバラで",
     [](Parsing& p, std::string_view) -> OptionRefusal {
         p.commandLine.report.bankOrder = true;
         return {};
     }},
    {"skip-bad", 'k', nullptr,
     "leave out lines that are not amounts (listed on\n"
     "standard error, counted in the report) instead\n"
     "of failing",
     "金額でない行を、失敗する代わりに除きます (標準\n"
     "エラーに挙げ、報告にその行数を書きます)",
     [](Parsing& p, std::string_view) -> OptionRefusal {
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
     "pass over total lines (合計, 小計, 部門計, Total...\n"
     "in any column, or no name and the sum of the rows\n"
     "above) instead of refusing them",
     "合計の行 (どの列でも 合計・小計・部門計・Total など、\n"
     "または名前がなく金額が上の行の和の行) を、拒む\n"
     "代わりに読み飛ばします",
     [](Parsing& p, std::string_view) -> OptionRefusal {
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
     "the column of the amounts (default: the header's\n"
     "cash column, else its net pay, else its amount;\n"
     "without a header the one column of amounts)",
     "金額の列 (既定: 見出しの現金支給の列、なければ\n"
     "差引支給額、なければ金額の列。見出しがなければ\n"
     "金額だけの列)",
     [](Parsing& p, std::string_view v) {
         return setColumn(p.commandLine.reading.amountColumn, v);
     }},
    {"payment-column", 0, "N",
     "the column that says who is paid in cash (default:\n"
     "the header's 支払区分 or 支給方法, if any); only the\n"
     "rows paid in cash are broken down, the others are\n"
     "counted as paid by transfer",
     "現金で払う人を示す列 (既定: 見出しの 支払区分 や\n"
     "支給方法。なければ全員を現金で)。現金の行だけを\n"
     "金種に分け、ほかは振込として数えます",
     [](Parsing& p, std::string_view v) {
         return setColumn(p.commandLine.payment.paymentColumn, v);
     }},
    {"cash-values", 0, "WORD[,WORD]...",
     "the values of that column that mean cash, in place\n"
     "of 現金, 現金支給, 手渡し...; a header such as\n"
     "支払区分(0:現金,1:振込) gives its codes itself",
     "その列で現金を表す値。現金・現金支給・手渡し など\n"
     "の代わりに使います。支払区分(0:現金,1:振込) の\n"
     "ような見出しの記号はそのまま読みます",
     [](Parsing& p, std::string_view v) {
         // The option's own name is handed over for the message, because --transfer-values shares
         // the same function.
         return setValues(p.commandLine.payment.cashValues, v, "--cash-values");
     }},
    {"transfer-values", 0, "WORD[,WORD]...",
     "the values that mean transfer, in place of 振込,\n"
     "口座振込, 銀行振込...; a value that is neither is\n"
     "a bad line",
     "振込を表す値。振込・口座振込・銀行振込 などの代わり\n"
     "に使います。どちらでもない値は読めない行です",
     [](Parsing& p, std::string_view v) {
         return setValues(p.commandLine.payment.transferValues, v, "--transfer-values");
     }},
    {"cash-part", 0, "RULE",
     "the cash part of a payment by transfer when the\n"
     "file gives only the net pay: below:1000 (what is\n"
     "below whole thousands in cash, the rest by\n"
     "transfer), below:10000, or fixed-transfer-column=N\n"
     "(column N holds the transfer, the cash is the\n"
     "rest); without a 支払区分 it applies to every row",
     "ファイルに差引支給額しかないときの、振込の人の現金\n"
     "の分: below:1000 (千円未満の端数を現金、残りを\n"
     "振込)、below:10000、または fixed-transfer-column=N\n"
     "(N 列目が振込額で、残りが現金)。支払区分が\n"
     "なければ全員に使います",
     [](Parsing& p, std::string_view v) -> OptionRefusal {
         const std::optional<batch::CashPartRule> rule = batch::readCashPartRule(v);
         if (!rule)
             return wrongValue("--cash-part takes below:1000, below:10000 or "
                               "fixed-transfer-column=N, not",
                               v);
         // Stored only when the rule could be read; a refused value leaves the payment options as
         // they were.
         p.commandLine.payment.cashPart = *rule;
         return {};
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
     "coins in FILE (a count: \"face,count\" lines, or\n"
     "金種,枚数 and 一万円=3; \"1,*\" for any number); a row\n"
     "that takes a piece from the bank (the stock cannot\n"
     "pay it, or only with more than 20 coins of a kind)\n"
     "is named and counted; with --bank, the order is\n"
     "what the stock lacks",
     "FILE にある札と硬貨 (数えた現金: \"金種,枚数\" の\n"
     "行、金種,枚数 や 一万円=3 の形も。\"1,*\" は枚数\n"
     "を問わない) から、上の行から順に払います。銀行\n"
     "から一枚でも取る行 (在庫で払えないか、同じ硬貨\n"
     "が 20 枚を超える) はその行と数を書きます。\n"
     "--bank の注文は在庫に足りない分です",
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
     [](Parsing& p, std::string_view) -> OptionRefusal {
         // The text is stored, not printed; parseCommandLine hands it back as the output of the
         // run.
         p.finalOutput = usageText(p.language);
         return {};
     },
     true},
    {"version", 'V', nullptr, "show the version and exit", "版を表示して終了します",
     [](Parsing& p, std::string_view) -> OptionRefusal {
         // The pieces are joined as adjacent literals, so TALLIVO_VERSION has to expand to a
         // string literal.
         p.finalOutput = std::string("tallivo-cli " TALLIVO_VERSION "\n");
         return {};
     },
     true},
};

// A raw literal: the \x1B below is printed as those four characters, and the text must not contain
// a closing parenthesis followed directly by a double quote, which would end it. The empty line at
// the end sets it off from the option list that usageText appends.
constexpr const char* kUsageHead =
    R"(Usage: tallivo-cli [OPTION]... [FILE]...
  or:  tallivo-cli count [OPTION]... [FILE | FACE=COUNT]...
Breaks each amount down into yen notes and coins, largest first, and writes
the 金種表: one row per amount and the totals over all of them. The second
form counts a drawer instead (see tallivo-cli count --help).

With no FILE, or when FILE is -, reads standard input. An input holds one
amount per line, or a CSV/TSV table with name columns and an amount column
and an optional header row, as payroll packages and spreadsheets export it,
or such a table in an Excel workbook (.xlsx, see --worksheet).
Amounts may be written with grouping commas (only between groups of three),
full-width digits, a leading ¥ or ￥ and a trailing 円. A line that does not
fit the table, a total line, a head count or a date is named on standard
error and nothing is written.
The amount is the money for the envelope: a cash column (現金支給額), else the
net pay (差引支給額), never the gross beside it; the column taken is named on
standard error, and one that cannot be told is asked for (--amount-column).
On Windows, * and ? in a FILE stand for the files they match (給与*.csv).

In CSV output, a name that begins with = + - @ gets a leading apostrophe, so
that a spreadsheet shows it as text rather than running it as a formula; in
text output, control characters in names are shown as escapes (\x1B).

)";

// Starts with a line break, so the status list stands apart from the options above it. The numbers
// are written by hand: a change to an exit status has to be made here and in kUsageTailJa as well.
constexpr const char* kUsageTail = R"(
Exit status:
  0  the table was written
  1  some lines are not amounts (or their rules cannot pay them);
     nothing was written to standard output
  2  the command line is wrong, an input's amount column cannot be
     told, or a --stock or --fee-profile file holds a bad line
  3  an input could not be read
  4  the output could not be written (a full disk, a closed pipe)
  5  the total or the number of rows is not what --expect-total or
     --expect-count says; nothing was written
)";

// The Japanese counterpart of kUsageHead. usageText prints one or the other, never both, so a
// change of behaviour has to be described in each.
constexpr const char* kUsageHeadJa =
    R"(使い方: tallivo-cli [OPTION]... [FILE]...
  または: tallivo-cli count [OPTION]... [FILE | FACE=COUNT]...
金額を一つずつ、大きい金種から順に円の札と硬貨に分け、金種表を書きます:
金額ごとに一行と、すべての合計です。二つめの形はレジの現金を数えます
(tallivo-cli count --help をご覧ください)。

FILE がないか - のときは標準入力を読みます。入力は一行に一つの金額か、
給与ソフトや表計算ソフトが書き出す、名前の列と金額の列と見出し行 (なくても
よい) のある CSV/TSV の表か、その表のある Excel ブック (.xlsx、--worksheet
を参照) です。金額には桁区切りのカンマ (三桁ごとだけ)、
全角数字、先頭の ¥ や ￥、末尾の 円 を書けます。表に合わない行は標準エラー
に書き、何も出力しません。合計の行、人数の行、日付の行も同じです。
金額は封筒に入れるお金です: 現金支給の列 (現金支給額)、なければ差引支給額で、
その隣の総支給額ではありません。使った列は標準エラーに書き、決められない
ときは --amount-column で尋ねます。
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
  2  コマンドラインが正しくないか、入力の金額の列を決められない
     か、--stock か --fee-profile のファイルに読めない行があります
  3  入力を読めませんでした
  4  出力を書けませんでした (ディスクがいっぱい、パイプが閉じた)
  5  合計か行数が --expect-total か --expect-count と違います。
     何も書いていません
)";

// The program name and the closing newline are added here, so a message is passed without either.
// The commandLine of the result stays at its defaults and is not meant to be run.
ParsedCommandLine usageError(const std::string& message)
{
    ParsedCommandLine parsed;
    parsed.exitStatus = kUsage;
    parsed.error = "tallivo-cli: " + message + "\nTry 'tallivo-cli --help'.\n";
    return parsed;
}

// The envelope layout prints on envelopes, and only it does; an envelope
// is fed upright.
std::string checkPaper(PdfOptions& pdf)
{
    // Returns an empty string when layout, paper and orientation agree. It needs the final values
    // of all three, so it can run only after the last option has been read.
    const bool envelopeLayout = pdf.layout == print::Layout::Envelope;
    // Has to come before the paper is tested below: otherwise --layout=envelope alone would be
    // judged by the default sheet size and refused. An explicit --paper=A4 is left in place and
    // fails the next check.
    if (envelopeLayout && !pdf.paperGiven)
        pdf.pageSetup.paper = print::kDefaultEnvelope;
    const bool envelopePaper = print::isEnvelope(pdf.pageSetup.paper);
    if (envelopeLayout && !envelopePaper)
        return "--layout=envelope prints on envelopes: --paper=kaku8, naga3 or naga4";
    // The opposite case: --paper=naga3 with the default table layout ends here, and the message
    // names the paper.
    if (!envelopeLayout && envelopePaper)
        return "--paper=" + std::string(print::paperName(pdf.pageSetup.paper)) +
               " is an envelope: it goes with --layout=envelope";
    if (envelopeLayout && pdf.pageSetup.orientation == print::Orientation::Landscape)
        return "an envelope is printed upright: --layout=envelope does not go with "
               "--orientation=landscape";
    return {};
}

} // namespace

std::string usageText(HelpLanguage language)
{
    // Head and tail are picked by the same flag that matches the language passed to
    // optionHelpText, so the three parts cannot mix languages.
    const bool japanese = language == HelpLanguage::Japanese;
    return (japanese ? kUsageHeadJa : kUsageHead) +
           optionHelpText(std::span<const Option<Parsing>>(kOptions), language) +
           (japanese ? kUsageTailJa : kUsageTail);
}

ParsedCommandLine parseCommandLine(const std::vector<std::string>& arguments)
{
    // Takes the language from the user's settings; the overload below takes it as an argument, so
    // its result does not depend on them.
    return parseCommandLine(arguments, userHelpLanguage());
}

ParsedCommandLine parseCommandLine(const std::vector<std::string>& arguments, HelpLanguage language)
{
    Parsing parsing;
    parsing.language = language;
    CommandLine& commandLine = parsing.commandLine;
    // Operands are kept in the order given, and that is the order of the inputs. An error from the
    // options is returned before finalOutput is looked at, so it wins over a --help or --version
    // that was also read.
    if (const std::optional<std::string> error = parseOptions(
            std::span<const Option<Parsing>>(kOptions), arguments, parsing,
            [&](const std::string& operand, bool) { commandLine.inputs.push_back(operand); }))
        return usageError(*error);
    // Comes before the checks on combinations, so that --help still answers when the other options
    // contradict each other.
    if (parsing.finalOutput) {
        ParsedCommandLine done;
        done.output = std::move(*parsing.finalOutput);
        return done;
    }

    // Read once, from all the rule options together, so their order on the command line does not
    // decide which of them are seen.
    const RuleReading rule = readRuleText(parsing.ruleText);
    if (!rule.ok())
        return usageError("the denominations asked for: " + rule.error->message());
    commandLine.rule = rule.rule;
    if (parsing.noNisen) {
        // A minimum or maximum above zero asks for the note that --no-nisen removes. --max=2000:0
        // agrees with it, because hasMaximum is true but the count is 0, and so it passes.
        if (commandLine.rule.minCount(kNisenSlot) > 0 ||
            (commandLine.rule.hasMaximum(kNisenSlot) && commandLine.rule.maxCount(kNisenSlot) > 0))
            return usageError("--no-nisen leaves out the 2,000 yen note: it does not go with "
                              "a --min or --max for it");
        commandLine.rule.exclude(kNisenSlot);
    }
    // The further columns each row is handed, in this order: its rule, its
    // 社員番号, its 所属.
    PdfOptions& pdf = commandLine.pdf;
    // Columns that were not given are passed over without leaving a gap: with a rule column of 4,
    // no id column and a group column of 6 the list is 4, 6. Whoever reads these cells has to work
    // out the position from which columns are set.
    for (const int column : {commandLine.ruleColumn, pdf.idColumn, pdf.groupColumn}) {
        if (column == 0)
            continue;
        std::vector<int>& others = commandLine.reading.otherColumns;
        // Each column may be handed over once only, so --id-column=3 together with
        // --group-column=3 is refused.
        if (std::find(others.begin(), others.end(), column) != others.end())
            return usageError("column " + std::to_string(column) +
                              " is given for two of --rule-column, --id-column and "
                              "--group-column");
        others.push_back(column);
    }
    const std::vector<int>& names = commandLine.reading.nameColumns;
    // Compares with every name column, so --name-column=1,3 with --amount-column=3 is refused.
    if (std::find(names.begin(), names.end(), commandLine.reading.amountColumn) != names.end())
        return usageError("the amount column " + std::to_string(commandLine.reading.amountColumn) +
                          " cannot also be a name column");
    if (commandLine.report.encoding == Encoding::Cp932 && commandLine.report.format == Format::Json)
        return usageError("JSON is always written in UTF-8: --output-encoding=cp932 goes with "
                          "text or csv");
    // wanted is tested first because -f xlsx -f pdf leaves the format at Xlsx although pages are
    // to be written.
    const bool workbook = !pdf.wanted && commandLine.report.format == Format::Xlsx;
    if (workbook) {
        if (commandLine.outputPath.empty())
            return usageError("-f xlsx writes a file: name it with -o FILE");
        if (commandLine.report.encoding == Encoding::Cp932)
            return usageError("a workbook holds its text in Unicode: --output-encoding=cp932 goes "
                              "with text or csv");
        // Without --date the workbook carries the current day. A date that could not be read never
        // gets this far, as its handler has already refused it.
        const auto date = pdf.payDate.value_or(print::today());
        commandLine.report.period = "支給日 " + print::japaneseDate(date);
    }
    if (pdf.wanted) {
        if (commandLine.outputPath.empty())
            return usageError("-f pdf writes a file: name it with -o FILE");
        if (commandLine.report.totalsOnly)
            return usageError("-f pdf prints every row: it does not go with --totals-only");
        // Not only a check: for an envelope layout without --paper it also sets the paper, so it
        // must run before the options are handed back.
        if (std::string error = checkPaper(pdf); !error.empty())
            return usageError(error);
        // The two layouts that print rows as a list; the options for department pages make sense
        // on these only.
        const bool list =
            pdf.layout == print::Layout::Table || pdf.layout == print::Layout::Receipt;
        // Refused both without --group-by, when there are no departments to part, and on slips or
        // envelopes.
        if (pdf.pagePerGroup && (!pdf.byGroup || !list))
            return usageError("--page-per-group goes with --group-by, on the 金種表 or the "
                              "receipt list");
        if (pdf.carriedTotals && pdf.layout != print::Layout::Table)
            return usageError("--carried-totals goes with the 金種表 (--layout=table)");
    } else if (pdf.pageOptionsGiven) {
        // Reached only when pdf is not wanted. It is tested before the date, so a command line
        // with both --paper and --date gets this message.
        return usageError("--layout, --paper and the other page options go with -f pdf");
    } else if (pdf.dateGiven && !workbook) {
        return usageError("--date goes with -f pdf or -f xlsx");
    }
    // An empty list would mean nothing to read; "-" stands for standard input, as the usage text
    // says.
    if (commandLine.inputs.empty())
        commandLine.inputs.emplace_back("-");
    ParsedCommandLine parsed;
    // Moved last, since commandLine, pdf and names all refer into parsing and must not be read
    // after this.
    parsed.commandLine = std::move(commandLine);
    return parsed;
}

} // namespace tallivo::cli
