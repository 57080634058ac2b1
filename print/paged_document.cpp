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
    }
    return makeTableDocument(report);
}

QPageLayout pageLayoutFor(const PageSetup& setup)
{
    // B5 is the Japanese B5 (182 x 257 mm), the one sold in Japan.
    QPageSize::PageSizeId size = QPageSize::A4;
    if (setup.paper == Paper::B5)
        size = QPageSize::JisB5;
    else if (setup.paper == Paper::A3)
        size = QPageSize::A3;
    return QPageLayout(QPageSize(size),
                       setup.orientation == Orientation::Landscape ? QPageLayout::Landscape
                                                                   : QPageLayout::Portrait,
                       QMarginsF(12, 12, 12, 12), QPageLayout::Millimeter);
}

int drawDocument(PagedDocument& document, QPagedPaintDevice& device, QPainter& painter,
                 const PageProgress& progress)
{
    PageCanvas canvas(painter);
    const int pages = document.layOut(canvas);
    for (int i = 0; i < pages; ++i) {
        if (i > 0)
            device.newPage();
        document.drawPage(canvas, i);
        if (progress && !progress(i + 1, pages))
            return i + 1;
    }
    return pages;
}

qreal drawPageHeading(PageCanvas& canvas, const QString& heading, const Report& report,
                      const QString& detail)
{
    const qreal width = canvas.sizeMm().width();
    const QFont headingFont = canvas.font({Face::PGothic, 16, true});
    const qreal headingWidth = canvas.widthMm(heading, headingFont);
    canvas.text(QRectF(0, 0, headingWidth, 8), heading, headingFont, Qt::AlignLeft);

    const QString date = QStringLiteral("支給日　") + toQString(japaneseDate(report.payDate));
    const TextStyle dateStyle{Face::PGothic, 10};
    const qreal dateWidth = std::min(canvas.widthMm(date, canvas.font(dateStyle)), width / 3);
    canvas.fittedLine(QRectF(width - dateWidth, 0, dateWidth, 8), date, dateStyle, Qt::AlignRight);

    if (!report.title.empty()) {
        const qreal left = headingWidth + 5;
        canvas.fittedLine(QRectF(left, 0, std::max(width - dateWidth - left - 5, 10.0), 8),
                          toQString(report.title), {Face::PGothic, 11}, Qt::AlignLeft);
    }
    if (!detail.isEmpty())
        canvas.fittedLine(QRectF(0, 8.5, width, 5), detail, {Face::PGothic, 9}, Qt::AlignLeft);
    canvas.line(QPointF(0, 14), QPointF(width, 14), 0.3);
    return 16;
}

void drawSignatureBoxes(PageCanvas& canvas, const QRectF& areaMm, const QStringList& labels)
{
    if (labels.isEmpty())
        return;
    const qreal width = areaMm.width() / labels.size();
    constexpr qreal kLabelMm = 5;
    for (qsizetype i = 0; i < labels.size(); ++i) {
        const QRectF box(areaMm.left() + i * width, areaMm.top(), width, areaMm.height());
        canvas.fill(QRectF(box.left(), box.top(), width, kLabelMm), QColor(230, 230, 230));
        canvas.fittedLine(QRectF(box.left(), box.top(), width, kLabelMm), labels[i],
                          {Face::PGothic, 8, true}, Qt::AlignHCenter);
        canvas.line(QPointF(box.left(), box.top() + kLabelMm),
                    QPointF(box.right(), box.top() + kLabelMm), 0.1);
        canvas.frame(box, 0.3);
    }
}

void RowTable::setColumns(std::vector<Column> columns, qreal tableWidthMm)
{
    m_columns = std::move(columns);
    qreal fixed = 0;
    int flexible = 0;
    for (const Column& column : m_columns) {
        fixed += column.widthMm;
        flexible += column.widthMm == 0 ? 1 : 0;
    }
    const qreal share = flexible > 0 ? std::max(tableWidthMm - fixed, 10.0) / flexible : 0;
    m_lefts.clear();
    qreal left = 0;
    for (Column& column : m_columns) {
        if (column.widthMm == 0)
            column.widthMm = share;
        m_lefts.push_back(left);
        left += column.widthMm;
    }
    m_width = left;
}

QRectF RowTable::cellBox(std::size_t column, qreal top, qreal height) const
{
    return QRectF(m_lefts[column] + kPaddingMm, top, m_columns[column].widthMm - 2 * kPaddingMm,
                  height);
}

void RowTable::paginate(const std::vector<qreal>& rowHeights, qreal bodyMm, qreal subtotalMm,
                        qreal endMm)
{
    m_pages.clear();
    Span page;
    qreal used = 0;
    const qreal rowRoom = bodyMm - subtotalMm;
    for (std::size_t i = 0; i < rowHeights.size(); ++i) {
        if (used + rowHeights[i] > rowRoom && page.last > page.first) {
            m_pages.push_back(page);
            page = Span{i, i};
            used = 0;
        }
        used += rowHeights[i];
        page.last = i + 1;
    }
    m_pages.push_back(page);
    // The end rows go below the last rows if they fit, else on a page of their own.
    const qreal needed = used + (m_pages.size() > 1 ? subtotalMm : 0) + endMm;
    if (needed > bodyMm && page.last > page.first)
        m_pages.push_back(Span{page.last, page.last});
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

void RowTable::drawCells(PageCanvas& canvas, qreal top, qreal height, const QStringList& cells,
                         bool emphasised, std::size_t wrappingColumn,
                         const FittedText* wrapped) const
{
    if (emphasised)
        canvas.fill(QRectF(0, top, m_width, height), QColor(242, 242, 242));
    for (std::size_t c = 0; c < m_columns.size() && c < std::size_t(cells.size()); ++c) {
        const Column& column = m_columns[c];
        if (c == wrappingColumn && wrapped) {
            canvas.fitted(cellBox(c, top, height), *wrapped, column.alignment);
            continue;
        }
        if (cells[c].isEmpty())
            continue;
        TextStyle style = column.style;
        style.bold = style.bold || emphasised;
        canvas.fittedLine(cellBox(c, top, height), cells[c], style, column.alignment);
    }
    canvas.line(QPointF(0, top + height), QPointF(m_width, top + height), emphasised ? 0.3 : 0.1);
}

void RowTable::shadeColumns(PageCanvas& canvas, qreal top, qreal bottom) const
{
    for (std::size_t c = 0; c < m_columns.size(); ++c) {
        if (m_columns[c].shaded)
            canvas.fill(QRectF(m_lefts[c], top, m_columns[c].widthMm, bottom - top),
                        QColor(215, 215, 215));
    }
}

void RowTable::drawRules(PageCanvas& canvas, qreal top, qreal bottom) const
{
    for (std::size_t c = 0; c <= m_columns.size(); ++c) {
        const qreal x = c < m_columns.size() ? m_lefts[c] : m_width;
        const bool outer = c == 0 || c == m_columns.size();
        canvas.line(QPointF(x, top), QPointF(x, bottom), outer ? 0.3 : 0.1);
    }
}

} // namespace tallivo::print
