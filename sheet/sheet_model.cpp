#include "sheet_model.h"

#include "sheet_commands.h"
#include "toolkit.h"

#include <QBrush>
#include <QGuiApplication>
#include <QPalette>
#include <QUndoStack>

#include <algorithm>

namespace tallivo {
namespace {

constexpr Qt::Alignment kFigureAlignment = Qt::AlignRight | Qt::AlignVCenter;
constexpr Qt::Alignment kTextAlignment = Qt::AlignLeft | Qt::AlignVCenter;

const SheetColumn& columnAt(int column)
{
    return sheetColumns()[std::size_t(column)];
}

bool nisenColumnOff(const SheetColumn& column, bool includeNisen)
{
    return column.kind == ColumnKind::Count && kDenominations[column.slot].optional &&
           !includeNisen;
}

QString shortened(const QString& text)
{
    constexpr int kShown = 20;
    return text.size() > kShown ? text.left(kShown) + QStringLiteral("…") : text;
}

} // namespace

CellAmount readCellAmount(const QString& text)
{
    // A cell's text is committed whole, so its commas must group thousands.
    const AmountReading reading = readAmountText(toStdString(text), Commas::Grouping);
    switch (reading.status) {
    case AmountReading::Status::Empty:
        return {Amount(0), {}};
    case AmountReading::Status::Amount:
        return {reading.amount, {}};
    case AmountReading::Status::TooLarge:
        return {std::nullopt, QStringLiteral("支給額は 99,999,999 円までです（「%1」）。")
                                  .arg(shortened(text.trimmed()))};
    case AmountReading::Status::Unreadable:
        break;
    }
    return {std::nullopt,
            QStringLiteral("「%1」は金額として読めません。数字とカンマ、¥、円だけが使えます。")
                .arg(shortened(text.trimmed()))};
}

QString groupedFigure(std::int64_t value)
{
    if (value == 0)
        return QStringLiteral("0");
    return toQString(formatAmount(value, kDisplayPattern));
}

SheetModel::SheetModel(QObject* parent) : QAbstractTableModel(parent) {}

void SheetModel::setFonts(const QFont& names, const QFont& figures)
{
    m_nameFont = names;
    m_figureFont = figures;
}

int SheetModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_list.size();
}

int SheetModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(sheetColumns().size());
}

QVariant SheetModel::display(const QModelIndex& index) const
{
    const batch::PayrollListRow& row = m_list.row(index.row());
    const SheetColumn& column = columnAt(index.column());
    switch (column.kind) {
    case ColumnKind::Number:
        return QString::number(index.row() + 1);
    case ColumnKind::Name:
        return toQString(row.name);
    case ColumnKind::Amount:
        return groupedFigure(row.amount);
    case ColumnKind::Count:
        return groupedFigure(row.breakdown.count(column.slot));
    case ColumnKind::Pieces:
        return groupedFigure(row.pieces());
    }
    return {};
}

QVariant SheetModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_list.size())
        return {};
    const SheetColumn& column = columnAt(index.column());
    switch (role) {
    case Qt::DisplayRole:
        return display(index);
    case Qt::EditRole:
        if (column.kind == ColumnKind::Amount) {
            const Amount amount = m_list.row(index.row()).amount;
            return amount == 0 ? QString() : groupedFigure(amount);
        }
        return display(index);
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(column.kind == ColumnKind::Name ? kTextAlignment
                                                                   : kFigureAlignment);
    case Qt::FontRole:
        return column.kind == ColumnKind::Name ? m_nameFont : m_figureFont;
    case Qt::ForegroundRole:
        if (nisenColumnOff(column, m_list.includeNisen()))
            return QGuiApplication::palette().brush(QPalette::Disabled, QPalette::Text);
        if (column.kind == ColumnKind::Number)
            return QGuiApplication::palette().brush(QPalette::PlaceholderText);
        return {};
    case Qt::BackgroundRole:
        if (nisenColumnOff(column, m_list.includeNisen()))
            return QGuiApplication::palette().brush(QPalette::Window);
        return {};
    default:
        return {};
    }
}

