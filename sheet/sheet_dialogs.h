#pragma once

#include "sheet/sheet_prompts.h"

#include <QDialog>

class QComboBox;
class QDialogButtonBox;
class QLabel;
class QPushButton;
class QTableView;
class QTableWidget;

namespace tallivo {

// Which columns of a file (or a pasted block) hold the names and the amount,
// chosen over a preview of its first lines; the chosen columns are marked.
class ColumnDialog : public QDialog {
    Q_OBJECT

public:
    ColumnDialog(const ColumnQuestion& question, QWidget* parent = nullptr);

    ColumnChoice choice() const;
    void setChoice(const ColumnChoice& choice);

    QComboBox* amountBox() const { return m_amount; }
    QComboBox* nameBox() const { return m_name; }
    QComboBox* secondNameBox() const { return m_secondName; }
    QTableWidget* preview() const { return m_preview; }
    QPushButton* okButton() const;

private:
    void showChoice();

    int m_fieldCount = 0;
    QTableWidget* m_preview = nullptr;
    QComboBox* m_amount = nullptr;
    QComboBox* m_name = nullptr;
    QComboBox* m_secondName = nullptr;
    QLabel* m_problem = nullptr;
    QDialogButtonBox* m_buttons = nullptr;
};

// The lines of a file that could not be read, with their numbers, texts and
// reasons: the user opens the file without them or does not open it.
class BadLinesDialog : public QDialog {
    Q_OBJECT

public:
    BadLinesDialog(const QString& fileName, const std::vector<BadLine>& lines, long rowsRead,
                   QWidget* parent = nullptr);

    QTableView* list() const { return m_list; }

private:
    QTableView* m_list = nullptr;
    QPushButton* m_open = nullptr;
    QPushButton* m_cancel = nullptr;
};

} // namespace tallivo
