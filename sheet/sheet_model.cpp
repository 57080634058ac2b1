/*
 * Presents a payroll list as an editable table and keeps its figures current while rows are being
 * paid again. An accepted cell edit becomes a command on the undo stack, if there is one; methods
 * that change the list tell the views first and then end in serve(). From there step() pays the
 * pending rows in short slices between events, and settle() takes a snapshot of the totals once
 * none is left. A second, one-row model reads that snapshot as a footer, follows the sheet's
 * resets and borrows its columns and headings. Both models use the same helpers for figures and
 * alignment.
 */
#include "sheet/sheet_model.h"

#include "batch/payroll_file.h"
#include "sheet/rule_dialog.h"
#include "sheet/sheet_commands.h"
#include "ui/toolkit.h"

#include <QBrush>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPalette>
#include <QUndoStack>

#include <algorithm>

namespace tallivo {
namespace {

constexpr Qt::Alignment kFigureAlignment = Qt::AlignRight | Qt::AlignVCenter;
constexpr Qt::Alignment kTextAlignment = Qt::AlignLeft | Qt::AlignVCenter;
// Rows paid in one call between looks at the clock.
constexpr int kRowsPerWork = 64;

// A row that cannot be paid is red; a coin beyond legal tender amber.
const QColor kUnpaidInk(0xB0, 0x1C, 0x1C);
const QColor kUnpaidGround(0xFB, 0xE4, 0xE4);
const QColor kLegalTenderInk(0xA8, 0x55, 0x00);

// True for a count column whose denomination is optional. The kind is tested first because other
// columns may carry slot -1, as the file's own columns do, and that must not index kDenominations.
bool nisenCell(const SheetColumn& column)
{
    return column.kind == ColumnKind::Count && kDenominations[column.slot].optional;
}

// Keeps a refusal message short when something long was pasted into a cell: 25 characters become
// the first 20 and an ellipsis, while exactly 20 stay whole.
QString shortened(const QString& text)
{
    constexpr int kShown = 20;
    return text.size() > kShown ? text.left(kShown) + QStringLiteral("…") : text;
}

// Any status but Paid counts, so a row its rule cannot pay and a row the stock cannot pay are
// coloured alike; toolTip() tells them apart.
bool unpaid(const batch::PayrollListRow& row)
{
    return row.status != batch::RowStatus::Paid;
}

} // namespace

// Returns either an amount or the refusal to show the user, not both. Empty text is a valid zero,
// so clearing a cell sets it to 0; a caller that must tell blank from zero has to test the text
// itself.
CellAmount readCellAmount(const QString& text)
{
    // A cell's text is committed whole, so its commas must group thousands.
    const AmountReading reading = readAmountText(toStdString(text), Commas::Grouping);
    switch (reading.status) {
    case AmountReading::Status::Empty:
        return {Amount(0), {}};
    case AmountReading::Status::Amount:
        return {reading.amount, {}};
    case AmountReading::Status::TooLarge:
        return {std::nullopt, QStringLiteral("支給額は 99,999,999 円までです（「%1」）。")
                                  .arg(shortened(text.trimmed()))};
    // Leaves the switch for the return below it, which serves as the function's general refusal.
    case AmountReading::Status::Unreadable:
        break;
    }
    return {std::nullopt,
            QStringLiteral("「%1」は金額として読めません。数字とカンマ、¥、円だけが使えます。")
                .arg(shortened(text.trimmed()))};
}

// Zero bypasses the pattern, so it reads "0" whatever kDisplayPattern would make of it.
QString groupedFigure(std::int64_t value)
{
    if (value == 0)
        return QStringLiteral("0");
    return toQString(formatAmount(value, kDisplayPattern));
}

// Lists the pieces in slot order and leaves out slots with none: two of one denomination and one
// of another give two parts joined by 、. A breakdown without pieces gives an empty string.
QString piecesText(const AmountBreakdown& pieces)
{
    QStringList parts;
    for (int slot = 0; slot < kSlotCount; ++slot) {
        if (pieces.count(slot) > 0)
            parts << QStringLiteral("%1 %2 枚")
                         .arg(toQString(std::string(kDenominations[slot].name)))
                         .arg(groupedFigure(pieces.count(slot)));
    }
    return parts.join(QStringLiteral("、"));
}

// With a zero interval the timer fires once the event loop has dealt with what is waiting, so
// typing and painting get their turn between two steps. Being single-shot, it runs again only when
// step() starts it.
SheetModel::SheetModel(QObject* parent) : QAbstractTableModel(parent)
{
    m_stepTimer.setSingleShot(true);
    m_stepTimer.setInterval(0);
    connect(&m_stepTimer, &QTimer::timeout, this, &SheetModel::step);
}

// Emits no change signal, so calling it does not by itself make views repaint rows they already
// show.
void SheetModel::setFonts(const QFont& names, const QFont& figures)
{
    m_nameFont = names;
    m_figureFont = figures;
}

// A table's cells have no children, so a valid parent must report 0 rows; columnCount() follows
// the same rule.
int SheetModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_list.size();
}

int SheetModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

// Works in two passes: the text columns are answered straight from the list, and the full row is
// fetched just for the columns that need its figures.
QVariant SheetModel::display(const QModelIndex& index) const
{
    const SheetColumn& column = this->column(index.column());
    switch (column.kind) {
    case ColumnKind::Name:
        return toQString(m_list.name(index.row()));
    case ColumnKind::Id:
        return toQString(m_list.id(index.row()));
    case ColumnKind::Department:
        return toQString(m_list.department(index.row()));
    case ColumnKind::Source: {
        // Record 0 marks a row that has no line in the file, such as one without a source; its
        // file columns stay blank and source() is not touched.
        const std::uint32_t record = m_list.record(index.row());
        return record != 0 ? toQString(m_list.source()->cell(record, column.sourceColumn))
                           : QString();
    }
    default:
        break;
    }
    const batch::PayrollListRow row = m_list.row(index.row());
    switch (column.kind) {
    case ColumnKind::Number:
        return QString::number(index.row() + 1);
    // Already answered above. They are named again so that the switch needs no default and a
    // compiler can warn when a new kind is left out.
    case ColumnKind::Name:
    case ColumnKind::Id:
    case ColumnKind::Department:
    case ColumnKind::Source:
        return {};
    case ColumnKind::Amount:
        return groupedFigure(row.amount);
    case ColumnKind::Transfer:
        return groupedFigure(row.transfer);
    case ColumnKind::Rule:
        // In words; its editor takes the text form (EditRole).
        if (!m_list.hasOwnRule(index.row()))
            return QString();
        return toQString(describeRule(m_list.ownRule(index.row())));
    case ColumnKind::Count:
        return groupedFigure(row.breakdown.count(column.slot));
    case ColumnKind::Pieces:
        return groupedFigure(row.pieces());
    }
    return {};
}

// Collects one line for each thing worth knowing about the row, in a fixed order: recalculation,
// rule, payment problem, legal tender. With nothing to say it returns an invalid QVariant, so no
// empty tip pops up.
QVariant SheetModel::toolTip(const QModelIndex& index) const
{
    const int r = index.row();
    const batch::PayrollListRow row = m_list.row(r);
    QStringList lines;
    if (m_list.isPending(r))
        lines << QStringLiteral("在庫から払う順に計算し直しています…");
    if (column(index.column()).kind == ColumnKind::Rule)
        lines << (m_list.hasOwnRule(r)
                      ? QStringLiteral("金種指定: ") + ruleInWords(m_list.ownRule(r))
                      : QStringLiteral("シートの既定: ") + ruleInWords(m_list.defaultRule()));
    if (row.problem) {
        const std::string reason = describeFailure(row.problem->failed);
        // Unpayable means the row's rule itself cannot make up the amount. Any other problem comes
        // from the stock left at this row's turn, which depends on the rows above it.
        if (row.status == batch::RowStatus::Unpayable) {
            lines << QStringLiteral("金種指定では払えません: ") + toQString(reason);
        } else {
            // What remained at this row's turn (the rows above it took theirs),
            // and what the bank order brings for it.
            if (row.problem->reason == BankReason::CoinLimit)
                lines << QStringLiteral(
                             "この行の番に残っている在庫で払うと同じ硬貨が 20 枚を超えます"
                             "（%1）")
                             .arg(toQString(describeBankReason(row.problem->reason)));
            else
                lines << QStringLiteral("この行の番に残っている在庫では払えません（%1）")
                             .arg(toQString(reason));
            // Skipped when the bank brings nothing for the row, since piecesText() would leave the
            // line without figures.
            if (row.problem->fetched != AmountBreakdown{})
                lines << QStringLiteral("銀行から届く分で払います: ") +
                             piecesText(row.problem->fetched) +
                             QStringLiteral("（銀行での払い出しに含めています）");
        }
    }
    for (const LegalTenderWarning& warning : legalTenderWarnings(row.breakdown))
        lines << QStringLiteral("注意: ") + toQString(describeLegalTender(warning));
    return lines.isEmpty() ? QVariant() : QVariant(lines.join(QLatin1Char('\n')));
}

