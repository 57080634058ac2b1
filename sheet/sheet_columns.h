#pragma once

// The sheet's columns as data: the body, the total row and the copies all
// walk this one table, so a column is added here and nowhere else.

#include "core/denominations.h"

#include <QString>

#include <vector>

namespace tallivo {

// GCC's -Wshadow takes a scoped enumerator for a name of the enclosing
// scope; this one is only ever reached as ColumnKind::Amount, never as the type.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wshadow"
enum class ColumnKind {
    Number, // the row's place in the list, from 1
    Name,
    Amount,     // what goes into the envelope: the cash part where the pay is split
    Transfer,   // the part paid by transfer, shown while any row has one
    Id,         // 社員番号
    Department, // 所属
    Rule,       // the row's own 金種指定, in the rule's text form
    Count,      // one denomination's pieces in the row
    Pieces,     // all pieces of the row
    Source,     // another column of the file the rows were read from, as it is
};
#pragma GCC diagnostic pop

struct SheetColumn {
    ColumnKind kind = ColumnKind::Number;
    QString title;
    int slot = -1;        // for Count: the denomination
    int width = 0;        // in characters of the table's face
    int sourceColumn = 0; // for Source: the file's column, from 1
};

// No, 氏名, 支給額, 振込額, 社員番号, 所属, 金種指定, the ten denominations
// largest first, 枚数: the columns of every sheet. A sheet read from a file has
// the file's other columns after them (SheetModel::columns()).
const std::vector<SheetColumn>& sheetColumns();

// No, 氏名 and 支給額 stay in view when the table scrolls sideways.
inline constexpr int kFrozenColumnCount = 3;

// Where a column of every sheet is.
int columnOf(ColumnKind kind, int slot = -1);

// Columns the user may hide and show (表示する列…): the 社員番号, the 所属 and
// the file's others. The rest are the sheet's own and always shown.
inline bool isOptional(ColumnKind kind)
{
    return kind == ColumnKind::Id || kind == ColumnKind::Department || kind == ColumnKind::Source;
}

} // namespace tallivo
