#pragma once

// The sheet's rows by 所属: for each department its rows, its amount and the
// pieces of each denomination, as the paper's department subtotals sum them
// (rows with neither name nor amount, and rows their rule cannot pay, are
// left out, as on paper). A panel beside the table rather than a grouped
// view of it: the rows keep the file's order, which is the order a stock pays
// them in and a save writes them back in, and every edit stays in one table.

#include "core/denominations.h"

#include <QAbstractTableModel>
#include <QFont>
#include <QTableView>
#include <QTimer>

#include <string>
#include <vector>

namespace tallivo {

namespace batch {
class PayrollList;
}
class SheetModel;

struct DepartmentSum {
    std::string name; // empty: the rows without a 所属
    std::int64_t rows = 0;
    std::int64_t amount = 0;
    WideTally tally;
};

// In the order the departments first appear, those without one last.
std::vector<DepartmentSum> departmentSums(const batch::PayrollList& list);

class DepartmentModel : public QAbstractTableModel {
    Q_OBJECT

public:
    explicit DepartmentModel(const SheetModel& sheet, QObject* parent = nullptr);
    void setFonts(const QFont& names, const QFont& figures);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    const std::vector<DepartmentSum>& sums() const { return m_sums; }
    // Sums the rows again (a long list only while the panel is shown).
    void refresh();

private:
    const SheetModel& m_sheet;
    std::vector<DepartmentSum> m_sums;
    QFont m_names;
    QFont m_figures;
};

class DepartmentPanel : public QTableView {
    Q_OBJECT

public:
    DepartmentPanel(const SheetModel& sheet, const QFont& names, const QFont& figures,
                    QWidget* parent = nullptr);
    DepartmentModel& sumsModel() { return m_model; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void changed();

    DepartmentModel m_model;
    QTimer m_later; // the sums follow a burst of edits once
};

} // namespace tallivo
