#pragma once

#include <QTableView>

namespace tallivo {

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