// Answers each role from the list's present state, so a row awaiting payment still returns values;
// the colours are what mark it as not final.
QVariant SheetModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_list.size())
        return {};
    const SheetColumn& column = this->column(index.column());
    const bool text = column.kind == ColumnKind::Name || column.kind == ColumnKind::Rule ||
                      column.kind == ColumnKind::Department || column.kind == ColumnKind::Source;
    switch (role) {
    case Qt::DisplayRole:
        return display(index);
    case Qt::EditRole:
        // Zero opens an empty editor instead of a "0" to delete first. Committing it untouched
        // reads back as 0 through readCellAmount(), so setData() sees no change and adds no undo
        // step.
        if (column.kind == ColumnKind::Amount || column.kind == ColumnKind::Transfer) {
            const batch::PayrollListRow row = m_list.row(index.row());
            const Amount amount = column.kind == ColumnKind::Amount ? row.amount : row.transfer;
            return amount == 0 ? QString() : groupedFigure(amount);
        }
        // The editor gets the rule's text form because setData() parses it with readRuleText();
        // the words shown in the cell are for reading.
        if (column.kind == ColumnKind::Rule)
            return toQString(formatRule(m_list.ownRule(index.row())));
        return display(index);
    case Qt::ToolTipRole:
    case Qt::AccessibleDescriptionRole: // why a row is red or amber, heard as it is seen
        return toolTip(index);
    case Qt::TextAlignmentRole:
        // Aligned cell by cell according to the content: a cell reading "250,000" goes right, a
        // word goes left. The empty test is needed because readCellAmount() accepts empty text as
        // 0 and would send blank cells right.
        if (column.kind == ColumnKind::Source) {
            // The file's figures (基本給, 控除合計) read as figures do.
            const QString cell = display(index).toString();
            return QVariant::fromValue(
                !cell.isEmpty() && readCellAmount(cell).amount ? kFigureAlignment : kTextAlignment);
        }
        return QVariant::fromValue(text || column.kind == ColumnKind::Id ? kTextAlignment
                                                                         : kFigureAlignment);
    case Qt::FontRole:
        return text ? m_nameFont : m_figureFont;
    // The first match wins: a switched-off 2,000 yen column, then a pending row, then an unpaid
    // one, then a coin beyond legal tender. Pending comes before unpaid so that a row is not shown
    // red on a result still being worked out.
    case Qt::ForegroundRole: {
        const batch::PayrollListRow row = m_list.row(index.row());
        if (nisenCell(column) && nisenColumnOff())
            return QGuiApplication::palette().brush(QPalette::Disabled, QPalette::Text);
        if (m_list.isPending(index.row()))
            return QGuiApplication::palette().brush(QPalette::PlaceholderText);
        if (unpaid(row))
            return QBrush(kUnpaidInk);
        // overLegalTender holds one bit per slot, so slot 3 is tested with 1 << 3 = 8 and just the
        // offending count is coloured, not the whole row.
        if (column.kind == ColumnKind::Count && (row.overLegalTender & (1u << column.slot)))
            return QBrush(kLegalTenderInk);
        if (column.kind == ColumnKind::Number)
            return QGuiApplication::palette().brush(QPalette::PlaceholderText);
        return {};
    }
    case Qt::BackgroundRole:
        if (nisenCell(column) && nisenColumnOff())
            return QGuiApplication::palette().brush(QPalette::Window);
        // A pending row keeps the plain ground until it has been paid again, in step with its grey
        // text.
        if (!m_list.isPending(index.row()) && unpaid(m_list.row(index.row())))
            return QBrush(kUnpaidGround);
        return {};
    default:
        return {};
    }
}

