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

// Heading, title and pay date at the top of a page; `detail` on a second line.
// Returns the height it took.
qreal drawPageHeading(PageCanvas& canvas, const QString& heading, const Report& report,
                      const QString& detail);

// Boxes side by side for stamps or signatures, each with its label on top.
void drawSignatureBoxes(PageCanvas& canvas, const QRectF& areaMm, const QStringList& labels);

// A table of rows that runs over pages: the column header on every page, a
// subtotal at the foot of each page when there is more than one, and rows
// at the end of the last page (the totals). The columns are data; the widths
// of those given as 0 share what the others leave.
struct Column {
    QString title;
    qreal widthMm = 0;
    Qt::Alignment alignment = Qt::AlignRight;
    TextStyle style;
    bool shaded = false;
};

class RowTable {
public:
    struct Span {
        std::size_t first = 0; // rows [first, last)
        std::size_t last = 0;
    };

    void setColumns(std::vector<Column> columns, qreal tableWidthMm);
    const std::vector<Column>& columns() const { return m_columns; }
    QRectF cellBox(std::size_t column, qreal top, qreal height) const;

    // Splits rows of the given heights into pages of `bodyMm` each, leaving
    // room for a subtotal row on each page and the end rows on the last.
    void paginate(const std::vector<qreal>& rowHeights, qreal bodyMm, qreal subtotalMm,
                  qreal endMm);
    const std::vector<Span>& pages() const { return m_pages; }
    bool subtotals() const { return m_pages.size() > 1; }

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

private:
    std::vector<Column> m_columns;
    std::vector<qreal> m_lefts;
    qreal m_width = 0;
    qreal m_headerPoints = 7.5;
    std::vector<Span> m_pages;
};

} // namespace tallivo::print
