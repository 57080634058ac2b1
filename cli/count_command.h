#pragma once

// `tallivo-cli count`: the total of a drawer's count, the difference from
// what should be there, and the deposit that leaves the float.

#include "cli/report.h"
#include "cli/user_language.h"
#include "core/cash_count.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tallivo::cli {

// What the report says beside the count: the register, a note, when it was
// counted, and tomorrow's change with its fee.
struct CountReportData {
    CountSheet sheet;
    std::string registerName;
    std::string note;
    std::string countedAt; // local time with its offset, "2026-12-22T18:05:31+09:00"
    // The float is tomorrow's, given per denomination: what it lacks is the
    // change to fetch, not a float that cannot be kept.
    bool floatIsTomorrows = false;
    std::optional<ChangeOrder> change;
    std::optional<std::int64_t> changeFee;
    std::string feeProfileName;
};

// The report in a format: text (an aligned table), csv (UTF-8 with a byte
// order mark, CRLF) or json.
std::string formatCountReport(const CountReportData& data, Format format);

std::string countUsageText(HelpLanguage language);

// Runs the subcommand; `arguments` are those after "count". Reads standard
// input or the files named, writes the report to standard output (or -o's
// file) and messages to standard error, and returns the exit status.
int runCountCommand(const std::vector<std::string>& arguments);

} // namespace tallivo::cli