// Headings depend on the loaded file and on whether there are transfers, so methods that change
// either must emit headerDataChanged.
QVariant SheetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Vertical) {
        if (role == Qt::DisplayRole)
            return QString::number(section + 1);
        return {};
    }
    if (section < 0 || section >= columnCount())
        return {};
    const SheetColumn& column = this->column(section);
    const batch::SourceFile* source = m_list.source().get();
    switch (role) {
    case Qt::DisplayRole:
        // Beside the transfer, the envelope's figure is the cash part.
        if (column.kind == ColumnKind::Amount && hasPayments())
            return QStringLiteral("現金支給額");
        return column.title;
    case Qt::ToolTipRole:
        if (column.kind == ColumnKind::Amount && source)
            return QStringLiteral("支給額として読んだ列: ") +
                   toQString(batch::describeAmountColumn(source->shape()));
        if (column.kind == ColumnKind::Id || column.kind == ColumnKind::Department) {
            // The column's number in the file, counted from 1. It is 0 without a source, and the
            // tip names a file column only when the number is above 0.
            const int file = column.kind == ColumnKind::Id ? source ? source->shape().idColumn : 0
                             : source                      ? source->shape().departmentColumn
                                                           : 0;
            QString tip = column.kind == ColumnKind::Id
                              ? QStringLiteral("社員番号。所属でまとめた小計や印刷に使います。")
                              : QStringLiteral("所属。所属別の小計と印刷でまとめる単位です。");
            if (file > 0)
                tip += QStringLiteral("ファイルの %1 列目「%2」")
                           .arg(file)
                           .arg(toQString(source->title(file)));
            return tip;
        }
        if (column.kind == ColumnKind::Source)
            return QStringLiteral("ファイルの %1 列目。上書き保存でもそのまま残ります。")
                .arg(column.sourceColumn);
        if (column.kind == ColumnKind::Transfer)
            return QStringLiteral("振込で払う分。封筒に入れるのは左の現金支給額だけです。");
        if (column.kind == ColumnKind::Count) {
            const bool note = kDenominations[column.slot].kind == DenominationKind::Note;
            return column.title + (note ? QStringLiteral("札の枚数") : QStringLiteral("玉の枚数"));
        }
        if (column.kind == ColumnKind::Rule)
            return QStringLiteral("その人だけの金種指定（空ならシートの既定）。"
                                  "ダブルクリックか Ctrl+K で選べます。");
        return {};
    case Qt::ForegroundRole:
        if (nisenCell(column) && nisenColumnOff())
            return QGuiApplication::palette().brush(QPalette::Disabled, QPalette::Text);
        return {};
    default:
        return {};
    }
}

// This is also the gate for setData(), which refuses whatever is not editable here. Making another
// kind editable therefore needs a case there too, or its text would be read as an amount.
Qt::ItemFlags SheetModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    const ColumnKind kind = column(index.column()).kind;
    if (kind == ColumnKind::Name || kind == ColumnKind::Amount || kind == ColumnKind::Transfer ||
        kind == ColumnKind::Rule || kind == ColumnKind::Id || kind == ColumnKind::Department)
        flags |= Qt::ItemIsEditable;
    return flags;
}

// Turns the typed value into a before-and-after pair and hands it to a command; the list is not
// changed directly here. Returns false when the cell is not editable or the text is refused, and
// true when the value is accepted, even if it equals the old one.
bool SheetModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !index.isValid() || !(flags(index) & Qt::ItemIsEditable))
        return false;
    const int row = index.row();
    // Both halves start as the same entry and the switch alters one field of `after`, so the
    // comparison further down shows whether the edit did anything.
    RowChange change{row, m_list.entry(row), m_list.entry(row)};
    QString what;
    switch (column(index.column()).kind) {
    case ColumnKind::Name:
        change.after.name = toStdString(value.toString());
        what = QStringLiteral("氏名の変更");
        break;
    case ColumnKind::Id:
        change.after.id = toStdString(value.toString().trimmed());
        what = QStringLiteral("社員番号の変更");
        break;
    case ColumnKind::Department:
        change.after.department = toStdString(value.toString().trimmed());
        what = QStringLiteral("所属の変更");
        break;
    case ColumnKind::Rule: {
        const RuleReading reading = readRuleText(toStdString(value.toString()));
        // A refusal leaves before any command exists, so the cell keeps its old rule and the undo
        // history is untouched. The signal carries the reason for the user.
        if (!reading.ok()) {
            emit editRefused(QStringLiteral("金種指定「%1」は読めません：%2")
                                 .arg(shortened(value.toString().trimmed()),
                                      toQString(reading.error->message())));
            return false;
        }
        change.after.rule = reading.rule;
        what = QStringLiteral("金種指定の変更");
        break;
    }
    // Only Amount and Transfer arrive here, since flags() lets through no other kind without a
    // case above.
    default: {
        const CellAmount read = readCellAmount(value.toString());
        if (!read.amount) {
            emit editRefused(read.refusal);
            return false;
        }
        if (column(index.column()).kind == ColumnKind::Transfer) {
            change.after.transfer = *read.amount;
            what = QStringLiteral("振込額の変更");
        } else {
            change.after.amount = *read.amount;
            what = QStringLiteral("支給額の変更");
        }
        break;
    }
    }
    // Committing an unchanged cell succeeds without leaving an empty step in the undo history.
    if (change.after == change.before)
        return true;
    auto* command = new EditCellsCommand(*this, {change}, index.column(), what);
    // QUndoStack::push() runs redo() itself and takes ownership of the command. Without a stack
    // both fall to this method: it applies the change once and deletes the command.
    if (m_undo) {
        m_undo->push(command);
    } else {
        command->redo();
        delete command;
    }
    return true;
}

