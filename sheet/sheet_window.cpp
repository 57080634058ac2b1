/*
 * Wires one payroll sheet window together. The model holds the rows and settings, the table and
 * pay pane show them, and helper objects do the file, clipboard and sort work. Edits made here are
 * pushed as commands on one undo stack, whose signals drive the modified mark and the autosave;
 * the model's own signals bring the views, labels and check marks up to date. What would replace
 * or close the sheet passes isBusy and maybeSave first, except a sheet handed to restore. The
 * constructor builds the parts in dependency order, and the destructor takes the views down before
 * the models.
 */
#include "sheet/sheet_window.h"

#include "print/print_pdf.h"
#include "print/print_preview.h"
#include "resources/images.h"
#include "sheet/bank_panel.h"
#include "sheet/column_chooser.h"
#include "sheet/department_panel.h"
#include "sheet/find_bar.h"
#include "sheet/pay_pane.h"
#include "sheet/rule_dialog.h"
#include "sheet/sheet_clipboard.h"
#include "sheet/sheet_commands.h"
#include "sheet/sheet_files.h"
#include "sheet/sheet_printing.h"
#include "sheet/sheet_sort.h"
#include "sheet/sheet_view.h"
#include "sheet/stock_panel.h"
#include "sheet/worksheet_tabs.h"
#include "ui/settings.h"
#include "ui/status_notice.h"
#include "ui/toolkit.h"
#include "ui/window_place.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QDropEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QItemSelection>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QProgressDialog>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <set>

namespace tallivo {
namespace {

constexpr int kMessageTimeout = 8000;

} // namespace

// The window owns the action. Only the icon's name is noted here, in m_icons, and loadIcons looks
// the icon up later; a null icon leaves the action without one. An empty key list means no
// shortcut.
QAction* SheetWindow::makeAction(SheetWindow* window, const QString& text, const char* name,
                                 const QList<QKeySequence>& keys, const char* icon)
{
    auto* action = new QAction(text, window);
    action->setObjectName(QString::fromLatin1(name));
    action->setShortcuts(keys);
    if (icon)
        window->m_icons.emplace_back(action, icon);
    return action;
}

// Runs whenever a top-level menu or the table's right-click menu is about to show. The first run
// gives the noted actions their icons and empties the list, so later runs loop over nothing.
void SheetWindow::loadIcons()
{
    for (const auto& [action, icon] : m_icons)
        action->setIcon(QIcon::fromTheme(QString::fromLatin1(icon)));
    m_icons.clear();
}

// The order matters. The model has its fonts and first rows before the table is made; the file,
// clipboard and sort helpers take references to the table and the pane, so they come after both;
// connectActions needs those helpers as well as the actions, and buildMenus needs the actions.
SheetWindow::SheetWindow(SheetPrompts& prompts, std::chrono::milliseconds autosaveIdle,
                         SheetHost* host, QWidget* parent)
    : QMainWindow(parent), m_prompts(prompts), m_host(host),
      m_autosave(m_model.list(), autosaveIdle)
{
    setObjectName(QStringLiteral("sheetWindow"));
    setWindowIcon(QIcon(pixmapOf(images::kIcon)));

    const QFont names = japaneseFont(FontFace::PGothic, 10.5);
    const QFont figures = japaneseFont(FontFace::Gothic, 10.5);
    m_model.setFonts(names, figures);
    m_totals.setFont(figures);
    m_model.setUndoStack(&m_undo);
    // A new sheet starts with one blank row, not with none, so there is a cell to type in.
    // isUntouched compares against this same blank entry, so the two must agree.
    m_model.load({batch::PayrollEntry{}}, newSheetSettings());

    auto* tableBox = new SheetTable(m_model, m_totals, names);
    m_table = tableBox->body();
    m_table->setAccessibleName(QStringLiteral("給与一覧"));
    m_pane = new PayPane(m_model);
    // Whatever loadFeeSource returns is handed on here, even without a profile. setFeeProfile is
    // stricter and keeps the old source when the new one has no profile.
    m_feeSource = loadFeeSource(readSetting(settings::kSheetFeeProfile).toString());
    m_pane->setFeeSource(m_feeSource);
    m_splitter = new QSplitter(Qt::Vertical, this);
    m_splitter->setObjectName(QStringLiteral("sheetSplitter"));
    // The table with the find bar (Ctrl+F, put in when first used) and the
    // workbook's sheets under it.
    auto* tablePart = new QWidget;
    m_tableLayout = new QVBoxLayout(tablePart);
    m_tableLayout->setContentsMargins(0, 0, 0, 0);
    m_tableLayout->setSpacing(0);
    m_tableLayout->addWidget(tableBox, 1);
    m_worksheetTabs = new WorksheetTabs(tablePart);
    m_tableLayout->addWidget(m_worksheetTabs);
    m_splitter->addWidget(tablePart);
    // The department sums go between the two when first shown.
    m_splitter->addWidget(m_pane);
    // Extra height goes to the table when the window grows; the pane keeps its own. The factor
    // belongs to the widget, not to the position, so the pane keeps its 0 when the department sums
    // are later put in at index 1.
    m_splitter->setStretchFactor(0, 1);
    m_splitter->setStretchFactor(1, 0);
    m_splitter->setCollapsible(0, false);
    setCentralWidget(m_splitter);

    statusBar()->setSizeGripEnabled(true);
    new StatusNotice(statusBar());
    m_sourceLabel = new QLabel;
    m_sourceLabel->setObjectName(QStringLiteral("amountColumnLabel"));
    statusBar()->addPermanentWidget(m_sourceLabel);
    connect(&m_model, &QAbstractItemModel::modelReset, this, &SheetWindow::showSource);
    m_paymentSummary = new QLabel(statusBar());
    m_paymentSummary->setObjectName(QStringLiteral("paymentSummary"));
    statusBar()->addPermanentWidget(m_paymentSummary);
    // The signal reports later changes only, so showPayments is also called once by hand to set
    // the label's first state.
    connect(&m_model, &SheetModel::totalsChanged, this, &SheetWindow::showPayments);
    showPayments();

    m_files = std::make_unique<SheetFiles>(*this, m_model, *m_table, m_undo, m_autosave, m_prompts);
    m_clipboard = std::make_unique<SheetClipboard>(*this, m_model, m_totals, *m_table, *m_pane,
                                                   m_undo, m_prompts);
    connect(m_files.get(), &SheetFiles::pathChanged, this, &SheetWindow::updateTitle);
    connect(m_files.get(), &SheetFiles::recentFileChosen, this,
            [this](const QString& path) { openFile(path); });
    connect(m_files.get(), &SheetFiles::told, this, &SheetWindow::tell);
    connect(m_files.get(), &SheetFiles::worksheetsChanged, m_worksheetTabs,
            &WorksheetTabs::showSheets);
    // After the click is done with: opening asks questions of its own.
    connect(m_worksheetTabs, &WorksheetTabs::sheetChosen, this, &SheetWindow::openWorksheet,
            Qt::QueuedConnection);
    setAcceptDrops(true);
    connect(m_clipboard.get(), &SheetClipboard::refused, this, &SheetWindow::refuse);
    connect(m_clipboard.get(), &SheetClipboard::told, this, &SheetWindow::tell);
    m_sorter = std::make_unique<SheetSorter>(*this, m_model, *m_table, m_undo);
    connect(m_sorter.get(), &SheetSorter::told, this, &SheetWindow::tell);

    // Window modified means that the undo stack is away from its clean point. Undoing back to that
    // point therefore clears the mark again, and maybeSave, which reads the mark, then asks
    // nothing.
    connect(&m_undo, &QUndoStack::cleanChanged, this,
            [this](bool clean) { setWindowModified(!clean); });
    connect(&m_undo, &QUndoStack::indexChanged, this, &SheetWindow::markChanged);
    connect(&m_model, &SheetModel::editRefused, this, &SheetWindow::refuse);
    connect(&m_model, &SheetModel::changeShown, this, &SheetWindow::showChange);
    connect(m_table, &SheetView::rowWanted, this, &SheetWindow::appendRow);
    connect(m_table, &SheetView::ruleEditWanted, this, &SheetWindow::editRules);
    connect(&m_model, &SheetModel::settingsChanged, this, &SheetWindow::showSettings);
    connect(m_pane, &PayPane::stockEditRefused, this, &SheetWindow::refuse);
    connect(m_pane, &PayPane::stockWanted, this, &SheetWindow::useStock);
    connect(m_pane, &PayPane::defaultRuleWanted, this, &SheetWindow::editDefaultRule);
    connect(m_pane, &PayPane::feeProfileWanted, this, &SheetWindow::chooseFeeProfile);

    buildActions();
    connectActions();
    buildMenus();
    updateTitle();

    // Wide enough for every column, where the screen has the room.
    const int width = m_table->fullWidth() + 8;
    // With no screen to ask, 1280 by 800 is assumed. The window takes at most nine tenths of
    // either side: on such a screen no more than 1152 by 720, however wide the columns are.
    const QRect screen =
        this->screen() ? this->screen()->availableGeometry() : QRect(0, 0, 1280, 800);
    resize(std::min(width, screen.width() * 9 / 10), std::min(px(13500), screen.height() * 9 / 10));
    keepOnScreen(this, QStringLiteral("sheet"));
    // After the window has its size, because the split is worked out from the window's height.
    // From here on the pane asks for a new split itself when its height changes.
    fitPayPane();
    connect(m_pane, &PayPane::heightChanged, this, &SheetWindow::fitPayPane);
    // There is a current cell from the start, which selectedRows falls back on, so row commands
    // have a row to act on before the user has selected anything.
    m_table->setCurrentIndex(m_model.index(0, columnOf(ColumnKind::Name)));
    m_table->setFocus();
}

SheetWindow::~SheetWindow()
{
    // The views go before the models they show, and the undo stack, which
    // empties itself as it goes, no longer tells this window.
    disconnect(&m_undo, nullptr, this, nullptr);
    // takeCentralWidget hands the widget over to the caller, so it is deleted here. Left to the
    // base class it would go only after this class's members, the models among them, had been
    // destroyed.
    delete takeCentralWidget();
}

void SheetWindow::buildActions()
{
    m_new = makeAction(this, QStringLiteral("新規(&N)"), "newSheet", {QKeySequence::New},
                       "document-new");
    m_open = makeAction(this, QStringLiteral("開く(&O)…"), "open", {QKeySequence::Open},
                        "document-open");
    m_openColumns = makeAction(this, QStringLiteral("列を指定して開く(&L)…"), "openColumns");
    m_save = makeAction(this, QStringLiteral("上書き保存(&S)"), "save", {QKeySequence::Save},
                        "document-save");
    m_saveAs = makeAction(this, QStringLiteral("名前を付けて保存(&A)…"), "saveAs",
                          {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)}, "document-save-as");
    m_saveShiftJis = makeAction(this, QStringLiteral("Shift_JIS で保存(&J)…"), "saveShiftJis");
    m_export = makeAction(this, QStringLiteral("金種表を書き出す(&E)…"), "exportKinshu", {},
                          "document-export");
    m_print = makeAction(this, QStringLiteral("印刷(&P)…"), "print", {QKeySequence::Print},
                         "document-print");
    m_savePdf =
        makeAction(this, QStringLiteral("PDF に保存(&F)…"), "savePdf", {}, "application-pdf");
    m_close = makeAction(this, QStringLiteral("閉じる(&C)"), "closeSheet",
                         {QKeySequence(Qt::CTRL | Qt::Key_W)}, "window-close");
    m_quit = makeAction(this, QStringLiteral("終了(&X)"), "quit",
                        {QKeySequence(Qt::CTRL | Qt::Key_Q)}, "application-exit");

