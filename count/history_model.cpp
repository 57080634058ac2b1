/*
 * Feeds the log of saved counts to a Qt table view, one row per record and newest-appended first.
 * setRecords swaps in a whole new list; the view then asks for the row and column counts, and
 * data() fetches the record behind a row and turns the asked column into text, alignment or
 * colour.
 */
#include "count/history_model.h"

#include "core/amount_text.h"
#include "count/count_window.h"
#include "ui/toolkit.h"

#include <QColor>

namespace tallivo {
namespace {

QString yen(std::int64_t value)
{
    // An amount that formats to nothing still shows as 0, so a blank cell is left to mean that no
    // amount was recorded.
    const std::string text = formatAmount(value, kDisplayPattern);
    return text.empty() ? QStringLiteral("0") : toQString(text);
}

} // namespace

QString shownTime(const std::string& savedAt)
{
    // The date, a space, hours and minutes; the seconds and the offset are
    // for the log, not for the eye.
    batch::CountRecord record;
    record.savedAt = savedAt;
    return toQString(record.localTime());
}

void HistoryModel::setRecords(std::vector<batch::CountRecord> records)
{
    // The swap must stay between these two calls: they make attached views drop their old indexes
    // and read the row count again.
    beginResetModel();
    m_records = std::move(records);
    endResetModel();
}

const batch::CountRecord& HistoryModel::record(int row) const
{
    // Rows run backwards through the vector: with 3 records, row 0 reads element 2 and row 2 reads
    // element 0. The row must be below rowCount(), as nothing is checked here.
    return m_records[m_records.size() - 1 - std::size_t(row)];
}

int HistoryModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_records.size());
}

int HistoryModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant HistoryModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const batch::CountRecord& r = record(index.row());
    const std::optional<Discrepancy> d = r.discrepancy();
    if (role == Qt::TextAlignmentRole)
        return index.column() >= Total && index.column() != Note
                   ? QVariant(Qt::AlignRight | Qt::AlignVCenter)
                   : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    if (role == Qt::ForegroundRole && index.column() == Balance && d)
        return CountWindow::balanceColor(d->balance);
    // Tooltips repeat the cell's text, except for the time, where they give the full savedAt.
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
        return {};
    switch (index.column()) {
    case SavedAt:
        return role == Qt::ToolTipRole ? toQString(r.savedAt) : shownTime(r.savedAt);
    case Register:
        return toQString(r.registerName);
    case Note:
        return toQString(r.note);
    case Total:
        return yen(r.totalAmount());
    case Expected:
        return r.expected ? yen(*r.expected) : QString();
    case Balance:
        return d ? toQString(describeDiscrepancy(*d)) : QString();
    case Deposit:
        return r.deposit ? yen(*r.deposit) : QString();
    default:
        return {};
    }
}

QVariant HistoryModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    // Indexed by section, so the titles must stand in the order of the column constants.
    static const char* const kTitles[ColumnCount] = {"日時",   "レジ",   "合計金額", "予定額",
                                                     "過不足", "入金額", "メモ"};
    return QString::fromUtf8(kTitles[section]);
}

} // namespace tallivo
