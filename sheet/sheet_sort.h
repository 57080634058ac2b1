#pragma once

// Sorting the sheet's rows by a column. A sort is an edit of the list, not
// a way of showing it: the rows are paid from the stock in the order the
// clerk sees, printed and saved in it, and Ctrl+Z puts the old order back
// (SortRowsCommand).
//
// Text is sorted by the Japanese collation (QCollator, ja_JP): kana by their
// reading whatever their script or width (あ, ア and ｱ together), kanji in
// the order of JIS X 0208 (its first level by reading, as Japanese
// spreadsheets without furigana sort them), then what lies beyond it; Latin
// letters before kana, digits by their value (社員番号 999 before 1000).
// Figures are sorted by value. The sort is stable: rows that are alike keep
// their order, either way. Empty cells, and rows that are no person, go
// last, either way.

#include <QObject>
#include <QString>

#include <atomic>
#include <chrono>
#include <optional>
#include <vector>

class QUndoStack;
class QWidget;

namespace tallivo {

class SheetModel;
class SheetView;

// The new order of the rows (row `at` is the row that was order[at]), or
// nothing when `cancel` was set while sorting. Reads the model only; it may
// run on a worker while the model is left unchanged.
std::optional<std::vector<int>> sortedRows(const SheetModel& model, int column, bool descending,
                                           const std::atomic<bool>& cancel);

// The same on a worker, with a progress dialog that shows after `delay` and
// can stop it, so a long list keeps the window responsive.
std::optional<std::vector<int>> sortRowsWithProgress(const SheetModel& model, int column,
                                                     bool descending, QWidget* parent,
                                                     std::chrono::milliseconds delay);

// Whether the column can be sorted by (the row numbers are the order itself).
bool sortableColumn(const SheetModel& model, int column);

// The sheet's sorting: a click on a column's header sorts by it (again:
// the other way), the menu's commands sort by the current cell's column.
// The header shows the order while the last change is that sort.
class SheetSorter : public QObject {
    Q_OBJECT

public:
    SheetSorter(QWidget& window, SheetModel& model, SheetView& table, QUndoStack& undo);

    void sortCurrentColumn(bool descending);
    void sortByHeader(int column);
    void sortBy(int column, bool descending);
    bool isBusy() const { return m_busy; }
    void setProgressDelay(std::chrono::milliseconds delay) { m_progressDelay = delay; }

signals:
    void told(const QString& message);

private:
    void showOrder();

    QWidget& m_window;
    SheetModel& m_model;
    SheetView& m_table;
    QUndoStack& m_undo;
    bool m_busy = false;
    std::chrono::milliseconds m_progressDelay{400};
};

} // namespace tallivo
