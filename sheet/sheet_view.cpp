#include "sheet/sheet_view.h"

#include "batch/display_width.h"
#include "sheet/sheet_accessible.h"
#include "sheet/sheet_columns.h"
#include "sheet/sheet_model.h"
#include "ui/toolkit.h"

#include <QApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPen>
#include <QScrollBar>
#include <QStaticText>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>

namespace tallivo {
namespace {

constexpr int kCellPadding = 4;

} // namespace

QWidget* SheetDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                     const QModelIndex& index) const
{
    auto* editor = new QLineEdit(parent);
    editor->setFrame(false);
    editor->setFont(index.data(Qt::FontRole).value<QFont>());
    editor->setAlignment(index.data(Qt::TextAlignmentRole).value<Qt::Alignment>());
    editor->setAccessibleName(index.model()->headerData(index.column(), Qt::Horizontal).toString());
    return editor;
}

const QFontMetrics& SheetDelegate::metricsFor(const QFont& font) const
{
    // Setting a font resolves it afresh: a page of cells shares two fonts.
    if (!m_metrics || !(font == m_font)) {
        m_font = font;
        m_metrics.emplace(font);
        m_fontKey = font.key() + QChar(0);
    }
    return *m_metrics;
}

const SheetDelegate::Laid& SheetDelegate::laidOut(const QString& text) const
{
    // Cells repeat the same few figures: each is laid out once per font,
    // which is what costs most in drawing a line of text.
    const QString key = m_fontKey + text;
    if (const Laid* laid = m_texts.object(key))
        return *laid;
    auto* made = new Laid{QStaticText(text), std::nullopt};
    const QFont font = fontFor(m_font, text);
    if (!(font == m_font))
        made->fallback = font;
    made->text.setTextFormat(Qt::PlainText);
    made->text.setPerformanceHint(QStaticText::AggressiveCaching);
    made->text.prepare(QTransform(), font);
    m_texts.insert(key, made);
    return *made;
}

QSize SheetDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QVariant fontData = index.data(Qt::FontRole);
    const QFontMetrics& metrics =
        metricsFor(fontData.isValid() ? qvariant_cast<QFont>(fontData) : option.font);
    const QString text = index.data(Qt::DisplayRole).toString();
    const Laid& laid = laidOut(text);
    const int width = laid.fallback ? QFontMetrics(*laid.fallback).horizontalAdvance(text)
                                    : metrics.horizontalAdvance(text);
    return {width + 2 * kCellPadding + 2, metrics.height() + 2 * kCellPadding};
}

void SheetDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const
{
    // A cell is a line of text on a plain ground, drawn here directly: the
    // style's item drawing lays out and elides every cell in general ways and
    // costs several times more, which a page of a long table pays per repaint.
    const QStyle::State state = option.state;
    const QPalette::ColorGroup group = !(state & QStyle::State_Enabled) ? QPalette::Disabled
                                       : (state & QStyle::State_Active) ? QPalette::Active
                                                                        : QPalette::Inactive;
    const bool selected = state & QStyle::State_Selected;
    if (selected) {
        painter->fillRect(option.rect, option.palette.brush(group, QPalette::Highlight));
    } else if (const QVariant ground = index.data(Qt::BackgroundRole); ground.isValid()) {
        painter->fillRect(option.rect, qvariant_cast<QBrush>(ground));
    }

    QString text = index.data(Qt::DisplayRole).toString();
    if (!text.isEmpty()) {
        const QVariant fontData = index.data(Qt::FontRole);
        metricsFor(fontData.isValid() ? qvariant_cast<QFont>(fontData) : option.font);
        const Laid& laid = laidOut(text);
        const QFont& font = laid.fallback ? *laid.fallback : m_font;
        if (!(painter->font() == font))
            painter->setFont(font);
        const QVariant ink = selected ? QVariant() : index.data(Qt::ForegroundRole);
        painter->setPen(ink.isValid()
                            ? qvariant_cast<QBrush>(ink).color()
                            : option.palette.color(group, selected ? QPalette::HighlightedText
                                                                   : QPalette::Text));
        const QRect room = option.rect.adjusted(kCellPadding, 0, -kCellPadding, 0);
        const QVariant alignment = index.data(Qt::TextAlignmentRole);
        const bool right =
            alignment.isValid() && (alignment.value<Qt::Alignment>() & Qt::AlignRight);
        const int width = int(laid.text.size().width() + 0.5);
        const int x = right ? room.right() + 1 - width : room.left();
        const int y = room.top() + (room.height() - m_metrics->height()) / 2;
        if (width > room.width()) {
            const QString elided = (laid.fallback ? QFontMetrics(font) : *m_metrics)
                                       .elidedText(text, Qt::ElideRight, room.width());
            painter->drawText(QPoint(room.left(), y + m_metrics->ascent()), elided);
        } else {
            painter->drawStaticText(QPoint(x, y), laid.text);
        }
    }

    const bool focused =
        (state & QStyle::State_HasFocus) ||
        (m_focusOwner && m_focusOwner->hasFocus() && index == m_focusOwner->currentIndex());
    if (focused) {
        // The current cell framed as spreadsheets frame it; the style's
        // rounded focus frame is drawn antialiased and costs more than the cell.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing, false);
        painter->setPen(QPen(
            option.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Highlight),
            2));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(option.rect.adjusted(1, 1, -1, -1));
        painter->restore();
    }
}

bool SheetDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                              const QStyleOptionViewItem& option, const QModelIndex& index)
{
    if (!event || event->type() != QEvent::ToolTip || !index.isValid())
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    const QString text = index.data(Qt::DisplayRole).toString();
    QString tip = index.data(Qt::ToolTipRole).toString();
    const QVariant fontData = index.data(Qt::FontRole);
    const QFontMetrics& metrics =
        metricsFor(fontData.isValid() ? qvariant_cast<QFont>(fontData) : option.font);
    const Laid& laid = laidOut(text);
    const int width = laid.fallback ? QFontMetrics(*laid.fallback).horizontalAdvance(text)
                                    : metrics.horizontalAdvance(text);
    if (width > option.rect.width() - 2 * kCellPadding)
        tip = tip.isEmpty() ? text : text + QLatin1Char('\n') + tip;
    if (tip.isEmpty()) {
        QToolTip::hideText();
        event->ignore();
        return false;
    }
    // Tooltips are built once shown, so their font may draw from other faces.
    static const bool fallbackTips = [] {
        QApplication::setFont(withFallback(QToolTip::font()), "QTipLabel");
        return true;
    }();
    Q_UNUSED(fallbackTips);
    QToolTip::showText(event->globalPos(), tip, view->viewport(), option.rect);
    return true;
}

OverlayView::OverlayView(SheetView& body, QAbstractItemModel* model, bool header, QWidget* parent)
    : QTableView(parent), m_body(body)
{
    // Headers that are never shown are hidden before the model comes, so
    // that their titles are not measured (in bold, each a text layout).
    if (!header)
        horizontalHeader()->hide();
    verticalHeader()->hide();
    setModel(model);
}

void OverlayView::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    // The keyboard goes back to the body, not to this view, which never
    // holds it. The delegate would take the editor's losing it for a second
    // commit: it no longer watches the editor by then.
    if (editor && editor->hasFocus()) {
        editor->removeEventFilter(itemDelegate());
        m_body.setFocus(Qt::OtherFocusReason);
    }
    if (!m_body.handleCommitKey(editor, hint))
        QTableView::closeEditor(editor, hint);
}

void OverlayView::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected)
{
    // The frozen columns share the body's selection and current cell, which
    // the body tells readers itself; telling them again would name cells
    // readers cannot reach.
    if (m_hiddenFromReaders)
        QAbstractItemView::selectionChanged(selected, deselected);
    else
        QTableView::selectionChanged(selected, deselected);
}

