#pragma once

// A form laid out by code, page by page, for any paged device: the preview,
// a printer, a PDF file. Each layout is one PagedDocument; a new layout is a
// new subclass drawn with the PageCanvas helpers and the row table below.

#include "print/page_canvas.h"
#include "print/print_report.h"

#include <QMarginsF>
#include <QPageLayout>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QPagedPaintDevice;
class QPainter;

namespace tallivo::print {

class PagedDocument {
public:
    virtual ~PagedDocument() = default;

    // The file's title and the print job's name.
    virtual QString title() const = 0;
    // Lays the pages out for the canvas's page; returns how many there are.
    virtual int layOut(const PageCanvas& canvas) = 0;
    virtual void drawPage(PageCanvas& canvas, int index) const = 0;
};

// The document keeps a reference to the report: the report must outlive it.
std::unique_ptr<PagedDocument> makeDocument(const Report& report, Layout layout);

QPageLayout pageLayoutFor(const PageSetup& setup);

// Told after each page is drawn; false stops the drawing there.
using PageProgress = std::function<bool(int pagesDone, int pageCount)>;

// Draws every page of the document on a painter active on a paged device
// (newPage between pages). Returns the number of pages drawn.
int drawDocument(PagedDocument& document, QPagedPaintDevice& device, QPainter& painter,
                 const PageProgress& progress = {});

// The head of every page of a list: its heading and the pay period and
// title, the company and 支給日, `detail` on a third line, and the report's
// stamp boxes at the right. Returns the height it took (kPageHeadingMm).
qreal drawPageHeading(PageCanvas& canvas, const QString& heading, const Report& report,
                      const QString& detail);

// The boxes people stamp their seal into (作成, 確認, 承認, ...), side by
// side with the label on top of each: the same size on every form, room for
// a 13.5 mm seal.
inline constexpr qreal kStampBoxWidthMm = 16;
inline constexpr qreal kStampBoxHeightMm = 20;
inline constexpr qreal kPageHeadingMm = kStampBoxHeightMm + 2;
QSizeF stampBoxesSize(qsizetype count);
void drawStampBoxes(PageCanvas& canvas, QPointF topLeftMm, const QStringList& labels);
QStringList stampLabels(const Report& report);

// A table of rows: a shaded column header, rows of cells, the column rules.
// The columns are data; the widths of those given as 0 share what the others
// leave.
struct Column {
    QString title;
    qreal widthMm = 0;
    Qt::Alignment alignment = Qt::AlignRight;
    TextStyle style;
    bool shaded = false;
};

class RowTable {
public:
    void setColumns(std::vector<Column> columns, qreal tableWidthMm);
    const std::vector<Column>& columns() const { return m_columns; }
    qreal widthMm() const { return m_width; }
    // Inside the rules by the padding; a right-aligned figure keeps a wider
    // margin from the rule on its right, so it never seems to touch it.
    QRectF cellBox(std::size_t column, qreal top, qreal height) const;

    void setHeaderPoints(qreal points) { m_headerPoints = points; }
    qreal drawHeader(PageCanvas& canvas, qreal top, qreal heightMm) const;
    // One row of cells; a column whose cell is a FittedText wraps, the others shrink.
    void drawCells(PageCanvas& canvas, qreal top, qreal height, const QStringList& cells,
                   bool emphasised, std::size_t wrappingColumn = SIZE_MAX,
                   const FittedText* wrapped = nullptr) const;
    // The shaded columns' ground, before the rows; the column rules, after them.
    void shadeColumns(PageCanvas& canvas, qreal top, qreal bottom) const;
    void drawRules(PageCanvas& canvas, qreal top, qreal bottom) const;

    static constexpr qreal kPaddingMm = 0.8;
    static constexpr qreal kFigureMarginMm = 1.2;

private:
    std::vector<Column> m_columns;
    std::vector<qreal> m_lefts;
    qreal m_width = 0;
    qreal m_headerPoints = 7.5;
};

// Splits a flow of pieces into pages. Each piece has its height and may have
// to stay on the page of the one before it (a subtotal with the last of its
// rows, the totals with both); `room(page, piece)` is the height a page has
// for the pieces up to and including that one, the rest of the page being
// kept for what its head and foot need. A piece that must start a page does.
// Returns each page's first piece; a page holds the pieces up to the next
// page's first.
struct FlowPiece {
    qreal heightMm = 0;
    bool keepWithPrevious = false;
    bool startsPage = false;
};
using FlowRoom = std::function<qreal(std::size_t page, std::size_t firstPiece, std::size_t piece)>;
std::vector<std::size_t> paginateFlow(const std::vector<FlowPiece>& pieces, const FlowRoom& room);

} // namespace tallivo::print
