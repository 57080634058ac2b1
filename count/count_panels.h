#pragma once

// Two parts of the count window that show what the count leads to: the
// change to fetch for tomorrow's float (両替), and the shop's evening summed
// (店舗合計). Each lays out figures worked out elsewhere and says what the
// user asked for; the window answers.

#include "batch/count_history.h"
#include "core/cash_count.h"
#include "sheet/fee_source.h"

#include <QWidget>

class QLabel;
class QTableWidget;

namespace tallivo {

class ChangePanel : public QWidget {
    Q_OBJECT

public:
    explicit ChangePanel(QWidget* parent = nullptr);

    void setFeeSource(FeeSource source);
    const FeeSource& feeSource() const { return m_fees; }
    // The change; without tomorrow's float there is none to show.
    void showChange(const ChangeOrder& change, bool tomorrowGiven);

signals:
    void feeProfileWanted();

private:
    QLabel* m_status = nullptr;
    QTableWidget* m_table = nullptr;
    FeeSource m_fees;
};

class StorePanel : public QWidget {
    Q_OBJECT

public:
    explicit StorePanel(QWidget* parent = nullptr);

    void showTotal(const batch::StoreTotal& total);

signals:
    void printWanted();
    void pdfWanted();

private:
    QLabel* m_status = nullptr;
    QTableWidget* m_table = nullptr;
};

} // namespace tallivo
