/*
 * Moves cells between the sheet and the system clipboard as tab-separated text, and clears them.
 * Pasting lets planPaste decide the shape of the text; columns and name-amount pairs go straight
 * to fillFrom, while a whole sheet is first read again by pasteSheet. Changes to rows are gathered
 * as before and after entries and pushed on the undo stack as a single step. A refused paste emits
 * refused before anything is pushed, so the list stays as it was.
 */
#include "sheet/sheet_clipboard.h"

#include "batch/byte_source.h"
#include "batch/csv.h"
#include "batch/file_io.h"
#include "batch/payroll_paste.h"
#include "sheet/bank_panel.h"
#include "sheet/open_job.h"
#include "sheet/pay_pane.h"
#include "sheet/sheet_commands.h"
#include "sheet/sheet_model.h"
#include "sheet/sheet_view.h"
#include "sheet/stock_panel.h"
#include "ui/toolkit.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QItemSelection>
#include <QUndoStack>

#include <algorithm>
#include <limits>
#include <map>
#include <utility>

namespace tallivo {
namespace {

// Drops the thousands separators, so a shown 12,000 is copied as 12000 and can be read as a number
// elsewhere.
std::string stripped(QString text)
{
    return toStdString(text.remove(QLatin1Char(',')));
}

} // namespace

SheetClipboard::SheetClipboard(QWidget& window, SheetModel& model, TotalsModel& totals,
                               SheetView& table, PayPane& pane, QUndoStack& undo,
                               SheetPrompts& prompts)
    : m_window(window), m_model(model), m_totals(totals), m_table(table), m_pane(pane),
      m_undo(undo), m_prompts(prompts)
{
}

void SheetClipboard::copySelection()
{
    // The sheet's table is used unless one of the pane's tables has the focus.
    QTableView* view = &m_table;
    for (QTableView* pane :
         {static_cast<QTableView*>(m_pane.bank()), static_cast<QTableView*>(m_pane.stock())}) {
        if (pane->hasFocus())
            view = pane;
    }
    const QItemSelection selection = view->selectionModel()->selection();
    QAbstractItemModel* model = view->model();
    int top = 0, bottom = -1, left = 0, right = -1;
    if (selection.isEmpty()) {
        const QModelIndex current = view->currentIndex();
        if (!current.isValid())
            return;
        top = bottom = current.row();
        left = right = current.column();
    } else {
        // Finds the smallest rectangle around all selected ranges. The extreme starting values
        // make the first range set every edge.
        top = left = std::numeric_limits<int>::max();
        for (const QItemSelectionRange& range : selection) {
            top = std::min(top, range.top());
            bottom = std::max(bottom, range.bottom());
            left = std::min(left, range.left());
            right = std::max(right, range.right());
        }
    }
    // A single range fills its rectangle, so its cells need no check. With several, unselected
    // cells stay blank but keep their place: picking column 1 of row 2 and column 3 of row 4
    // copies rows 2 to 4, and row 3 is just two tabs.
    const bool whole = selection.size() <= 1;
    std::string text;
    // A column the table hides (the transfer's, while nobody has one) is not copied.
    auto shown = [&](int column) { return !m_table.isColumnHidden(column); };
    for (int row = top; row <= bottom; ++row) {
        bool first = true;
        for (int column = left; column <= right; ++column) {
            if (!shown(column))
                continue;
            // The tab is written before the selection check below, so a skipped cell still takes
            // up its column.
            if (!std::exchange(first, false))
                text += '\t';
            const QModelIndex index = model->index(row, column);
            if (!whole && !view->selectionModel()->isSelected(index))
                continue;
            // Cells of the sheet are quoted, so a tab or line break inside one does not split it;
            // the other tables give their displayed text.
            text += view == &m_table ? batch::quoteTsvCell(m_model.copyText(row, column))
                                     : stripped(index.data().toString());
        }
        text += "\r\n";
    }
    QGuiApplication::clipboard()->setText(toQString(text));
}

void SheetClipboard::copyWholeTable()
{
    std::string text;
    std::vector<int> columns; // as the table shows them
    for (int column = 0; column < m_model.columnCount(); ++column) {
        if (!m_table.isColumnHidden(column))
            columns.push_back(column);
    }
    // Header, rows and totals all go through this with the same column list, which keeps them
    // aligned. `cell` turns a model column into its text.
    auto line = [&](auto cell) {
        for (std::size_t c = 0; c < columns.size(); ++c) {
            if (c > 0)
                text += '\t';
            text += cell(columns[c]);
        }
        text += "\r\n";
    };
    line([&](int column) {
        return toStdString(m_model.headerData(column, Qt::Horizontal).toString());
    });
    for (int row = 0; row < m_model.rowCount(); ++row)
        line([&](int column) { return batch::quoteTsvCell(m_model.copyText(row, column)); });
    line([&](int column) { return m_totals.copyText(column); });
    QGuiApplication::clipboard()->setText(toQString(text));
    emit told(QStringLiteral("表全体（%1 行と合計）をコピーしました。").arg(m_model.rowCount()));
}

void SheetClipboard::cut()
{
    copySelection();
    clearCells();
}

// Writes the entries over the rows from `row` down and appends what runs past the end. With 10
// rows and 4 entries from row 8, two change rows 8 and 9 and two become new rows. The flags say
// which fields are taken from the entries; the others stay as they are.
void SheetClipboard::fillFrom(int row, int column, const std::vector<batch::PayrollEntry>& entries,
                              bool names, bool amounts, const QString& what, bool rules)
{
    if (entries.empty())
        return;
    // The commands made below get this one as parent: it owns them and runs them as one step, and
    // undoing takes the new rows away before restoring the changed ones.
    auto* command = new QUndoCommand(what);
    std::vector<RowChange> changes;
    std::vector<batch::PayrollEntry> added;
    const int size = m_model.rowCount();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const int target = row + int(i);
        batch::PayrollEntry after =
            target < size ? m_model.list().entry(target) : batch::PayrollEntry{};
        if (names)
            after.name = entries[i].name;
        if (amounts)
            after.amount = entries[i].amount;
        if (rules) {
            // A whole sheet: its 社員番号 and 所属 where it has them.
            after.rule = entries[i].rule;
            if (!entries[i].id.empty())
                after.id = entries[i].id;
            if (!entries[i].department.empty())
                after.department = entries[i].department;
        }
        if (target < size)
            changes.push_back({target, m_model.list().entry(target), after});
        else
            added.push_back(after);
    }
    if (!changes.empty())
        new EditCellsCommand(m_model, std::move(changes), column, what, command);
    if (!added.empty())
        new InsertRowsCommand(m_model, size, std::move(added), what, command);
    // Pushing runs the command, so the appended rows exist before they are selected below.
    m_undo.push(command);
    // The whole pasted block is selected.
    const int left = names ? columnOf(ColumnKind::Name) : columnOf(ColumnKind::Amount);
    const int right = amounts ? columnOf(ColumnKind::Amount) : columnOf(ColumnKind::Name);
    // This moves only the current cell; the select call after it replaces the old selection.
    m_table.selectionModel()->setCurrentIndex(m_model.index(row, left),
                                              QItemSelectionModel::NoUpdate);
    m_table.selectionModel()->select(
        QItemSelection(m_model.index(row, left),
                       m_model.index(row + int(entries.size()) - 1, right)),
        QItemSelectionModel::ClearAndSelect);
    emit told(QStringLiteral("%1 行を貼り付けました。").arg(entries.size()));
}

