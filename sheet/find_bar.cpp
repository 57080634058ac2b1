/*
 * Searches the sheet's cells for a text and shows the matches in the table. SheetFinder numbers
 * the cells of the searched columns row by row and walks through them in slices, returning to the
 * event loop between slices so that a long list does not block the window. It answers with found()
 * or notFound(), which FindBar turns into a selected cell and a message. FindBar also decides
 * where a search begins: typing starts from a kept anchor, the next and previous commands from the
 * current cell.
 */
#include "sheet/find_bar.h"

#include "sheet/sheet_columns.h"
#include "sheet/sheet_model.h"
#include "sheet/sheet_view.h"
#include "ui/toolkit.h"

#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

#include <algorithm>
#include <charconv>

namespace tallivo {
namespace {

// Cells looked at between looks at the clock.
constexpr int kCellsPerLook = 1024;

const QColor kNotFoundGround(0xFB, 0xE4, 0xE4);

bool searched(ColumnKind kind)
{
    // The row's place and the pieces worked out are not the list's own.
    return kind != ColumnKind::Number && kind != ColumnKind::Count && kind != ColumnKind::Pieces;
}

// Tells whether a text may also be compared as a figure: "00123" may, "12-3" and an empty text may
// not.
bool plainDigits(std::string_view text)
{
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

} // namespace

SheetFinder::SheetFinder(const SheetModel& model, QObject* parent) : QObject(parent), m_model(model)
{
    m_timer.setSingleShot(true);
    // With an interval of zero the next slice runs as soon as the event loop has dealt with what
    // is waiting.
    m_timer.setInterval(0);
    connect(&m_timer, &QTimer::timeout, this, &SheetFinder::step);
    // Rows that come or go, or move, make the place meaningless.
    connect(&model, &QAbstractItemModel::rowsInserted, this, &SheetFinder::stop);
    connect(&model, &QAbstractItemModel::rowsRemoved, this, &SheetFinder::stop);
    connect(&model, &QAbstractItemModel::rowsMoved, this, &SheetFinder::stop);
    connect(&model, &QAbstractItemModel::modelReset, this, &SheetFinder::stop);
    connect(&model, &QAbstractItemModel::layoutChanged, this, &SheetFinder::stop);
}

void SheetFinder::stop()
{
    // The timer has to stop together with the count: a step() that finds nothing left to look at
    // emits notFound(). Stopping itself emits nothing.
    m_timer.stop();
    m_left = 0;
}

// Replaces any search under way. The first slice runs before this returns, so a short search has
// already emitted its result by then. An empty query ends without a signal.
void SheetFinder::start(const QString& query, const QModelIndex& from, bool forward, bool here)
{
    stop();
    // The columns as they are now: a file brings its own, and the user
    // shows or hides them.
    m_columns.clear();
    for (int c = 0; c < m_model.columnCount(); ++c) {
        // Without an m_shown callback, hidden columns are searched as well.
        if (searched(m_model.column(c).kind) && (!m_shown || m_shown(c)))
            m_columns.push_back(c);
    }
    m_matcher.emplace(toStdString(query));
    const auto columns = std::int64_t(m_columns.size());
    const std::int64_t total = std::int64_t(m_model.rowCount()) * columns;
    if (m_matcher->empty())
        return;
    // Besides answering for an empty sheet, this keeps front() below from being called on an empty
    // m_columns.
    if (total == 0) {
        emit notFound();
        return;
    }
    // The place of the first cell to look at: the cell itself, or the one
    // after (before) it; a cell of a column not looked in stands between the
    // columns around it.
    const int row = from.isValid() ? from.row() : 0;
    const int column = from.isValid() ? from.column() : m_columns.front();
    const auto after = std::int64_t(std::upper_bound(m_columns.begin(), m_columns.end(), column) -
                                    m_columns.begin());
    const bool isSearched =
        std::binary_search(m_columns.begin(), m_columns.end(), column) && from.isValid();
    const std::int64_t at = std::int64_t(row) * columns + after - (isSearched ? 1 : 0);
    if (isSearched)
        m_next = here ? at : at + (forward ? 1 : -1);
    else
        m_next = forward ? at + 1 : at; // the column after, or the one before
    m_forward = forward;
    m_wrapped = false;
    // One look for each cell, wrapping included. A search that steps past a searched cell comes
    // back to it last, so a sole match is found again.
    m_left = total;
    step();
}

// Looks at cells until one matches, none are left or the time for a slice is up. m_next and m_left
// carry the place over to the next slice.
void SheetFinder::step()
{
    const auto columns = std::int64_t(m_columns.size());
    const std::int64_t total = std::int64_t(m_model.rowCount()) * columns;
    QElapsedTimer clock;
    clock.start();
    while (m_left > 0) {
        for (int look = 0; look < kCellsPerLook && m_left > 0; ++look) {
            // start() may set m_next one before the first cell or one past the last, and the walk
            // runs off either end in the same way. Both are brought round here, before the
            // division.
            if (m_next >= total || m_next < 0) {
                m_next = m_next < 0 ? total - 1 : 0;
                m_wrapped = true;
            }
            // With three searched columns, place 7 is row 7 / 3 = 2 and the column at m_columns[7
            // % 3], the second of them.
            const int row = int(m_next / columns);
            const int column = m_columns[std::size_t(m_next % columns)];
            if (matches(row, column)) {
                // Cleared before the signal, and nothing is touched after it, so a slot may start
                // another search.
                m_left = 0;
                emit found(m_model.index(row, column), m_wrapped);
                return;
            }
            m_next += m_forward ? 1 : -1;
            --m_left;
        }
        // The clock is read once per batch of cells, not per cell. With nothing left the loop ends
        // instead and notFound() follows.
        if (m_left > 0 && clock.elapsed() >= m_stepTime.count()) {
            m_timer.start();
            return;
        }
    }
    emit notFound();
}

// Amounts are compared as figures, while text of nothing but digits, such as a number in a name or
// department column, is tried both as text and as a figure.
bool SheetFinder::matches(int row, int column) const
{
    const batch::PayrollList& list = m_model.list();
    const batch::PayrollListRow r = list.row(row);
    const ColumnKind kind = m_model.column(column).kind;
    switch (kind) {
    case ColumnKind::Amount:
    case ColumnKind::Transfer: {
        // Its column is hidden while no one is paid by transfer.
        if (kind == ColumnKind::Transfer && !m_model.hasPayments())
            return false;
        char digits[16];
        const Amount figure = kind == ColumnKind::Amount ? r.amount : r.transfer;
        // Written without grouping or a unit, so the matcher gets the bare digits.
        const auto end = std::to_chars(digits, digits + sizeof digits, figure).ptr;
        return m_matcher->inFigure(std::string_view(digits, std::size_t(end - digits)));
    }
    case ColumnKind::Name:
        m_text = list.name(row);
        return m_matcher->inText(m_text) || (plainDigits(m_text) && m_matcher->inFigure(m_text));
    case ColumnKind::Rule:
        // A row that has no rule of its own does not match in this column.
        return list.hasOwnRule(row) && m_matcher->inText(describeRule(list.ownRule(row)));
    default:
        m_text = m_model.shownText(row, column);
        return m_matcher->inText(m_text) || (plainDigits(m_text) && m_matcher->inFigure(m_text));
    }
}

FindBar::FindBar(SheetModel& model, SheetView& table, QWidget* parent)
    : QWidget(parent), m_model(model), m_table(table), m_finder(model, this)
{
    // Asked again at the start of each search, so columns hidden or shown in between are taken
    // into account.
    m_finder.setColumnShown([this](int column) { return m_table.isShown(column); });
    setObjectName(QStringLiteral("findBar"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    auto* label = new QLabel(QStringLiteral("検索(&F):"), this);
    m_field = new QLineEdit(this);
    m_field->setObjectName(QStringLiteral("findText"));
    m_field->setAccessibleName(QStringLiteral("検索する文字"));
    m_field->setPlaceholderText(QStringLiteral("氏名、社員番号、金額"));
    m_field->setClearButtonEnabled(true);
    m_field->setMinimumWidth(px(3600));
    label->setBuddy(m_field);
    m_previous = new QToolButton(this);
    m_previous->setObjectName(QStringLiteral("findPrevious"));
    m_previous->setArrowType(Qt::UpArrow);
    m_previous->setToolTip(QStringLiteral("前を検索 (Shift+F3)"));
    m_previous->setAccessibleName(QStringLiteral("前を検索"));
    m_nextButton = new QToolButton(this);
    m_nextButton->setObjectName(QStringLiteral("findNext"));
    m_nextButton->setArrowType(Qt::DownArrow);
    m_nextButton->setToolTip(QStringLiteral("次を検索 (F3)"));
    m_nextButton->setAccessibleName(QStringLiteral("次を検索"));
    m_message = new QLabel(this);
    m_message->setObjectName(QStringLiteral("findMessage"));
    // The message can quote the typed text, which must not be rendered as markup.
    m_message->setTextFormat(Qt::PlainText);
    m_close = new QToolButton(this);
    m_close->setObjectName(QStringLiteral("findClose"));
    m_close->setText(QStringLiteral("×"));
    m_close->setAutoRaise(true);
    m_close->setToolTip(QStringLiteral("検索を閉じる (Esc)"));
    m_close->setAccessibleName(QStringLiteral("検索を閉じる"));
    layout->addWidget(label);
    layout->addWidget(m_field);
    layout->addWidget(m_previous);
    layout->addWidget(m_nextButton);
    layout->addWidget(m_message, 1);
    layout->addWidget(m_close);
    // Focus given to the bar lands in the text field.
    setFocusProxy(m_field);

    // Typing looks from where the search began, so the match follows the text.
    connect(m_field, &QLineEdit::textChanged, this, [this] {
        say(QString(), false);
        if (m_field->text().trimmed().isEmpty()) {
            m_finder.stop();
            // Forgotten so that the same result is announced again when the text is typed anew.
            m_told.clear();
            return;
        }
        search(true, true);
    });
    connect(m_nextButton, &QToolButton::clicked, this, &FindBar::findNext);
    connect(m_previous, &QToolButton::clicked, this, &FindBar::findPrevious);
    connect(m_close, &QToolButton::clicked, this, &FindBar::close);
    connect(&m_finder, &SheetFinder::found, this, &FindBar::show);
    connect(&m_finder, &SheetFinder::notFound, this, &FindBar::tellNotFound);
    hide();
}

void FindBar::open()
{
    // Typing searches from this cell until findNext() or findPrevious() moves it.
    m_anchor = m_table.currentIndex();
    setVisible(true);
    m_field->setFocus(Qt::ShortcutFocusReason);
    m_field->selectAll();
}

void FindBar::close()
{
    // A search still running would otherwise move the table's current cell after the bar is gone.
    m_finder.stop();
    hide();
    m_table.setFocus(Qt::OtherFocusReason);
}

void FindBar::findNext()
{
    // With nothing to look for, the command opens the bar for typing instead.
    if (m_field->text().trimmed().isEmpty()) {
        open();
        return;
    }
    search(true, false);
}

void FindBar::findPrevious()
{
    if (m_field->text().trimmed().isEmpty()) {
        open();
        return;
    }
    search(false, false);
}

void FindBar::search(bool forward, bool here)
{
    m_forward = forward;
    m_typing = here;
    // Enter and F3 go on from the match the table shows; typing from where
    // the search began.
    const QModelIndex from =
        here && m_anchor.isValid() ? QModelIndex(m_anchor) : m_table.currentIndex();
    // Later typing then goes on from the match the user had stepped to.
    if (!here)
        m_anchor = from;
    m_finder.start(m_field->text(), from, forward, here);
    // Only a search that outlasts its first slice gets here; a shorter one has its result in the
    // message already, which this must not overwrite.
    if (m_finder.searching())
        say(QStringLiteral("探しています…"), false);
}

void FindBar::show(const QModelIndex& cell, bool wrapped)
{
    // Making the match current is also what lets the next F3 continue from it.
    m_table.selectionModel()->setCurrentIndex(cell, QItemSelectionModel::ClearAndSelect);
    static_cast<QAbstractItemView&>(m_table).scrollTo(cell); // past the total row too
    const QString place =
        QStringLiteral("%1 行目の%2").arg(cell.row() + 1).arg(m_model.column(cell.column()).title);
    // m_forward still holds the direction of this search and so tells which end was passed.
    say(wrapped ? (m_forward ? QStringLiteral("最後まで探したので、先頭から続けました: ")
                             : QStringLiteral("先頭まで探したので、最後から続けました: ")) +
                      place
                : place,
        false);
    tell(m_message->text());
}

void FindBar::tellNotFound()
{
    say(QStringLiteral("「%1」は見つかりません").arg(m_field->text().trimmed()), true);
    tell(m_message->text());
}

// Passes a result on through told(), leaving out repeats while typing. The label is set by say()
// and shows the text in either case.
void FindBar::tell(const QString& text)
{
    // A letter more that finds the same cell is no news; F3 that comes back
    // to it is.
    if (m_typing && text == m_told)
        return;
    m_told = text;
    emit told(text);
}

void FindBar::say(const QString& text, bool problem)
{
    m_message->setText(text);
    QPalette palette = m_field->palette();
    // The ordinary colour is taken from the bar's palette, because the field's own may still hold
    // the colour of a failed search.
    palette.setColor(QPalette::Base,
                     problem ? kNotFoundGround : this->palette().color(QPalette::Base));
    m_field->setPalette(palette);
}

// Receives the keys the text field leaves unhandled, so Enter and Esc work while typing.
void FindBar::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (event->modifiers() & Qt::ShiftModifier)
            findPrevious();
        else
            findNext();
        return;
    case Qt::Key_Escape:
        close();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

} // namespace tallivo
