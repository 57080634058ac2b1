/*
 * Shows the cash stock as a two-row table and turns typed counts into undoable settings changes.
 * StockModel keeps no figures of its own: text() and data() read them from the SheetModel on
 * request, and the sheet's change signals make refresh() announce the whole table. An edit passes
 * flags(), is parsed in setData() and goes out as a SettingsCommand holding the settings before
 * and after. StockPanel owns the model and sets how editing starts.
 */
#include "sheet/stock_panel.h"

#include "sheet/sheet_commands.h"
#include "sheet/sheet_model.h"
#include "ui/toolkit.h"

#include <QGuiApplication>
#include <QPalette>
#include <QUndoStack>

namespace tallivo {
namespace {

const QString& unlimitedText()
{
    static const QString text = QStringLiteral("無制限");
    return text;
}

// The value of the counts, or nothing when one of them is unlimited.
std::optional<std::int64_t> valueOf(const CashStock& stock)
{
    // Two 10,000 yen notes and three 1 yen coins give 20,003. A single unlimited slot ends the
    // sum, as it has no count to add.
    std::int64_t value = 0;
    for (int slot = 0; slot < kSlotCount; ++slot) {
        if (stock.isUnlimited(slot))
            return std::nullopt;
        value += stock.count(slot) * kDenominations[slot].faceValue;
    }
    return value;
}

} // namespace

StockModel::StockModel(SheetModel& sheet, QObject* parent)
    : FigureModel(QStringLiteral("金額"), parent), m_sheet(sheet)
{
    connect(&sheet, &SheetModel::totalsChanged, this, &StockModel::refresh);
    connect(&sheet, &SheetModel::settingsChanged, this, &StockModel::refresh);
}

void StockModel::refresh()
{
    // Both rows are announced, since one changed count can alter its total and what is left.
    emit dataChanged(index(0, 0), index(RowCount - 1, kTotalColumn));
}

int StockModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : RowCount;
}

QString StockModel::text(int row, int column) const
{
    // Without a stock every cell is blank; the lines below dereference it.
    const std::optional<CashStock>& stock = m_sheet.list().stock();
    if (!stock)
        return QString();
    // What is left is known once every row is paid.
    if (row == Remaining && m_sheet.serving())
        return QStringLiteral("…");
    const CashStock& counts = row == Stock ? *stock : m_sheet.list().remaining();
    if (column == kTotalColumn) {
        const std::optional<std::int64_t> value = valueOf(counts);
        return value ? groupedFigure(*value) + QStringLiteral(" 円") : unlimitedText();
    }
    return counts.isUnlimited(column) ? unlimitedText() : groupedFigure(counts.count(column));
}

QVariant StockModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return text(index.row(), index.column());
    case Qt::EditRole: {
        const std::optional<CashStock>& stock = m_sheet.list().stock();
        if (!stock || index.column() == kTotalColumn)
            return QString();
        // The editor starts with text in the form setData() takes: the star, or digits without
        // grouping.
        return stock->isUnlimited(index.column()) ? QStringLiteral("*")
                                                  : QString::number(stock->count(index.column()));
    }
    case Qt::ToolTipRole:
        if (index.row() == Stock && index.column() < kTotalColumn)
            return QStringLiteral("枚数を入れます。「*」で無制限（数えない金種）、空で 0 枚。");
        if (index.row() == Remaining)
            return QStringLiteral(
                "銀行での払い出しを受け取ってすべての行を払った後に、金庫に残る枚数");
        return {};
    case Qt::ForegroundRole:
        if (!m_sheet.list().stock())
            return QGuiApplication::palette().brush(QPalette::Disabled, QPalette::Text);
        // A denomination with nothing left is dimmed. The order of the checks matters: during
        // serving the remainder is not yet known, and an unlimited slot is ruled out before its
        // count is compared with zero.
        if (index.row() == Remaining && index.column() < kTotalColumn && !m_sheet.serving() &&
            !m_sheet.list().remaining().isUnlimited(index.column()) &&
            m_sheet.list().remaining().count(index.column()) == 0)
            return QGuiApplication::palette().brush(QPalette::PlaceholderText);
        return {};
    default:
        return FigureModel::data(index, role);
    }
}

QString StockModel::rowTitle(int row) const
{
    switch (row) {
    case Stock:
        return QStringLiteral("在庫");
    case Remaining:
        return QStringLiteral("払った後の残り");
    default:
        return {};
    }
}

Qt::ItemFlags StockModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    // Only the denomination cells of the stock row can be edited, and only when there is a stock;
    // setData() relies on this before it writes through after.stock.
    if (index.row() == Stock && index.column() < kTotalColumn && m_sheet.list().stock())
        flags |= Qt::ItemIsEditable;
    return flags;
}

bool StockModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))
        return false;
    const QString text = value.toString().trimmed();
    // The edit is made on a copy, so the sheet keeps its settings until the command's redo() runs.
    SheetSettings after = m_sheet.settings();
    const int slot = index.column();
    if (text == QStringLiteral("*") || text == QStringLiteral("＊") || text == unlimitedText()) {
        after.stock->setUnlimited(slot);
    } else {
        const CellAmount count = readCellAmount(text);
        if (!count.amount) {
            emit editRefused(QStringLiteral("在庫の枚数として読めません（「%1」）。"
                                            "数字か、無制限なら「*」を入れます。")
                                 .arg(text.left(20)));
            return false;
        }
        after.stock->setCount(slot, *count.amount);
    }
    // Retyping the same count is accepted but leaves no step on the undo stack.
    if (after == m_sheet.settings())
        return true;
    auto* command =
        new SettingsCommand(m_sheet, m_sheet.settings(), after, QStringLiteral("在庫の変更"));
    // push() takes ownership and calls redo() itself; without a stack, both the call and the
    // delete have to happen here.
    if (m_sheet.undoStack()) {
        m_sheet.undoStack()->push(command);
    } else {
        command->redo();
        delete command;
    }
    return true;
}

StockPanel::StockPanel(SheetModel& sheet, QWidget* parent)
    : FigureTable(QStringLiteral("stockPanel"), QStringLiteral("在庫"), StockModel::RowCount,
                  parent),
      m_model(sheet)
{
    m_model.setFont(japaneseFont(FontFace::Gothic, 10));
    setModel(&m_model);
    // Typing on a cell starts an edit at once; flags() still keeps the other cells closed.
    setEditTriggers(DoubleClicked | EditKeyPressed | AnyKeyPressed);
    setSelectionMode(SingleSelection);
}

} // namespace tallivo
