#pragma once

// 表示する列…: which of the sheet's optional columns show (the 社員番号, the
// 所属 and the other columns of the file the rows were read from). They are
// kept, saved and printed whether shown or not.

#include <QDialog>

#include <vector>

class QListWidget;

namespace tallivo {

class SheetModel;
class SheetView;

class ColumnChooser : public QDialog {
    Q_OBJECT

public:
    ColumnChooser(const SheetModel& model, const SheetView& view, QWidget* parent = nullptr);

    // By the model's columns: whether each is to show (the sheet's own always).
    std::vector<bool> shown() const;

private:
    const SheetModel& m_model;
    QListWidget* m_list = nullptr;
    std::vector<int> m_columns; // the model's column of each item
};

} // namespace tallivo