void OverlayView::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    // The same for the current cell: a table view tells readers it has the
    // focus even when the keyboard is elsewhere, the body.
    if (m_hiddenFromReaders)
        QAbstractItemView::currentChanged(current, previous);
    else
        QTableView::currentChanged(current, previous);
}

void OverlayView::scrollTo(const QModelIndex& index, ScrollHint hint)
{
    // Only the body scrolls; this view follows its scroll bars.
    const int horizontal = horizontalScrollBar()->value();
    QTableView::scrollTo(index, hint);
    horizontalScrollBar()->setValue(horizontal);
}

void OverlayView::paintEvent(QPaintEvent* event)
{
    QTableView::paintEvent(event);
    if (!m_topRule)
        return;
    QPainter painter(viewport());
    painter.setPen(QPen(palette().color(QPalette::Dark), 2));
    painter.drawLine(0, 1, viewport()->width(), 1);
}

int OverlayView::sizeHintForColumn(int column) const
{
    return m_body.sizeHintForColumn(column);
}

void OverlayView::mousePressEvent(QMouseEvent* event)
{
    // The keyboard belongs to the body: a click here gives it the focus. (A
    // focus proxy would make screen readers hear every overlay as focused.)
    m_body.setFocus(Qt::MouseFocusReason);
    QTableView::mousePressEvent(event);
    if (!(event->modifiers() & Qt::ShiftModifier) && currentIndex().isValid())
        m_body.setSelectionAnchor(currentIndex());
}

SheetView::SheetView(SheetModel& model, TotalsModel& totals, QWidget* parent)
    : QTableView(parent), m_model(model)
{
    setObjectName(QStringLiteral("sheetTable"));
    verticalHeader()->hide();
    setModel(&model);
    setItemDelegate(new SheetDelegate(nullptr, this));
    setSelectionMode(ExtendedSelection);
    setEditTriggers(DoubleClicked | EditKeyPressed | AnyKeyPressed);
    setHorizontalScrollMode(ScrollPerPixel);
    setVerticalScrollMode(ScrollPerPixel);
    setWordWrap(false);
    setAlternatingRowColors(true);
    setCornerButtonEnabled(false);
    setAttribute(Qt::WA_InputMethodEnabled);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 8);
    horizontalHeader()->setHighlightSections(false);

    m_frozen = new OverlayView(*this, &model, true, parent);
    m_frozen->setObjectName(QStringLiteral("frozenColumns"));
    m_frozen->hideFromReaders();
    m_frozen->setItemDelegate(new SheetDelegate(this, m_frozen));
    m_frozen->setSelectionModel(selectionModel());
    m_totals = new OverlayView(*this, &totals, false, parent);
    m_totals->setItemDelegate(new SheetDelegate(nullptr, m_totals));
    m_totals->setObjectName(QStringLiteral("totalRow"));
    m_totals->setAccessibleName(QStringLiteral("合計行"));
    m_frozenTotals = new OverlayView(*this, &totals, false, parent);
    m_frozenTotals->setItemDelegate(new SheetDelegate(nullptr, m_frozenTotals));
    m_frozenTotals->setObjectName(QStringLiteral("frozenTotalRow"));
    m_frozenTotals->hideFromReaders();
    for (OverlayView* view : {m_frozen, m_totals, m_frozenTotals})
        setUpOverlay(view, view == m_frozen);
    m_totals->setTopRule(true);
    m_frozenTotals->setTopRule(true);

    setUpColumns();
    m_frozen->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    // A file with other columns brings them along, hidden until asked for.
    connect(&model, &QAbstractItemModel::modelReset, this, &SheetView::setUpColumns);

    connect(horizontalHeader(), &QHeaderView::sectionResized, this,
            [this](int column, int, int width) { matchColumnWidth(column, width); });
    connect(m_frozen->horizontalHeader(), &QHeaderView::sectionResized, this,
            [this](int column, int, int width) { setColumnWidth(column, width); });
    connect(verticalScrollBar(), &QAbstractSlider::valueChanged, m_frozen->verticalScrollBar(),
            &QAbstractSlider::setValue);
    connect(m_frozen->verticalScrollBar(), &QAbstractSlider::valueChanged, verticalScrollBar(),
            &QAbstractSlider::setValue);
    connect(horizontalScrollBar(), &QAbstractSlider::valueChanged, m_totals->horizontalScrollBar(),
            &QAbstractSlider::setValue);
    connect(m_totals->horizontalScrollBar(), &QAbstractSlider::valueChanged, horizontalScrollBar(),
            &QAbstractSlider::setValue);

    // The transfer's column, while some row is paid by transfer.
    auto showTransfers = [this] {
        const bool shown = m_model.hasPayments();
        const int transfer = columnOf(ColumnKind::Transfer);
        if (isColumnHidden(transfer) == shown) {
            setColumnHidden(transfer, !shown);
            m_totals->setColumnHidden(transfer, !shown);
        }
    };
    connect(&model, &SheetModel::totalsChanged, this, showTransfers);
    showTransfers();
    connect(&totals, &QAbstractItemModel::dataChanged, this, &SheetView::fitFigureColumns);
    connect(&totals, &QAbstractItemModel::modelReset, this, &SheetView::fitFigureColumns);
    fitFigureColumns();

    m_totals->raise();
    m_frozen->raise();
    m_frozenTotals->raise();
}

