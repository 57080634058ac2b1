// 封筒用明細: a slip per person, several to a page, to cut apart and put in
// or on each pay envelope.

#include "print/layouts.h"
#include "ui/toolkit.h"

#include <QColor>

#include <algorithm>
#include <cmath>

namespace tallivo::print {
namespace {

// The smallest slip that holds its contents; a page takes as many as fit.
constexpr qreal kMinSlipWidthMm = 75;
constexpr qreal kMinSlipHeightMm = 64;
constexpr qreal kInsetMm = 5;      // contents stay this far inside the cut lines
constexpr qreal kCutMarkMm = 3;    // each arm of a cut mark
constexpr qreal kListLineMm = 4.4; // one denomination per line

QString figure(std::int64_t value)
{
    return toQString(groupedNumber(value));
}

class SlipDocument final : public PagedDocument {
public:
    explicit SlipDocument(const Report& report) : m_report(report) {}

    QString title() const override { return documentTitle(Layout::Slips, m_report); }

    int layOut(const PageCanvas& canvas) override
    {
        // The page number keeps clear of the cut marks along the foot.
        const QSizeF area(canvas.sizeMm().width(),
                          canvas.sizeMm().height() - PageCanvas::kFooterMm - kCutMarkMm);
        m_columns = std::max(1, int(area.width() / kMinSlipWidthMm));
        m_rows = std::max(1, int(area.height() / kMinSlipHeightMm));
        m_slip = QSizeF(area.width() / m_columns, area.height() / m_rows);
        const std::size_t perPage = std::size_t(m_columns * m_rows);
        return std::max(1, int((m_report.rows().size() + perPage - 1) / perPage));
    }

    void drawPage(PageCanvas& canvas, int index) const override
    {
        const std::size_t perPage = std::size_t(m_columns * m_rows);
        const std::size_t first = std::size_t(index) * perPage;
        const std::size_t last = std::min(m_report.rows().size(), first + perPage);
        for (std::size_t i = first; i < last; ++i) {
            const int place = int(i - first);
            const QPointF origin((place % m_columns) * m_slip.width(),
                                 (place / m_columns) * m_slip.height());
            drawSlip(canvas, QRectF(origin, m_slip), m_report.rows()[i]);
        }
        drawCutMarks(canvas, (int(last - first) + m_columns - 1) / m_columns);
        const int pageCount = std::max(1, int((m_report.rows().size() + perPage - 1) / perPage));
        canvas.pageNumber(index, pageCount);
    }

private:
    // Only around the rows of slips the page holds: the rest stays blank paper.
    void drawCutMarks(PageCanvas& canvas, int rows) const
    {
        if (rows == 0)
            return;
        const QColor guide(150, 150, 150);
        const qreal width = m_columns * m_slip.width();
        const qreal height = rows * m_slip.height();
        for (int c = 0; c <= m_columns; ++c) {
            const qreal x = c * m_slip.width();
            canvas.line(QPointF(x, 0), QPointF(x, height), 0.1, Qt::DashLine, guide);
        }
        for (int r = 0; r <= rows; ++r) {
            const qreal y = r * m_slip.height();
            canvas.line(QPointF(0, y), QPointF(width, y), 0.1, Qt::DashLine, guide);
        }
        // A cross where the cut lines meet, so the sheet can be cut with a ruler.
        for (int c = 0; c <= m_columns; ++c) {
            for (int r = 0; r <= rows; ++r) {
                const QPointF at(c * m_slip.width(), r * m_slip.height());
                canvas.line(at - QPointF(kCutMarkMm, 0), at + QPointF(kCutMarkMm, 0), 0.25);
                canvas.line(at - QPointF(0, kCutMarkMm), at + QPointF(0, kCutMarkMm), 0.25);
            }
        }
    }

