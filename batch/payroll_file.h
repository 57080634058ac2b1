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

// The 金種表 as cells, handed to `visit` a row at a time (a long list needs
// no more memory than a row): a header (No, 氏名, 支給額, the ten
// denominations, 枚数), one row per list row, then the total counts and the
// total values. The 2,000 yen note's cells are "-" while it is switched off.
void forEachKinshuRow(const PayrollList& list,
                      const std::function<void(const std::vector<std::string>&)>& visit);

// The same as CSV: UTF-8 with a BOM, CRLF.
std::string kinshuTableCsv(const PayrollList& list);

// Cells as CSV lines, each quoted as needed and ended with CRLF.
void appendCsvLine(std::string& out, const std::vector<std::string>& cells);

} // namespace tallivo::batch
