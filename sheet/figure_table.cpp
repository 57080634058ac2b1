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
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    verticalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    horizontalHeader()->setHighlightSections(false);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void FigureTable::setModel(QAbstractItemModel* model)
{
    QTableView::setModel(model);
    if (!model || model->columnCount() == 0)
        return;
    horizontalHeader()->setSectionResizeMode(model->columnCount() - 1, QHeaderView::Fixed);
    m_headerWidth = horizontalHeader()->sectionSizeHint(model->columnCount() - 1);
    connect(model, &QAbstractItemModel::modelReset, this, &FigureTable::fitTotals);
    fitTotals();
}

void FigureTable::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                              const QList<int>& roles)
{
    QTableView::dataChanged(topLeft, bottomRight, roles);
    if (model() && bottomRight.column() == model()->columnCount() - 1)
        fitTotals();
}

void FigureTable::fitTotals()
{
    const int column = model()->columnCount() - 1;
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    int width = m_headerWidth;
    for (int row = 0; row < model()->rowCount(); ++row) {
        const QModelIndex index = model()->index(row, column);
        width = std::max(width, itemDelegateForIndex(index)->sizeHint(option, index).width());
    }
    if (width != columnWidth(column))
        horizontalHeader()->resizeSection(column, width);
}

QSize FigureTable::sizeHint() const
{
    const int height = horizontalHeader()->sizeHint().height() +
                       m_rows * verticalHeader()->defaultSectionSize() + 2 * frameWidth() + 2;
    return {QTableView::sizeHint().width(), height};
}

} // namespace tallivo
