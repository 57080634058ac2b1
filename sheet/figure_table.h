#pragma once

#include "core/denominations.h"

#include <QAbstractTableModel>
#include <QFont>
#include <QTableView>

#include <vector>

namespace tallivo {

// The model of a table of figures: a column per denomination, 10,000 yen
// first, and one for all of them (kTotalColumn, in bold), right-aligned in the
// sheet's face. A model gives its rows, their titles and their figures.
class FigureModel : public QAbstractTableModel {
    Q_OBJECT

public:
    static constexpr int kTotalColumn = kSlotCount;

    FigureModel(const QString& totalTitle, QObject* parent);
    void setFont(const QFont& font) { m_font = font; }

    int columnCount(const QModelIndex& parent = {}) const override;
    // The alignment and the font; nothing for the other roles.
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

protected:
    virtual QString rowTitle(int row) const = 0;

private:
    QString m_totalTitle;
    QFont m_font;
};

// A small table of figures under the sheet (the stock, the bank order): a
// fixed number of rows, as tall as they are whatever room the pane has,
// stretched across, in the sheet's cell look. Every column is at least as wide
// as the widest figure it holds, so no figure is ever cut or elided; the room
// left over is shared by the denominations' columns.
class FigureTable : public QTableView {
    Q_OBJECT

public:
    FigureTable(const QString& objectName, const QString& accessibleName, int rows,
                QWidget* parent);
    QSize sizeHint() const override;
    void setModel(QAbstractItemModel* model) override;

protected:
    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                     const QList<int>& roles) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Measured when figures change; laid out again only when a column's
    // width would change.
    void measureColumns();
    void layOutColumns();

    int m_rows;
    std::vector<int> m_needed; // per column: its header's and figures' widest
};

} // namespace tallivo
