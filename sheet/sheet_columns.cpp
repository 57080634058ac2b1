/*
 * Builds the fixed column table once, on the first call, and finds a column's index in it by kind
 * and slot. Callers share the one constant table by reference, so an index stays good for the
 * program's run.
 */
#include "sheet/sheet_columns.h"

namespace tallivo {

const std::vector<SheetColumn>& sheetColumns()
{
    static const std::vector<SheetColumn> columns = [] {
        std::vector<SheetColumn> made{
            {ColumnKind::Number, QStringLiteral("No"), -1, 6},
            {ColumnKind::Name, QStringLiteral("氏名"), -1, 16},
            {ColumnKind::Amount, QStringLiteral("支給額"), -1, 12},
            {ColumnKind::Transfer, QStringLiteral("振込額"), -1, 12},
            {ColumnKind::Id, QStringLiteral("社員番号"), -1, 9},
            {ColumnKind::Department, QStringLiteral("所属"), -1, 10},
            {ColumnKind::Rule, QStringLiteral("金種指定"), -1, 20},
        };
        for (int slot = 0; slot < kSlotCount; ++slot) {
            const std::string_view name = kDenominations[slot].name;
            made.push_back({ColumnKind::Count,
                            QString::fromUtf8(name.data(), qsizetype(name.size())), slot, 7});
        }
        made.push_back({ColumnKind::Pieces, QStringLiteral("枚数"), -1, 8});
        return made;
    }();
    return columns;
}

// Both kind and slot must match: a Count column needs its slot, the others the default -1. Returns
// -1 when no column fits, as for Source, which this table lacks.
int columnOf(ColumnKind kind, int slot)
{
    const std::vector<SheetColumn>& columns = sheetColumns();
    for (std::size_t c = 0; c < columns.size(); ++c) {
        if (columns[c].kind == kind && columns[c].slot == slot)
            return int(c);
    }
    return -1;
}

} // namespace tallivo
