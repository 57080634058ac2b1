#pragma once

// Every change to the sheet as a command on its undo stack: the stack's own
// undo and redo actions say what they will undo.

#include "sheet/sheet_model.h"

#include <QUndoCommand>

#include <vector>

namespace tallivo {

// Names and amounts of existing rows: one cell typed, a block pasted, cells
// cleared. The row Enter adds under the last one belongs to the edit it
// ends: one undo takes both back.
class EditCellsCommand : public QUndoCommand {
public:
    EditCellsCommand(SheetModel& model, std::vector<RowChange> changes, int column,
                     const QString& text, QUndoCommand* parent = nullptr);
    void redo() override;
    void undo() override;
    int id() const override;
    bool mergeWith(const QUndoCommand* other) override;

private:
    SheetModel& m_model;
    std::vector<RowChange> m_changes;
    int m_column = 0;
    int m_appendedRow = -1;
};

class InsertRowsCommand : public QUndoCommand {
public:
    InsertRowsCommand(SheetModel& model, int row, std::vector<batch::PayrollEntry> entries,
                      const QString& text, QUndoCommand* parent = nullptr);
    void redo() override;
    void undo() override;

    int row() const { return m_row; }

private:
    SheetModel& m_model;
    int m_row = 0;
    std::vector<batch::PayrollEntry> m_entries;
};

// The empty row Enter on the last row adds.
class AppendRowCommand : public InsertRowsCommand {
public:
    explicit AppendRowCommand(SheetModel& model);
    int id() const override;
};

// One block of rows; several blocks are children of one command, removed
// from the bottom up so the rows above keep their numbers.
class RemoveRowsCommand : public QUndoCommand {
public:
    RemoveRowsCommand(SheetModel& model, int row, int count, QUndoCommand* parent = nullptr);
    void redo() override;
    void undo() override;

private:
    SheetModel& m_model;
    int m_row = 0;
    int m_count = 0;
    std::vector<batch::PayrollEntry> m_removed;
};

class MoveRowsCommand : public QUndoCommand {
public:
    MoveRowsCommand(SheetModel& model, int from, int count, int to, const QString& text,
                    QUndoCommand* parent = nullptr);
    void redo() override;
    void undo() override;

private:
    SheetModel& m_model;
    int m_from = 0;
    int m_count = 0;
    int m_to = 0;
};

// The rows sorted: a new order of all of them, which the list is paid in
// (with a stock), printed and saved in. Undone, they are as they were.
class SortRowsCommand : public QUndoCommand {
public:
    // `order`: row `at` becomes the row that was order[at].
    SortRowsCommand(SheetModel& model, std::vector<int> order, int column, bool descending,
                    const QString& text, QUndoCommand* parent = nullptr);
    void redo() override;
    void undo() override;

    int column() const { return m_column; }
    bool descending() const { return m_descending; }

private:
    SheetModel& m_model;
    std::vector<int> m_order;
    int m_column = 0;
    bool m_descending = false;
};

// The sheet's default rule or its stock.
class SettingsCommand : public QUndoCommand {
public:
    SettingsCommand(SheetModel& model, SheetSettings before, SheetSettings after,
                    const QString& text, QUndoCommand* parent = nullptr);
    void redo() override;
    void undo() override;

private:
    SheetModel& m_model;
    SheetSettings m_before;
    SheetSettings m_after;
};

} // namespace tallivo
