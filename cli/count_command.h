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

// The report in a format: text (an aligned table), csv (UTF-8 with a byte
// order mark, CRLF) or json.
std::string formatCountReport(const CountSheet& sheet, Format format);

std::string countUsageText(HelpLanguage language);

// Runs the subcommand; `arguments` are those after "count". Reads standard
// input or the files named, writes the report to standard output (or -o's
// file) and messages to standard error, and returns the exit status.
int runCountCommand(const std::vector<std::string>& arguments);

} // namespace tallivo::cli
