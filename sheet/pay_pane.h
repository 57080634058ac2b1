#pragma once

// Under the table: how the rows are paid and what it takes. The sheet's
// default rule, the stock the rows are paid from (in list order), what the
// rows that cannot be paid are, the bank order and its fee.

#include <QWidget>

class QCheckBox;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace tallivo {

class BankPanel;
class SheetModel;
class StockPanel;
struct FeeSource;

class PayPane : public QWidget {
    Q_OBJECT

public:
    explicit PayPane(SheetModel& sheet, QWidget* parent = nullptr);

    BankPanel* bank() const { return m_bank; }
    // Built when it is first wanted: most sheets are paid without a stock.
    StockPanel* stock();
    QCheckBox* stockBox() const { return m_useStock; }
    QPushButton* defaultRuleButton() const { return m_defaultRule; }
    QPushButton* feeButton() const { return m_feeButton; }
    QLabel* feeLabel() const { return m_fee; }
    QLabel* statusLabel() const { return m_status; }

    void setFeeSource(const FeeSource& source);
    // The bank order part (its caption, table and fee) shown or not.
    void setBankVisible(bool visible);

signals:
    // The user asked for the stock, or for none (the box).
    void stockWanted(bool wanted);
    void defaultRuleWanted();
    void feeProfileWanted();
    // A count typed into the stock was not taken.
    void stockEditRefused(const QString& reason);
    // A part of it was shown or hidden: it wants another height.
    void heightChanged();

private:
    void refresh();
    void showProgress(int done, int total);

    SheetModel& m_sheet;
    const FeeSource* m_feeSource = nullptr;
    QVBoxLayout* m_column = nullptr;
    QCheckBox* m_useStock = nullptr;
    QLabel* m_defaultRuleText = nullptr;
    QPushButton* m_defaultRule = nullptr;
    StockPanel* m_stock = nullptr;
    QLabel* m_status = nullptr;
    QLabel* m_bankCaption = nullptr;
    BankPanel* m_bank = nullptr;
    QLabel* m_fee = nullptr;
    QPushButton* m_feeButton = nullptr;
    QWidget* m_feeRow = nullptr;
    bool m_statusRed = false;
};

} // namespace tallivo
