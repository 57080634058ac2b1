#pragma once

#include "batch/count_history.h"
#include "core/cash_count.h"
#include "count/count_report.h"

#include <QClipboard>
#include <QDateTime>
#include <QMainWindow>
#include <QString>

#include <array>
#include <memory>
#include <optional>
#include <vector>

class QAction;
class QButtonGroup;
class QLabel;
class QLineEdit;
class QPrinter;
class QPushButton;
class QRadioButton;
class QSettings;
class QTableView;

namespace tallivo {

class AmountEntry;
class HistoryModel;

// What the count window asks of the desktop. Tests answer instead.
class CountDesk {
public:
    virtual ~CountDesk() = default;
    virtual QDateTime now() = 0;
    // The file to export the history to, or empty when the user cancels.
    virtual QString exportPath(QWidget* parent, const QString& suggested) = 0;
    // The file to save the printed page to as a PDF, or empty.
    virtual QString pdfPath(QWidget* parent, const QString& suggested) = 0;
    virtual void showError(QWidget* parent, const QString& message) = 0;
    virtual void beep() = 0;
};

class SystemCountDesk final : public CountDesk {
public:
    QDateTime now() override;
    QString exportPath(QWidget* parent, const QString& suggested) override;
    QString pdfPath(QWidget* parent, const QString& suggested) override;
    void showError(QWidget* parent, const QString& message) override;
    void beep() override;
};

// Where the window keeps what outlives it.
struct CountStorage {
    QString historyPath;           // the log of saved counts (count_history.h)
    QSettings* settings = nullptr; // the default float; none: nothing is kept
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

    // The colours 過不足 is shown in.
    static QColor balanceColor(Balance balance);

signals:
    void recordSaved();

private:
    struct Row {
        AmountEntry* loose = nullptr;
        AmountEntry* packs = nullptr;
        QLabel* pieces = nullptr;
        QLabel* value = nullptr;
        AmountEntry* target = nullptr;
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
    void pasteInto(const std::vector<AmountEntry*>& column, std::size_t index,
                   QClipboard::Mode mode);

    void saveRecord();
    void reloadHistory();
    void exportHistory();
    void clearCount();
    void previewPrint();
    void savePdf();

    CountDesk& m_desk;
    CountStorage m_storage;
    CountSheet m_sheet;
    bool m_updating = false;

    std::array<Row, kSlotCount> m_rows{};
    QLabel* m_totalPieces = nullptr;
    QLabel* m_totalAmount = nullptr;
    QLabel* m_keptTotal = nullptr;
    QLabel* m_depositTotal = nullptr;

    QRadioButton* m_expectedFromParts = nullptr;
    QRadioButton* m_expectedDirect = nullptr;
    AmountEntry* m_openingFund = nullptr;
    AmountEntry* m_cashSales = nullptr;
    AmountEntry* m_payouts = nullptr;
    AmountEntry* m_expectedEntry = nullptr;
    QLabel* m_expected = nullptr;
    QLabel* m_balance = nullptr;

    QRadioButton* m_floatByCounts = nullptr;
    QRadioButton* m_floatByAmount = nullptr;
    AmountEntry* m_floatAmount = nullptr;
    QLabel* m_floatStatus = nullptr;
    PieceCounts m_targets{}; // the targets per denomination, kept while by amount

    QLineEdit* m_note = nullptr;
    QPushButton* m_save = nullptr;
    QTableView* m_historyView = nullptr;
    HistoryModel* m_historyModel = nullptr;
    QLabel* m_historyStatus = nullptr;
    std::vector<batch::CountRecord> m_history;

    QAction* m_saveAction = nullptr;
    QAction* m_exportAction = nullptr;
    QAction* m_clearAction = nullptr;
    QAction* m_printAction = nullptr;
    QAction* m_pdfAction = nullptr;
    std::unique_ptr<QPrinter> m_printer;
    CountReport m_printed; // what the open preview shows
};

} // namespace tallivo