// Gives the value in a form other programs can read: figures have no grouping commas, so 250000
// where the cell shows 250,000, and a rule is in its text form rather than in words.
std::string SheetModel::copyText(int row, int column) const
{
    const batch::PayrollListRow r = m_list.row(row);
    const SheetColumn& c = this->column(column);
    // A switched-off 2,000 yen column gives a dash instead of a 0, which would look like a count.
    if (nisenCell(c) && nisenColumnOff())
        return "-";
    switch (c.kind) {
    case ColumnKind::Number:
        return std::to_string(row + 1);
    case ColumnKind::Name:
        return m_list.name(row);
    case ColumnKind::Id:
        return m_list.id(row);
    case ColumnKind::Department:
        return m_list.department(row);
    case ColumnKind::Source:
        return r.record != 0 ? m_list.source()->cell(r.record, c.sourceColumn) : std::string();
    case ColumnKind::Amount:
        return std::to_string(r.amount);
    case ColumnKind::Transfer:
        return std::to_string(r.transfer);
    case ColumnKind::Rule:
        return formatRule(m_list.ownRule(row));
    case ColumnKind::Count:
        return std::to_string(r.breakdown.count(c.slot));
    case ColumnKind::Pieces:
        return std::to_string(r.pieces());
    }
    return {};
}

// Differs from copyText() in the Rule column alone, where it gives the words a person reads.
std::string SheetModel::shownText(int row, int column) const
{
    if (this->column(column).kind == ColumnKind::Rule)
        return describeRule(m_list.ownRule(row));
    return copyText(row, column);
}

// Both ends are included. An empty range is dropped, so callers may pass 0 and rowCount() - 1
// without checking for an empty sheet, where that would be 0 and -1.
void SheetModel::rowsChanged(int first, int last)
{
    if (first <= last)
        emit dataChanged(index(first, 0), index(last, columnCount() - 1));
}

// Applies a set of changes, or takes them back when `undoing`, by writing the whole entry from the
// matching half. The views get one signal for the span: changes to rows 3, 9 and 5 are announced
// as 3 to 9.
void SheetModel::applyChanges(const std::vector<RowChange>& changes, bool undoing)
{
    if (changes.empty())
        return;
    // Read before the changes, because an edited rule can switch the 2,000 yen column on or off
    // for the whole sheet. If it did, the rows and headings outside the edited span need
    // repainting as well.
    const bool nisen = m_list.nisenColumn();
    int first = changes.front().row;
    int last = first;
    for (const RowChange& change : changes) {
        m_list.set(change.row, undoing ? change.before : change.after);
        first = std::min(first, change.row);
        last = std::max(last, change.row);
    }
    rowsChanged(first, last);
    if (nisen != m_list.nisenColumn()) {
        rowsChanged(0, rowCount() - 1);
        emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
    }
    serve();
}

// The range announced to Qt is inclusive: three entries at row 5 are rows 5 to 7. The list may
// change only between the begin and end calls, and serve() has to wait until the views know the
// new rows.
void SheetModel::insertEntries(int row, const std::vector<batch::PayrollEntry>& entries)
{
    if (entries.empty())
        return;
    beginInsertRows({}, row, row + int(entries.size()) - 1);
    m_list.insert(row, entries);
    endInsertRows();
    // The numbers of the rows below have moved on.
    if (row + int(entries.size()) < m_list.size())
        emit dataChanged(index(row + int(entries.size()), 0), index(m_list.size() - 1, 0));
    serve();
}

// Hands back the removed entries in full, so that a caller can insert them again. A count of zero
// or less removes nothing and returns an empty vector.
std::vector<batch::PayrollEntry> SheetModel::removeEntries(int row, int count)
{
    if (count <= 0)
        return {};
    beginRemoveRows({}, row, row + count - 1);
    std::vector<batch::PayrollEntry> removed = m_list.remove(row, count);
    endRemoveRows();
    // The row now at `row` is the first that moved up, so the numbers change from there down.
    // After removing the end of the list there is no such row.
    if (row < m_list.size())
        emit dataChanged(index(row, 0), index(m_list.size() - 1, 0));
    serve();
    return removed;
}

