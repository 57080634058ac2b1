#pragma once

// A block of cells copied from a spreadsheet and pasted into the payroll
// sheet: tab-separated lines, filled into the rows from the current one on,
// line for line. A column goes into the column it is pasted on; two columns
// are a name and an amount. Wider blocks are whole sheets, which the payroll
// reader reads as it reads a file (header, columns, title lines).

#include "core/amount_text.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tallivo::batch {

enum class PasteInto { Names, Amounts };
enum class PasteShape { Nothing, Column, NameAndAmount, Sheet };

struct PastedLine {
    std::optional<std::string> name;
    std::optional<Amount> amount;
};

struct PasteRefusal {
    long line = 0; // of the pasted text, from 1
    std::string text;
    std::string reason;
};

struct PastePlan {
    PasteShape shape = PasteShape::Nothing;
    std::vector<PastedLine> lines; // for Column and NameAndAmount
    long headerLine = 0;           // a title line left out (0: none)
    std::optional<PasteRefusal> refusal;
};

// Judges the whole block before anything is filled: one amount that the
// program's rule cannot read refuses all of it. A blank line is a blank cell.
PastePlan planPaste(std::string_view text, PasteInto into);

// Why an amount cell is refused, or nothing when it reads (empty reads as 0).
std::optional<std::string> amountRefusal(const AmountReading& reading);

} // namespace tallivo::batch