    // The stack keeps these two actions enabled or disabled and puts the text of the command in
    // question after the prefix. The texts given to commands below are therefore seen by the user.
    // The actions are not made by makeAction, so their names, keys and icons are set by hand.
    m_undoAction = m_undo.createUndoAction(this, QStringLiteral("元に戻す"));
    m_undoAction->setObjectName(QStringLiteral("undo"));
    m_undoAction->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Z)});
    m_icons.emplace_back(m_undoAction, "edit-undo");
    m_redoAction = m_undo.createRedoAction(this, QStringLiteral("やり直し"));
    m_redoAction->setObjectName(QStringLiteral("redo"));
    m_redoAction->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)});
    m_icons.emplace_back(m_redoAction, "edit-redo");

    m_cut = makeAction(this, QStringLiteral("切り取り(&T)"), "cut",
                       QKeySequence::keyBindings(QKeySequence::Cut), "edit-cut");
    m_copy = makeAction(this, QStringLiteral("コピー(&C)"), "copy",
                        QKeySequence::keyBindings(QKeySequence::Copy), "edit-copy");
    m_copyAll = makeAction(this, QStringLiteral("表全体をコピー(&W)"), "copyAll",
                           {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C)});
    m_paste = makeAction(this, QStringLiteral("貼り付け(&P)"), "paste",
                         QKeySequence::keyBindings(QKeySequence::Paste), "edit-paste");
    m_clear = makeAction(this, QStringLiteral("消去(&D)"), "clearCells",
                         {QKeySequence(Qt::Key_Delete)}, "edit-clear");
    // On layouts where + is typed with Shift the key press can arrive with Shift in it, so both
    // forms are bound.
    m_insertRows = makeAction(
        this, QStringLiteral("行を挿入(&I)"), "insertRows",
        {QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Plus)},
        "list-add");
    m_removeRows = makeAction(this, QStringLiteral("行を削除(&R)"), "removeRows",
                              {QKeySequence(Qt::CTRL | Qt::Key_Minus)}, "list-remove");
    m_moveUp = makeAction(this, QStringLiteral("行を上へ移動(&U)"), "moveUp",
                          {QKeySequence(Qt::ALT | Qt::Key_Up)}, "go-up");
    m_moveDown = makeAction(this, QStringLiteral("行を下へ移動(&O)"), "moveDown",
                            {QKeySequence(Qt::ALT | Qt::Key_Down)}, "go-down");
    m_selectAll = makeAction(this, QStringLiteral("すべて選択(&A)"), "selectAll",
                             {QKeySequence::SelectAll}, "edit-select-all");

    m_nisen = makeAction(this, QStringLiteral("二千円札を使う(&2)"), "nisen");
    m_nisen->setCheckable(true);
    // Set before connectActions connects toggled to switchNisen. The other way round, starting the
    // window could push a command and leave the new sheet modified.
    m_nisen->setChecked(m_model.list().defaultRule().allows(kNisenSlot));
    m_nisen->setStatusTip(QStringLiteral("シートの既定の金種指定で二千円札を使うかどうか"));
    m_rule = makeAction(this, QStringLiteral("金種指定(&K)…"), "editRule",
                        {QKeySequence(Qt::CTRL | Qt::Key_K)});
    m_rule->setStatusTip(QStringLiteral("選んだ行の金種指定（使わない金種、最低枚数）"));
    m_defaultRule = makeAction(this, QStringLiteral("既定の金種指定(&D)…"), "editDefaultRule");
    m_useStock = makeAction(this, QStringLiteral("金庫の在庫から払う(&T)"), "useStock");
    m_useStock->setCheckable(true);
    m_feeProfile = makeAction(this, QStringLiteral("手数料表を選ぶ(&E)…"), "chooseFeeProfile");
    // The group is exclusive, so choosing one of the three unchecks the other two.
    auto* cashParts = new QActionGroup(this);
    // The first string of each pair is data as well as part of the object name: readCashPartRule
    // parses it when the action is chosen, and showSettings compares it with the text from
    // cashPartRuleText. It has to be spelled exactly as that function writes it, or the check mark
    // will not follow the setting.
    const std::array<std::pair<const char*, QString>, 3> cashPartNames{{
        {"none", QStringLiteral("振込は全額を振込(&N)")},
        {"below:1000", QStringLiteral("千円未満の端数を現金で(&1)")},
        {"below:10000", QStringLiteral("一万円未満の端数を現金で(&2)")},
    }};
    for (std::size_t i = 0; i < cashPartNames.size(); ++i) {
        const auto& [rule, text] = cashPartNames[i];
        auto* action = new QAction(text, this);
        action->setObjectName(QStringLiteral("cashPart-") + QString::fromLatin1(rule));
        action->setCheckable(true);
        action->setData(QString::fromLatin1(rule));
        action->setStatusTip(QStringLiteral("支払区分が振込の人（支払区分のないファイルでは全員）"
                                            "の支給額のうち、封筒に入れる現金の分"));
        cashParts->addAction(action);
        m_cashParts[i] = action;
    }
    m_showBank = makeAction(this, QStringLiteral("銀行での払い出し(&B)"), "showBank");
    m_showBank->setCheckable(true);
    m_showBank->setChecked(true);
    m_nextPane =
        makeAction(this, QStringLiteral("次の区画へ(&F)"), "nextPane", {QKeySequence(Qt::Key_F6)});
    m_showDepartments = makeAction(this, QStringLiteral("所属別の小計(&G)"), "showDepartments",
                                   {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_D)});
    m_showDepartments->setCheckable(true);
    m_showDepartments->setStatusTip(
        QStringLiteral("所属ごとの人数、支給額、金種別の枚数（印刷の所属別小計と同じ）"));
    m_chooseColumns = makeAction(this, QStringLiteral("表示する列(&C)…"), "chooseColumns");
    m_chooseColumns->setStatusTip(
        QStringLiteral("社員番号、所属、ファイルのほかの列を表示するかどうか"));
    m_find =
        makeAction(this, QStringLiteral("検索(&F)…"), "find", {QKeySequence::Find}, "edit-find");
    m_findNext = makeAction(this, QStringLiteral("次を検索(&X)"), "findNext",
                            QKeySequence::keyBindings(QKeySequence::FindNext));
    m_findPrevious = makeAction(this, QStringLiteral("前を検索(&V)"), "findPrevious",
                                QKeySequence::keyBindings(QKeySequence::FindPrevious));
    m_sortAscending = makeAction(this, QStringLiteral("昇順で並べ替え(&A)"), "sortAscending", {},
                                 "view-sort-ascending");
    m_sortAscending->setStatusTip(
        QStringLiteral("今の列で行を並べ替えます（列の見出しのクリックでも）。元に戻せます"));
    m_sortDescending = makeAction(this, QStringLiteral("降順で並べ替え(&E)"), "sortDescending", {},
                                  "view-sort-descending");
    m_sortDescending->setStatusTip(m_sortAscending->statusTip());
    m_fitColumn = makeAction(this, QStringLiteral("列の幅を内容に合わせる(&W)"), "fitColumn");
    m_fitColumn->setStatusTip(
        QStringLiteral("今の列を、いちばん長い内容が全部見える幅にします（見出しの右端の"
                       "ダブルクリックでも）"));
}

