#pragma once

#include <QCache>
#include <QFontMetrics>
#include <QPointer>
#include <QSet>
#include <QStaticText>
#include <QStyledItemDelegate>
#include <QTableView>

#include <optional>

namespace tallivo {

class SheetModel;
class TotalsModel;
class SheetView;

// Paints and edits the sheet's cells. The views over the frozen columns never
// take the focus themselves, so they show the body's current cell as focused
// while the body has the keyboard.
class SheetDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    explicit SheetDelegate(QAbstractItemView* focusOwner = nullptr, QObject* parent = nullptr)
        : QStyledItemDelegate(parent), m_focusOwner(focusOwner)
    {
    }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    // The room paint needs for the whole text.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // A text cut short in its cell shows whole in the tooltip, above what the
    // model's tooltip says of the cell.
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

private:
    // The metrics of the font (m_font, kept until another is asked for).
    const QFontMetrics& metricsFor(const QFont& font) const;

    QAbstractItemView* m_focusOwner = nullptr;
    mutable QFont m_font;
    mutable std::optional<QFontMetrics> m_metrics;
    mutable QString m_fontKey;
    // A text laid out, with the font that draws it when the cell's own face
    // lacks some of its characters.
    struct Laid {
        QStaticText text;
        std::optional<QFont> fallback;
    };
    const Laid& laidOut(const QString& text) const;

    mutable QCache<QString, Laid> m_texts{4000};
};

// A view laid over a part of the body: the columns that stay in view, the
// total row. It scrolls with the body and hands the keyboard back to it. It
// is the body's sibling, not its child, so that it can cover the body's
// header as well. Screen readers meet the total row as a table of its own; a
// view that only repeats cells of the body or of the total row is kept from
// them (sheet/sheet_accessible.h).
class OverlayView : public QTableView {
    Q_OBJECT

public:
    // `header`: the view shows its column titles.
    OverlayView(SheetView& body, QAbstractItemModel* model, bool header, QWidget* parent);

    // Edits a cell of the frozen columns for the body, whose own editor would
    // be hidden under this view.
    bool editFor(const QModelIndex& index, EditTrigger trigger, QEvent* event)
    {
        return edit(index, trigger, event);
    }
    void closeEditorPlainly(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
    {
        QTableView::closeEditor(editor, hint);
    }
    // A line along the top, between the rows and the total row under them.
    void setTopRule(bool rule) { m_topRule = rule; }
    // Before it is first shown: readers hear these cells elsewhere.
    void hideFromReaders() { m_hiddenFromReaders = true; }
    bool hiddenFromReaders() const { return m_hiddenFromReaders; }

protected:
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
    void selectionChanged(const QItemSelection& selected,
                          const QItemSelection& deselected) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    // Its header's columns fit their contents as the body's do.
    int sizeHintForColumn(int column) const override;

private:
    SheetView& m_body;
    bool m_topRule = false;
    bool m_hiddenFromReaders = false;
};

// The payroll table: a model/view table of any length, whose header and
// first three columns stay in view when it scrolls sideways and whose total
// row stays in view at the bottom (the Qt frozen-column idea: views over the
// same model laid over the body and scrolled with it). Enter commits an edit
// and moves down, as in a spreadsheet.
class SheetView : public QTableView {
    Q_OBJECT

public:
    // `parent` holds the body and the views laid over it; the body fills it.
    SheetView(SheetModel& model, TotalsModel& totals, QWidget* parent);

    QTableView* frozenView() const { return m_frozen; }
    QTableView* totalsView() const { return m_totals; }
    QTableView* frozenTotalsView() const { return m_frozenTotals; }
    int frozenWidth() const;
    // The width that shows every column without scrolling.
    int fullWidth() const;

    // After Enter: the cell below (above with Shift) becomes current; Enter on
    // the last row asks for a new one.
    void stepAfterCommit(int rows);
    // A refused edit keeps the cell where it is.
    void noteRefusal() { m_refused = true; }
    // Where Shift+arrow selections start from, for a cell chosen in a view
    // laid over this one.
    void setSelectionAnchor(const QModelIndex& index);
    // The width that shows the column's every cell whole (a double click on
    // its header's edge, or the menu's command).
    int sizeHintForColumn(int column) const override;

    // The columns shown (表示する列…): by the model's columns, only the
    // optional ones (isOptional) taken from `shown`.
    bool isShown(int column) const;
    void showColumns(const std::vector<bool>& shown);

signals:
    void rowWanted();
    // A double click on a 金種指定 cell: its editor is a dialog of its own.
    void ruleEditWanted();

protected:
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    void updateGeometries() override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    friend class OverlayView;

    void matchColumnWidth(int column, int width);
    // Widths and what is shown, for the model's columns as they now are.
    void setUpColumns();
    void setShown(int column, bool shown);
    // The figure columns widen to the total row's figures, which are the
    // widest they hold (a total has at least the digits of any of its rows).
    void fitFigureColumns();
    void placeOverlays();
    bool handleCommitKey(QWidget* editor, QAbstractItemDelegate::EndEditHint hint);
    void setUpOverlay(OverlayView* view, bool header);

    SheetModel& m_model;
    OverlayView* m_frozen = nullptr;
    OverlayView* m_totals = nullptr;
    OverlayView* m_frozenTotals = nullptr;
    bool m_refused = false;
    bool m_focusInEditor = false;
    // What the user hid of the sheet's optional columns (by ColumnKind), and
    // showed of the files' other columns (by title).
    QSet<int> m_hiddenColumns;
    QSet<QString> m_shownSources;
};

// The body and its overlays together, as one widget for a layout.
class SheetTable : public QWidget {
    Q_OBJECT

public:
    // `font`: the cells' face, which the rows' height is made for.
    SheetTable(SheetModel& model, TotalsModel& totals, const QFont& font,
               QWidget* parent = nullptr);
    SheetView* body() const { return m_body; }

private:
    SheetView* m_body = nullptr;
};

} // namespace tallivo
