#pragma once

#include "batch/count_history.h"

#include <QAbstractTableModel>

#include <vector>

namespace tallivo {

// The saved counts as the window lists them, the newest first.
class HistoryModel : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column { SavedAt, Register, Total, Expected, Balance, Deposit, Note, ColumnCount };

    using QAbstractTableModel::QAbstractTableModel;

    void setRecords(std::vector<batch::CountRecord> records);
    const batch::CountRecord& record(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    std::vector<batch::CountRecord> m_records;
};

// "2026-12-22T18:05:31+09:00" as the list shows it: "2026/12/22 18:05".
QString shownTime(const std::string& savedAt);

} // namespace tallivo
