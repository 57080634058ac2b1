#pragma once

// Fields of CSV and TSV lines, as spreadsheets write and read them.

#include <string>
#include <string_view>
#include <vector>

namespace tallivo::batch {

// Splits a record into fields by `separator`, with spreadsheet quoting: a
// field that starts with a quote runs to the closing quote ("12,345" is one
// field), and "" inside quotes is a quote.
std::vector<std::string> splitFields(std::string_view record, char separator);
// The same into `fields`, whose strings are reused.
void splitFieldsInto(std::string_view record, char separator, std::vector<std::string>& fields);
// The same as views, with no string per field: a field is a view into
// `record` wherever its text stands there whole (every field of a record
// without quotes), else into `buffer`, which holds the fields that are not
// ("a""b", a quote doubled). The views hold while both are unchanged.
void splitFieldViews(std::string_view record, char separator, std::string& buffer,
                     std::vector<std::string_view>& fields);

// The same, tab-separated when the line holds a tab, else comma-separated.
std::vector<std::string> splitFields(std::string_view line);

// A cell as a writer of `separator`-separated text must put it (spreadsheets
// read it back whole): quoted when it holds the separator, a quote or a line
// break, with its quotes doubled.
std::string quoteCell(std::string_view cell, char separator);
// The same, appended to `out` (a line is built without a string per cell).
void appendQuotedCell(std::string& out, std::string_view cell, char separator);
// The same for CSV and for TSV (what the clipboard holds).
inline std::string quoteCsvCell(std::string_view cell)
{
    return quoteCell(cell, ',');
}
inline std::string quoteTsvCell(std::string_view cell)
{
    return quoteCell(cell, '\t');
}

// Whether a spreadsheet would run the text as a formula rather than show it:
// it starts with = + - @, or with a tab or a carriage return.
bool looksLikeFormula(std::string_view text);

// A cell of the users' own text (a name) for a file people open in a
// spreadsheet: one that looks like a formula gets an apostrophe in front, so
// it shows as the text it is; then quoted as needed.
std::string csvTextCell(std::string_view text);
void appendCsvTextCell(std::string& out, std::string_view text);

} // namespace tallivo::batch
