#include "sheet/sheet_sort.h"

#include "sheet/sheet_columns.h"
#include "sheet/sheet_commands.h"
#include "sheet/sheet_model.h"
#include "sheet/sheet_view.h"

#include <QCollator>
#include <QEventLoop>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLocale>
#include <QProgressDialog>
#include <QThread>
#include <QTimer>
#include <QUndoStack>

#include <algorithm>
#include <memory>
#include <numeric>

namespace tallivo {
namespace {

// Thrown from the comparison to leave a sort the user stopped.
struct Stopped {};

// How often a long loop looks at the flag.
constexpr int kLookEvery = 4096;

class CancelCheck {
public:
    explicit CancelCheck(const std::atomic<bool>& cancel) : m_cancel(cancel) {}
    void operator()()
    {
        if (++m_count % kLookEvery == 0 && m_cancel.load(std::memory_order_relaxed))
            throw Stopped{};
    }

private:
    const std::atomic<bool>& m_cancel;
    unsigned m_count = 0;
};

bool figureColumn(ColumnKind kind)
{
    return kind == ColumnKind::Amount || kind == ColumnKind::Transfer ||
           kind == ColumnKind::Count || kind == ColumnKind::Pieces;
}

std::int64_t figureOf(const batch::PayrollListRow& row, const SheetColumn& column)
{
    switch (column.kind) {
    case ColumnKind::Amount:
        return row.amount;
    case ColumnKind::Transfer:
        return row.transfer;
    case ColumnKind::Count:
        return row.breakdown.count(column.slot);
    default:
        return row.pieces();
    }
}

// Sorts `rows` (positions into `keys`) stably by the keys, either way.
template <typename Key, typename Less>
void sortByKeys(std::vector<int>& rows, const std::vector<Key>& keys, bool descending, Less less,
                CancelCheck& check)
{
    std::vector<int> at(keys.size());
    std::iota(at.begin(), at.end(), 0);
    std::stable_sort(at.begin(), at.end(), [&](int a, int b) {
        check();
        return descending ? less(keys[std::size_t(b)], keys[std::size_t(a)])
                          : less(keys[std::size_t(a)], keys[std::size_t(b)]);
    });
    std::vector<int> sorted;
    sorted.reserve(rows.size());
    for (const int k : at)
        sorted.push_back(rows[std::size_t(k)]);
    rows = std::move(sorted);
}

bool moved(const std::vector<int>& order)
{
    for (std::size_t at = 0; at < order.size(); ++at) {
        if (order[at] != int(at))
            return true;
    }
    return false;
}

} // namespace

bool sortableColumn(const SheetModel& model, int column)
{
    return column >= 0 && column < model.columnCount() &&
           model.column(column).kind != ColumnKind::Number;
}

std::optional<std::vector<int>> sortedRows(const SheetModel& model, int column, bool descending,
                                           const std::atomic<bool>& cancel)
{
    const batch::PayrollList& list = model.list();
    const SheetColumn& shown = model.column(column);
    CancelCheck check(cancel);
    // Rows with nothing to sort by keep their order at the end.
    std::vector<int> keyed;
    std::vector<int> last;
    keyed.reserve(std::size_t(list.size()));
    try {
        if (figureColumn(shown.kind)) {
            std::vector<std::int64_t> keys;
            keys.reserve(std::size_t(list.size()));
            for (int row = 0; row < list.size(); ++row) {
                if (!list.isPerson(row)) {
                    last.push_back(row);
                    continue;
                }
                keyed.push_back(row);
                keys.push_back(figureOf(list.row(row), shown));
            }
            sortByKeys(keyed, keys, descending, std::less<std::int64_t>(), check);
        } else {
            // The collator is made where it is used: it is not shared between threads.
            QCollator collator(QLocale(QLocale::Japanese, QLocale::Japan));
            collator.setNumericMode(true);
            std::vector<QCollatorSortKey> keys;
            keys.reserve(std::size_t(list.size()));
            for (int row = 0; row < list.size(); ++row) {
                check();
                const std::string text = model.shownText(row, column);
                if (!list.isPerson(row) || text.find_first_not_of(" \t") == std::string::npos) {
                    last.push_back(row);
                    continue;
                }
                keyed.push_back(row);
                keys.push_back(
                    collator.sortKey(QString::fromUtf8(text.data(), qsizetype(text.size()))));
            }
            sortByKeys(
                keyed, keys, descending,
                [](const QCollatorSortKey& a, const QCollatorSortKey& b) {
                    return a.compare(b) < 0;
                },
                check);
        }
    } catch (const Stopped&) {
        return std::nullopt;
    }
    keyed.insert(keyed.end(), last.begin(), last.end());
    return keyed;
}

std::optional<std::vector<int>> sortRowsWithProgress(const SheetModel& model, int column,
                                                     bool descending, QWidget* parent,
                                                     std::chrono::milliseconds delay)
{
    std::atomic<bool> cancel{false};
    std::optional<std::vector<int>> order;
    std::unique_ptr<QThread> worker(
        QThread::create([&] { order = sortedRows(model, column, descending, cancel); }));

    QProgressDialog progress(QStringLiteral("並べ替えています…"), QStringLiteral("キャンセル"), 0,
                             0, parent);
    progress.setObjectName(QStringLiteral("sortProgress"));
    progress.setWindowTitle(QStringLiteral("並べ替え"));
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(int(delay.count()));
    progress.setAutoClose(false);
    progress.setAutoReset(false);

    QEventLoop loop;
    QTimer poll;
    poll.setInterval(50);
    // A dialog without steps shows once it is told it is busy after its delay.
    QObject::connect(&poll, &QTimer::timeout, &progress, [&] { progress.setValue(0); });
    QObject::connect(&progress, &QProgressDialog::canceled, &loop,
                     [&] { cancel.store(true, std::memory_order_relaxed); });
    QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit);
    poll.start();
    progress.setValue(0);
    worker->start();
    loop.exec();
    worker->wait();
    return cancel.load() ? std::nullopt : order;
}