QVariant SheetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Vertical) {
        if (role == Qt::DisplayRole)
            return QString::number(section + 1);
        return {};
    }
    if (section < 0 || section >= columnCount())
        return {};
    const SheetColumn& column = columnAt(section);
    switch (role) {
    case Qt::DisplayRole:
        return column.title;
    case Qt::ToolTipRole:
        if (column.kind == ColumnKind::Count) {
            const bool note = kDenominations[column.slot].kind == DenominationKind::Note;
            return column.title + (note ? QStringLiteral("札の枚数") : QStringLiteral("玉の枚数"));
        }
        return {};
    case Qt::ForegroundRole:
        if (nisenColumnOff(column, m_list.includeNisen()))
            return QGuiApplication::palette().brush(QPalette::Disabled, QPalette::Text);
        return {};
    default:
        return {};
    }
}

Qt::ItemFlags SheetModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    const ColumnKind kind = columnAt(index.column()).kind;
    if (kind == ColumnKind::Name || kind == ColumnKind::Amount)
        flags |= Qt::ItemIsEditable;
    return flags;
}

bool SheetModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !index.isValid() || !(flags(index) & Qt::ItemIsEditable))
        return false;
    const int row = index.row();
    RowChange change{row, m_list.entry(row), m_list.entry(row)};
    QString what;
    if (columnAt(index.column()).kind == ColumnKind::Name) {
        change.after.name = toStdString(value.toString());
        what = QStringLiteral("氏名の変更");
    } else {
        const CellAmount read = readCellAmount(value.toString());
        if (!read.amount) {
            emit editRefused(read.refusal);
            return false;
        }
        change.after.amount = *read.amount;
        what = QStringLiteral("支給額の変更");
    }
    if (change.after == change.before)
        return true;
    auto* command = new EditCellsCommand(*this, {change}, index.column(), what);
    if (m_undo) {
        m_undo->push(command);
    } else {
        command->redo();
        delete command;
    }
    return true;
}

QString SheetModel::copyText(int row, int column) const
{
    const batch::PayrollListRow& r = m_list.row(row);
    const SheetColumn& c = columnAt(column);
    if (nisenColumnOff(c, m_list.includeNisen()))
        return QStringLiteral("-");
    switch (c.kind) {
    case ColumnKind::Number:
        return QString::number(row + 1);
    case ColumnKind::Name:
        return toQString(r.name);
    case ColumnKind::Amount:
        return QString::number(r.amount);
    case ColumnKind::Count:
        return QString::number(r.breakdown.count(c.slot));
    case ColumnKind::Pieces:
        return QString::number(r.pieces());
    }
    return {};
}

void SheetModel::applyChanges(const std::vector<RowChange>& changes, bool undoing)
{
    if (changes.empty())
        return;
    int first = changes.front().row;
    int last = first;
    for (const RowChange& change : changes) {
        m_list.set(change.row, undoing ? change.before : change.after);
        first = std::min(first, change.row);
        last = std::max(last, change.row);
    }
    emit dataChanged(index(first, 0), index(last, columnCount() - 1));
    emit totalsChanged();
}

void SheetModel::insertEntries(int row, const std::vector<batch::PayrollEntry>& entries)
{
    if (entries.empty())
        return;
    beginInsertRows({}, row, row + int(entries.size()) - 1);
    m_list.insert(row, entries);
    endInsertRows();
    // The numbers of the rows below have moved on.
    if (row + int(entries.size()) < m_list.size())
        emit dataChanged(index(row + int(entries.size()), 0), index(m_list.size() - 1, 0));
    emit totalsChanged();
}

