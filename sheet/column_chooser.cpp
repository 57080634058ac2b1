/*
 * Lists the optional columns of the sheet with a check box each and turns the boxes back into one
 * flag per model column. The dialog changes neither the model nor the view: the caller reads
 * shown() and applies it. The model's columns must stay as they were when the list was filled,
 * since the items refer to them by number.
 */
#include "sheet/column_chooser.h"

#include "sheet/sheet_model.h"
#include "sheet/sheet_view.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace tallivo {

ColumnChooser::ColumnChooser(const SheetModel& model, const SheetView& view, QWidget* parent)
    : QDialog(parent), m_model(model)
{
    setObjectName(QStringLiteral("columnChooser"));
    setWindowTitle(QStringLiteral("表示する列"));
    auto* layout = new QVBoxLayout(this);
    auto* caption = new QLabel(QStringLiteral("表に表示する列（隠した列もファイルに残ります）:"));
    layout->addWidget(caption);
    m_list = new QListWidget;
    m_list->setObjectName(QStringLiteral("columnList"));
    caption->setBuddy(m_list);
    for (int c = 0; c < model.columnCount(); ++c) {
        const SheetColumn& column = model.column(c);
        if (!isOptional(column.kind))
            continue;
        auto* item = new QListWidgetItem(column.title, m_list);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(view.isShown(c) ? Qt::Checked : Qt::Unchecked);
        // Filled in step with the items, so item i stands for m_columns[i]. If columns 1 and 4 are
        // optional, this holds {1, 4} and the second item sets flag 4.
        m_columns.push_back(c);
    }
    m_list->setCurrentRow(0);
    layout->addWidget(m_list);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("キャンセル"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

std::vector<bool> ColumnChooser::shown() const
{
    // Columns without an item keep this true.
    std::vector<bool> out(std::size_t(m_model.columnCount()), true);
    for (int i = 0; i < m_list->count(); ++i)
        out[std::size_t(m_columns[std::size_t(i)])] = m_list->item(i)->checkState() == Qt::Checked;
    return out;
}

} // namespace tallivo
