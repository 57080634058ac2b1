#pragma once

#include "batch/payroll_file.h"
#include "batch/payroll_list.h"
#include "print/print_preview.h"
#include "sheet/autosave.h"
#include "sheet/fee_source.h"
#include "sheet/rule_dialog.h"
#include "sheet/sheet_model.h"
#include "sheet/sheet_prompts.h"

#include <QMainWindow>
#include <QPointer>
#include <QUndoStack>

#include <chrono>
#include <memory>

class QAction;
class QLabel;
class QMenu;
class QSplitter;

namespace tallivo {

class BankPanel;
class PayPane;
class SheetView;

// The payroll sheet: a list of names and amounts of any length, each row
// paid in notes and coins by its rule (its own 金種指定 or the sheet's), from
// the safe's stock when there is one, with the totals, the stock and the bank
// order under it; opened from and saved to payroll files, printed through the
// printing layer.
class SheetWindow : public QMainWindow {
    Q_OBJECT

public:
    explicit SheetWindow(SheetPrompts& prompts,
                         std::chrono::milliseconds autosaveIdle = Autosave::kDefaultIdle,
                         QWidget* parent = nullptr);
    ~SheetWindow() override;

    // The rows with names, amounts, rules and their pieces, the tally over
    // them, the default rule and the stock.
    const batch::PayrollList& list() const { return m_model.list(); }

    // The File menu, and the place in it for further commands: they are
    // inserted before this separator.
    QMenu* fileMenu() const { return m_fileMenu; }
    QAction* printSlot() const { return m_printSlot; }

    SheetView* table() const { return m_table; }
    BankPanel* bankPanel() const;
    PayPane* payPane() const { return m_pane; }
    // The print preview while it is open.
    print::PreviewDialog* preview() const { return m_preview; }
    RuleDialog* ruleDialog() const { return m_ruleDialog; }
    const FeeSource& feeSource() const { return m_feeSource; }
    QUndoStack* undoStack() { return &m_undo; }
    QString filePath() const { return m_path; }
    QString documentName() const;
    // No file and no change: opening a file may use this window.
    bool isUntouched() const;

    bool openFile(const QString& path, bool askColumns = false);
    // How long each step of paying rows again from the stock may take.
    void setServingStep(std::chrono::milliseconds time) { m_model.setStepTime(time); }
    // How long a read may take before its progress dialog shows.
    void setProgressDelay(std::chrono::milliseconds delay) { m_progressDelay = delay; }
    bool restore(const RecoveredSheet& sheet);
    bool save();
    bool saveAs();
    bool saveShiftJis();
    bool exportKinshuTable();
    void printPreview();
    bool savePdf();
    // Asks about unsaved changes; false when the user cancels.
    bool maybeSave();

signals:
    void newSheetWanted();
    // A file to open in another window: this one holds a list already.
    void openWanted(const QString& path, bool askColumns);
    void quitWanted();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildActions();
    void buildMenus();
    void markChanged();
    void setFile(const QString& path);
    void updateTitle();

    void chooseAndOpen(bool askColumns);
    bool load(const QString& path, bool askColumns);
    bool writeTo(const QString& path, const QByteArray& bytes);
    bool savePayroll(const QString& path, batch::FileEncoding encoding);
    void addRecentFile(const QString& path);
    void fillRecentMenu();

    void copySelection();
    void copyWholeTable();
    void cut();
    void paste();
    void pasteSheet(const QString& text, int row);
    void fillFrom(int row, int column, const std::vector<batch::PayrollEntry>& entries, bool names,
                  bool amounts, const QString& what, bool rules = false);
    void clearCells();
    void insertRows();
    void appendRow();
    void removeRows();
    void moveRows(int by);
    void switchNisen(bool on);
    void changeSettings(const SheetSettings& settings, const QString& what);
    void settingsShown();
    void editRules();
    void editDefaultRule();
    void openRuleDialog();
    void useStock(bool wanted);
    void fitPayPane();
    void chooseFeeProfile();
    void setFeeProfile(const QString& path);
    void showChange(int firstRow, int lastRow, int column);
    void refuse(const QString& message);

    // The rows the selection touches, from the top, or the current row.
    std::vector<int> selectedRows() const;

    SheetPrompts& m_prompts;
    SheetModel m_model;
    TotalsModel m_totals{m_model};
    QUndoStack m_undo;
    Autosave m_autosave;
    QString m_path;
    bool m_busy = false;
    std::chrono::milliseconds m_progressDelay{400};

    SheetView* m_table = nullptr;
    PayPane* m_pane = nullptr;
    QSplitter* m_splitter = nullptr;
    FeeSource m_feeSource;
    QPointer<print::PreviewDialog> m_preview;
    QPointer<RuleDialog> m_ruleDialog;
    std::optional<CashStock> m_lastStock; // what the box brings back

    QMenu* m_fileMenu = nullptr;
    QMenu* m_recentMenu = nullptr;
    QAction* m_printSlot = nullptr;
    QAction* m_new = nullptr;
    QAction* m_open = nullptr;
    QAction* m_openColumns = nullptr;
    QAction* m_save = nullptr;
    QAction* m_saveAs = nullptr;
    QAction* m_saveShiftJis = nullptr;
    QAction* m_export = nullptr;
    QAction* m_print = nullptr;
    QAction* m_savePdf = nullptr;
    QAction* m_close = nullptr;
    QAction* m_quit = nullptr;
    QAction* m_undoAction = nullptr;
    QAction* m_redoAction = nullptr;
    QAction* m_cut = nullptr;
    QAction* m_copy = nullptr;
    QAction* m_copyAll = nullptr;
    QAction* m_paste = nullptr;
    QAction* m_clear = nullptr;
    QAction* m_insertRows = nullptr;
    QAction* m_removeRows = nullptr;
    QAction* m_moveUp = nullptr;
    QAction* m_moveDown = nullptr;
    QAction* m_selectAll = nullptr;
    QAction* m_nisen = nullptr;
    QAction* m_rule = nullptr;
    QAction* m_defaultRule = nullptr;
    QAction* m_useStock = nullptr;
    QAction* m_feeProfile = nullptr;
    QAction* m_showBank = nullptr;
    QAction* m_nextPane = nullptr;
};

} // namespace tallivo