void SheetView::setUpColumns()
{
    const int digit = fontMetrics().horizontalAdvance(QLatin1Char('0'));
    for (int c = 0; c < m_model.columnCount(); ++c) {
        const SheetColumn& column = m_model.column(c);
        setColumnWidth(c, column.width * digit + 12);
        matchColumnWidth(c, columnWidth(c));
        for (OverlayView* view : {m_frozen, m_frozenTotals})
            view->setColumnHidden(c, c >= kFrozenColumnCount);
        // The transfer column shows while anyone has one (totalsChanged).
        const bool hidden =
            column.kind == ColumnKind::Source     ? !m_shownSources.contains(column.title)
            : column.kind == ColumnKind::Transfer ? !m_model.hasPayments()
                                                  : m_hiddenColumns.contains(int(column.kind));
        setShown(c, !hidden);
    }
}

void SheetView::setShown(int column, bool shown)
{
    setColumnHidden(column, !shown);
    if (m_totals)
        m_totals->setColumnHidden(column, !shown);
}

bool SheetView::isShown(int column) const
{
    return !isColumnHidden(column);
}

void SheetView::showColumns(const std::vector<bool>& shown)
{
    for (int c = 0; c < m_model.columnCount() && std::size_t(c) < shown.size(); ++c) {
        const SheetColumn& column = m_model.column(c);
        if (!isOptional(column.kind))
            continue;
        // Remembered for the next file of the same columns.
        if (column.kind == ColumnKind::Source) {
            if (shown[std::size_t(c)])
                m_shownSources.insert(column.title);
            else
                m_shownSources.remove(column.title);
        } else if (shown[std::size_t(c)]) {
            m_hiddenColumns.remove(int(column.kind));
        } else {
            m_hiddenColumns.insert(int(column.kind));
        }
        setShown(c, shown[std::size_t(c)]);
    }
}

void SheetView::fitFigureColumns()
{
    if (!m_totals)
        return;
    const QAbstractItemModel* totals = m_totals->model();
    QStyleOptionViewItem option;
    option.font = m_totals->font();
    for (int c = 0; c < totals->columnCount(); ++c) {
        const ColumnKind kind = m_model.column(c).kind;
        if (kind != ColumnKind::Amount && kind != ColumnKind::Transfer &&
            kind != ColumnKind::Count && kind != ColumnKind::Pieces)
            continue;
        const QModelIndex total = totals->index(0, c);
        const int wanted = m_totals->itemDelegateForIndex(total)->sizeHint(option, total).width();
        // Only wider: a column the user widened keeps its width.
        if (wanted > columnWidth(c))
            setColumnWidth(c, wanted);
    }
}

