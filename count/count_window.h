#pragma once

#include "batch/count_history.h"
#include "core/cash_count.h"
#include "count/count_report.h"

#include <QClipboard>
#include <QDateTime>
#include <QMainWindow>
#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QAction;
class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QPrinter;
class QPushButton;
class QRadioButton;
class QSettings;
class QTableView;

namespace tallivo {

class NumberEntry;
class ChangePanel;
class HistoryModel;
class PartsArea;
class StorePanel;

// What the count window asks of the desktop. Tests answer instead.
class CountDesk {
public:
    virtual ~CountDesk() = default;
    virtual QDateTime now() = 0;
    // The file to export the history to, or empty when the user cancels;
    // `encoding` says whether the user chose UTF-8 or Shift_JIS.
    virtual QString exportPath(QWidget* parent, const QString& suggested,
                               batch::Encoding& encoding) = 0;
    // The file to save the printed page to as a PDF, or empty.
    virtual QString pdfPath(QWidget* parent, const QString& suggested) = 0;
    // The fee profile (手数料表) to price the change order with, or empty.
    virtual QString feeProfilePath(QWidget* parent, const QString& current) = 0;
    virtual void showError(QWidget* parent, const QString& message) = 0;
    virtual void beep() = 0;
};

class SystemCountDesk final : public CountDesk {
public:
    QDateTime now() override;
    QString exportPath(QWidget* parent, const QString& suggested,
                       batch::Encoding& encoding) override;
    QString pdfPath(QWidget* parent, const QString& suggested) override;
    QString feeProfilePath(QWidget* parent, const QString& current) override;
    void showError(QWidget* parent, const QString& message) override;
    void beep() override;
};

// Where the window keeps what outlives it.
struct CountStorage {
    QString historyPath;           // the log of saved counts (count_history.h)
    QSettings* settings = nullptr; // the default float, the registers; none: nothing is kept
};

// The log in the user's data folder, and the program's settings.
CountStorage defaultCountStorage();

// Counting the drawer: one row per denomination with loose pieces and
// bundles (notes) or rolls (coins), the value of each row and the totals as
// you type; 予定額 and 過不足; the float to keep and the deposit; the log of
// saved counts.
class CountWindow : public QMainWindow {
    Q_OBJECT

public:
    CountWindow(CountDesk& desk, CountStorage storage, QWidget* parent = nullptr);
    ~CountWindow() override;

    const CountSheet& sheet() const { return m_sheet; }
    const std::vector<batch::CountRecord>& history() const { return m_history; }

    // The count as the printed page shows it, dated now.
    CountReport report() const;
    // Tomorrow's change: what stays against the float per denomination.
    const ChangeOrder& changeOrder() const { return m_change; }
    // Today's registers summed, from the log.
    const batch::StoreTotal& storeTotal() const { return m_storeTotal; }

    // The colours 過不足 is shown in.
    static QColor balanceColor(Balance balance);

signals:
    void recordSaved();

private:
    struct Row {
        NumberEntry* loose = nullptr;
        NumberEntry* packs = nullptr;
        QLabel* pieces = nullptr;
        QLabel* value = nullptr;
        NumberEntry* target = nullptr;
        QLabel* deposit = nullptr;
    };

    QWidget* buildCountTable();
    QWidget* buildExpected();
    QWidget* buildFloat();
    QWidget* buildHistory();
    void buildMenus();
    void buildFocusOrder();

    void recalculate();
    void showSheet();
    void setFigure(QLabel* label, const QString& meaning, const QString& text);
    void switchFloatMode();
    void storeFloatDefaults() const;
    void loadFloatDefaults();
    void pasteInto(const std::vector<NumberEntry*>& column, std::size_t index,
                   QClipboard::Mode mode);

    void saveRecord();
    void reloadHistory();
    void showStoreTotal();
    void showChangeOrder();
    void chooseFeeProfile();
    void openPreview(const QString& name, const QString& title,
                     std::function<Result<void>(QPrinter&)> paint);
    void savePdfAs(const QString& fileName,
                   const std::function<Result<void>(const QString&)>& write);
    void previewStorePrint();
    void saveStorePdf();
    void exportHistory();
    void clearCount();
    void previewPrint();
    void savePdf();

    CountDesk& m_desk;
    CountStorage m_storage;
    CountSheet m_sheet;
    bool m_updating = false;

    PartsArea* m_parts = nullptr;
    std::array<Row, kSlotCount> m_rows{};
    QLabel* m_totalPieces = nullptr;
    QLabel* m_totalAmount = nullptr;
    QLabel* m_keptTotal = nullptr;
    QLabel* m_depositTotal = nullptr;

    QRadioButton* m_expectedFromParts = nullptr;
    QRadioButton* m_expectedDirect = nullptr;
    NumberEntry* m_openingFund = nullptr;
    NumberEntry* m_cashSales = nullptr;
    NumberEntry* m_payouts = nullptr;
    NumberEntry* m_expectedEntry = nullptr;
    QLabel* m_expected = nullptr;
    QLabel* m_balance = nullptr;

    QRadioButton* m_floatByCounts = nullptr;
    QRadioButton* m_floatByAmount = nullptr;
    NumberEntry* m_floatAmount = nullptr;
    QLabel* m_floatStatus = nullptr;
    ChangePanel* m_changePanel = nullptr;
    ChangeOrder m_change;
    PieceCounts m_targets{}; // the targets per denomination, kept while by amount

    QComboBox* m_register = nullptr;
    QLineEdit* m_note = nullptr;
    QPushButton* m_save = nullptr;
    QTableView* m_historyView = nullptr;
    HistoryModel* m_historyModel = nullptr;
    QLabel* m_historyStatus = nullptr;
    std::vector<batch::CountRecord> m_history;
    batch::StoreTotal m_storeTotal;
    StorePanel* m_storePanel = nullptr;

    QAction* m_saveAction = nullptr;
    QAction* m_exportAction = nullptr;
    QAction* m_clearAction = nullptr;
    QAction* m_printAction = nullptr;
    QAction* m_pdfAction = nullptr;
    std::unique_ptr<QPrinter> m_printer;
    CountReport m_printed; // what the open preview shows
    StoreReport m_storePrinted;
};

} // namespace tallivo