void SheetWindow::connectActions()
{
    // Cell commands act on the table: in the bank panel, Delete and the row
    // keys do nothing, and in a cell being edited the editor has them.
    for (QAction* action : {m_clear, m_insertRows, m_removeRows, m_moveUp, m_moveDown, m_rule}) {
        // With this context a shortcut works only while the focus is in the table or in a child of
        // it, which is why the actions are added to the table and not just to the menus.
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        m_table->addAction(action);
    }

    // The right-click menu on the table: the cell and row commands.
    m_table->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_table, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // This menu does not hang from the menu bar, so the menus' aboutToShow connection does not
        // cover it and the icons are asked for here.
        loadIcons();
        QMenu menu(this);
        menu.addActions({m_cut, m_copy, m_paste, m_clear});
        menu.addSeparator();
        menu.addActions({m_insertRows, m_removeRows, m_moveUp, m_moveDown});
        menu.addSeparator();
        menu.addAction(m_rule);
        // The position of a scroll area's context menu request is in viewport coordinates. Mapping
        // it from the table itself would shift the menu by the size of the headers.
        menu.exec(m_table->viewport()->mapToGlobal(at));
    });

    connect(m_new, &QAction::triggered, this, [this] {
        // With a host the new sheet is the host's business and this one stays as it is, so nothing
        // is asked about unsaved changes. Without one this window is reused, and the user can
        // still cancel.
        if (m_host) {
            m_host->openNewSheet();
        } else if (maybeSave()) {
            m_model.load({batch::PayrollEntry{}}, newSheetSettings());
            // The commands on the stack refer to rows of the list just replaced, so they must go.
            // Clearing also returns the stack to its clean state, which takes the modified mark
            // off.
            m_undo.clear();
            m_files->setFile(QString());
        }
    });
    connect(m_open, &QAction::triggered, this, [this] { chooseAndOpen(false); });
    connect(m_openColumns, &QAction::triggered, this, [this] { chooseAndOpen(true); });
    connect(m_save, &QAction::triggered, m_files.get(), &SheetFiles::save);
    connect(m_saveAs, &QAction::triggered, m_files.get(), [this] { m_files->saveAs(); });
    connect(m_saveShiftJis, &QAction::triggered, m_files.get(), &SheetFiles::saveShiftJis);
    connect(m_export, &QAction::triggered, m_files.get(), &SheetFiles::exportKinshuTable);
    connect(m_print, &QAction::triggered, this, &SheetWindow::printPreview);
    connect(m_savePdf, &QAction::triggered, this, &SheetWindow::savePdf);
    connect(m_rule, &QAction::triggered, this, &SheetWindow::editRules);
    connect(m_defaultRule, &QAction::triggered, this, &SheetWindow::editDefaultRule);
    // The triggered signal comes only from the user's choice, not from setChecked. showSettings
    // can therefore set this check mark without calling useStock again.
    connect(m_useStock, &QAction::triggered, this, &SheetWindow::useStock);
    connect(m_feeProfile, &QAction::triggered, this, &SheetWindow::chooseFeeProfile);
    for (QAction* action : m_cashParts) {
        connect(action, &QAction::triggered, this, [this, action] {
            // Text that readCashPartRule cannot read changes nothing.
            if (const std::optional<batch::CashPartRule> rule =
                    batch::readCashPartRule(toStdString(action->data().toString())))
                setCashPart(*rule);
        });
    }
    connect(m_close, &QAction::triggered, this, &QWidget::close);
    connect(m_quit, &QAction::triggered, this, [this] {
        // A host decides how all its sheets quit. A window on its own just closes, which goes
        // through closeEvent and its question about unsaved changes.
        if (m_host)
            m_host->quitSheets();
        else
            close();
    });
    SheetClipboard* clipboard = m_clipboard.get();
    connect(m_cut, &QAction::triggered, clipboard, &SheetClipboard::cut);
    connect(m_copy, &QAction::triggered, clipboard, &SheetClipboard::copySelection);
    connect(m_copyAll, &QAction::triggered, clipboard, &SheetClipboard::copyWholeTable);
    connect(m_paste, &QAction::triggered, clipboard, &SheetClipboard::paste);
    connect(m_clear, &QAction::triggered, clipboard, &SheetClipboard::clearCells);
    connect(m_insertRows, &QAction::triggered, this, &SheetWindow::insertRows);
    connect(m_removeRows, &QAction::triggered, this, &SheetWindow::removeRows);
    connect(m_moveUp, &QAction::triggered, this, [this] { moveRows(-1); });
    connect(m_moveDown, &QAction::triggered, this, [this] { moveRows(1); });
    connect(m_selectAll, &QAction::triggered, m_table, &QAbstractItemView::selectAll);
    // The toggled signal also comes when code changes the check mark, unlike the triggered signal
    // used for most actions. That is why showSettings blocks this action's signals while it sets
    // the mark.
    connect(m_nisen, &QAction::toggled, this, &SheetWindow::switchNisen);
    connect(m_showBank, &QAction::toggled, m_pane, &PayPane::setBankVisible);
    connect(m_showDepartments, &QAction::toggled, this, [this](bool shown) {
        // The panel is made the first time it is wanted. Index 1 puts it between the table part
        // and the pay pane, and fitPayPane gives its three sizes in that same order.
        if (shown && !m_departments) {
            m_departments = new DepartmentPanel(m_model, m_model.nameFont(), m_model.figureFont());
            m_splitter->insertWidget(1, m_departments);
            m_splitter->setStretchFactor(1, 0);
        }
        if (m_departments)
            m_departments->setVisible(shown);
        // After setVisible, since fitPayPane asks the panel whether it is visible to decide if it
        // gets any height.
        fitPayPane();
    });
    connect(m_chooseColumns, &QAction::triggered, this, &SheetWindow::chooseColumns);
    // The header's own menu: which columns show.
    for (QHeaderView* header :
         {m_table->horizontalHeader(), m_table->frozenView()->horizontalHeader()}) {
        // The frozen columns have a header of their own lying over the body's, so both need the
        // menu. Each handler captures its own header to turn the position into a screen position.
        header->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(header, &QWidget::customContextMenuRequested, this,
                [this, header](const QPoint& at) {
                    QMenu menu(this);
                    menu.setObjectName(QStringLiteral("headerMenu"));
                    menu.addAction(m_chooseColumns);
                    menu.exec(header->mapToGlobal(at));
                });
    }
    connect(m_find, &QAction::triggered, this, [this] { findBar()->open(); });
    connect(m_findNext, &QAction::triggered, this, [this] { findBar()->findNext(); });
    connect(m_findPrevious, &QAction::triggered, this, [this] { findBar()->findPrevious(); });
    connect(m_sortAscending, &QAction::triggered, this,
            [this] { m_sorter->sortCurrentColumn(false); });
    connect(m_sortDescending, &QAction::triggered, this,
            [this] { m_sorter->sortCurrentColumn(true); });
    connect(m_fitColumn, &QAction::triggered, this, [this] {
        if (m_table->currentIndex().isValid())
            m_table->resizeColumnToContents(m_table->currentIndex().column());
    });
    connect(m_nextPane, &QAction::triggered, this, [this] {
        // The table, the stock (when there is one), the bank order, round.
        QWidget* panes[] = {m_table, m_pane->stock(), m_pane->bank()};
        // If none of the three has the focus itself, as when a cell editor or the find bar has it,
        // the round starts from the table.
        int at = 0;
        for (int i = 0; i < 3; ++i) {
            if (panes[i]->hasFocus())
                at = i;
        }
        // Goes round from the pane after the current one and skips what is hidden. From the table
        // with the stock hidden, (0 + 1) % 3 = 1 is passed over and (0 + 2) % 3 = 2, the bank
        // order, gets the focus. The third step comes back to the starting pane, so the loop ends
        // even when no other pane is visible.
        for (int step = 1; step <= 3; ++step) {
            QWidget* next = panes[(at + step) % 3];
            if (next->isVisible()) {
                next->setFocus(Qt::ShortcutFocusReason);
                return;
            }
        }
    });
}

