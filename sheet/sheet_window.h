#pragma once

#include "batch/payroll_list.h"
#include "print/print_preview.h"
#include "sheet/autosave.h"
#include "sheet/fee_source.h"
#include "sheet/rule_dialog.h"
#include "sheet/sheet_model.h"
#include "sheet/sheet_prompts.h"

#include <QKeySequence>
#include <QMainWindow>
#include <QPointer>
#include <QUndoStack>

#include <array>
#include <chrono>
#include <memory>
#include <utility>
#include <vector>

class QAction;
class QLabel;
class QMenu;
class QSplitter;
class QVBoxLayout;

namespace tallivo {

class BankPanel;
class DepartmentPanel;
class FindBar;
class PayPane;
class SheetClipboard;
class SheetFiles;
class SheetSorter;
class SheetView;
class WorksheetTabs;

// What New and Quit do beyond one window: the program's sheets open another
// window, and close them all. A window without one empties itself for New
// and closes for Quit.
class SheetHost {
public:
    virtual ~SheetHost() = default;
    virtual void openNewSheet() = 0;
    virtual void quitSheets() = 0;
};

// The payroll sheet: a list of names and amounts of any length, each row
// paid in notes and coins by its rule (its own 金種指定 or the sheet's), from
// the safe's stock when there is one, with the totals, the stock and the bank
// order under it; opened from and saved to payroll files, printed through the
// printing layer. The window builds the menus and wires them to its parts:
// the files (sheet_files.h), the clipboard (sheet_clipboard.h), the rows,
// the rules, the stock and printing.
class SheetWindow : public QMainWindow {
    Q_OBJECT

public:
    explicit SheetWindow(SheetPrompts& prompts,
                         std::chrono::milliseconds autosaveIdle = Autosave::kDefaultIdle,
                         SheetHost* host = nullptr, QWidget* parent = nullptr);
    ~SheetWindow() override;

    // The rows with names, amounts, rules and their pieces, the tally over
    // them, the default rule and the stock.
    const batch::PayrollList& list() const { return m_model.list(); }

    SheetView* table() const { return m_table; }
    BankPanel* bankPanel() const;
    PayPane* payPane() const { return m_pane; }
    // The find bar (Ctrl+F), built when first asked for: its field's clear
    // button looks through the icon theme, as long as building the rest of
    // the window.
    FindBar* findBar();
    // The print preview while it is open.
    print::PreviewDialog* preview() const { return m_preview; }
    RuleDialog* ruleDialog() const { return m_ruleDialog; }
    const FeeSource& feeSource() const { return m_feeSource; }
    QUndoStack* undoStack() { return &m_undo; }
    QString filePath() const;
    QString documentName() const;
    // No file and no change: opening a file may use this window.
    bool isUntouched() const;

    bool openFile(const QString& path, bool askColumns = false);
    // How long each step of paying rows again from the stock may take.
    void setServingStep(std::chrono::milliseconds time) { m_model.setStepTime(time); }
    // How long a read may take before its progress dialog shows.
    void setProgressDelay(std::chrono::milliseconds delay);
    bool restore(const RecoveredSheet& sheet);
    bool save();
    bool saveAs();
    bool saveShiftJis();
    bool exportKinshuTable();
    void printPreview();
    bool savePdf();
    // Asks about unsaved changes; false when the user cancels.
    bool maybeSave();

    // The open workbook's worksheets under the table; hidden for a text file.
    WorksheetTabs* worksheetTabs() const { return m_worksheetTabs; }

protected:
    void closeEvent(QCloseEvent* event) override;
    // A payroll file or workbook dropped on the window opens in it.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    static QAction* makeAction(SheetWindow* window, const QString& text, const char* name,
                               const QList<QKeySequence>& keys = {}, const char* icon = nullptr);
    // Finding a theme's icon searches the icon theme's folders: for the
    // twenty, nearly as long as building the rest of the window. The icons
    // are looked up when a menu first shows them.
    void loadIcons();
    void buildActions();
    void connectActions();
    void buildMenus();
    void markChanged();
    void updateTitle();
    // A file is being read (opened or pasted): the sheet stays as it is.
    bool isBusy() const;

    void chooseAndOpen(bool askColumns);
    void openWorksheet(const QString& name);

    void insertRows();
    void appendRow();
    void removeRows();
    void moveRows(int by);
    void switchNisen(bool on);
    // How much of a payment by transfer stays in cash: the rows re-split and
    // the setting changed, as one command.
    void setCashPart(const batch::CashPartRule& rule);
    // The status bar's count of who is paid how.
    void showPayments();
    void changeSettings(const SheetSettings& settings, const QString& what);
    // The menu's check marks follow the sheet's settings, undone or redone.
    void showSettings();
    void editRules();
    void editDefaultRule();
    void openRuleDialog();
    void useStock(bool wanted);
    void fitPayPane();
    void chooseColumns();
    // The status bar's note of the column the amounts were read from.
    void showSource();
    void chooseFeeProfile();
    void setFeeProfile(const QString& path);
    void showChange(int firstRow, int lastRow, int column);
    void refuse(const QString& message);
    void tell(const QString& message);

    // The rows the selection touches, from the top, or the current row.
    std::vector<int> selectedRows() const;

    SheetPrompts& m_prompts;
    SheetHost* m_host = nullptr;
    SheetModel m_model;
    TotalsModel m_totals{m_model};
    QUndoStack m_undo;
    Autosave m_autosave;

    SheetView* m_table = nullptr;
    WorksheetTabs* m_worksheetTabs = nullptr;
    PayPane* m_pane = nullptr;
    DepartmentPanel* m_departments = nullptr; // built when first shown
    QLabel* m_sourceLabel = nullptr;
    FindBar* m_findBar = nullptr; // built when first used
    QVBoxLayout* m_tableLayout = nullptr;
    QSplitter* m_splitter = nullptr;
    FeeSource m_feeSource;
    QPointer<print::PreviewDialog> m_preview;
    QPointer<RuleDialog> m_ruleDialog;
    std::optional<CashStock> m_lastStock; // what the box brings back
    std::unique_ptr<SheetFiles> m_files;
    std::unique_ptr<SheetClipboard> m_clipboard;
    std::unique_ptr<SheetSorter> m_sorter;
    std::vector<std::pair<QAction*, const char*>> m_icons; // not looked up yet

    QMenu* m_recentMenu = nullptr;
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
    // 振込は全額を振込, 千円未満を現金, 一万円未満を現金.
    std::array<QAction*, 3> m_cashParts{};
    QLabel* m_paymentSummary = nullptr;
    QAction* m_showBank = nullptr;
    QAction* m_showDepartments = nullptr;
    QAction* m_chooseColumns = nullptr;
    QAction* m_nextPane = nullptr;
    QAction* m_fitColumn = nullptr;
    QAction* m_find = nullptr;
    QAction* m_findNext = nullptr;
    QAction* m_findPrevious = nullptr;
    QAction* m_sortAscending = nullptr;
    QAction* m_sortDescending = nullptr;
};

} // namespace tallivo