int SheetView::sizeHintForColumn(int column) const
{
    const ColumnKind kind = sheetColumns()[std::size_t(column)].kind;
    if (kind == ColumnKind::Amount || kind == ColumnKind::Transfer || kind == ColumnKind::Count ||
        kind == ColumnKind::Pieces || kind == ColumnKind::Number)
        return QTableView::sizeHintForColumn(column); // the rows in view; the totals are wider
    // Every row's text, not only those in view: measuring each would take a
    // second for a million names, so the widest by characters are measured.
    constexpr std::size_t kMeasured = 64;
    std::vector<std::pair<int, int>> widest; // display width, row: a min-heap
    const auto wider = [](const std::pair<int, int>& a, const std::pair<int, int>& b) {
        return a.first > b.first;
    };
    for (int row = 0; row < m_model.rowCount(); ++row) {
        const int width = batch::displayWidth(m_model.copyText(row, column));
        if (widest.size() < kMeasured) {
            widest.emplace_back(width, row);
            std::push_heap(widest.begin(), widest.end(), wider);
        } else if (width > widest.front().first) {
            std::pop_heap(widest.begin(), widest.end(), wider);
            widest.back() = {width, row};
            std::push_heap(widest.begin(), widest.end(), wider);
        }
    }
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    int hint = 0;
    for (const auto& [width, row] : widest) {
        const QModelIndex cell = m_model.index(row, column);
        hint = std::max(hint, itemDelegateForIndex(cell)->sizeHint(option, cell).width());
    }
    return hint + (showGrid() ? 1 : 0);
}

void SheetView::setSelectionAnchor(const QModelIndex& index)
{
    // Qt keeps the anchor to itself; setting the current index sets it, and
    // the selection is put back as the click left it.
    const QItemSelection selection = selectionModel()->selection();
    setCurrentIndex(index);
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}

void SheetView::setUpOverlay(OverlayView* view, bool header)
{
    view->setFocusPolicy(Qt::NoFocus);
    view->setFrameShape(QFrame::NoFrame);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setHorizontalScrollMode(ScrollPerPixel);
    view->setVerticalScrollMode(ScrollPerPixel);
    view->setWordWrap(false);
    view->setEditTriggers(header ? editTriggers() : NoEditTriggers);
    view->setSelectionMode(header ? ExtendedSelection : NoSelection);
    view->setAlternatingRowColors(header);
    view->setCornerButtonEnabled(false);
    view->verticalHeader()->hide();
    view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view->verticalHeader()->setDefaultSectionSize(verticalHeader()->defaultSectionSize());
    view->horizontalHeader()->setHighlightSections(false);
    if (!header)
        view->horizontalHeader()->hide();
    // A right click here asks for the body's menu.
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(view, &QWidget::customContextMenuRequested, this, [this, view](const QPoint& at) {
        emit customContextMenuRequested(
            viewport()->mapFromGlobal(view->viewport()->mapToGlobal(at)));
    });
    view->show();
}

int SheetView::frozenWidth() const
{
    int width = 0;
    for (int c = 0; c < kFrozenColumnCount; ++c)
        width += columnWidth(c);
    return width;
}

int SheetView::fullWidth() const
{
    return horizontalHeader()->length() + verticalScrollBar()->sizeHint().width() +
           2 * frameWidth();
}

void SheetView::matchColumnWidth(int column, int width)
{
    if (!m_frozenTotals)
        return;
    for (OverlayView* view : {m_frozen, m_totals, m_frozenTotals})
        view->setColumnWidth(column, width);
    if (column < kFrozenColumnCount)
        placeOverlays();
}