// `to` is the row where the block starts after the move. Returning when from == to also keeps out
// a move onto itself, which beginMoveRows() does not allow.
void SheetModel::moveEntries(int from, int count, int to)
{
    if (count <= 0 || from == to)
        return;
    // Qt counts the destination in the rows as they are before the move.
    const int destination = to < from ? to : to + count;
    beginMoveRows({}, from, from + count - 1, {}, destination);
    m_list.move(from, count, to);
    endMoveRows();
    // The span covers the block and the rows it passed. Moving rows 2 to 4 to row 4 gives Qt
    // destination 7 and leaves the block at 4 to 6, so rows 2 to 6 are renumbered. Column 0 is
    // enough, since the other cells moved with their rows.
    const int first = std::min(from, to);
    const int last = std::max(from, to) + count - 1;
    emit dataChanged(index(first, 0), index(last, 0));
    serve();
}

// The reset invalidates persistent indexes, so a caller that wants the selection or current cell
// kept must restore it afterwards.
void SheetModel::permuteRows(const std::vector<int>& order)
{
    // Every row may move: the views start afresh. A change of layout would
    // have each view's row header keep a persistent index per row, which for
    // a long list costs more than the sort.
    beginResetModel();
    m_list.permute(order);
    endResetModel();
    serve();
}

// Replaces the rows while the default rule, stock, source and columns stay as they are, which is
// why no heading or settings signal is needed.
void SheetModel::assign(const std::vector<batch::PayrollEntry>& entries)
{
    beginResetModel();
    m_list.assign(entries);
    endResetModel();
    serve();
}

void SheetModel::load(const std::vector<batch::PayrollEntry>& entries,
                      const SheetSettings& settings,
                      std::shared_ptr<const batch::SourceFile> source)
{
    beginResetModel();
    // The settings first, on no rows: the rows are then paid once.
    m_list.setSource(std::move(source));
    m_list.setDefaultRule(settings.defaultRule);
    m_list.setStock(settings.stock);
    m_cashPart = settings.cashPart;
    m_list.assign(entries);
    // Must come after setSource(), whose file it reads, and before endResetModel(), because the
    // number of columns may change and views ask for it as soon as the reset ends.
    rebuildColumns();
    endResetModel();
    emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
    emit settingsChanged();
    serve();
}

// Takes a list that already holds its own source and settings; the cash part is passed beside it
// because the model keeps that outside the list. If the rows arrive already paid, serve() goes
// straight to the totals.
void SheetModel::load(batch::PayrollList list, const batch::CashPartRule& cashPart)
{
    beginResetModel();
    m_list = std::move(list);
    m_cashPart = cashPart;
    rebuildColumns();
    endResetModel();
    emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
    emit settingsChanged();
    serve();
}

// Starts from the sheet's fixed columns and appends the file's columns that those do not already
// show. In a file of five columns with the name in 1 and the amount in 3, columns 2, 4 and 5 are
// added, in file order.
void SheetModel::rebuildColumns()
{
    m_columns = sheetColumns();
    const batch::SourceFile* source = m_list.source().get();
    if (!source)
        return;
    const batch::InputShape& shape = source->shape();
    // The heading line and the data may differ in width, so the wider counts: 12 headings over 10
    // fields give 12. Columns are numbered from 1, and a file with one amount per line adds none.
    const int width = std::max(shape.fieldCount, int(shape.headerCells.size()));
    for (int c = 1; c <= width && !shape.oneAmountPerLine; ++c) {
        const bool taken = c == shape.amountColumn || c == shape.idColumn ||
                           c == shape.departmentColumn ||
                           std::find(shape.nameColumns.begin(), shape.nameColumns.end(), c) !=
                               shape.nameColumns.end();
        const QString title = toQString(source->title(c)).trimmed();
        // Columns titled as the sheet's own rule, default rule or stock are left out, as the sheet
        // presents those itself. The title is trimmed first so that stray spaces do not defeat the
        // comparison.
        const bool sheetOwn = title == toQString(std::string(batch::kRuleTitle)) ||
                              title == toQString(std::string(batch::kDefaultRuleTitle)) ||
                              title == toQString(std::string(batch::kStockTitle));
        if (taken || sheetOwn)
            continue;
        // A column without a heading is titled by its number, so the seventh reads "7 列目". It has
        // no denomination, hence slot -1.
        SheetColumn column{ColumnKind::Source,
                           title.isEmpty() ? QStringLiteral("%1 列目").arg(c) : title, -1, 10, c};
        m_columns.push_back(column);
    }
}

// Equal settings return early, which spares paying the list again and sending signals for nothing.
void SheetModel::applySettings(const SheetSettings& settings)
{
    if (settings == this->settings())
        return;
    m_list.setDefaultRule(settings.defaultRule);
    m_list.setStock(settings.stock);
    // Stored without touching the rows' amounts; splitting them again is a separate set of
    // changes, worked out by cashPartChanges().
    m_cashPart = settings.cashPart;
    rowsChanged(0, rowCount() - 1);
    emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
    emit settingsChanged();
    serve();
}

