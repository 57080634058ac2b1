#include "figure_table.h"

#include "sheet_view.h"

#include <QHeaderView>

namespace tallivo {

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

QSize FigureTable::sizeHint() const
{
    const int height = horizontalHeader()->sizeHint().height() +
                       m_rows * verticalHeader()->defaultSectionSize() + 2 * frameWidth() + 2;
    return {QTableView::sizeHint().width(), height};
}

} // namespace tallivo
