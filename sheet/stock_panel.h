#pragma once

#include "sheet/figure_table.h"

#include <cstdint>
#include <optional>

namespace tallivo {

class SheetModel;

// The safe's notes and coins (在庫), a column per denomination: the counts
// the user enters (a count, or 無制限 for a denomination nobody counts), and
// what is left once every row is paid, in list order, with the bank order
// fetched. An entered
// count is a command on the sheet's undo stack.
class StockModel : public FigureModel {
    Q_OBJECT

public:
    enum Row { Stock, Remaining, RowCount };

    explicit StockModel(SheetModel& sheet, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

signals:
    // A count typed into a cell was not taken.
    void editRefused(const QString& reason);

protected:
    QString rowTitle(int row) const override;

private:
    QString text(int row, int column) const;
    void refresh();

    SheetModel& m_sheet;
};

class StockPanel : public FigureTable {
    Q_OBJECT

public:
    explicit StockPanel(SheetModel& sheet, QWidget* parent = nullptr);
    QSize minimumSizeHint() const override { return sizeHint(); }
    StockModel& stockModel() { return m_model; }

private:
    StockModel m_model;
};

} // namespace tallivo