void SheetClipboard::paste()
{
    const QString text = QGuiApplication::clipboard()->text();
    if (text.isEmpty())
        return;
    const QModelIndex current = m_table.currentIndex();
    // With no current cell the paste goes below the last row and is planned as names.
    const int row = current.isValid() ? current.row() : m_model.rowCount();
    const ColumnKind kind =
        current.isValid() ? m_model.column(current.column()).kind : ColumnKind::Name;
    // Any column but the name is planned as amounts. Whether the column can take a paste is
    // checked later, as only a single column depends on it; the other shapes start at the name
    // column.
    const batch::PastePlan plan =
        batch::planPaste(toStdString(text), kind == ColumnKind::Name ? batch::PasteInto::Names
                                                                     : batch::PasteInto::Amounts);
    if (plan.refusal) {
        // The last two texts are filled in by one arg call, so a percent sign and digit in the
        // pasted text are not taken for a placeholder.
        emit refused(
            QStringLiteral("貼り付けられません：%1 行目「%2」は%3。何も貼り付けていません。")
                .arg(plan.refusal->line)
                .arg(toQString(plan.refusal->text).left(30), toQString(plan.refusal->reason)));
        return;
    }
    std::vector<batch::PayrollEntry> entries;
    entries.reserve(plan.lines.size());
    // A missing name or amount becomes empty or 0 here. For a single column that filler is not
    // written, because fillFrom is told to take only the column pasted into.
    for (const batch::PastedLine& line : plan.lines)
        entries.push_back({line.name.value_or(std::string()), line.amount.value_or(0)});
    switch (plan.shape) {
    case batch::PasteShape::Nothing:
        return;
    case batch::PasteShape::Sheet:
        pasteSheet(text, row);
        return;
    case batch::PasteShape::Column:
        if (kind != ColumnKind::Name && kind != ColumnKind::Amount) {
            emit refused(QStringLiteral(
                "この列には貼り付けられません。氏名か支給額の列に貼り付けてください。"));
            return;
        }
        fillFrom(row, current.column(), entries, kind == ColumnKind::Name,
                 kind == ColumnKind::Amount, QStringLiteral("貼り付け"));
        return;
    case batch::PasteShape::NameAndAmount:
        fillFrom(row, columnOf(ColumnKind::Name), entries, true, true, QStringLiteral("貼り付け"));
        return;
    }
}