std::vector<batch::PayrollEntry> SheetModel::removeEntries(int row, int count)
{
    if (count <= 0)
        return {};
    beginRemoveRows({}, row, row + count - 1);
    std::vector<batch::PayrollEntry> removed = m_list.remove(row, count);
    endRemoveRows();
    if (row < m_list.size())
        emit dataChanged(index(row, 0), index(m_list.size() - 1, 0));
    emit totalsChanged();
    return removed;
}

void SheetModel::moveEntries(int from, int count, int to)
{
    if (count <= 0 || from == to)
        return;
    // Qt counts the destination in the rows as they are before the move.
    const int destination = to < from ? to : to + count;
    beginMoveRows({}, from, from + count - 1, {}, destination);
    m_list.move(from, count, to);
    endMoveRows();
    const int first = std::min(from, to);
    const int last = std::max(from, to) + count - 1;
    emit dataChanged(index(first, 0), index(last, 0));
}

void SheetModel::assign(const std::vector<batch::PayrollEntry>& entries)
{
    beginResetModel();
    m_list.assign(entries);
    endResetModel();
    emit totalsChanged();
}

void SheetModel::setIncludeNisen(bool includeNisen)
{
    if (includeNisen == m_list.includeNisen())
        return;
    m_list.setIncludeNisen(includeNisen);
    if (!m_list.empty())
        emit dataChanged(index(0, 0), index(m_list.size() - 1, columnCount() - 1));
    emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
    emit totalsChanged();
}

TotalsModel::TotalsModel(const SheetModel& sheet, QObject* parent)
    : QAbstractTableModel(parent), m_sheet(sheet)
{
    connect(&sheet, &SheetModel::totalsChanged, this, &TotalsModel::refresh);
}

void TotalsModel::refresh()
{
    emit dataChanged(index(0, 0), index(0, columnCount() - 1));
}

int TotalsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 1;
}

int TotalsModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(sheetColumns().size());
}

QVariant TotalsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const batch::PayrollList& list = m_sheet.list();
    const SheetColumn& column = columnAt(index.column());
    switch (role) {
    case Qt::DisplayRole:
        switch (column.kind) {
        case ColumnKind::Number:
            return QString();
        case ColumnKind::Name:
            return QStringLiteral("合計（%1 人）").arg(list.size());
        case ColumnKind::Amount:
            return groupedFigure(list.tally().totalAmount());
        case ColumnKind::Count:
            return groupedFigure(list.tally().count(column.slot));
        case ColumnKind::Pieces:
            return groupedFigure(list.tally().totalCount());
        }
        return {};
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(column.kind == ColumnKind::Name ? kTextAlignment
                                                                   : kFigureAlignment);
    case Qt::FontRole:
        return m_font;
    case Qt::ForegroundRole:
        if (nisenColumnOff(column, list.includeNisen()))
            return QGuiApplication::palette().brush(QPalette::Disabled, QPalette::Text);
        return {};
    case Qt::BackgroundRole:
        // A footer, set apart from the rows that scroll under it.
        return QGuiApplication::palette().brush(QPalette::Window);
    default:
        return {};
    }
}

void TotalsModel::setFont(const QFont& font)
{
    m_font = font;
    m_font.setBold(true);
}

QVariant TotalsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    return m_sheet.headerData(section, orientation, role);
}

QString TotalsModel::copyText(int column) const
{
    const batch::PayrollList& list = m_sheet.list();
    const SheetColumn& c = columnAt(column);
    if (nisenColumnOff(c, list.includeNisen()))
        return QStringLiteral("-");
    switch (c.kind) {
    case ColumnKind::Number:
        return QString();
    case ColumnKind::Name:
        return QStringLiteral("合計");
    case ColumnKind::Amount:
        return QString::number(list.tally().totalAmount());
    case ColumnKind::Count:
        return QString::number(list.tally().count(c.slot));
    case ColumnKind::Pieces:
        return QString::number(list.tally().totalCount());
    }
    return {};
}

} // namespace tallivo
