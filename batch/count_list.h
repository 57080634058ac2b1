#pragma once

// A drawer's count as a list: one denomination a line, as a person types it
// or a spreadsheet saves it. The command reads counts and float targets in
// this form; the window keeps its default float in it.

#include "batch/payroll_reader.h"
#include "core/cash_count.h"
#include "core/cash_stock.h"

#include <string>
#include <string_view>
#include <vector>

namespace tallivo::batch {

// The form:
//  - "face,count" a line: "10000,3". A tab or "=" may stand for the comma
//    ("10000=3" is also how the command takes counts as arguments); with a
//    tab or "=" the count may be grouped ("100\t1,200"), and CSV quoting is
//    read ("100","1,200");
//  - the face is written as digits (10000 5000 2000 1000 500 100 50 10 5 1),
//    with a ¥ or a trailing 円 if wished, or by its name (一万円, 五千円, ...);
//  - the count is pieces, 0 to 99,999,999, digits ASCII or full-width, a
//    trailing 枚 allowed; or bundles of notes and rolls of coins, with the
//    loose pieces after a +: "2帯+35" (two bundles of 100 notes and 35),
//    "1本+14" (a roll of 50 coins and 14), "3本";
//  - spaces around either part are ignored, and so are empty fields after
//    them (a spreadsheet's empty columns);
//  - blank lines and lines starting with '#' are ignored, as is a byte order
//    mark; a first line whose two cells are both words is a header
//    (金種,枚数) and is passed over, and named;
//  - UTF-8, or CP932 when the whole text is not UTF-8; lines end in LF or CRLF;
//  - a denomination not listed counts zero; listing one twice is an error.
// Every line that does not fit is named with its number and the reason;
// none is dropped.
struct CountListReading {
    PieceCounts pieces{}; // loose + packs × the pieces in one
    PieceCounts loose{};
    PieceCounts packs{};
    std::vector<ReadProblem> problems;
    std::optional<ReadProblem> header; // the line passed over as a header

    bool ok() const { return problems.empty(); }
};

CountListReading readCountList(std::string_view text);

// A safe's stock in the same form, so that a counted drawer or safe is a
// stock (tallivo-cli --stock): besides, a count may be "*" for a denomination
// nobody counts (unlimited) and go up to CashStock::kMaxCount, in plain
// digits past 99,999,999. The stock's own text form (cash_stock.h,
// "10000,25") is of this form too. A denomination not listed has none.
struct StockListReading {
    CashStock stock;
    std::vector<ReadProblem> problems;
    std::optional<ReadProblem> header; // the line passed over as a header

    bool ok() const { return problems.empty(); }
};

StockListReading readStockList(std::string_view text);

// Every denomination a line, largest first, "face,count\n"; readCountList
// gives the same pieces back.
std::string formatCountList(const PieceCounts& pieces);

} // namespace tallivo::batch