void SheetWindow::buildMenus()
{
    QMenu* file = menuBar()->addMenu(QStringLiteral("ファイル(&F)"));
    file->setObjectName(QStringLiteral("fileMenu"));
    file->addActions({m_new, m_open, m_openColumns});
    m_recentMenu = file->addMenu(QStringLiteral("最近使ったファイル(&R)"));
    m_recentMenu->setObjectName(QStringLiteral("recentMenu"));
    // Refilled at each opening, so that it lists the files as they are then; the call after it
    // gives the menu its entries from the start.
    connect(m_recentMenu, &QMenu::aboutToShow, this,
            [this] { m_files->fillRecentMenu(*m_recentMenu); });
    m_files->fillRecentMenu(*m_recentMenu);
    file->addSeparator();
    file->addActions({m_save, m_saveAs, m_saveShiftJis, m_export});
    file->addSeparator();
    file->addActions({m_print, m_savePdf});
    file->addSeparator();
    file->addActions({m_close, m_quit});

    QMenu* edit = menuBar()->addMenu(QStringLiteral("編集(&E)"));
    edit->setObjectName(QStringLiteral("editMenu"));
    edit->addActions({m_undoAction, m_redoAction});
    edit->addSeparator();
    edit->addActions({m_cut, m_copy, m_copyAll, m_paste, m_clear});
    edit->addSeparator();
    edit->addActions({m_insertRows, m_removeRows, m_moveUp, m_moveDown});
    edit->addSeparator();
    edit->addActions({m_find, m_findNext, m_findPrevious});
    QMenu* sort = edit->addMenu(QStringLiteral("並べ替え(&O)"));
    sort->setObjectName(QStringLiteral("sortMenu"));
    sort->addActions({m_sortAscending, m_sortDescending});
    edit->addSeparator();
    edit->addAction(m_selectAll);

    QMenu* view = menuBar()->addMenu(QStringLiteral("表示(&V)"));
    view->setObjectName(QStringLiteral("viewMenu"));
    view->addActions({m_nisen, m_showBank, m_showDepartments, m_chooseColumns, m_nextPane});
    view->addSeparator();
    view->addAction(m_fitColumn);

    // How the rows are paid.
    QMenu* pay = menuBar()->addMenu(QStringLiteral("支払い(&P)"));
    pay->setObjectName(QStringLiteral("payMenu"));
    pay->addActions({m_rule, m_defaultRule, m_nisen});
    pay->addSeparator();
    QMenu* cashPart = pay->addMenu(QStringLiteral("振込の人の現金(&C)"));
    cashPart->setObjectName(QStringLiteral("cashPartMenu"));
    for (QAction* action : m_cashParts)
        cashPart->addAction(action);
    pay->addSeparator();
    pay->addActions({m_useStock, m_feeProfile});

    // Submenus need no connection of their own, since they are reached through one of these four.
    for (QMenu* menu : {file, edit, view, pay})
        connect(menu, &QMenu::aboutToShow, this, &SheetWindow::loadIcons);
}

