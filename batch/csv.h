#pragma once

// Fields of CSV and TSV lines, as spreadsheets write and read them.

#include <string>
#include <string_view>
#include <vector>

namespace tallivo::batch {

// Splits one line into fields: tab-separated when the line holds a tab, else
// comma-separated with spreadsheet quoting ("12,345" is one field, "" inside
// quotes is a quote).
std::vector<std::string> splitFields(std::string_view line);

// A cell as a CSV writer must put it: quoted when it holds a comma, a quote or
// a line break, with its quotes doubled.
std::string quoteCsvCell(std::string_view cell);

} // namespace tallivo::batch