// Works out what splitting the pay by `rule` would change, without applying it. Rows whose split
// came from the file and rows paid wholly in cash are passed over.
std::vector<RowChange> SheetModel::cashPartChanges(const batch::CashPartRule& rule) const
{
    std::vector<RowChange> changes;
    for (int r = 0; r < m_list.size(); ++r) {
        const batch::PayrollListRow row = m_list.row(r);
        if (row.fileSplit || row.way == batch::PaymentWay::Cash)
            continue;
        // Splits cash and transfer together, not the present cash part, so an earlier split does
        // not affect the new one: 200,000 in cash and 50,000 by transfer are split afresh as
        // 250,000.
        const batch::PaySplit split = batch::splitByRule(row.amount + row.transfer, row.way, rule);
        // A row already split this way adds no change, so an empty result means the rule makes no
        // difference.
        if (split.cash == row.amount && split.transfer == row.transfer)
            continue;
        RowChange change{r, m_list.entry(r), m_list.entry(r)};
        change.after.amount = split.cash;
        change.after.transfer = split.transfer;
        changes.push_back(std::move(change));
    }
    return changes;
}

// Called after each change to the list, once the views know about the rows. It either settles at
// once or starts paying from the first pending row.
void SheetModel::serve()
{
    if (m_list.upToDate()) {
        // The timer may still be running for an earlier change; with nothing pending, its step is
        // no longer needed.
        m_stepTimer.stop();
        settle();
        return;
    }
    // The rows still to pay turn grey; the first step is taken at once, so a
    // short list is paid before the change returns.
    rowsChanged(m_list.pendingFrom(), rowCount() - 1);
    step();
}

// Pays rows until the list is up to date or the time for one step is used up. The loop tests at
// its end, so each step makes some progress however short m_stepTime is. With 150 rows pending and
// time to spare, it takes rounds of 64, 64 and 22.
void SheetModel::step()
{
    QElapsedTimer clock;
    clock.start();
    const int first = m_list.pendingFrom();
    do {
        m_list.work(kRowsPerWork);
    } while (!m_list.upToDate() && clock.elapsed() < m_stepTime.count());
    // pendingFrom() has moved on past the rows just paid, so the span from `first` to the row
    // before it is what this step finished.
    rowsChanged(first, m_list.pendingFrom() - 1);
    if (m_list.upToDate()) {
        settle();
        return;
    }
    // Work remains: report how far it got and come back after the event loop has run. An edit made
    // in between restarts through serve(), and the next step reads pendingFrom() afresh.
    emit servingProgress(m_list.pendingFrom(), rowCount());
    m_stepTimer.start();
}

// Pays the remaining rows in one go, for a caller that needs final figures now; it blocks until
// done. If nothing is pending there is nothing to do, as the totals were settled when the last row
// was paid.
void SheetModel::finishServing()
{
    if (m_list.upToDate())
        return;
    // Stopped first, so that no step fires later for rows finished here.
    m_stepTimer.stop();
    const int first = m_list.pendingFrom();
    m_list.finish();
    rowsChanged(first, rowCount() - 1);
    settle();
}

// Copies the totals as one consistent set, to be shown while a later change is being worked
// through, then signals. It must run when the list is up to date, or the copy would hold a partial
// sum.
void SheetModel::settle()
{
    const bool hadPayments = m_settled.hasPayments;
    const bool hasPayments = m_list.hasPayments();
    // Filled by position, so these values must keep the order in which the struct declares its
    // fields.
    m_settled = {m_list.tally(),
                 m_list.rowsShortOfStock(),
                 m_list.unpayableRows(),
                 m_list.rowsOverLegalTender(),
                 m_list.rowsKeptToTheCoinLimit(),
                 hasPayments ? m_list.payments() : batch::PaymentTally{},
                 hasPayments,
                 m_list.people()};
    // The Amount heading changes its wording when transfers appear or disappear, so the headings
    // are refreshed just when that switches.
    if (hadPayments != m_settled.hasPayments)
        emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
    // Equal figures mean the work is complete; an empty sheet reports 0 of 0.
    emit servingProgress(rowCount(), rowCount());
    emit totalsChanged();
}

// While rows are pending it gives the last settled tally, so the footer does not count up through
// partial sums. Use the reference at once: the next settle() overwrites the kept tally.
const WideTally& SheetModel::shownTally() const
{
    return m_list.upToDate() ? m_list.tally() : m_settled.tally;
}