    void drawSlip(PageCanvas& canvas, const QRectF& slip, const ReportRow& row) const
    {
        const QRectF inner = slip.adjusted(kInsetMm, kInsetMm, -kInsetMm, -kInsetMm);
        const qreal left = inner.left();
        const qreal width = inner.width();
        qreal y = inner.top();

        const QString heading =
            m_report.title.empty() ? QStringLiteral("支給明細") : toQString(m_report.title);
        canvas.fittedLine(QRectF(left, y, width * 0.6, 4.5), heading, {Face::PGothic, 8},
                          Qt::AlignLeft);
        canvas.fittedLine(QRectF(left + width * 0.6, y, width * 0.4, 4.5),
                          QStringLiteral("支給日 ") + toQString(japaneseDate(m_report.payDate)),
                          {Face::PGothic, 8}, Qt::AlignRight);
        y += 5;

        canvas.fittedLine(QRectF(left, y, 14, 8), QStringLiteral("No.%1").arg(row.number),
                          {Face::Gothic, 8}, Qt::AlignLeft);
        const QString name = joinedNames(row);
        const qreal nameWidth = width - 14 - 6;
        // The name's box keeps the slip's other lines in place: a long name
        // shrinks, wraps, and shrinks again until it fits the box.
        constexpr qreal kNameMm = 8;
        FittedText fitted;
        for (qreal smallest = 7; smallest >= 3; smallest -= 1) {
            fitted = canvas.fit(name.isEmpty() ? QStringLiteral("　") : name,
                                {Face::PGothic, 13, true, smallest}, nameWidth);
            if (fitted.heightMm() <= kNameMm)
                break;
        }
        const qreal nameHeight = std::max(kNameMm, fitted.heightMm());
        canvas.fitted(QRectF(left + 14, y, nameWidth, nameHeight), fitted, Qt::AlignLeft);
        canvas.text(QRectF(left + width - 6, y, 6, nameHeight), QStringLiteral("様"),
                    canvas.font({Face::PGothic, 10}), Qt::AlignRight);
        y += nameHeight + 0.5;
        canvas.line(QPointF(left, y), QPointF(left + width, y), 0.2);
        y += 0.5;

        canvas.text(QRectF(left, y, 20, 8), QStringLiteral("支給額"),
                    canvas.font({Face::PGothic, 9}), Qt::AlignLeft);
        canvas.fittedLine(QRectF(left + 20, y, width - 20, 8),
                          QStringLiteral("￥") + figure(row.amount), {Face::Gothic, 14, true},
                          Qt::AlignRight);
        y += 9;

        // Notes on the left, coins on the right, each with its count and value.
        const qreal half = width / 2;
        canvas.fittedLine(QRectF(left, y, half - 2, 4), QStringLiteral("紙幣"),
                          {Face::PGothic, 7, true}, Qt::AlignLeft);
        canvas.fittedLine(QRectF(left + half + 2, y, half - 2, 4), QStringLiteral("硬貨"),
                          {Face::PGothic, 7, true}, Qt::AlignLeft);
        y += 4;
        const qreal listTop = y;
        int notes = 0;
        int coins = 0;
        std::int64_t pieces = 0;
        for (int slot = 0; slot < kSlotCount; ++slot) {
            const Denomination& d = kDenominations[slot];
            if (d.optional && !m_report.nisenColumn)
                continue;
            const bool note = d.kind == DenominationKind::Note;
            const qreal x = note ? left : left + half + 2;
            const qreal lineTop = listTop + (note ? notes++ : coins++) * kListLineMm;
            drawListLine(canvas, QRectF(x, lineTop, half - 2, kListLineMm), d,
                         row.breakdown.count(slot));
            pieces += row.breakdown.count(slot);
        }
        // The pieces in all, on the last line of the notes' side, which has
        // fewer lines than the coins'.
        const qreal totalTop = listTop + (std::max(notes, coins) - 1) * kListLineMm;
        canvas.fittedLine(QRectF(left, totalTop, half - 2, kListLineMm),
                          QStringLiteral("計 %1 枚").arg(figure(pieces)), {Face::PGothic, 8, true},
                          Qt::AlignRight);
    }

    void drawListLine(PageCanvas& canvas, const QRectF& box, const Denomination& d,
                      Amount count) const
    {
        const qreal w = box.width();
        canvas.fittedLine(QRectF(box.left(), box.top(), w * 0.3, box.height()),
                          toQString(std::string(d.name)), {Face::PGothic, 8}, Qt::AlignLeft);
        // A denomination the envelope does not hold keeps its line, blank.
        if (count > 0) {
            canvas.fittedLine(QRectF(box.left() + w * 0.3, box.top(), w * 0.28, box.height()),
                              QStringLiteral("%1枚").arg(figure(count)), {Face::Gothic, 8},
                              Qt::AlignRight);
            canvas.fittedLine(QRectF(box.left() + w * 0.6, box.top(), w * 0.4, box.height()),
                              figure(std::int64_t(count) * d.faceValue), {Face::Gothic, 8},
                              Qt::AlignRight);
        }
        canvas.line(QPointF(box.left(), box.bottom()), QPointF(box.right(), box.bottom()), 0.05,
                    Qt::SolidLine, QColor(180, 180, 180));
    }

    const Report& m_report;
    int m_columns = 1;
    int m_rows = 1;
    QSizeF m_slip;
};

} // namespace

std::unique_ptr<PagedDocument> makeSlipDocument(const Report& report)
{
    return std::make_unique<SlipDocument>(report);
}

} // namespace tallivo::print