void SheetView::placeOverlays()
{
    if (!m_frozenTotals) // still being built
        return;
    // In the parent's coordinates, where the overlays are.
    const QRect port = viewport()->geometry().translated(pos());
    const QRect header = horizontalHeader()->geometry().translated(pos());
    const int strip = verticalHeader()->defaultSectionSize();
    const int frozen = std::min(frozenWidth(), port.width());
    m_frozen->horizontalHeader()->setFixedHeight(header.height());
    m_frozen->setGeometry(port.left(), header.top(), frozen,
                          header.height() + std::max(0, port.height() - strip));
    m_totals->setGeometry(port.left(), port.bottom() + 1 - strip, port.width(), strip);
    m_frozenTotals->setGeometry(port.left(), port.bottom() + 1 - strip, frozen, strip);
}

void SheetView::updateGeometries()
{
    QTableView::updateGeometries();
    // The total row covers the bottom of the viewport, so the rows scroll a
    // row further than the viewport alone would let them.
    const int strip = verticalHeader()->defaultSectionSize();
    const int shown = std::max(0, viewport()->height() - strip);
    verticalScrollBar()->setPageStep(shown);
    verticalScrollBar()->setRange(0, std::max(0, verticalHeader()->length() - shown));
    placeOverlays();
}

void SheetView::resizeEvent(QResizeEvent* event)
{
    QTableView::resizeEvent(event);
    placeOverlays();
}

bool SheetView::event(QEvent* event)
{
    const bool handled = QTableView::event(event);
    if (event->type() == QEvent::Move)
        placeOverlays();
    return handled;
}

SheetTable::SheetTable(SheetModel& model, TotalsModel& totals, const QFont& font, QWidget* parent)
    : QWidget(parent)
{
    installSheetAccessibility();
    setObjectName(QStringLiteral("sheetTableBox"));
    setFont(font);
    m_body = new SheetView(model, totals, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_body);
    setFocusProxy(m_body);
}

void SheetView::scrollTo(const QModelIndex& index, ScrollHint hint)
{
    if (!index.isValid())
        return;
    const int horizontal = horizontalScrollBar()->value();
    QTableView::scrollTo(index, hint);
    if (index.column() < kFrozenColumnCount) {
        horizontalScrollBar()->setValue(horizontal);
    } else {
        const int hidden = frozenWidth() - visualRect(index).left();
        if (hidden > 0)
            horizontalScrollBar()->setValue(horizontalScrollBar()->value() - hidden);
    }
    const int strip = verticalHeader()->defaultSectionSize();
    const int covered = visualRect(index).bottom() + 1 - (viewport()->height() - strip);
    if (covered > 0)
        verticalScrollBar()->setValue(verticalScrollBar()->value() + covered);
}

bool SheetView::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    // Typed into, a rule cell takes the rule's text; double-clicked, the boxes.
    if (trigger == DoubleClicked && index.isValid() &&
        m_model.column(index.column()).kind == ColumnKind::Rule) {
        emit ruleEditWanted();
        return false;
    }
    const bool opened =
        index.isValid() && index.column() < kFrozenColumnCount && m_frozen->isVisible()
            ? m_frozen->editFor(index, trigger, event)
            : QTableView::edit(index, trigger, event);
    // F2 edits the text that is there, the caret at its end, as in a spreadsheet.
    if (opened && trigger == EditKeyPressed) {
        if (auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget())) {
            editor->deselect();
            editor->end(false);
        }
    }
    return opened;
}

void SheetView::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    if (!handleCommitKey(editor, hint))
        QTableView::closeEditor(editor, hint);
}

