#pragma once

#include "sheet/figure_table.h"

#include <array>
#include <cstdint>
#include <optional>

namespace tallivo {

class SheetModel;

// The sheet's totals as a bank pays them out: bundles of a hundred notes
// (帯封) and rolls of fifty coins (棒金), the loose pieces, and the pieces and
// value of each denomination, with a column for all of them.
class BankOrderModel : public FigureModel {
    Q_OBJECT

public:
    enum Row { Bundles, Rolls, Loose, Pieces, Value, RowCount };

    explicit BankOrderModel(const SheetModel& sheet, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

protected:
    QString rowTitle(int row) const override;

private:
    // Empty where the row does not apply (rolls of notes, bundles of coins).
    std::optional<std::int64_t> figure(int row, int column) const;
    void refresh();

    const SheetModel& m_sheet;
    // The figures as last shown, row by row, and whether they were grey.
    std::array<std::optional<std::int64_t>, RowCount*(kSlotCount + 1)> m_shown{};
    bool m_shownServing = false;
};

class BankPanel : public FigureTable {
    Q_OBJECT

public:
    explicit BankPanel(const SheetModel& sheet, QWidget* parent = nullptr);

private:
    BankOrderModel m_model;
};

} // namespace tallivo
