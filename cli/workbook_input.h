#pragma once

// A workbook (.xlsx) given as an input: its worksheet handed to the payroll
// reader as CSV, a line per row of the sheet (an empty line for a row without
// cells), so the reader's line numbers are the sheet's row numbers. Until the
// reader takes records of cells, cells are written as text the reader cannot
// take for an amount where they hold none (a date, an error value, a formula
// without its result), and a line break inside a cell becomes a space.

#include "batch/file_io.h"

#include <cstdio>
#include <string>

namespace tallivo::cli {

struct WorkbookInput {
    // The sheet as CSV (a private temporary file), or none when the input is
    // no workbook (`input` is then read as it is) or could not be read.
    batch::File csv;
    std::string sheetName;
    int status = 0;    // an exit status other than kOk when it failed
    std::string error; // what failed, for the user
};

// Looks at a seekable input's first bytes; leaves it at its start.
WorkbookInput workbookInput(std::FILE* input, const std::string& worksheet);

} // namespace tallivo::cli