// Makes the find bar on first use and hands back the same one afterwards. Find next and find
// previous come through here too, so they work even if the bar has not been opened yet.
FindBar* SheetWindow::findBar()
{
    if (!m_findBar) {
        // Between the table and the workbook's sheets.
        m_findBar = new FindBar(m_model, *m_table);
        // Index 1 is right after the table and pushes the worksheet tabs down to 2.
        m_tableLayout->insertWidget(1, m_findBar);
        // Tab goes through the bar as if it had been there from the start,
        // after the table and before the workbook's sheets: its parts come
        // last in the window's order now. (Qt orders only widgets that take
        // the focus.)
        QWidget* before = m_worksheetTabs->previousInFocusChain();
        while (before->focusPolicy() == Qt::NoFocus)
            before = before->previousInFocusChain();
        // The parts are collected before any is moved: setTabOrder relinks the very chain this
        // loop walks, and changing it on the way could end the walk early or go astray.
        std::vector<QWidget*> parts;
        for (QWidget* part = m_findBar->nextInFocusChain(); m_findBar->isAncestorOf(part);
             part = part->nextInFocusChain()) {
            if (part->focusPolicy() != Qt::NoFocus)
                parts.push_back(part);
        }
        // Each part is put after the one before it, the first after the last focusable widget
        // ahead of the worksheet tabs. The bar's own order is kept that way.
        for (QWidget* part : parts) {
            setTabOrder(before, part);
            before = part;
        }
        connect(m_findBar, &FindBar::told, this, &SheetWindow::tell);
    }
    return m_findBar;
}

// Called each time the stack's index moves, so by a push, an undo and a redo alike. Back at the
// clean point there is nothing unsaved left to keep, and the autosave is dropped rather than
// renewed.
void SheetWindow::markChanged()
{
    if (m_undo.isClean())
        m_autosave.discard();
    else
        m_autosave.changed();
}

// The common end for edits turned down by the model, the stock or the clipboard. The table is told
// as well, so that the Enter which committed a refused edit does not move on to the next cell.
void SheetWindow::refuse(const QString& message)
{
    m_table->noteRefusal();
    showStatus(statusBar(), message, kMessageTimeout);
    QApplication::beep();
}

void SheetWindow::tell(const QString& message)
{
    // Through the one path that says it aloud, a repeat too.
    showStatus(statusBar(), message, kMessageTimeout);
}

// Selects what a command has just changed. A negative column stands for whole rows: the selection
// then spans all columns while the current cell stays in its column, or goes to the name column if
// there was no current cell.
void SheetWindow::showChange(int firstRow, int lastRow, int column)
{
    if (m_model.rowCount() == 0 || firstRow < 0)
        return;
    // The change may reach past the end of a list that has become shorter. With 5 rows left, a
    // last row of 7 becomes 4.
    lastRow = std::min(lastRow, m_model.rowCount() - 1);
    QItemSelectionModel* selection = m_table->selectionModel();
    const int current = m_table->currentIndex().isValid() ? m_table->currentIndex().column()
                                                          : columnOf(ColumnKind::Name);
    const int first = column >= 0 ? column : 0;
    const int last = column >= 0 ? column : m_model.columnCount() - 1;
    // NoUpdate moves the current cell without touching the selection, which the next call then
    // replaces as a whole.
    selection->setCurrentIndex(m_model.index(firstRow, column >= 0 ? column : current),
                               QItemSelectionModel::NoUpdate);
    selection->select(QItemSelection(m_model.index(firstRow, first), m_model.index(lastRow, last)),
                      QItemSelectionModel::ClearAndSelect);
}

// Files

QString SheetWindow::filePath() const
{
    return m_files->path();
}

QString SheetWindow::documentName() const
{
    return m_files->documentName();
}

// True for a sheet with no file, no commands on its stack and at most one row, which must be
// blank. The stack's count includes undone commands, so a sheet that was edited and then undone
// still counts as touched.
bool SheetWindow::isUntouched() const
{
    if (!filePath().isEmpty() || m_undo.count() > 0)
        return false;
    const batch::PayrollList& rows = m_model.list();
    return rows.empty() || (rows.size() == 1 && rows.entry(0) == batch::PayrollEntry{});
}

