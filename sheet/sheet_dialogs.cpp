/*
 * Builds the dialogs that ask the user about a file before it is opened: one picks the amount and
 * name columns over a preview, the other lists unreadable lines and offers to go on without them.
 * In the first, the combo boxes hold the state: setChoice() writes them, choice() reads them back,
 * and showChoice() runs after a change to set the message, the OK button and the cell colours. The
 * second hands a copy of the lines to a small table model and gives its answer through accept or
 * reject.
 */
#include "sheet/sheet_dialogs.h"

#include "ui/toolkit.h"
#include "ui/window_place.h"

#include <QAbstractTableModel>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>

#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

#include <algorithm>

namespace tallivo {
namespace {

// Captions a combo box entry, as in 列3（支給額）. The sample comes from the header cells if there are
// that many, else from the first preview row; a column with neither, or with blank text, gets the
// number alone. `column` counts from 1, so 0 must not be passed.
QString columnCaption(int column, const ColumnQuestion& question)
{
    QString caption = QStringLiteral("列%1").arg(column);
    const std::size_t at = std::size_t(column - 1);
    QString sample;
    if (at < question.headerCells.size())
        sample = toQString(question.headerCells[at]);
    else if (!question.preview.empty() && at < question.preview.front().size())
        sample = toQString(question.preview.front()[at]);
    sample = sample.trimmed();
    if (sample.size() > 12)
        sample = sample.left(12) + QStringLiteral("…");
    return sample.isEmpty() ? caption : caption + QStringLiteral("（%1）").arg(sample);
}

// The bad lines as a table of three columns, without an item per cell: a file
// may have thousands of them.
class BadLineModel : public QAbstractTableModel {
public:
    explicit BadLineModel(const std::vector<BadLine>& lines, QObject* parent)
        : QAbstractTableModel(parent), m_lines(lines),
          m_cells(std::any_of(lines.begin(), lines.end(), [](const BadLine& line) {
              return !line.place.isEmpty() && line.place != QString::number(line.line);
          }))
    {
    }
    int rowCount(const QModelIndex& parent) const override
    {
        return parent.isValid() ? 0 : int(m_lines.size());
    }
    int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : 3; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        const BadLine& line = m_lines[std::size_t(index.row())];
        if (role == Qt::TextAlignmentRole && index.column() == 0)
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
            return {};
        switch (index.column()) {
        case 0:
            return line.place.isEmpty() ? QString::number(line.line) : line.place;
        case 1:
            // Line breaks are shown as a mark so that the text stays on one line; working on a
            // copy leaves the stored text as it was.
            return QString(line.text).replace(QLatin1Char('\n'), QStringLiteral("↵"));
        default:
            return line.reason;
        }
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return {};
        switch (section) {
        case 0:
            return m_cells ? QStringLiteral("場所") : QStringLiteral("行");
        case 1:
            return QStringLiteral("内容");
        default:
            return QStringLiteral("理由");
        }
    }

private:
    const std::vector<BadLine> m_lines;
    const bool m_cells; // a workbook's: its places are cells, not lines
};

} // namespace

