#pragma once

#include "core/denominations.h"

#include <QAbstractTableModel>
#include <QFont>
#include <QTableView>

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
// stretched across, in the sheet's cell look.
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

private:
    // The last column holds the totals, the widest figures: it is as wide as
    // they are, and the other columns share the rest. Measured when its
    // figures change, and laid out again only when its width does.
    void fitTotals();

    int m_rows;
    int m_headerWidth = 0;
};

} // namespace tallivo