void SheetWindow::updateTitle()
{
    // Qt replaces [*] with its modified mark, or with nothing, according to setWindowModified. The
    // title needs setting again only when the document's name changes.
    setWindowTitle(QStringLiteral("%1[*] - 一括計算 - Tallivo").arg(documentName()));
}

// True while the file, clipboard or sort helper is at work. Opening, changing worksheets and
// closing are turned down meanwhile, so the list is not replaced or destroyed under the helper.
bool SheetWindow::isBusy() const
{
    return m_files->isBusy() || m_clipboard->isBusy() || m_sorter->isBusy();
}

void SheetWindow::setProgressDelay(std::chrono::milliseconds delay)
{
    m_files->setProgressDelay(delay);
    m_sorter->setProgressDelay(delay);
}

void SheetWindow::chooseAndOpen(bool askColumns)
{
    // The question about unsaved changes comes before the file is chosen. Cancelling it leaves the
    // sheet as it was, with no file dialog shown.
    if (isBusy() || !maybeSave())
        return;
    m_files->chooseAndOpen(askColumns);
}

// Returns false when the window is busy, when the user keeps the present sheet, or when the file
// helper reports that the opening failed.
bool SheetWindow::openFile(const QString& path, bool askColumns)
{
    if (isBusy() || !maybeSave())
        return false;
    return m_files->open(path, askColumns);
}

// Changing worksheets opens the same file again with another sheet name. It replaces the rows, so
// it needs the same question about unsaved changes as any other opening. With no path there is no
// workbook to read from.
void SheetWindow::openWorksheet(const QString& name)
{
    const QString path = m_files->path();
    if (path.isEmpty() || isBusy() || !maybeSave())
        return;
    m_files->open(path, false, name);
}