bool SheetView::handleCommitKey(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    auto* owner = qobject_cast<QAbstractItemView*>(editor->parentWidget()->parentWidget());
    auto close = [&](QAbstractItemDelegate::EndEditHint h) {
        if (owner == m_frozen)
            m_frozen->closeEditorPlainly(editor, h);
        else
            QTableView::closeEditor(editor, h);
    };
    switch (hint) {
    case QAbstractItemDelegate::SubmitModelCache: {
        // Enter: down, as in a spreadsheet; Shift+Enter: up.
        close(QAbstractItemDelegate::NoHint);
        const bool up = QGuiApplication::keyboardModifiers() & Qt::ShiftModifier;
        if (!std::exchange(m_refused, false))
            stepAfterCommit(up ? -1 : 1);
        return true;
    }
    case QAbstractItemDelegate::EditNextItem:
    case QAbstractItemDelegate::EditPreviousItem: {
        // Tab moves on across the whole row, not only the frozen columns, as
        // in a spreadsheet: the next cell is edited by typing into it.
        close(QAbstractItemDelegate::NoHint);
        m_refused = false;
        const QModelIndex next = moveCursor(
            hint == QAbstractItemDelegate::EditNextItem ? MoveNext : MovePrevious, Qt::NoModifier);
        if (next.isValid())
            setCurrentIndex(next);
        return true;
    }
    default:
        m_refused = false;
        return false;
    }
}

void SheetView::stepAfterCommit(int rows)
{
    const QModelIndex current = currentIndex();
    if (!current.isValid())
        return;
    int row = current.row() + rows;
    if (row >= model()->rowCount()) {
        emit rowWanted();
        if (row >= model()->rowCount())
            return;
    }
    row = std::max(row, 0);
    selectionModel()->setCurrentIndex(model()->index(row, current.column()),
                                      QItemSelectionModel::ClearAndSelect);
}

QModelIndex SheetView::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    // Home and Ctrl+Home go back to the start of the row, which the frozen
    // columns alone would not scroll to.
    if (action == MoveHome)
        horizontalScrollBar()->setValue(0);
    return QTableView::moveCursor(action, modifiers);
}

void SheetView::keyPressEvent(QKeyEvent* event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        state() != EditingState) {
        const QModelIndex current = currentIndex();
        const bool up = event->modifiers() & Qt::ShiftModifier;
        if (current.isValid() && (up || current.row() + 1 < model()->rowCount()))
            stepAfterCommit(up ? -1 : 1);
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

void SheetView::inputMethodEvent(QInputMethodEvent* event)
{
    // Japanese is typed through an input method: its text opens the editor
    // as a key would, and goes into it rather than being lost.
    const bool text = !event->commitString().isEmpty() || !event->preeditString().isEmpty();
    if (text && state() != EditingState && currentIndex().isValid() &&
        edit(currentIndex(), AnyKeyPressed, nullptr)) {
        QWidget* editor = QApplication::focusWidget();
        if (editor && editor != this)
            QApplication::sendEvent(editor, event);
        return;
    }
    QTableView::inputMethodEvent(event);
}

void SheetView::focusInEvent(QFocusEvent* event)
{
    // Back from a cell's editor after Enter: the table looks as it did, so
    // only the current cell is painted again. Qt's own handling repaints the
    // whole table and its frame, which a long sheet would pay on every edit.
    if (std::exchange(m_focusInEditor, false)) {
        setAttribute(Qt::WA_InputMethodEnabled, true);
        viewport()->update(visualRect(currentIndex()));
        m_frozen->viewport()->update(m_frozen->visualRect(currentIndex()));
        return;
    }
    QTableView::focusInEvent(event);
    setAttribute(Qt::WA_InputMethodEnabled, true);
    m_frozen->viewport()->update();
}

void SheetView::focusOutEvent(QFocusEvent* event)
{
    // Qt has given the focus to the widget it is going to already.
    QWidget* next = QApplication::focusWidget();
    // A cell's editor: the only widget inside the table that takes the focus.
    QWidget* table = parentWidget();
    if (next && table->isAncestorOf(next) && qobject_cast<QLineEdit*>(next)) {
        m_focusInEditor = true;
        return;
    }
    if (!next || !table->isAncestorOf(next))
        m_focusInEditor = false;
    QTableView::focusOutEvent(event);
    m_frozen->viewport()->update();
}

} // namespace tallivo
