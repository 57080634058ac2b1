/*
 * Gives the tables of figures their common columns, fonts, headers and sizing. FigureModel answers
 * what is the same in each table and asks the derived model for the row titles. FigureTable
 * measures the width each column needs when the model is set, reset or changed, makes the sum its
 * minimum width, and shares out the spare room. A plain resize only shares the room again, from
 * the widths kept in m_needed.
 */
#include "sheet/figure_table.h"

#include "sheet/sheet_view.h"
#include "ui/toolkit.h"

#include <QHeaderView>

#include <algorithm>

namespace tallivo {

FigureModel::FigureModel(const QString& totalTitle, QObject* parent)
    : QAbstractTableModel(parent), m_totalTitle(totalTitle)
{
}

int FigureModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kTotalColumn + 1;
}

QVariant FigureModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    switch (role) {
    case Qt::AccessibleDescriptionRole:
        // What a cell's tooltip explains, heard as well.
        return data(index, Qt::ToolTipRole);
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    case Qt::FontRole: {
        QFont font = m_font;
        // The bold face is part of what the delegate is asked to measure, so the total column gets
        // its width from it.
        font.setBold(index.column() == kTotalColumn);
        return font;
    }
    default:
        return {};
    }
}

QVariant FigureModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Vertical)
        return rowTitle(section);
    // Must come before the lookup below, as kDenominations has no entry for the total column.
    if (section == kTotalColumn)
        return m_totalTitle;
    return toQString(std::string(kDenominations[section].name));
}

FigureTable::FigureTable(const QString& objectName, const QString& accessibleName, int rows,
                         QWidget* parent)
    : QTableView(parent), m_rows(rows)
{
    setObjectName(objectName);
    setAccessibleName(accessibleName);
    setItemDelegate(new SheetDelegate(nullptr, this));
    setTabKeyNavigation(false);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // One fixed height for the rows, which sizeHint() multiplies by their number.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    verticalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setHighlightSections(false);
    // With no scroll bars, the minimum width and the fixed height have to leave room for the whole
    // table.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void FigureTable::setModel(QAbstractItemModel* model)
{
    QTableView::setModel(model);
    if (!model)
        return;
    connect(model, &QAbstractItemModel::modelReset, this, &FigureTable::measureColumns);
    measureColumns();
}

void FigureTable::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                              const QList<int>& roles)
{
    // The base class handles the change first; the new figures may then need wider columns, or let
    // them shrink.
    QTableView::dataChanged(topLeft, bottomRight, roles);
    measureColumns();
}

void FigureTable::resizeEvent(QResizeEvent* event)
{
    QTableView::resizeEvent(event);
    layOutColumns();
}

void FigureTable::measureColumns()
{
    const int columns = model()->columnCount();
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    std::vector<int> needed(std::size_t(columns), 0);
    for (int column = 0; column < columns; ++column) {
        int& width = needed[std::size_t(column)];
        // Starts from the header, so a column of blanks still fits its title.
        width = horizontalHeader()->sectionSizeHint(column);
        for (int row = 0; row < model()->rowCount(); ++row) {
            const QModelIndex index = model()->index(row, column);
            width = std::max(width, itemDelegateForIndex(index)->sizeHint(option, index).width());
        }
    }
    // Most edits leave the widths alone; stopping here spares the surrounding layout a new minimum
    // width each time.
    if (needed == m_needed)
        return;
    m_needed = std::move(needed);
    // Never narrower than the figures: the pane's layout gives the table room.
    int least = verticalHeader()->sizeHint().width() + 2 * frameWidth();
    for (int width : m_needed)
        least += width;
    setMinimumWidth(least);
    layOutColumns();
}

void FigureTable::layOutColumns()
{
    const int columns = int(m_needed.size());
    if (columns == 0)
        return;
    // For example, 11 columns needing 93 pixels each in a viewport of 1100 leave 77 spare. Ten
    // columns share it: 7 more for each, and one more for the first seven, which uses up the
    // remainder. The last column stays at 93 and the widths add up to 1100.
    int spare = viewport()->width();
    for (int width : m_needed)
        spare -= width;
    // The totals' column keeps its own width; the denominations share the rest.
    const int sharing = std::max(columns - 1, 1);
    for (int column = 0; column < columns; ++column) {
        int width = m_needed[std::size_t(column)];
        if (spare > 0 && column < sharing)
            width += spare / sharing + (column < spare % sharing ? 1 : 0);
        // Resizing a section to the width it has would be wasted work.
        if (columnWidth(column) != width)
            horizontalHeader()->resizeSection(column, width);
    }
}

QSize FigureTable::sizeHint() const
{
    // Uses the row count given to the constructor, so the height does not depend on a model being
    // set.
    const int height = horizontalHeader()->sizeHint().height() +
                       m_rows * verticalHeader()->defaultSectionSize() + 2 * frameWidth() + 2;
    return {QTableView::sizeHint().width(), height};
}

} // namespace tallivo
