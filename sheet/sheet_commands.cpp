/*
 * Turns edits to the sheet's rows and settings into undoable steps, each holding what it needs to
 * run both ways: changed cells, entries, positions, an order or two sets of settings. QUndoStack
 * runs redo() once when a command is pushed, so the constructors do not change the model. Stored
 * row numbers are right only while commands run in stack order. After a change to the rows,
 * changeShown tells which rows and column were touched, with -1 for no single column.
 */
#include "sheet/sheet_commands.h"

#include <algorithm>

namespace tallivo {

EditCellsCommand::EditCellsCommand(SheetModel& model, std::vector<RowChange> changes, int column,
                                   const QString& text, QUndoCommand* parent)
    : QUndoCommand(text, parent), m_model(model), m_changes(std::move(changes)), m_column(column)
{
}

namespace {

constexpr int kCellEditId = 1;

} // namespace

void EditCellsCommand::redo()
{
    m_model.applyChanges(m_changes, false);
    // Set only by a merge with an AppendRowCommand, so the first redo() skips this.
    if (m_appendedRow >= 0)
        m_model.insertEntries(m_appendedRow, {batch::PayrollEntry{}});
    if (!m_changes.empty())
        emit m_model.changeShown(m_changes.front().row, m_changes.back().row, m_column);
}

void EditCellsCommand::undo()
{
    if (m_appendedRow >= 0)
        m_model.removeEntries(m_appendedRow, 1);
    m_model.applyChanges(m_changes, true);
    if (!m_changes.empty())
        emit m_model.changeShown(m_changes.front().row, m_changes.back().row, m_column);
}

int EditCellsCommand::id() const
{
    return kCellEditId;
}

// QUndoStack offers the newly pushed command here after its redo() has run, so the row already
// exists and only its number is kept. Merging needs a single changed row and an append just below
// it: an edit in row 4 takes in an append at row 5, not one at row 6. Returning false leaves the
// append as a step of its own.
bool EditCellsCommand::mergeWith(const QUndoCommand* other)
{
    const auto* append = dynamic_cast<const AppendRowCommand*>(other);
    if (!append || m_appendedRow >= 0 || m_changes.size() != 1 ||
        append->row() != m_changes.front().row + 1)
        return false;
    m_appendedRow = append->row();
    return true;
}

InsertRowsCommand::InsertRowsCommand(SheetModel& model, int row,
                                     std::vector<batch::PayrollEntry> entries, const QString& text,
                                     QUndoCommand* parent)
    : QUndoCommand(text, parent), m_model(model), m_row(row), m_entries(std::move(entries))
{
}

void InsertRowsCommand::redo()
{
    m_model.insertEntries(m_row, m_entries);
    emit m_model.changeShown(m_row, m_row + int(m_entries.size()) - 1, -1);
}

void InsertRowsCommand::undo()
{
    m_model.removeEntries(m_row, int(m_entries.size()));
    emit m_model.changeShown(std::min(m_row, m_model.rowCount() - 1),
                             std::min(m_row, m_model.rowCount() - 1), -1);
}

AppendRowCommand::AppendRowCommand(SheetModel& model)
    : InsertRowsCommand(model, model.rowCount(), {batch::PayrollEntry{}},
                        QStringLiteral("行の追加"))
{
}

int AppendRowCommand::id() const
{
    return kCellEditId;
}

RemoveRowsCommand::RemoveRowsCommand(SheetModel& model, int row, int count, QUndoCommand* parent)
    : QUndoCommand(QStringLiteral("行の削除"), parent), m_model(model), m_row(row), m_count(count)
{
}

void RemoveRowsCommand::redo()
{
    m_removed = m_model.removeEntries(m_row, m_count);
    // With 10 rows, taking out rows 8 and 9 leaves 8, so row 7 is shown; an emptied sheet gives
    // -1.
    const int at = std::min(m_row, m_model.rowCount() - 1);
    emit m_model.changeShown(at, at, -1);
}

void RemoveRowsCommand::undo()
{
    m_model.insertEntries(m_row, m_removed);
    // The next redo() fills this again from the model.
    m_removed.clear();
    emit m_model.changeShown(m_row, m_row + m_count - 1, -1);
}

MoveRowsCommand::MoveRowsCommand(SheetModel& model, int from, int count, int to,
                                 const QString& text, QUndoCommand* parent)
    : QUndoCommand(text, parent), m_model(model), m_from(from), m_count(count), m_to(to)
{
}

void MoveRowsCommand::redo()
{
    m_model.moveEntries(m_from, m_count, m_to);
    emit m_model.changeShown(m_to, m_to + m_count - 1, -1);
}

void MoveRowsCommand::undo()
{
    // m_to is the block's first row after the move, so the way back starts there.
    m_model.moveEntries(m_to, m_count, m_from);
    emit m_model.changeShown(m_from, m_from + m_count - 1, -1);
}

SettingsCommand::SettingsCommand(SheetModel& model, SheetSettings before, SheetSettings after,
                                 const QString& text, QUndoCommand* parent)
    : QUndoCommand(text, parent), m_model(model), m_before(std::move(before)),
      m_after(std::move(after))
{
}

void SettingsCommand::redo()
{
    m_model.applySettings(m_after);
}

void SettingsCommand::undo()
{
    m_model.applySettings(m_before);
}

SortRowsCommand::SortRowsCommand(SheetModel& model, std::vector<int> order, int column,
                                 bool descending, const QString& text, QUndoCommand* parent)
    : QUndoCommand(text, parent), m_model(model), m_order(std::move(order)), m_column(column),
      m_descending(descending)
{
}

void SortRowsCommand::redo()
{
    m_model.permuteRows(m_order);
    emit m_model.changeShown(0, 0, m_column);
}

// Builds the inverse order: for m_order {2, 0, 1}, back becomes {1, 2, 0}. This needs m_order to
// hold each row number exactly once.
void SortRowsCommand::undo()
{
    std::vector<int> back(m_order.size());
    for (std::size_t at = 0; at < m_order.size(); ++at)
        back[std::size_t(m_order[at])] = int(at);
    m_model.permuteRows(back);
    emit m_model.changeShown(0, 0, m_column);
}

} // namespace tallivo
