#pragma once

// The command line of tallivo-cli: what it accepts, and what it means.

#include "batch/cash_part.h"
#include "batch/payroll_reader.h"
#include "cli/report.h"
#include "cli/user_language.h"
#include "core/cash_rule.h"
#include "print/print_report.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tallivo::cli {

// The exit statuses, as --help and the manual page document them.
enum ExitStatus {
    kOk = 0,
    kBadLines = 1,        // some lines are not amounts; nothing was written
    kUsage = 2,           // the command line is wrong
    kUnreadableInput = 3, // an input could not be read
    kOutputFailed = 4,    // the output could not be written
    kNotExpected = 5,     // the total or the count is not what was expected
};

// -f pdf: the report drawn on pages (pdf_output.h).
struct PdfOptions {
    bool wanted = false;
    print::Layout layout = print::Layout::Table;
    std::optional<std::chrono::year_month_day> payDate; // today when not given
    print::PageSetup pageSetup;
    bool paperGiven = false;
    // What every page says: the company, the title, the period (empty: the
    // month of the pay date), the stamp boxes' labels.
    std::string company;
    std::string title;
    std::string period;
    std::vector<std::string> stamps = print::defaultStamps();
    // The columns of 社員番号 and 所属 (0: none), and how the rows are arranged.
    int idColumn = 0;
    int groupColumn = 0;
    bool byGroup = false;
    bool pagePerGroup = false;
    bool carriedTotals = false;
    bool pageOptionsGiven = false; // any of the above, or --layout
    bool dateGiven = false;        // --date, which -f xlsx takes too
};

struct CommandLine {
    batch::ReadOptions reading;
    // Who is paid in cash and how much: the 支払区分's column and words, and
    // the rule for the cash part of a payment by transfer.
    batch::PaymentOptions payment;
    // The rule every row is paid by (金種指定) unless its rule column says
    // otherwise (--exclude, --min, --max, --no-nisen); and that column (0: none).
    CashRule rule;
    int ruleColumn = 0;
    std::string stockPath;      // the safe's counts; rows are paid from it in list order
    std::string feeProfilePath; // the bank's fee tiers for the bank order
    ReportOptions report;
    PdfOptions pdf;
    bool skipBad = false;
    std::string outputPath; // empty: standard output
    std::optional<std::int64_t> expectTotal;
    std::optional<std::int64_t> expectCount;
    std::vector<std::string> inputs; // "-" is standard input
    std::string worksheet;           // of a workbook input: a name or a number; empty: the first
};

// Either the options of a run, or the end of the command with its status and
// what it has to say (the help, the version, or what is wrong).
struct ParsedCommandLine {
    std::optional<CommandLine> commandLine;
    int exitStatus = kOk;
    std::string output; // for standard output
    std::string error;  // for standard error
};

// `arguments` leaves out the program's name. Options and inputs may come in
// any order; "--" ends the options. Long options may be shortened to any
// unambiguous prefix. --help speaks the user's language (user_language.h),
// or the one given.
ParsedCommandLine parseCommandLine(const std::vector<std::string>& arguments);
ParsedCommandLine parseCommandLine(const std::vector<std::string>& arguments,
                                   HelpLanguage language);

std::string usageText(HelpLanguage language);

} // namespace tallivo::cli