// Keeps a reference to the sheet, which must therefore outlive this model, and holds no figures of
// its own.
TotalsModel::TotalsModel(const SheetModel& sheet, QObject* parent)
    : QAbstractTableModel(parent), m_sheet(sheet)
{
    connect(&sheet, &SheetModel::totalsChanged, this, &TotalsModel::refresh);
    // A list of another file brings other columns: the row follows them.
    connect(&sheet, &QAbstractItemModel::modelAboutToBeReset, this, &TotalsModel::beginResetModel);
    // Paired with the connection above: the sheet's column count may change between the two
    // signals, and views of the footer must not ask for columns until both resets have ended.
    connect(&sheet, &QAbstractItemModel::modelReset, this, &TotalsModel::endResetModel);
}

// The whole row is announced on each settling, since one edit can change the amount, the counts
// and the number of people together.
void TotalsModel::refresh()
{
    emit dataChanged(index(0, 0), index(0, columnCount() - 1));
}

int TotalsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 1;
}

int TotalsModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_sheet.columnCount();
}

// Shows the sheet's totals under its columns; those with nothing to add up stay blank. While the
// sheet is still paying, the tally is the last settled one and the text turns grey to say so.
QVariant TotalsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const WideTally& tally = m_sheet.shownTally();
    const SheetColumn& column = m_sheet.column(index.column());
    switch (role) {
    case Qt::DisplayRole:
        switch (column.kind) {
        case ColumnKind::Number:
        case ColumnKind::Rule:
        case ColumnKind::Id:
        case ColumnKind::Department:
        case ColumnKind::Source:
            return QString();
        case ColumnKind::Name:
            return QStringLiteral("合計（%1 人）").arg(m_sheet.people());
        case ColumnKind::Amount:
            return groupedFigure(tally.totalAmount());
        case ColumnKind::Transfer:
            return groupedFigure(m_sheet.payments().transfer);
        case ColumnKind::Count:
            return groupedFigure(tally.count(column.slot));
        case ColumnKind::Pieces:
            return groupedFigure(tally.totalCount());
        }
        return {};
    case Qt::ToolTipRole:
    case Qt::AccessibleDescriptionRole:
        // Rows their rule cannot pay are missing from the total, so the figure can be lower than
        // the sum of the column above it; the tip says how many.
        if (m_sheet.unpayableRows() > 0 && column.kind == ColumnKind::Amount)
            return QStringLiteral("金種指定で払えない %1 行は合計に含めていません。")
                .arg(m_sheet.unpayableRows());
        return {};
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(column.kind == ColumnKind::Name ? kTextAlignment
                                                                   : kFigureAlignment);
    case Qt::FontRole:
        return m_font;
    case Qt::ForegroundRole:
        if (nisenCell(column) && m_sheet.nisenColumnOff())
            return QGuiApplication::palette().brush(QPalette::Disabled, QPalette::Text);
        if (m_sheet.serving())
            return QGuiApplication::palette().brush(QPalette::PlaceholderText);
        return {};
    case Qt::BackgroundRole:
        // A footer, set apart from the rows that scroll under it.
        return QGuiApplication::palette().brush(QPalette::Window);
    default:
        return {};
    }
}

// Bold is set on this model's own copy, so the font passed in stays as it was.
void TotalsModel::setFont(const QFont& font)
{
    m_font = font;
    m_font.setBold(true);
}

// Passed on unchanged, as both models have the same columns; the footer's headings cannot drift
// from the sheet's.
QVariant TotalsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    return m_sheet.headerData(section, orientation, role);
}

// Figures come without grouping, as in the sheet's copyText(), and the label leaves out the number
// of people shown on screen. During paying it copies the last settled tally, the same one the
// footer shows.
std::string TotalsModel::copyText(int column) const
{
    const WideTally& tally = m_sheet.shownTally();
    const SheetColumn& c = m_sheet.column(column);
    if (nisenCell(c) && m_sheet.nisenColumnOff())
        return "-";
    switch (c.kind) {
    case ColumnKind::Number:
    case ColumnKind::Rule:
    case ColumnKind::Id:
    case ColumnKind::Department:
    case ColumnKind::Source:
        return {};
    case ColumnKind::Name:
        return "合計";
    case ColumnKind::Amount:
        return std::to_string(tally.totalAmount());
    case ColumnKind::Transfer:
        return std::to_string(m_sheet.payments().transfer);
    case ColumnKind::Count:
        return std::to_string(tally.count(c.slot));
    case ColumnKind::Pieces:
        return std::to_string(tally.totalCount());
    }
    return {};
}

} // namespace tallivo
