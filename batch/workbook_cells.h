#pragma once

// Cells as a workbook (.xlsx) stores them, turned into the texts a CSV export
// of the same sheet would hold: where a cell is (D14), a number as its digits,
// a date or a time by its number format.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tallivo::batch {

// The sheet's size as Excel has it (XFD1048576).
inline constexpr int kWorkbookMaxColumn = 16384;
inline constexpr long kWorkbookMaxRow = 1048576;

// "A", ..., "Z", "AA", ...: the letters of a column counted from 1.
std::string columnLetters(int column);
// "D14".
std::string cellReference(int column, long row);

struct CellPosition {
    int column = 0; // from 1
    long row = 0;   // from 1; 0 when the reference has no row ("D")
};
// A reference as a cell or a range's corner has it ("D14", "$D$14"); nothing
// when it is not one, or lies outside the sheet.
std::optional<CellPosition> readCellReference(std::string_view reference);

// A number as the file stores it ("250000", "2.5E5", "0.30000000000000004")
// as its decimal digits, rounded to the 15 significant digits a spreadsheet
// shows: "250000", "250000", "0.3". Nothing when it is not a number.
std::optional<std::string> numberText(std::string_view stored);

// What a number format shows: a date, a time of day, both, or neither (a
// number). The built-in formats are known by their number; a format of the
// file's own by its code ("yyyy/m/d", "[$-411]ggge\"年\"m\"月\"d\"日\"", "h:mm").
struct DateFormat {
    bool date = false;
    bool time = false;
    bool elapsed = false; // [h]:mm, hours past 24 counted on
    bool any() const { return date || time; }
};
DateFormat builtInDateFormat(int numberFormatId);
DateFormat dateFormatOf(std::string_view formatCode);

// A date serial number as text: "2024-01-25", "09:30:00" or both, by the
// format; `date1904` for workbooks that count from 1904. Nothing when the
// number is not a date a spreadsheet could show (negative, past 9999).
std::optional<std::string> dateText(double serial, DateFormat format, bool date1904);

// Excel writes a character XML cannot hold as _xHHHH_ (and a literal
// "_x" followed by four hex digits and "_" as _x005F_x...): decoded.
void decodeEscapedCharacters(std::string& text);

} // namespace tallivo::batch