SheetSorter::SheetSorter(QWidget& window, SheetModel& model, SheetView& table, QUndoStack& undo)
    : m_window(window), m_model(model), m_table(table), m_undo(undo)
{
    // The frozen columns' header lies over the body's: both are clicked.
    for (QTableView* view : {static_cast<QTableView*>(&m_table), m_table.frozenView()}) {
        QHeaderView* header = view->horizontalHeader();
        // A click sorts, rather than selecting the column: a column selected
        // by a click meant for sorting would be cleared by the next Delete.
        disconnect(header, &QHeaderView::sectionPressed, view, &QTableView::selectColumn);
        disconnect(header, &QHeaderView::sectionEntered, view, nullptr);
        header->setSectionsClickable(true);
        connect(header, &QHeaderView::sectionClicked, this, &SheetSorter::sortByHeader);
    }
    connect(&m_undo, &QUndoStack::indexChanged, this, &SheetSorter::showOrder);
}

void SheetSorter::sortCurrentColumn(bool descending)
{
    const QModelIndex current = m_table.currentIndex();
    if (current.isValid())
        sortBy(current.column(), descending);
}

void SheetSorter::sortByHeader(int column)
{
    const auto* last = dynamic_cast<const SortRowsCommand*>(m_undo.command(m_undo.index() - 1));
    sortBy(column, last && last->column() == column && !last->descending());
}

void SheetSorter::sortBy(int column, bool descending)
{
    if (m_busy || !sortableColumn(m_model, column)) {
        showOrder();
        return;
    }
    const SheetColumn shown = m_model.column(column);
    // Pieces are sorted as they are once every row is paid.
    if (shown.kind == ColumnKind::Count || shown.kind == ColumnKind::Pieces)
        m_model.finishServing();
    // A cell being edited is committed first, to the row it was opened on.
    const QPersistentModelIndex before = m_table.currentIndex();
    m_table.selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    m_busy = true;
    const std::optional<std::vector<int>> order =
        sortRowsWithProgress(m_model, column, descending, &m_window, m_progressDelay);
    m_busy = false;
    const QString how = QStringLiteral("%1の%2").arg(
        shown.title, descending ? QStringLiteral("降順") : QStringLiteral("昇順"));
    if (!order || !moved(*order))
        m_table.selectionModel()->setCurrentIndex(before, QItemSelectionModel::ClearAndSelect);
    if (!order) {
        emit told(QStringLiteral("並べ替えをやめました。行の順はそのままです。"));
        showOrder();
        return;
    }
    if (!moved(*order)) {
        emit told(QStringLiteral("行はもう%1に並んでいます。").arg(how));
        showOrder();
        return;
    }
    m_undo.push(new SortRowsCommand(m_model, *order, column, descending,
                                    QStringLiteral("%1に並べ替え").arg(how)));
    emit told(m_model.list().stock()
                  ? QStringLiteral("%1に並べ替えました。在庫からはこの順に払います。").arg(how)
                  : QStringLiteral("%1に並べ替えました。").arg(how));
}

void SheetSorter::showOrder()
{
    const auto* last = dynamic_cast<const SortRowsCommand*>(m_undo.command(m_undo.index() - 1));
    for (QTableView* view : {static_cast<QTableView*>(&m_table), m_table.frozenView()}) {
        QHeaderView* header = view->horizontalHeader();
        header->setSortIndicatorShown(last != nullptr);
        if (last)
            header->setSortIndicator(last->column(),
                                     last->descending() ? Qt::DescendingOrder : Qt::AscendingOrder);
    }
}

} // namespace tallivo