// The order matters: the preview, the boxes, the message label and the buttons must all exist
// before a signal or setChoice() can reach showChoice(), which uses them all.
ColumnDialog::ColumnDialog(const ColumnQuestion& question, QWidget* parent)
    : QDialog(parent), m_fieldCount(question.fieldCount)
{
    setObjectName(QStringLiteral("columnDialog"));
    setFont(withFallback(font())); // a file's cells may hold what no Japanese face has
    keepOnScreen(this, objectName());
    setWindowTitle(QStringLiteral("列の指定"));
    auto* layout = new QVBoxLayout(this);
    auto* intro = new QLabel(
        QStringLiteral(
            "「%1」のどの列が氏名と支給額かを選んでください。選んだ列は下の表で色が付きます。")
            .arg(question.source),
        this);
    intro->setWordWrap(true);
    layout->addWidget(intro);

    m_preview = new QTableWidget(int(question.preview.size()), m_fieldCount, this);
    m_preview->setObjectName(QStringLiteral("columnPreview"));
    m_preview->setAccessibleName(QStringLiteral("先頭の行"));
    m_preview->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_preview->setSelectionMode(QAbstractItemView::NoSelection);
    m_preview->setWordWrap(false);
    QStringList titles;
    for (int c = 1; c <= m_fieldCount; ++c)
        titles << QStringLiteral("列%1").arg(c);
    m_preview->setHorizontalHeaderLabels(titles);
    for (int r = 0; r < int(question.preview.size()); ++r) {
        const std::vector<std::string>& cells = question.preview[std::size_t(r)];
        // Rows may be shorter or longer than m_fieldCount: missing cells get no item, which
        // showChoice() has to allow for, and cells past the last column are dropped.
        for (int c = 0; c < int(cells.size()) && c < m_fieldCount; ++c)
            m_preview->setItem(r, c, new QTableWidgetItem(toQString(cells[std::size_t(c)])));
    }
    m_preview->resizeColumnsToContents();
    m_preview->setMinimumSize(px(9000), px(3000));
    layout->addWidget(m_preview, 1);

    auto* form = new QFormLayout;
    m_amount = new QComboBox(this);
    m_amount->setObjectName(QStringLiteral("amountColumn"));
    m_name = new QComboBox(this);
    m_name->setObjectName(QStringLiteral("nameColumn"));
    m_secondName = new QComboBox(this);
    m_secondName->setObjectName(QStringLiteral("secondNameColumn"));
    // Only the name boxes have a none entry, with 0 as its data; an amount column has to be
    // chosen. It is added first so that it sits at index 0, where setChoice() falls back.
    for (QComboBox* box : {m_name, m_secondName})
        box->addItem(QStringLiteral("なし"), 0);
    for (int c = 1; c <= m_fieldCount; ++c) {
        for (QComboBox* box : {m_amount, m_name, m_secondName})
            box->addItem(columnCaption(c, question), c);
    }
    form->addRow(QStringLiteral("支給額の列(&A):"), m_amount);
    form->addRow(QStringLiteral("氏名の列(&N):"), m_name);
    form->addRow(QStringLiteral("名の列(&M)（姓と名が別の列のとき）:"), m_secondName);
    layout->addLayout(form);

    m_problem = new QLabel(this);
    m_problem->setObjectName(QStringLiteral("columnProblem"));
    layout->addWidget(m_problem);

    m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    m_buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("キャンセル"));
    layout->addWidget(m_buttons);
    connect(m_buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Connected only after the boxes are filled, since adding the first item to an empty box
    // already changes its index.
    for (QComboBox* box : {m_amount, m_name, m_secondName})
        connect(box, &QComboBox::currentIndexChanged, this, &ColumnDialog::showChoice);

    setChoice(question.proposed);
    m_amount->setFocus();
}

QPushButton* ColumnDialog::okButton() const
{
    return m_buttons->button(QDialogButtonBox::Ok);
}

// Reads the columns from the items' data, not their positions, because the none entry shifts the
// name boxes by one. Unset name boxes are skipped, so a choice in the second box alone comes back
// as the only name column, and setChoice() would put it in the first box.
ColumnChoice ColumnDialog::choice() const
{
    ColumnChoice choice;
    choice.amountColumn = m_amount->currentData().toInt();
    for (QComboBox* box : {m_name, m_secondName}) {
        if (const int column = box->currentData().toInt(); column > 0)
            choice.nameColumns.push_back(column);
    }
    return choice;
}

void ColumnDialog::setChoice(const ColumnChoice& choice)
{
    // A column the box lacks falls back to index 0: none for a name, column 1 for the amount.
    auto select = [](QComboBox* box, int column) {
        const int at = box->findData(column);
        box->setCurrentIndex(at >= 0 ? at : 0);
    };
    select(m_amount, choice.amountColumn);
    select(m_name, choice.nameColumns.empty() ? 0 : choice.nameColumns[0]);
    select(m_secondName, choice.nameColumns.size() < 2 ? 0 : choice.nameColumns[1]);
    // Needed even though the boxes are connected: a box whose index stays the same sends no
    // signal, so if none of them moves, nothing else would draw the first state.
    showChoice();
}

