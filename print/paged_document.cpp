/*
 * Makes the document a layout calls for, gives its paper and margins, and draws its pages in order
 * through one PageCanvas. The rest are building blocks for pages: a heading with stamp boxes, the
 * split of a flow of pieces into pages, and a ruled table. A document is laid out before any page
 * is drawn, since that gives the page count. A RowTable needs setColumns first, because its
 * drawing works from the left edges and widths computed there.
 */
#include "print/paged_document.h"

#include "print/layouts.h"
#include "ui/toolkit.h"

#include <QPagedPaintDevice>
#include <QPainter>

#include <numeric>

namespace tallivo::print {

std::unique_ptr<PagedDocument> makeDocument(const Report& report, Layout layout)
{
    switch (layout) {
    case Layout::Table:
        return makeTableDocument(report);
    case Layout::Receipt:
        return makeReceiptDocument(report);
    case Layout::Slips:
        return makeSlipDocument(report);
    case Layout::Envelope:
        return makeEnvelopeDocument(report);
    }
    // A value that no case names gets the table.
    return makeTableDocument(report);
}

QPageLayout pageLayoutFor(const PageSetup& setup)
{
    // B5 is the Japanese B5 (182 x 257 mm), the one sold in Japan. The
    // envelopes are fed flap first and upright: their face keeps clear of
    // the flap's fold at the top.
    const PaperName& paper = paperInfo(setup.paper);
    if (isEnvelope(setup.paper)) {
        // ExactMatch keeps the given millimetres from being taken for a standard size that is
        // merely close.
        QPageSize size(QSizeF(paper.widthMm, paper.heightMm), QPageSize::Millimeter,
                       toQString(std::string(paper.title)), QPageSize::ExactMatch);
        if (setup.paper == Paper::Naga3)
            size = QPageSize(QPageSize::EnvelopeChou3);
        else if (setup.paper == Paper::Naga4)
            size = QPageSize(QPageSize::EnvelopeChou4);
        // The setup's orientation is not consulted for an envelope. Margins go left, top, right,
        // bottom, so the 14 is the top one.
        return QPageLayout(size, QPageLayout::Portrait, QMarginsF(9, 14, 9, 9),
                           QPageLayout::Millimeter);
    }
    // Any other paper that is not an envelope ends up as A4.
    QPageSize::PageSizeId size = QPageSize::A4;
    if (setup.paper == Paper::B5)
        size = QPageSize::JisB5;
    else if (setup.paper == Paper::A3)
        size = QPageSize::A3;
    // An upright A4 leaves 210 - 24 = 186 mm by 297 - 20 = 277 mm to draw on.
    return QPageLayout(QPageSize(size),
                       setup.orientation == Orientation::Landscape ? QPageLayout::Landscape
                                                                   : QPageLayout::Portrait,
                       QMarginsF(12, 10, 12, 10), QPageLayout::Millimeter);
}

int drawDocument(PagedDocument& document, QPagedPaintDevice& device, QPainter& painter,
                 const PageProgress& progress)
{
    // One canvas serves all the pages, so fonts and glyph faces resolved on the first are reused
    // on the rest.
    PageCanvas canvas(painter);
    const int pages = document.layOut(canvas);
    for (int i = 0; i < pages; ++i) {
        // The device already stands on its first page; a call before page 0 would put out a blank
        // sheet.
        if (i > 0)
            device.newPage();
        document.drawPage(canvas, i);
        // Text and rules still held back in the canvas would otherwise be painted onto the page
        // that newPage starts.
        canvas.endPage();
        // Progress is told after each page, and false stops there: stopping after the second of
        // five pages returns 2.
        if (progress && !progress(i + 1, pages))
            return i + 1;
    }
    return pages;
}

qreal drawPageHeading(PageCanvas& canvas, const QString& heading, const Report& report,
                      const QString& detail)
{
    // The stamp boxes at the top right of every page, so that no page of a
    // list goes round unseen; the lines of text beside them.
    const qreal width = canvas.sizeMm().width();
    const QStringList stamps = stampLabels(report);
    const QSizeF stampSize = stampBoxesSize(stamps.size());
    drawStampBoxes(canvas, QPointF(width - stampSize.width(), 0), stamps);
    const qreal textWidth = std::max(width - stampSize.width() - 4, 40.0);

    const TextStyle headingStyle{Face::PGothic, 16, true};
    // The heading takes its own width but at most half, leaving room for the headline. With 120 mm
    // for text, a heading measuring 80 is shrunk into 60 and the headline gets 120 - 60 - 5 = 55.
    const qreal headingWidth =
        std::min(canvas.widthMm(heading, canvas.font(headingStyle)), textWidth / 2);
    canvas.fittedLine(QRectF(0, 0, headingWidth, 7.5), heading, headingStyle, Qt::AlignLeft);
    if (const std::string headline = report.headline(); !headline.empty())
        canvas.fittedLine(QRectF(headingWidth + 5, 0, textWidth - headingWidth - 5, 7.5),
                          toQString(headline), {Face::PGothic, 12}, Qt::AlignLeft);

    const QString date = QStringLiteral("支給日　") + toQString(japaneseDate(report.payDate));
    const TextStyle dateStyle{Face::PGothic, 10};
    // The date is measured first and the company gets what remains: of 120 mm, a 45 mm date leaves
    // 71 after the gap of 4.
    const qreal dateWidth = std::min(canvas.widthMm(date, canvas.font(dateStyle)), textWidth / 2);
    canvas.fittedLine(QRectF(textWidth - dateWidth, 8.5, dateWidth, 5.5), date, dateStyle,
                      Qt::AlignRight);
    if (!report.company.empty())
        canvas.fittedLine(QRectF(0, 8.5, textWidth - dateWidth - 4, 5.5), toQString(report.company),
                          {Face::PGothic, 11, true}, Qt::AlignLeft);
    if (!detail.isEmpty())
        canvas.fittedLine(QRectF(0, 15, textWidth, 5), detail, {Face::PGothic, 9}, Qt::AlignLeft);
    canvas.line(QPointF(0, 20.5), QPointF(textWidth, 20.5), 0.3);
    // The height is the same when the headline, company or detail is empty, so what follows starts
    // at one place on every page.
    return kPageHeadingMm;
}

QSizeF stampBoxesSize(qsizetype count)
{
    return QSizeF(kStampBoxWidthMm * qreal(count), kStampBoxHeightMm);
}

void drawStampBoxes(PageCanvas& canvas, QPointF topLeftMm, const QStringList& labels)
{
    constexpr qreal kLabelMm = 4.5;
    for (qsizetype i = 0; i < labels.size(); ++i) {
        const QRectF box(topLeftMm.x() + qreal(i) * kStampBoxWidthMm, topLeftMm.y(),
                         kStampBoxWidthMm, kStampBoxHeightMm);
        const QRectF label(box.left(), box.top(), box.width(), kLabelMm);
        // The grey goes first because a fill covers what lies under it; the frame goes last so
        // that its edge stays whole.
        canvas.fill(label, QColor(230, 230, 230));
        canvas.fittedLine(label.adjusted(0.8, 0, -0.8, 0), labels[i], {Face::PGothic, 8, true},
                          Qt::AlignHCenter);
        canvas.line(QPointF(box.left(), label.bottom()), QPointF(box.right(), label.bottom()), 0.1);
        canvas.frame(box, 0.3);
    }
}

QStringList stampLabels(const Report& report)
{
    QStringList labels;
    for (const std::string& label : report.stamps)
        labels << toQString(label);
    return labels;
}

// Gives the index of each page's first piece; no pieces still give one page, {0}. With four pieces
// of 10 mm, room for 25 and the third kept with the second, the third does not fit and takes the
// second along: {0, 1, 3}.
std::vector<std::size_t> paginateFlow(const std::vector<FlowPiece>& pieces, const FlowRoom& room)
{
    // Heights are sums of tenths of millimetres: allow for their rounding.
    constexpr qreal kSlackMm = 1e-6;
    std::vector<std::size_t> starts{0};
    qreal used = 0;
    std::size_t i = 0;
    while (i < pieces.size()) {
        // The room is asked for again at each piece, with the page's index, its first piece and
        // the candidate, so it may differ from page to page.
        const std::size_t first = starts.back();
        const FlowPiece& piece = pieces[i];
        // Without i > first, a piece that starts a page would open new pages for itself without
        // end.
        if (i > first && piece.startsPage) {
            starts.push_back(i);
            used = 0;
            continue;
        }
        // A page takes at least one piece, however tall.
        if (i == first || used + piece.heightMm <= room(starts.size() - 1, first, i) + kSlackMm) {
            used += piece.heightMm;
            ++i;
            continue;
        }
        // What must stay with the one before goes over with it, unless that
        // would take the whole page.
        std::size_t from = i;
        while (from > first && pieces[from].keepWithPrevious)
            --from;
        // Everything back to the page's first piece is tied together, so the break falls before
        // the piece that did not fit. Either way the new start lies after the old one, which keeps
        // the loop moving.
        if (from == first)
            from = i;
        starts.push_back(from);
        used = 0;
        // Goes back to the pieces carried over, so that their heights count on the new page.
        i = from;
    }
    return starts;
}

// A width of 0 marks a flexible column; these share what the fixed ones leave. In a 180 mm table,
// widths 30, 0, 50, 0 become 30, 50, 50, 50 with left edges 0, 30, 80, 130.
void RowTable::setColumns(std::vector<Column> columns, qreal tableWidthMm)
{
    m_columns = std::move(columns);
    qreal fixed = 0;
    int flexible = 0;
    for (const Column& column : m_columns) {
        fixed += column.widthMm;
        flexible += column.widthMm == 0 ? 1 : 0;
    }
    // The flexible columns get at least 10 mm between them, so the table can come out wider than
    // asked.
    const qreal share = flexible > 0 ? std::max(tableWidthMm - fixed, 10.0) / flexible : 0;
    m_lefts.clear();
    qreal left = 0;
    for (Column& column : m_columns) {
        if (column.widthMm == 0)
            column.widthMm = share;
        m_lefts.push_back(left);
        left += column.widthMm;
    }
    // The sum of the columns, which without a flexible one may differ from tableWidthMm.
    m_width = left;
}

QRectF RowTable::cellBox(std::size_t column, qreal top, qreal height) const
{
    // Only the right margin depends on the alignment; the left is the padding in every column.
    const qreal right =
        (m_columns[column].alignment & Qt::AlignRight) ? kFigureMarginMm : kPaddingMm;
    return QRectF(m_lefts[column] + kPaddingMm, top, m_columns[column].widthMm - kPaddingMm - right,
                  height);
}

qreal RowTable::drawHeader(PageCanvas& canvas, qreal top, qreal heightMm) const
{
    canvas.fill(QRectF(0, top, m_width, heightMm), QColor(230, 230, 230));
    for (std::size_t c = 0; c < m_columns.size(); ++c) {
        canvas.fittedLine(cellBox(c, top, heightMm), m_columns[c].title,
                          {Face::PGothic, m_headerPoints, true}, Qt::AlignHCenter);
    }
    canvas.line(QPointF(0, top), QPointF(m_width, top), 0.3);
    canvas.line(QPointF(0, top + heightMm), QPointF(m_width, top + heightMm), 0.3);
    return heightMm;
}

// The height is taken as given: the caller must allow for the wrapped text, which is centred in
// the row and would spill over both edges of a lower one.
void RowTable::drawCells(PageCanvas& canvas, qreal top, qreal height, const QStringList& cells,
                         bool emphasised, std::size_t wrappingColumn,
                         const FittedText* wrapped) const
{
    if (emphasised)
        canvas.fill(QRectF(0, top, m_width, height), QColor(242, 242, 242));
    // A row with fewer cells than columns leaves the last ones blank; surplus cells are not drawn.
    for (std::size_t c = 0; c < m_columns.size() && c < std::size_t(cells.size()); ++c) {
        const Column& column = m_columns[c];
        if (c == wrappingColumn && wrapped) {
            canvas.fitted(cellBox(c, top, height), *wrapped, column.alignment);
            continue;
        }
        if (cells[c].isEmpty())
            continue;
        // A copy, so that the bold of an emphasised row does not stick to the column.
        TextStyle style = column.style;
        style.bold = style.bold || emphasised;
        canvas.fittedLine(cellBox(c, top, height), cells[c], style, column.alignment);
    }
    // Only the lower edge is drawn; the upper one is left to the row or header above.
    canvas.line(QPointF(0, top + height), QPointF(m_width, top + height), emphasised ? 0.3 : 0.1);
}

void RowTable::shadeColumns(PageCanvas& canvas, qreal top, qreal bottom) const
{
    // These fills are opaque, so they must come before the cells of the same stretch or they would
    // hide the text.
    for (std::size_t c = 0; c < m_columns.size(); ++c) {
        if (m_columns[c].shaded)
            canvas.fill(QRectF(m_lefts[c], top, m_columns[c].widthMm, bottom - top),
                        QColor(215, 215, 215));
    }
}

void RowTable::drawRules(PageCanvas& canvas, qreal top, qreal bottom) const
{
    // One rule more than there are columns: the last closes the right edge at m_width.
    for (std::size_t c = 0; c <= m_columns.size(); ++c) {
        const qreal x = c < m_columns.size() ? m_lefts[c] : m_width;
        const bool outer = c == 0 || c == m_columns.size();
        canvas.line(QPointF(x, top), QPointF(x, bottom), outer ? 0.3 : 0.1);
    }
}

} // namespace tallivo::print
