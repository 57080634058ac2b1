#pragma once

// Finding a cell in the sheet: Ctrl+F opens a bar under the table, as the
// desktop's editors and browsers have it. What is typed is looked for from
// the current cell on, row by row, in every column that holds the list's own
// text and figures as shown (氏名, 支給額, 社員番号, 所属, 金種指定 in words,
// and the file's other columns the user shows), not in the pieces the sheet
// works out: a count such as 3 would be on nearly every row. The match becomes the current
// cell, scrolled into view. Enter and F3 find the next, Shift+Enter and
// Shift+F3 the one before, going round the list with a word that they did;
// Esc closes the bar and leaves the keyboard on the match.
//
// A long list is searched in steps between the window's events, so typing
// stays instant on a million rows; the next key starts the search afresh.

#include "batch/text_search.h"

#include <QModelIndex>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QToolButton;

namespace tallivo {

class SheetModel;
class SheetView;

// The search itself, over the model's cells, in steps.
class SheetFinder : public QObject {
    Q_OBJECT

public:
    // How long one step may hold the event loop.
    static constexpr std::chrono::milliseconds kStepTime{12};

    explicit SheetFinder(const SheetModel& model, QObject* parent = nullptr);

    // Looks for `query` from the cell `from`, forwards or backwards; with
    // `here`, `from` itself may be the match. Tells found() or notFound(),
    // perhaps only after later steps.
    void start(const QString& query, const QModelIndex& from, bool forward, bool here);
    void stop();
    bool searching() const { return m_timer.isActive(); }
    void setStepTime(std::chrono::milliseconds time) { m_stepTime = time; }
    // The columns looked in, as the model's column table has them, when the
    // last search started.
    const std::vector<int>& columns() const { return m_columns; }
    // Which columns the user sees: the others are not looked in (all when
    // not set).
    void setColumnShown(std::function<bool(int)> shown) { m_shown = std::move(shown); }

signals:
    // `wrapped`: the search went round the end (or the start) of the list.
    void found(const QModelIndex& cell, bool wrapped);
    void notFound();

private:
    void step();
    bool matches(int row, int column) const;

    const SheetModel& m_model;
    std::vector<int> m_columns;
    std::function<bool(int)> m_shown;
    std::optional<batch::TextMatcher> m_matcher;
    QTimer m_timer;
    std::chrono::milliseconds m_stepTime = kStepTime;
    // Where the search stands: a cell's place in rows × columns.
    std::int64_t m_next = 0;
    std::int64_t m_left = 0; // cells still to look at
    bool m_forward = true;
    bool m_wrapped = false;
    mutable std::string m_text;
};

class FindBar : public QWidget {
    Q_OBJECT

public:
    FindBar(SheetModel& model, SheetView& table, QWidget* parent = nullptr);

    // Ctrl+F: shows the bar with its text selected, for typing anew.
    void open();
    // F3 and Shift+F3; with nothing to look for yet, they open the bar.
    void findNext();
    void findPrevious();
    void close();

    QLineEdit* field() const { return m_field; }
    QLabel* message() const { return m_message; }
    SheetFinder& finder() { return m_finder; }

signals:
    // What a search found or did not find, for the window to say aloud:
    // the bar's own message is read only when someone looks at it.
    void told(const QString& message);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void search(bool forward, bool here);
    void show(const QModelIndex& cell, bool wrapped);
    void tellNotFound();
    void say(const QString& text, bool problem);
    void tell(const QString& text);

    SheetModel& m_model;
    SheetView& m_table;
    SheetFinder m_finder;
    QLineEdit* m_field = nullptr;
    QToolButton* m_previous = nullptr;
    QToolButton* m_nextButton = nullptr;
    QToolButton* m_close = nullptr;
    QLabel* m_message = nullptr;
    // Where typing looks from: the current cell when the bar opened, or the
    // last match that Enter or F3 moved on from.
    QPersistentModelIndex m_anchor;
    bool m_forward = true;
    bool m_typing = false; // the search follows what is typed
    QString m_told;        // what was last said aloud
};

} // namespace tallivo
