#pragma once

// The payroll sheet written out: the list as a payroll file the reader reads
// back as it was, and the 金種表 with every column and the totals.

#include "payroll_list.h"

#include <functional>
#include <string>
#include <vector>

namespace tallivo::batch {

enum class FileEncoding {
    Utf8Bom, // what Japanese spreadsheets open without asking
    Cp932,   // Shift_JIS as Windows writes it, for older systems
};

struct EncodedFile {
    std::string bytes;
    // A name the encoding cannot hold: its row (from 0) and the character.
    int unencodableRow = -1;
    std::string unencodableCharacter;

    bool ok() const { return unencodableRow < 0; }
};

// The header 氏名,支給額 and one line per row, amounts as plain digits, lines
// ending in CRLF. When a name cannot be written, no bytes are given.
EncodedFile payrollFile(const PayrollList& list, FileEncoding encoding);

// The 金種表 as cells (the shared table of the command's reports, with the
// sheet's row numbers in front), handed to `visit` a row at a time, so a long
// list needs no more memory than a row: the header, a row per list row, the
// total counts and values, and the bank order. The 2,000 yen note's cells are
// "-" while it is switched off.
void forEachKinshuRow(const PayrollList& list,
                      const std::function<void(const std::vector<std::string>&)>& visit);

// The same as CSV: UTF-8 with a BOM, CRLF; a name a spreadsheet would take
// for a formula (=, +, -, @) is written as text.
std::string kinshuTableCsv(const PayrollList& list);

// Cells as CSV lines, each quoted as needed and ended with CRLF.
void appendCsvLine(std::string& out, const std::vector<std::string>& cells);

} // namespace tallivo::batch