// A problem, or no amount column, disables OK. The later check overwrites the earlier message:
// with column 2 in all three boxes, the user reads about the two names being the same.
void ColumnDialog::showChoice()
{
    const ColumnChoice chosen = choice();
    QString problem;
    for (int column : chosen.nameColumns) {
        if (column == chosen.amountColumn)
            problem = QStringLiteral("支給額の列は氏名の列と別の列にしてください。");
    }
    if (chosen.nameColumns.size() == 2 && chosen.nameColumns[0] == chosen.nameColumns[1])
        problem = QStringLiteral("姓と名に同じ列が選ばれています。");
    m_problem->setText(problem);
    m_problem->setVisible(!problem.isEmpty());
    okButton()->setEnabled(problem.isEmpty() && chosen.amountColumn > 0);

    // The theme's selection colour, strong for the amount, faint for the names.
    QColor amountColor = palette().color(QPalette::Highlight);
    amountColor.setAlpha(120);
    QColor nameColor = amountColor;
    nameColor.setAlpha(45);
    for (int r = 0; r < m_preview->rowCount(); ++r) {
        for (int c = 0; c < m_preview->columnCount(); ++c) {
            QTableWidgetItem* item = m_preview->item(r, c);
            if (!item)
                continue;
            const int column = c + 1;
            const bool isName = std::find(chosen.nameColumns.begin(), chosen.nameColumns.end(),
                                          column) != chosen.nameColumns.end();
            // The amount is tested first, so a column chosen for both shows the amount's colour.
            // The empty brush clears the colour of a column no longer chosen.
            item->setBackground(column == chosen.amountColumn ? QBrush(amountColor)
                                : isName                      ? QBrush(nameColor)
                                                              : QBrush());
        }
    }
}

// The wording depends on how many of the lines are total lines: all, some or none. For 5 lines
// with 2 totals, the middle text says that 5 could not be read, 2 of them totals. rowsRead is the
// number of rows that would be opened.
BadLinesDialog::BadLinesDialog(const QString& fileName, const std::vector<BadLine>& lines,
                               long rowsRead, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("badLinesDialog"));
    setFont(withFallback(font()));
    keepOnScreen(this, objectName());
    setWindowTitle(QStringLiteral("読めない行があります"));
    auto* layout = new QVBoxLayout(this);
    // Total lines are no people: the choice is to open without them, in the
    // sheet's words (the command line's way of passing over them is its own).
    const auto totals = std::size_t(
        std::count_if(lines.begin(), lines.end(), [](const BadLine& l) { return l.totalLine; }));
    QString text;
    if (totals == lines.size())
        text = QStringLiteral("「%1」の %2 行は合計の行で、人の行ではありません。合計の行を除いて"
                              "ほかの %3 行を開くか、開くのをやめてください。")
                   .arg(fileName)
                   .arg(lines.size())
                   .arg(rowsRead);
    else if (totals > 0)
        text = QStringLiteral("「%1」の %2 行は読めませんでした（うち %3 行は合計の行です）。"
                              "読めた %4 行だけを開くか、開くのをやめてファイルを直してください。")
                   .arg(fileName)
                   .arg(lines.size())
                   .arg(totals)
                   .arg(rowsRead);
    else
        text = QStringLiteral("「%1」の %2 行は支給額として読めませんでした。読めた %3 "
                              "行だけを開くか、開くのをやめてファイルを直してください。")
                   .arg(fileName)
                   .arg(lines.size())
                   .arg(rowsRead);
    auto* intro = new QLabel(text, this);
    intro->setObjectName(QStringLiteral("badLinesIntro"));
    intro->setWordWrap(true);
    layout->addWidget(intro);

    m_list = new QTableView(this);
    m_list->setObjectName(QStringLiteral("badLines"));
    m_list->setAccessibleName(QStringLiteral("読めない行"));
    // A view does not take ownership of its model, so the model is made the view's child and dies
    // with it.
    m_list->setModel(new BadLineModel(lines, m_list));
    m_list->setWordWrap(false);
    m_list->verticalHeader()->hide();
    m_list->horizontalHeader()->setStretchLastSection(true);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->resizeColumnToContents(0);
    m_list->setColumnWidth(1, px(4500));
    m_list->setMinimumSize(px(9000), px(3000));
    layout->addWidget(m_list, 1);

    auto* buttons = new QDialogButtonBox(this);
    m_open = buttons->addButton(totals == lines.size() ? QStringLiteral("合計の行を除いて開く(&O)")
                                                       : QStringLiteral("読めた行だけを開く(&O)"),
                                QDialogButtonBox::AcceptRole);
    m_cancel = buttons->addButton(QStringLiteral("開かない"), QDialogButtonBox::RejectRole);
    m_open->setObjectName(QStringLiteral("openWithout"));
    m_cancel->setObjectName(QStringLiteral("doNotOpen"));
    // Leaving lines out is a choice the user makes, never the default.
    m_cancel->setDefault(true);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The focus starts in the list, because an auto-default button that gets the focus becomes the
    // dialog's default.
    m_list->setFocus();
}

} // namespace tallivo
