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

private:
    int m_rows;
};

} // namespace tallivo
