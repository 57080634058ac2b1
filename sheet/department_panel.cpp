/*
 * Sums the sheet's rows by department and shows one line for each. departmentSums() makes the
 * whole table in one pass over the list, DepartmentModel holds the result until its next
 * refresh(), and DepartmentPanel decides when that is. Changes to the sheet start a short timer
 * while the panel is visible, and showing the panel sums at once, so the sums can be out of date
 * while it is hidden.
 */
#include "sheet/department_panel.h"

#include "batch/payroll_list.h"
#include "sheet/sheet_model.h"
#include "ui/toolkit.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QPalette>

#include <unordered_map>

namespace tallivo {
namespace {

// 所属, 人数, 支給額, the ten denominations, 枚数.
constexpr int kFirstCount = 3;
// With ten denominations this is 3 + 10 + 1 = 14 columns.
constexpr int kColumns = kFirstCount + kSlotCount + 1;

} // namespace

std::vector<DepartmentSum> departmentSums(const batch::PayrollList& list)
{
    std::vector<DepartmentSum> sums;
    // Holds each department's place in sums and not a pointer, because push_back may move the
    // elements.
    std::unordered_map<std::string, std::size_t> at;
    // Gathered apart so that it can go last, wherever in the list its rows stand.
    DepartmentSum none;
    for (int index = 0; index < list.size(); ++index) {
        const batch::PayrollListRow row = list.row(index);
        if (row.status == batch::RowStatus::Unpayable)
            continue;
        // Both must be missing: a named row with an amount of zero still counts as one of the
        // department's rows.
        if (row.amount == 0 && list.name(index).empty())
            continue;
        std::string name = list.department(index);
        DepartmentSum* sum = &none;
        if (!name.empty()) {
            // sums.size() is the place a new department is about to get; for a name already known
            // the map keeps the old place. The map copies the name as its key, so the name can be
            // moved into the sum afterwards.
            const auto [it, added] = at.try_emplace(name, sums.size());
            if (added)
                sums.push_back({std::move(name), 0, 0, {}});
            // Taken after the push_back and used for this row only, as a later push_back may move
            // the sums.
            sum = &sums[it->second];
        }
        ++sum->rows;
        sum->amount += row.amount;
        sum->tally.add(row.breakdown);
    }
    if (none.rows > 0)
        sums.push_back(std::move(none));
    return sums;
}

DepartmentModel::DepartmentModel(const SheetModel& sheet, QObject* parent)
    : QAbstractTableModel(parent), m_sheet(sheet)
{
}

void DepartmentModel::setFonts(const QFont& names, const QFont& figures)
{
    m_names = names;
    m_figures = figures;
}

void DepartmentModel::refresh()
{
    // A full reset, since an edit can add, drop or reorder departments. The view loses its
    // selection and current cell with it.
    beginResetModel();
    m_sums = departmentSums(m_sheet.list());
    endResetModel();
}

int DepartmentModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_sums.size());
}

int DepartmentModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kColumns;
}

QVariant DepartmentModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || std::size_t(index.row()) >= m_sums.size())
        return {};
    const DepartmentSum& sum = m_sums[std::size_t(index.row())];
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        if (column == 0)
            return sum.name.empty() ? QStringLiteral("（所属なし）") : toQString(sum.name);
        if (column == 1)
            return groupedFigure(sum.rows);
        if (column == 2)
            return groupedFigure(sum.amount);
        // The denominations start at column 3, so column 3 is slot 0 and column 12 is slot 9.
        if (column < kFirstCount + kSlotCount)
            return groupedFigure(sum.tally.count(column - kFirstCount));
        return groupedFigure(sum.tally.totalCount());
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(column == 0 ? Qt::AlignLeft | Qt::AlignVCenter
                                               : Qt::AlignRight | Qt::AlignVCenter);
    case Qt::FontRole:
        return column == 0 ? m_names : m_figures;
    case Qt::ForegroundRole:
        if (column == 0 && sum.name.empty())
            return QGuiApplication::palette().brush(QPalette::PlaceholderText);
        return {};
    default:
        return {};
    }
}

QVariant DepartmentModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case 0:
        return QStringLiteral("所属");
    case 1:
        return QStringLiteral("人数");
    case 2:
        return QStringLiteral("支給額");
    default:
        break;
    }
    if (section < kFirstCount + kSlotCount) {
        const std::string_view name = kDenominations[section - kFirstCount].name;
        // The name is a string_view, which need not end in a null, so its length is passed along.
        return QString::fromUtf8(name.data(), qsizetype(name.size()));
    }
    return QStringLiteral("枚数");
}

DepartmentPanel::DepartmentPanel(const SheetModel& sheet, const QFont& names, const QFont& figures,
                                 QWidget* parent)
    : QTableView(parent), m_model(sheet)
{
    setObjectName(QStringLiteral("departmentSums"));
    setAccessibleName(QStringLiteral("所属別の小計"));
    m_model.setFonts(names, figures);
    setModel(&m_model);
    setEditTriggers(NoEditTriggers);
    setSelectionBehavior(SelectRows);
    setAlternatingRowColors(true);
    setWordWrap(false);
    verticalHeader()->hide();
    horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_later.setSingleShot(true);
    // Each start() begins the wait again: edits at 0, 100 and 200 ms give one refresh, at about
    // 350 ms.
    m_later.setInterval(150);
    connect(&m_later, &QTimer::timeout, &m_model, &DepartmentModel::refresh);
    connect(&sheet, &SheetModel::totalsChanged, this, &DepartmentPanel::changed);
    // A changed name or department can move a row to another line without changing the totals, so
    // totalsChanged alone would not be enough.
    connect(&sheet, &QAbstractItemModel::dataChanged, this, &DepartmentPanel::changed);
    connect(&sheet, &QAbstractItemModel::rowsRemoved, this, &DepartmentPanel::changed);
    connect(&sheet, &QAbstractItemModel::modelReset, this, &DepartmentPanel::changed);
}

void DepartmentPanel::changed()
{
    // Summing goes through the whole list, so a hidden panel skips it and catches up in
    // showEvent().
    if (isVisible())
        m_later.start();
}

void DepartmentPanel::showEvent(QShowEvent* event)
{
    QTableView::showEvent(event);
    m_model.refresh();
}

} // namespace tallivo
