/*
 * Shows the sheet's totals as a bank pays them out, one row per form of payment and one column per
 * denomination. The model keeps no order of its own: figure() asks the sheet's list for the bank
 * order at each call, and data() formats the result. The sheet's signals lead to refresh(), which
 * compares the figures with those last shown to find the cells to repaint. The panel owns the
 * model and leaves sizing and column widths to FigureTable.
 */
#include "sheet/bank_panel.h"

#include "core/bank_order.h"
#include "sheet/sheet_model.h"
#include "ui/toolkit.h"

#include <QGuiApplication>
#include <QPalette>

namespace tallivo {

BankOrderModel::BankOrderModel(const SheetModel& sheet, QObject* parent)
    : FigureModel(QStringLiteral("合計"), parent), m_sheet(sheet)
{
    connect(&sheet, &SheetModel::totalsChanged, this, &BankOrderModel::refresh);
    // Greyed while the rows are paid again; the totals' change brings it back.
    connect(&sheet, &SheetModel::servingProgress, this, [this](int done, int total) {
        if (done < total)
            refresh();
    });
}

void BankOrderModel::refresh()
{
    // An edit moves a few of the figures: only those cells are repainted,
    // unless the whole table turns grey or back.
    const bool serving = m_sheet.serving();
    // The grey comes from data() and not from the figures, so a change of serving() has to be
    // noticed separately.
    const bool all = serving != m_shownServing;
    m_shownServing = serving;
    for (int row = 0; row < RowCount; ++row) {
        for (int column = 0; column <= kTotalColumn; ++column) {
            // The cells lie row by row, kTotalColumn + 1 to a row: with ten denominations, row 2,
            // column 3 is entry 2 * 11 + 3 = 25.
            std::optional<std::int64_t>& shown = m_shown[row * (kTotalColumn + 1) + column];
            const std::optional<std::int64_t> now = figure(row, column);
            if (now != shown) {
                // Stored even when the whole table is about to be repainted, or the next refresh()
                // would compare with old figures.
                shown = now;
                if (!all)
                    emit dataChanged(index(row, column), index(row, column));
            }
        }
    }
    if (all)
        emit dataChanged(index(0, 0), index(RowCount - 1, kTotalColumn));
}

int BankOrderModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : RowCount;
}

std::optional<std::int64_t> BankOrderModel::figure(int row, int column) const
{
    const BankOrder order = m_sheet.list().bankOrder();
    if (column == kTotalColumn) {
        // Only the pieces and the value are summed over the denominations; the other rows stay
        // blank in the total column.
        if (row == Pieces)
            return order.totalPieces();
        if (row == Value)
            return order.totalAmount();
        return std::nullopt;
    }
    const bool note = kDenominations[column].kind == DenominationKind::Note;
    switch (row) {
    case Bundles:
        // bundles() serves notes and coins alike, so the denomination's kind decides which of the
        // two rows shows its result.
        return note ? std::optional(order.bundles(column)) : std::nullopt;
    case Rolls:
        return note ? std::nullopt : std::optional(order.bundles(column));
    case Loose:
        return order.loose(column);
    case Pieces:
        return order.count(column);
    case Value:
        return order.count(column) * kDenominations[column].faceValue;
    default:
        return std::nullopt;
    }
}

QVariant BankOrderModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    switch (role) {
    case Qt::DisplayRole: {
        const std::optional<std::int64_t> value = figure(index.row(), index.column());
        // A row that does not apply shows blank, while a figure of zero is still written out.
        return value ? groupedFigure(*value) : QString();
    }
    case Qt::ForegroundRole:
        // The total column has no entry in kDenominations, so the column is checked before the
        // lookup. This case comes ahead of serving(), so the column keeps its disabled colour
        // while the rows are paid.
        if (index.column() < kSlotCount && kDenominations[index.column()].optional &&
            m_sheet.nisenColumnOff())
            return QGuiApplication::palette().brush(QPalette::Disabled, QPalette::Text);
        if (m_sheet.serving())
            return QGuiApplication::palette().brush(QPalette::PlaceholderText);
        return {};
    default:
        return FigureModel::data(index, role);
    }
}

QString BankOrderModel::rowTitle(int row) const
{
    switch (row) {
    case Bundles:
        return QStringLiteral("帯封（%1枚）").arg(kNotesPerBundle);
    case Rolls:
        return QStringLiteral("棒金（%1枚）").arg(kCoinsPerRoll);
    case Loose:
        return QStringLiteral("バラ");
    case Pieces:
        return QStringLiteral("枚数");
    case Value:
        return QStringLiteral("金額");
    default:
        return {};
    }
}

BankPanel::BankPanel(const SheetModel& sheet, QWidget* parent)
    : FigureTable(QStringLiteral("bankOrder"), QStringLiteral("銀行での払い出し"),
                  BankOrderModel::RowCount, parent),
      m_model(sheet)
{
    // Set before setModel(), which measures the columns at once; setFont() only stores the font
    // and signals no change.
    m_model.setFont(japaneseFont(FontFace::Gothic, 10));
    setModel(&m_model);
    setEditTriggers(NoEditTriggers);
}

} // namespace tallivo
