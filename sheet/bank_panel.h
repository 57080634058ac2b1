#pragma once

#include "denominations.h"
#include "figure_table.h"

#include <QAbstractTableModel>
#include <QFont>

#include <array>
#include <cstdint>
#include <optional>

namespace tallivo {

class SheetModel;

// The sheet's totals as a bank pays them out: bundles of a hundred notes
// (帯封) and rolls of fifty coins (棒金), the loose pieces, and the pieces and
// value of each denomination, with a column for all of them.
class BankOrderModel : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Row { Bundles, Rolls, Loose, Pieces, Value, RowCount };

    explicit BankOrderModel(const SheetModel& sheet, QObject* parent = nullptr);
    void setFont(const QFont& font) { m_font = font; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    // Empty where the row does not apply (rolls of notes, bundles of coins).
    std::optional<std::int64_t> figure(int row, int column) const;
    void refresh();

    const SheetModel& m_sheet;
    QFont m_font;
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
