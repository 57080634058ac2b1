#pragma once

#include "payroll_list.h"
#include "sheet_columns.h"

#include <QAbstractTableModel>
#include <QFont>

#include <optional>
#include <utility>
#include <vector>

class QUndoStack;

namespace tallivo {

// One cell's change to a row, for an undo.
struct RowChange {
    int row = 0;
    batch::PayrollEntry before;
    batch::PayrollEntry after;
};

// An amount typed or pasted into a cell, read by the program's one rule.
struct CellAmount {
    std::optional<Amount> amount; // nothing: refused
    QString refusal;              // why, for the status bar
};
CellAmount readCellAmount(const QString& text);

// Figures as the sheet shows them: grouped by thousands, zero as 0.
QString groupedFigure(std::int64_t value);

// The payroll list as a table: a row per person, the columns of
// sheetColumns(). Only names and amounts are edited; a cell edited in a view
// becomes a command on the undo stack, and the commands make their changes
// through the functions below, which tell the views.
class SheetModel : public QAbstractTableModel {
    Q_OBJECT

public:
    explicit SheetModel(QObject* parent = nullptr);

    const batch::PayrollList& list() const { return m_list; }
    void setUndoStack(QUndoStack* stack) { m_undo = stack; }
    QUndoStack* undoStack() const { return m_undo; }
    void setFonts(const QFont& names, const QFont& figures);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

    // A cell as copied to a spreadsheet: figures as plain digits.
    QString copyText(int row, int column) const;

    void applyChanges(const std::vector<RowChange>& changes, bool undoing);
    void insertEntries(int row, const std::vector<batch::PayrollEntry>& entries);
    std::vector<batch::PayrollEntry> removeEntries(int row, int count);
    void moveEntries(int from, int count, int to);
    void assign(const std::vector<batch::PayrollEntry>& entries);
    void setIncludeNisen(bool includeNisen);

signals:
    void totalsChanged();
    // An amount typed into a cell was not taken; the cell keeps its value.
    void editRefused(const QString& reason);
    // Where an undo command's change is, so the view can show it.
    void changeShown(int firstRow, int lastRow, int column);

private:
    QVariant display(const QModelIndex& index) const;

    batch::PayrollList m_list;
    QUndoStack* m_undo = nullptr;
    QFont m_nameFont;
    QFont m_figureFont;
};

// The total row under the table: the same columns, one row.
class TotalsModel : public QAbstractTableModel {
    Q_OBJECT

public:
    explicit TotalsModel(const SheetModel& sheet, QObject* parent = nullptr);
    void setFont(const QFont& font); // made bold

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    QString copyText(int column) const;

private:
    void refresh();

    const SheetModel& m_sheet;
    QFont m_font;
};

} // namespace tallivo
