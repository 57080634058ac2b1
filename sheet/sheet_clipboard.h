#pragma once

// The sheet's clipboard and cell commands: copying the selection or the whole
// table as tab-separated text, pasting a column, names and amounts or a whole
// sheet from the current cell, and clearing cells; every change one step on
// the undo stack.

#include "batch/payroll_list.h"

#include <QObject>
#include <QString>

#include <vector>

class QUndoStack;
class QWidget;

namespace tallivo {

class PayPane;
class SheetModel;
class SheetPrompts;
class SheetView;
class TotalsModel;

class SheetClipboard : public QObject {
    Q_OBJECT

public:
    // `window` is the dialogs' parent; the rest are the sheet's own parts.
    SheetClipboard(QWidget& window, SheetModel& model, TotalsModel& totals, SheetView& table,
                   PayPane& pane, QUndoStack& undo, SheetPrompts& prompts);

    // A pasted sheet is being read: nothing else may open or close the sheet.
    bool isBusy() const { return m_busy; }

    // The selected cells of the table, the stock or the bank order, whichever
    // has the focus.
    void copySelection();
    // Every row with the header and the total row.
    void copyWholeTable();
    void cut();
    void paste();
    void clearCells();

signals:
    // A paste that changed nothing, and why: for the status bar, with a beep.
    void refused(const QString& message);
    // For the status bar.
    void told(const QString& message);

private:
    void pasteSheet(const QString& text, int row);
    void fillFrom(int row, int column, const std::vector<batch::PayrollEntry>& entries, bool names,
                  bool amounts, const QString& what, bool rules = false);

    QWidget& m_window;
    SheetModel& m_model;
    TotalsModel& m_totals;
    SheetView& m_table;
    PayPane& m_pane;
    QUndoStack& m_undo;
    SheetPrompts& m_prompts;
    bool m_busy = false;
};

} // namespace tallivo
