// tallivo-cli: the 金種表 of a list of amounts, for payroll and cash orders.

#include "batch.h"
#include "report.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <getopt.h>
#include <string>
#include <vector>

using namespace tallivo;
using namespace tallivo::batch;

namespace {

enum ExitCode { kOk = 0, kBadLines = 1, kUsage = 2, kUnreadableInput = 3 };

constexpr const char* kUsageText =
    R"(Usage: tallivo-cli [OPTION]... [FILE]...
Breaks each amount down into yen notes and coins, largest first, and writes
the 金種表: one row per amount and the totals over all of them.

With no FILE, or when FILE is -, reads standard input. An input holds one
amount per line, or a CSV/TSV table with a name column and an amount column
and an optional header row. Amounts may be written with grouping commas,
full-width digits, a leading ¥ or ￥ and a trailing 円.

  -f, --format=FORMAT     text (an aligned table, the default), csv (UTF-8
                          with BOM and CRLF, for spreadsheets) or json
  -e, --encoding=ENC      auto (the default: UTF-8 with or without BOM,
                          otherwise CP932), utf-8, or cp932 (Shift_JIS)
      --no-nisen          make the amounts up without the 2,000 yen note
  -t, --totals-only       write only the totals
  -b, --bank              add the bank order: each coin's total as rolls of
                          50 (棒金) and loose coins
  -k, --skip-bad          leave out lines that are not amounts (still listed
                          on standard error) instead of failing
      --header=WHEN       auto (the default: a first line whose amount
                          column holds no digit; named on standard
                          error), yes or no
      --name-column=N     the column of the names (default 1)
      --amount-column=N   the column of the amounts (default 2)
  -h, --help              show this help and exit
  -V, --version           show the version and exit

Exit status:
  0  the table was written
  1  some lines are not amounts; nothing was written to standard output
  2  the command line is wrong
  3  an input could not be read
)";

void printLine(const BadLine& bad, const char* what)
{
    // Long lines are cut for the message, at a character boundary.
    std::string text = bad.text;
    constexpr std::size_t kShown = 120;
    if (text.size() > kShown) {
        std::size_t cut = kShown;
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
            --cut;
        text.resize(cut);
        text += "…";
    }
    for (char& c : text) {
        if (static_cast<unsigned char>(c) < 0x20)
            c = '?';
    }
    std::fprintf(stderr, "tallivo-cli: %s:%ld: %s%s: %s\n", bad.file.c_str(), bad.line, bad.reason,
                 what, text.c_str());
}

void printBadLine(const BadLine& bad)
{
    printLine(bad, "");
}

void printSkippedHeader(const BadLine& header)
{
    printLine(header, "として読み飛ばしました (--header=no で金額として読みます)");
}

bool parseColumn(const char* text, int& column)
{
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || value < 1 || value > 1000)
        return false;
    column = static_cast<int>(value);
    return true;
}

int usageError(const char* message, const char* argument)
{
    std::fprintf(stderr, "tallivo-cli: %s '%s'\nTry 'tallivo-cli --help'.\n", message, argument);
    return kUsage;
}

} // namespace

int main(int argc, char* argv[])
{
    Options options;
    ReportOptions report;
    bool skipBad = false;

    enum LongOnly { kNoNisen = 256, kHeader, kNameColumn, kAmountColumn };
    static const option longOptions[] = {
        {"format", required_argument, nullptr, 'f'},
        {"encoding", required_argument, nullptr, 'e'},
        {"no-nisen", no_argument, nullptr, kNoNisen},
        {"totals-only", no_argument, nullptr, 't'},
        {"bank", no_argument, nullptr, 'b'},
        {"skip-bad", no_argument, nullptr, 'k'},
        {"header", required_argument, nullptr, kHeader},
        {"name-column", required_argument, nullptr, kNameColumn},
        {"amount-column", required_argument, nullptr, kAmountColumn},
        {"help", no_argument, nullptr, 'h'},
        {"version", no_argument, nullptr, 'V'},
        {nullptr, 0, nullptr, 0},
    };
    opterr = 0;
    int opt = 0;
    while ((opt = getopt_long(argc, argv, ":f:e:tbkhV", longOptions, nullptr)) != -1) {
        const std::string value = optarg ? optarg : "";
        switch (opt) {
        case 'f':
            if (value == "text")
                report.format = Format::Text;
            else if (value == "csv")
                report.format = Format::Csv;
            else if (value == "json")
                report.format = Format::Json;
            else
                return usageError("unknown format", optarg);
            break;
        case 'e':
            if (value == "auto")
                options.encoding = Encoding::Auto;
            else if (value == "utf-8" || value == "utf8" || value == "UTF-8")
                options.encoding = Encoding::Utf8;
            else if (value == "cp932" || value == "CP932" || value == "shift_jis" ||
                     value == "Shift_JIS" || value == "sjis")
                options.encoding = Encoding::Cp932;
            else
                return usageError("unknown encoding", optarg);
            break;
        case kNoNisen:
            options.includeNisen = false;
            break;
        case 't':
            report.totalsOnly = true;
            break;
        case 'b':
            report.bankOrder = true;
            break;
        case 'k':
            skipBad = true;
            break;
        case kHeader:
            if (value == "auto")
                options.header = Header::Auto;
            else if (value == "yes")
                options.header = Header::Yes;
            else if (value == "no")
                options.header = Header::No;
            else
                return usageError("--header takes auto, yes or no, not", optarg);
            break;
        case kNameColumn:
            if (!parseColumn(optarg, options.nameColumn))
                return usageError("not a column number:", optarg);
            break;
        case kAmountColumn:
            if (!parseColumn(optarg, options.amountColumn))
                return usageError("not a column number:", optarg);
            break;
        case 'h':
            std::fputs(kUsageText, stdout);
            return kOk;
        case 'V':
            std::printf("tallivo-cli %s\n", TALLIVO_VERSION);
            return kOk;
        case ':':
            return usageError("missing value for", argv[optind - 1]);
        default:
            return usageError("unknown option", argv[optind - 1]);
        }
    }
    options.keepRows = !report.totalsOnly;

    std::vector<std::string> inputs(argv + optind, argv + argc);
    if (inputs.empty())
        inputs.emplace_back("-");

    Batch batch(options);
    batch.onBadLine = printBadLine;
    batch.onHeaderSkipped = printSkippedHeader;
    for (const std::string& name : inputs) {
        const bool standardInput = name == "-";
        std::FILE* input = standardInput ? stdin : std::fopen(name.c_str(), "rb");
        if (!input) {
            std::fprintf(stderr, "tallivo-cli: %s: %s\n", name.c_str(), std::strerror(errno));
            return kUnreadableInput;
        }
        std::string error;
        const bool ok = readInput(input, standardInput ? "(stdin)" : name, batch, error);
        if (!standardInput)
            std::fclose(input);
        if (!ok) {
            std::fprintf(stderr, "tallivo-cli: %s: %s\n", name.c_str(), error.c_str());
            return kUnreadableInput;
        }
    }

    if (batch.badLineCount() > 0 && !skipBad) {
        std::fprintf(stderr,
                     "tallivo-cli: %lld 行が金額として読めません。表は書きません "
                     "(--skip-bad で読めない行を除いて書けます)。\n",
                     static_cast<long long>(batch.badLineCount()));
        return kBadLines;
    }
    writeReport(stdout, batch, report);
    if (std::fflush(stdout) != 0) {
        std::fprintf(stderr, "tallivo-cli: standard output: %s\n", std::strerror(errno));
        return kUnreadableInput;
    }
    return kOk;
}