// Reads the text from memory through readPayrollInput, as an input of its own, instead of using
// the lines planPaste split. The result is laid over the rows from `row` on.
void SheetClipboard::pasteSheet(const QString& text, int row)
{
    const QByteArray utf8 = text.toUtf8();
    OpenInput input{std::make_shared<const std::string>(utf8.constData(), std::size_t(utf8.size())),
                    {}};
    OpenRequest request;
    request.name = QStringLiteral("貼り付けた表");
    request.quiet = true;
    m_busy = true;
    const OpenOutcome outcome = readPayrollInput(&m_window, input, request, m_prompts);
    // Cleared before any signal goes out, so whoever handles refused or told finds isBusy false.
    m_busy = false;
    // Checked before the status: one unreadable line refuses the whole paste, and the first such
    // line is the one named.
    if (!outcome.badLines.empty()) {
        const BadLine& bad = outcome.badLines.front();
        emit refused(
            QStringLiteral("貼り付けられません：%1 行目「%2」は%3。何も貼り付けていません。")
                .arg(bad.line)
                .arg(bad.text.left(30), bad.reason));
        return;
    }
    if (outcome.status == OpenOutcome::Status::Failed)
        emit refused(outcome.error);
    // A result that neither opened nor failed ends here without a message.
    if (outcome.status != OpenOutcome::Status::Opened)
        return;
    // A sheet copied whole brings its rows' rules, 社員番号 and 所属 along.
    const batch::PayrollList& pasted = outcome.list;
    fillFrom(row, columnOf(ColumnKind::Name), pasted.entries(0, pasted.size()), true, true,
             QStringLiteral("貼り付け"), true);
}

// Blanks the selected cells in the five columns below; selected cells in other columns are passed
// over.
void SheetClipboard::clearCells()
{
    const int nameColumn = columnOf(ColumnKind::Name);
    const int amountColumn = columnOf(ColumnKind::Amount);
    const int ruleColumn = columnOf(ColumnKind::Rule);
    const int idColumn = columnOf(ColumnKind::Id);
    const int departmentColumn = columnOf(ColumnKind::Department);
    std::vector<RowChange> changes;
    QModelIndexList indexes = m_table.selectionModel()->selectedIndexes();
    // Without a selection the current cell alone is cleared.
    if (indexes.isEmpty() && m_table.currentIndex().isValid())
        indexes << m_table.currentIndex();
    std::map<int, batch::PayrollEntry> cleared;
    for (const QModelIndex& index : indexes) {
        if (index.column() != nameColumn && index.column() != amountColumn &&
            index.column() != ruleColumn && index.column() != idColumn &&
            index.column() != departmentColumn)
            continue;
        // Only the first cell of a row stores a copy; later ones find it and blank another field.
        // Name and amount selected in row 3 thus give one entry with both cleared, not two changes
        // that overwrite each other.
        auto [it, added] = cleared.try_emplace(index.row(), m_model.list().entry(index.row()));
        if (index.column() == nameColumn)
            it->second.name.clear();
        else if (index.column() == amountColumn)
            it->second.amount = 0;
        else if (index.column() == idColumn)
            it->second.id.clear();
        else if (index.column() == departmentColumn)
            it->second.department.clear();
        else
            it->second.rule = CashRule();
    }
    for (const auto& [row, after] : cleared) {
        // Rows that were blank already are left out, so clearing empty cells adds no undo step.
        const batch::PayrollEntry before = m_model.list().entry(row);
        if (!(before == after))
            changes.push_back({row, before, after});
    }
    if (changes.empty())
        return;
    const QModelIndex current = m_table.currentIndex();
    m_undo.push(new EditCellsCommand(m_model, std::move(changes),
                                     current.isValid() ? current.column() : nameColumn,
                                     QStringLiteral("消去")));
}

} // namespace tallivo