void SheetWindow::dragEnterEvent(QDragEnterEvent* event)
{
    // A drag from which droppedFile gets no path is not accepted here.
    if (!droppedFile(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void SheetWindow::dragMoveEvent(QDragMoveEvent* event)
{
    if (!droppedFile(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void SheetWindow::dropEvent(QDropEvent* event)
{
    const QString path = droppedFile(event->mimeData());
    if (path.isEmpty())
        return;
    event->acceptProposedAction();
    // Once the drag is over: the source program waits until the drop returns.
    QTimer::singleShot(0, this, [this, path] { openFile(path); });
}

bool SheetWindow::restore(const RecoveredSheet& sheet)
{
    return m_files->restore(sheet);
}

bool SheetWindow::save()
{
    return m_files->save();
}

bool SheetWindow::saveAs()
{
    return m_files->saveAs();
}

bool SheetWindow::saveShiftJis()
{
    return m_files->saveShiftJis();
}

bool SheetWindow::exportKinshuTable()
{
    return m_files->exportKinshuTable();
}

// True means that the caller may replace or close the sheet. After the answer to save, the result
// of the saving itself counts: a save that fails or is given up returns false, and the caller
// stops instead of losing the changes.
bool SheetWindow::maybeSave()
{
    if (!isWindowModified())
        return true;
    switch (m_prompts.askUnsaved(this, documentName())) {
    case UnsavedAnswer::Save:
        return save();
    case UnsavedAnswer::Discard:
        return true;
    case UnsavedAnswer::Cancel:
        break;
    }
    return false;
}

void SheetWindow::closeEvent(QCloseEvent* event)
{
    // Ignoring the event keeps the window open. The autosave is discarded only past this point, so
    // a cancelled close leaves it running.
    if (isBusy() || !maybeSave()) {
        event->ignore();
        return;
    }
    m_autosave.discard();
    event->accept();
}

// Editing

std::vector<int> SheetWindow::selectedRows() const
{
    // The set sorts the rows and drops repeats, since several selected ranges can touch the same
    // row. Ranges over rows 4 to 5, row 2 and row 4 again give 2, 4, 5. The callers rely on this
    // ascending order without duplicates. With nothing selected the current row is used, and with
    // no current cell the result is empty.
    std::set<int> rows;
    for (const QItemSelectionRange& range : m_table->selectionModel()->selection()) {
        for (int row = range.top(); row <= range.bottom(); ++row)
            rows.insert(row);
    }
    if (rows.empty() && m_table->currentIndex().isValid())
        rows.insert(m_table->currentIndex().row());
    return {rows.begin(), rows.end()};
}

void SheetWindow::insertRows()
{
    const std::vector<int> rows = selectedRows();
    // As many blank rows go in as are selected, all above the first of them: with rows 2, 3 and 7
    // selected, three rows at 2. With no row at all, one is added at the end.
    const int at = rows.empty() ? m_model.rowCount() : rows.front();
    const int count = std::max<int>(1, int(rows.size()));
    m_undo.push(new InsertRowsCommand(m_model, at,
                                      std::vector<batch::PayrollEntry>(std::size_t(count)),
                                      QStringLiteral("行の挿入")));
}

void SheetWindow::appendRow()
{
    m_undo.push(new AppendRowCommand(m_model));
}

void SheetWindow::removeRows()
{
    const std::vector<int> rows = selectedRows();
    if (rows.empty())
        return;
    // A parent for the removals, so that a selection in several blocks is one step to undo. Qt
    // runs the children in order on redo and in reverse on undo, which puts the rows back from the
    // top down.
    auto* command = new QUndoCommand(QStringLiteral("行の削除"));
    // Blocks from the bottom up: the rows above keep their numbers.
    std::size_t end = rows.size();
    while (end > 0) {
        std::size_t begin = end - 1;
        while (begin > 0 && rows[begin - 1] + 1 == rows[begin])
            --begin;
        // The parent passed as the last argument takes the child over, so the pointer is not kept.
        // For rows 2, 3 and 7 the first pass removes one row at 7 and the second two rows at 2.
        new RemoveRowsCommand(m_model, rows[begin], int(end - begin), command);
        end = begin;
    }
    m_undo.push(command);
}

void SheetWindow::moveRows(int by)
{
    const std::vector<int> rows = selectedRows();
    if (rows.empty())
        return;
    const int from = rows.front();
    // The block runs from the first selected row to the last, and unselected rows between them
    // move along: rows 2 and 5 give a count of 4.
    const int count = rows.back() - rows.front() + 1;
    const int to = from + by;
    // A move past either end does nothing. In a list of 10 rows, a block of 4 starting at 6 cannot
    // go down, as 7 + 4 = 11 is more than 10.
    if (to < 0 || to + count > m_model.rowCount())
        return;
    m_undo.push(new MoveRowsCommand(m_model, from, count, to, QStringLiteral("行の移動")));
}

void SheetWindow::switchNisen(bool on)
{
    SheetSettings after = m_model.settings();
    // Works on a copy of the settings, and the model changes only through the command
    // changeSettings pushes. Undo can then bring the old rule back, and showSettings sets the
    // check mark to match.
    after.defaultRule.setNisen(on);
    changeSettings(after,
                   on ? QStringLiteral("二千円札を使う") : QStringLiteral("二千円札を使わない"));
    // A new sheet starts with the 2,000 yen note as the user last set it.
    writeSetting(settings::kSheetNisen, on);
    tell(on ? QStringLiteral("二千円札を使って数えます。")
            : QStringLiteral("二千円札を使わずに数えます。"));
}

void SheetWindow::setCashPart(const batch::CashPartRule& rule)
{
    SheetSettings after = m_model.settings();
    if (after.cashPart == rule)
        return;
    after.cashPart = rule;
    const QString what =
        QStringLiteral("振込の人の現金: ") + toQString(batch::describeCashPartRule(rule));
    // Asked for while the model still has the old rule and before any command runs, so the rows'
    // earlier values are the ones undo will restore.
    std::vector<RowChange> changes = m_model.cashPartChanges(rule);
    // Counted now because the vector is moved into the command below, while the message at the end
    // still needs the number.
    const std::size_t changed = changes.size();
    auto* command = new QUndoCommand(what);
    // The setting and the rows split anew are children of one command. A single undo takes back
    // both, so the sheet does not end up with one rule in its settings and another in its rows.
    new SettingsCommand(m_model, m_model.settings(), after, what, command);
    if (!changes.empty())
        new EditCellsCommand(m_model, std::move(changes), columnOf(ColumnKind::Amount), what,
                             command);
    m_undo.push(command);
    // The next file is opened with it too.
    writeSetting(settings::kSheetCashPart, toQString(batch::cashPartRuleText(rule)));
    tell(QStringLiteral("振込の人の現金を「%1」にしました（%2 行を分け直しました）。")
             .arg(toQString(batch::describeCashPartRule(rule)))
             .arg(changed));
}

void SheetWindow::showPayments()
{
    const bool shown = m_model.hasPayments();
    m_paymentSummary->setVisible(shown);
    if (shown)
        m_paymentSummary->setText(toQString(batch::describePaymentTally(m_model.payments())));
}

void SheetWindow::changeSettings(const SheetSettings& settings, const QString& what)
{
    // Pushing a command that changes nothing would mark the sheet modified and add an empty step
    // to undo.
    if (settings == m_model.settings())
        return;
    m_undo.push(new SettingsCommand(m_model, m_model.settings(), settings, what));
}

void SheetWindow::showSettings()
{
    const batch::PayrollList& list = m_model.list();
    {
        // Without the blocker, setting the mark would call switchNisen, which would push a new
        // command in answer to a change already made, even during an undo.
        const QSignalBlocker nisen(m_nisen);
        m_nisen->setChecked(list.defaultRule().allows(kNisenSlot));
    }
    m_useStock->setChecked(list.stock().has_value());
    // Remembers the last counts, so that turning the stock off and on again in useStock brings
    // them back.
    if (list.stock())
        m_lastStock = list.stock();
    const std::string cashPart = batch::cashPartRuleText(m_model.settings().cashPart);
    // The rules are compared by their text. A rule that is none of the three leaves them all
    // unchecked.
    for (QAction* action : m_cashParts)
        action->setChecked(toStdString(action->data().toString()) == cashPart);
}

void SheetWindow::editRules()
{
    const std::vector<int> rows = selectedRows();
    // One rule dialog at a time, shared with editDefaultRule.
    if (rows.empty() || m_ruleDialog)
        return;
    const batch::PayrollList& list = m_model.list();
    const int first = rows.front();
    // Rows count from 0 in the model and from 1 in the title, so row 4 is shown as 5. With several
    // rows selected the title gives only their number, and the dialog starts from the rule of the
    // first.
    const QString title = rows.size() == 1 ? QStringLiteral("金種指定 - %1 行目 %2")
                                                 .arg(first + 1)
                                                 .arg(toQString(list.name(first)))
                                           : QStringLiteral("金種指定 - %1 行").arg(rows.size());
    m_ruleDialog = new RuleDialog(title, list.ownRule(first), !list.hasOwnRule(first),
                                  list.defaultRule(), this);
    // The dialog does not block, so the rows are captured by value: the rule goes to those
    // selected when it was opened, whatever is selected when it is accepted.
    connect(m_ruleDialog, &QDialog::accepted, this, [this, rows] {
        const CashRule rule = m_ruleDialog->rule();
        std::vector<RowChange> changes;
        for (int row : rows) {
            // The list may have become shorter since the dialog opened.
            if (row >= m_model.rowCount())
                continue;
            // The change carries the whole entry before and after, with only the rule replaced.
            // Rows that already have this rule are left out, and if that leaves none no command is
            // pushed.
            RowChange change{row, m_model.list().entry(row), m_model.list().entry(row)};
            change.after.rule = rule;
            if (!(change.after == change.before))
                changes.push_back(std::move(change));
        }
        if (!changes.empty())
            m_undo.push(new EditCellsCommand(m_model, std::move(changes),
                                             columnOf(ColumnKind::Rule),
                                             QStringLiteral("金種指定の変更")));
    });
    openRuleDialog();
}

void SheetWindow::openRuleDialog()
{
    m_ruleDialog->setAttribute(Qt::WA_DeleteOnClose);
    // Back to the table, whichever way the dialog closes.
    connect(m_ruleDialog, &QDialog::finished, this, [this] {
        activateWindow();
        m_table->setFocus(Qt::OtherFocusReason);
    });
    // Returns at once, unlike exec. The callers must have connected accepted before they come
    // here, and what follows this call cannot count on an answer.
    m_ruleDialog->open();
}

void SheetWindow::editDefaultRule()
{
    if (m_ruleDialog)
        return;
    const CashRule current = m_model.list().defaultRule();
    m_ruleDialog = new RuleDialog(QStringLiteral("既定の金種指定（自分の指定がない行）"), current,
                                  std::nullopt, current, this);
    connect(m_ruleDialog, &QDialog::accepted, this, [this] {
        // Read when the dialog is accepted, not when it was opened, so the command differs from
        // the sheet's settings of that moment in the default rule alone.
        SheetSettings after = m_model.settings();
        after.defaultRule = m_ruleDialog->rule();
        changeSettings(after, QStringLiteral("既定の金種指定の変更"));
        // The same remembered setting that switchNisen writes, since this dialog can change the
        // use of the note too.
        writeSetting(settings::kSheetNisen, after.defaultRule.allows(kNisenSlot));
    });
    openRuleDialog();
}

void SheetWindow::useStock(bool wanted)
{
    SheetSettings after = m_model.settings();
    // The menu action and the pay pane both come here. A request for the state the sheet already
    // has ends before a command is pushed or the focus moved.
    if (wanted == after.stock.has_value())
        return;
    // The counts last used, or an empty stock if this window has not had one yet. Turning it off
    // stores no stock at all, which is different from a stock of zeros.
    after.stock = wanted ? m_lastStock.value_or(CashStock::empty()) : std::optional<CashStock>();
    changeSettings(after,
                   wanted ? QStringLiteral("在庫から払う") : QStringLiteral("在庫を使わない"));
    if (wanted) {
        // Straight to the counts: the first one is typed in at once.
        StockPanel* stock = m_pane->stock();
        stock->setCurrentIndex(stock->model()->index(StockModel::Stock, 0));
        stock->setFocus(Qt::OtherFocusReason);
        tell(QStringLiteral("金庫の枚数を入れてください。上の行から順に、"
                            "残りの在庫で払います。"));
    }
}

void SheetWindow::chooseFeeProfile()
{
    // The file dialog starts at the table in use, or in the home folder when there is none.
    const QString current = m_feeSource.path.isEmpty() ? QDir::homePath() : m_feeSource.path;
    const QString path = m_prompts.feeProfileToOpen(this, current);
    if (!path.isEmpty())
        setFeeProfile(path);
}

void SheetWindow::setFeeProfile(const QString& path)
{
    // Loaded into a local first. A file that gives no profile then leaves both the source in use
    // and the remembered path alone.
    FeeSource source = loadFeeSource(path);
    if (!source.profile) {
        m_prompts.tellError(this, source.error + QStringLiteral("。手数料表はそのままです。"));
        return;
    }
    m_feeSource = std::move(source);
    writeSetting(settings::kSheetFeeProfile, path);
    m_pane->setFeeSource(m_feeSource);
}

void SheetWindow::chooseColumns()
{
    ColumnChooser chooser(m_model, *m_table, this);
    if (chooser.exec() == QDialog::Accepted)
        m_table->showColumns(chooser.shown());
}

// Follows a reset of the model. A list that came from no file has no source, and the label and its
// tooltip are emptied.
void SheetWindow::showSource()
{
    const batch::SourceFile* source = m_model.list().source().get();
    m_sourceLabel->setText(source ? QStringLiteral("支給額: ") +
                                        toQString(batch::describeAmountColumn(source->shape()))
                                  : QString());
    m_sourceLabel->setToolTip(source ? QStringLiteral("ファイルから支給額として読んだ列")
                                     : QString());
}

void SheetWindow::fitPayPane()
{
    // The pane under the table as tall as it needs, the table the rest.
    // The department sums, when shown, a few rows tall.
    const int pane = m_pane->sizeHint().height();
    // During construction the splitter has not been laid out yet and its height says little, so
    // the window's height less the menu bar is used when that is larger.
    const int all = std::max(m_splitter->height(), height() - menuBar()->height());
    if (!m_departments) {
        // The table gets at least a third. Of 900, a pane of 250 leaves it 650; a pane of 700
        // would leave 200, so it is given 300. The sizes then add up to more than the room there
        // is, and the splitter scales them down in proportion.
        m_splitter->setSizes({std::max(all - pane, all / 3), pane});
        return;
    }
    // A hidden panel gets 0 but keeps its place in the list, as there must be one size for each
    // widget in order. Of 900 a visible one gets 225, which with a pane of 250 leaves the table
    // 425.
    const int sums = m_departments->isVisible() ? all / 4 : 0;
    m_splitter->setSizes({std::max(all - pane - sums, all / 3), sums, pane});
}

BankPanel* SheetWindow::bankPanel() const
{
    return m_pane->bank();
}

// Printing

void SheetWindow::printPreview()
{
    // One preview at a time: asking again brings the open one to the front, and it keeps the
    // report it was made with.
    if (m_preview) {
        m_preview->raise();
        m_preview->activateWindow();
        return;
    }
    // Must come before sheetReport, which reads the list straight away; savePdf keeps the same
    // order.
    m_model.finishServing();
    SheetReport made = sheetReport(m_model.list(), print::today());
    m_preview = print::showPreview(this, std::move(made.report), print::Layout::Table,
                                   m_prompts.printDesk());
    // Its PDF goes beside the list, as the sheet's own 「PDF に保存…」 does.
    const QFileInfo beside(m_files->besideFile(QString()));
    m_preview->setSuggestedPlace(beside.absolutePath(), beside.fileName());
    // Only the report was moved out of the result above, so the count beside it can still be read.
    if (made.unpayableRows > 0)
        tell(QStringLiteral("金種指定で払えない %1 行は印刷しません。").arg(made.unpayableRows));
}

bool SheetWindow::savePdf()
{
    const QString path = withSuffix(
        m_prompts.printDesk().pdfPath(this, m_files->besideFile(QStringLiteral("_金種表.pdf"))),
        QStringLiteral(".pdf"));
    if (path.isEmpty())
        return false;
    m_model.finishServing();
    SheetReport made = sheetReport(m_model.list(), print::today());
    print::applyRememberedHeader(made.report, m_prompts.printDesk().settings());
    // A long list takes a while: the user may stop it.
    QProgressDialog progress(QStringLiteral("PDF を書いています…"), QStringLiteral("中止"), 0, 0,
                             this);
    // Being window modal, the dialog handles waiting events each time setValue is called. That is
    // how a press on the stop button is noticed while this function is still running.
    progress.setWindowModality(Qt::WindowModal);
    // In milliseconds, so a short list is written without the dialog appearing.
    progress.setMinimumDuration(500);
    // The dialog would otherwise reset itself on reaching its maximum, which the writer's callback
    // may report before writePdf has returned.
    progress.setAutoReset(false);
    const Result<print::Finished> written = print::writePdf(
        path, made.report, print::Layout::Table, print::PageSetup{}, [&](int done, int pages) {
            // The dialog starts with the range 0 to 0, which Qt shows as busy without a measure,
            // and the first call here gives it the number of pages. Returning false tells the
            // writer to stop.
            progress.setMaximum(pages);
            progress.setValue(done);
            return !progress.wasCanceled();
        });
    if (!written) {
        m_prompts.tellError(this, QStringLiteral("PDF を保存できませんでした：%1")
                                      .arg(toQString(written.error().reason)));
        return false;
    }
    // Stopping was the user's own choice, so unlike a failure it brings no error message. Both
    // return false, and true means that the whole file was written.
    if (*written == print::Finished::Stopped)
        return false;
    QString message =
        QStringLiteral("金種表を「%1」に保存しました。").arg(QFileInfo(path).fileName());
    if (made.unpayableRows > 0)
        message +=
            QStringLiteral("金種指定で払えない %1 行は入れていません。").arg(made.unpayableRows);
    tell(message);
    return true;
}

} // namespace tallivo
